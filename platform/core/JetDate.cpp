/*
 * Converts dates and times to and from a double that counts days from a zero date, and reads ISO
 * texts straight into a day count and a millisecond of the day. fromParts() and fromDayAndMs() put
 * a value together; splitAny() takes it apart for split() and toDateTime(). Below zero the
 * fraction is still the time elapsed within the day, so the numbers do not form an even time line:
 * -1.25 is 06:00 on 29 December 1899, not 18:00 on the 28th. Plain subtraction of two values
 * across or below zero therefore gives no true duration.
 */
#include "core/JetDate.h"

#include <algorithm>
#include <cmath>

namespace tb::JetDate {

namespace {
constexpr double kMsPerDay = 86400000.0;
}

QDate zeroDate() {
    return QDate(1899, 12, 30);
}

// An invalid date counts as the zero date and an invalid time as midnight, so with both invalid
// the result is 0.0.
double fromParts(const QDate& date, const QTime& time) {
    const double days = date.isValid() ? static_cast<double>(zeroDate().daysTo(date)) : 0.0;
    const double fraction = time.isValid() ? time.msecsSinceStartOfDay() / kMsPerDay : 0.0;
    // Before the zero date the whole part counts back while the fraction still counts forward.
    return days < 0 ? days - fraction : days + fraction;
}

double fromDateTime(const QDateTime& value) {
    return fromParts(value.date(), value.time());
}

double fromDate(const QDate& date) {
    return fromParts(date, QTime(0, 0));
}

double fromTime(const QTime& time) {
    return fromParts(zeroDate(), time);
}

namespace {
void splitAny(double days, qint64* dayCount, qint64* msOfDay) {
    // trunc() goes towards zero, which matches how fromParts() builds the value: -1.25 gives the
    // whole part -1 and the fraction 0.25, or 21600000 ms. floor() would give -2 and the wrong
    // day.
    const double whole = std::trunc(days);
    *msOfDay = std::llround(std::fabs(days - whole) * kMsPerDay);
    *dayCount = static_cast<qint64>(whole);
    if (*msOfDay >= static_cast<qint64>(kMsPerDay)) { // rounding reached the next midnight
        *msOfDay -= static_cast<qint64>(kMsPerDay);
        *dayCount += days < 0 ? -1 : 1;
    }
}
} // namespace

bool split(double days, qint64* dayCount, qint64* msOfDay) {
    // Written as a negated "less than" so that NaN is refused too, since every comparison with NaN
    // is false. The outputs are then left untouched.
    if (!(std::fabs(days) < 1e7))
        return false;
    splitAny(days, dayCount, msOfDay);
    return true;
}

QDateTime toDateTime(double days) {
    qint64 dayCount = 0;
    qint64 ms = 0;
    splitAny(days, &dayCount, &ms);
    return naive(zeroDate().addDays(dayCount), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QDateTime naive(const QDate& date, const QTime& time) {
    return QDateTime(date, time, Qt::UTC);
}

double fromDayAndMs(qint64 dayCount, qint64 msOfDay) {
    const double whole = static_cast<double>(dayCount);
    const double fraction = static_cast<double>(msOfDay) / kMsPerDay;
    // Before the zero date the whole part counts back while the fraction still counts forward.
    return whole < 0 ? whole - fraction : whole + fraction;
}

namespace {
// The number in `count` decimal digits at `text`; false when one is not a digit.
bool digits(const char* text, int count, int* value) {
    *value = 0;
    // Reads exactly `count` characters and needs no terminator, so the caller must have checked
    // the length.
    for (int i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        *value = *value * 10 + (text[i] - '0');
    }
    return true;
}
} // namespace

bool dayOfIso(const char* text, int length, qint64* dayCount) {
    // The length is tested first, which keeps the fixed positions after it inside the text.
    if (length < 10 || text[4] != '-' || text[7] != '-' || (length > 10 && text[10] != ' '))
        return false;
    // Without this test "0044-03-15 BC" would be read as a day of the year 44 AD.
    if (length >= 13 && text[length - 3] == ' ' && text[length - 2] == 'B' && text[length - 1] == 'C')
        return false;
    int year = 0, month = 0, day = 0;
    if (!digits(text, 4, &year) || !digits(text + 5, 2, &month) || !digits(text + 8, 2, &day) || year < 1)
        return false;
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    // Worked out once and kept. Example: 1900-01-01 lies two days after the zero date and gives 2.
    static const qint64 zero = zeroDate().toJulianDay();
    *dayCount = date.toJulianDay() - zero;
    return true;
}

bool msOfIsoTime(const char* text, int length, qint64* msOfDay) {
    int hours = 0, minutes = 0, seconds = 0;
    if (length < 8 || text[2] != ':' || text[5] != ':' || !digits(text, 2, &hours) ||
        !digits(text + 3, 2, &minutes) || !digits(text + 6, 2, &seconds))
        return false;
    qint64 ms = (hours * 3600LL + minutes * 60LL + seconds) * 1000;
    if (length > 8 && text[8] == '.') {
        qint64 micro = 0;
        int i = 9, places = 0;
        // Digits after the sixth are dropped but still counted in `places`, so the padding loop
        // below runs only for short fractions: ".5" becomes 500000 microseconds.
        for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i, ++places) {
            if (places < 6)
                micro = micro * 10 + (text[i] - '0');
        }
        for (; places < 6; ++places)
            micro *= 10;
        // Adding 500 rounds half up, so .1235 gives 124 ms. 23:59:59.9996 comes to 86400000 here,
        // which the limit below brings back to 86399999.
        ms += (micro + 500) / 1000;
    }
    *msOfDay = std::min<qint64>(ms, static_cast<qint64>(kMsPerDay) - 1);
    return true;
}

QDateTime timeOnly(const QTime& time) {
    return naive(zeroDate(), time);
}

QDateTime dateOnly(const QDate& date) {
    return naive(date, QTime(0, 0));
}

} // namespace tb::JetDate
