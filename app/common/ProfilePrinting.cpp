/*
 * Holds a single callback that SetPrinter() replaces and PrintVisitorProfile() calls on the
 * caller's own thread, returning after it does.
 */
#include "common/ProfilePrinting.h"

#include <QtGlobal>

namespace {

ProfilePrinting::Printer& printer() {
    static ProfilePrinting::Printer instance;
    return instance;
}

} // namespace

namespace ProfilePrinting {

void SetPrinter(Printer newPrinter) {
    printer() = std::move(newPrinter);
}

void PrintVisitorProfile(VisitorProfile which, const QString& visitorId) {
    // Calling an empty std::function would throw std::bad_function_call.
    if (!printer()) {
        qWarning("No visitor profile printer is linked; the profile is not offered.");
        return;
    }
    printer()(which, visitorId);
}

} // namespace ProfilePrinting
