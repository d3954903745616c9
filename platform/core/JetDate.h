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
// The value of a day count and a millisecond of that day (the reverse of split).
double fromDayAndMs(qint64 dayCount, qint64 msOfDay);

// The ISO texts a database server gives, read without building a date: a million visits have two dates
// each. A date "YYYY-MM-DD" (alone, or followed by a blank and more) as its day count from the zero date;
// false for a text that is no date of the years 1 to 9999 (infinity, a year BC).
bool dayOfIso(const char* text, int length, qint64* dayCount);
// A time "HH:MM:SS[.ffffff]" (anything after it, a zone say, ignored) as its millisecond of the day,
// rounded; 24:00:00 is the last millisecond of the day, so a time of day never reaches the next day.
bool msOfIsoTime(const char* text, int length, qint64* msOfDay);

// The time alone, on the zero date, and the date alone, at midnight.
QDateTime timeOnly(const QTime& time);
QDateTime dateOnly(const QDate& date);

} // namespace JetDate
} // namespace tb
