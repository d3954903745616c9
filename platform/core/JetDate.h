#pragma once

#include <QDateTime>

namespace tb {

// Date/time values as the register keeps them: a number of days counted from 30 December 1899, the
// fraction being the time of day. A time alone sits on that zero date; a date alone has no fraction.
//
// A QDateTime that carries such a value is "naive": its date and time fields are the wall-clock values
// and it is marked as UTC, so that no daylight-saving rule can move a stored time. Compare the date()
// and time() parts with those of Clock::now().
namespace JetDate {

QDate zeroDate(); // 30 December 1899

double fromDateTime(const QDateTime& value);
double fromDate(const QDate& date); // the date at midnight
double fromTime(const QTime& time); // the time on the zero date
double fromParts(const QDate& date, const QTime& time);

QDateTime toDateTime(double days); // naive; to the millisecond

// The same reckoning without building a date: the day counted from the zero date and the millisecond of
// that day, rounded to the millisecond. False for a value far outside any register's dates (more than
// ten million days either way), for which only toDateTime answers.
bool split(double days, qint64* dayCount, qint64* msOfDay);
QDateTime naive(const QDate& date, const QTime& time);

// The time alone, on the zero date, and the date alone, at midnight.
QDateTime timeOnly(const QTime& time);
QDateTime dateOnly(const QDate& date);

} // namespace JetDate
} // namespace tb
