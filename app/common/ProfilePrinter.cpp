/*
 * Forwards profile requests to one replaceable callback; with none set, a request only logs a
 * warning.
 */
#include "common/ProfilePrinter.h"

#include <QtGlobal>

namespace {

// Constructed on the first call, so Set() may run during static initialization.
ProfilePrinter::Handler& handler() {
    static ProfilePrinter::Handler instance;
    return instance;
}

} // namespace

namespace ProfilePrinter {

void Set(Handler newHandler) {
    handler() = std::move(newHandler);
}

void PrintVisitorProfile(VisitorProfile which, const QString& visitorId) {
    if (!handler()) {
        qWarning("No visitor profile printer is linked; the profile is not offered.");
        return;
    }
    handler()(which, visitorId);
}

} // namespace ProfilePrinter
