#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace tb {

// The display forms of dates, times and numbers used by the lists, the pickers and the reports. "System"
// forms follow the running system's regional settings; the named forms are fixed.
namespace Formats {

QString shortDate(const QDate& date);   // the system's short date, always with a four-digit year
QString longTime(const QTime& time);    // the system's long time, hours, minutes and seconds
QString mediumTime(const QTime& time);  // "09:05 AM": two-digit 12-hour clock, no seconds
QString usDate(const QDate& date);      // "MM/dd/yyyy"
QString shortTime12(const QTime& time); // "h:mm AMPM": "9:05 AM"
QString thousands(qint64 number);       // "#,##0": 12,345

// The default text form of a value: a date/time value without a time of day gives the short date alone,
// one on the zero date the long time alone, any other both, separated by a blank; null gives "".
QString defaultText(const QVariant& value);

// The system's short date pattern with a four-digit year, for the date pickers.
QString shortDatePattern();

} // namespace Formats
} // namespace tb
