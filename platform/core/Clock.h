#pragma once

#include <QDateTime>

namespace tb {

// The one source of "now" for the whole system, so that checks against the current moment, pauses and
// report dates can be driven by tests without sleeping.
class Clock {
public:
    virtual ~Clock() = default;

    static QDateTime now(); // local date and time, to the millisecond
    static QDate today() { return now().date(); }

    // Tests install their own clock; nullptr puts the real one back. The caller keeps ownership.
    static void setInstance(Clock* clock);

protected:
    virtual QDateTime currentDateTime() const;
};

} // namespace tb
