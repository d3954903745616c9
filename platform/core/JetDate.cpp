#include "core/JetDate.h"

#include <cmath>

namespace tb::JetDate {

namespace {
constexpr double kMsPerDay = 86400000.0;
}

QDate zeroDate() {
    return QDate(1899, 12, 30);
}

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

QDateTime timeOnly(const QTime& time) {
    return naive(zeroDate(), time);
}

QDateTime dateOnly(const QDate& date) {
    return naive(date, QTime(0, 0));
}

} // namespace tb::JetDate
