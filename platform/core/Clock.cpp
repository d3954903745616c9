/*
 * Keeps a bare pointer to the current clock, so an installed one must outlive its use by now().
 */
#include "core/Clock.h"

namespace tb {

namespace {
Clock g_realClock;
Clock* g_clock = &g_realClock;
} // namespace

QDateTime Clock::now() {
    return g_clock->currentDateTime();
}

void Clock::setInstance(Clock* clock) {
    g_clock = clock ? clock : &g_realClock;
}

QDateTime Clock::currentDateTime() const {
    return QDateTime::currentDateTime();
}

} // namespace tb
