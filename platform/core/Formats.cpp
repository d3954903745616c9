/*
 * Turns dates, times and numbers into display text. System forms read the regional settings on
 * each call, while fixed ones use the C locale and look alike everywhere. Invalid dates and times
 * give an empty string, and defaultText chooses a form by which half of the value is filled.
 */
#include "core/Formats.h"

#include "core/JetDate.h"

#include <QLocale>

namespace tb::Formats {

QString shortDatePattern() {
    // A pattern already holding yyyy must skip the replacement, which would match twice and give
    // eight letters.
    QString pattern = QLocale::system().dateFormat(QLocale::ShortFormat);
    // A register keeps visits for years: a two-digit year would make its lists ambiguous.
    if (!pattern.contains(QLatin1String("yyyy")))
        pattern.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return pattern;
}

QString shortDate(const QDate& date) {
    return date.isValid() ? QLocale::system().toString(date, shortDatePattern()) : QString();
}

QString longTime(const QTime& time) {
    if (!time.isValid())
        return {};
    QString pattern = QLocale::system().timeFormat(QLocale::LongFormat);
    // The long form of some locales names the time zone; a stored time of day has none.
    pattern.remove(QLatin1Char('t'));
    // Trimming drops the blank left where the zone letter stood at an end.
    return QLocale::system().toString(time, pattern.trimmed());
}

QString mediumTime(const QTime& time) {
    return time.isValid() ? QLocale::c().toString(time, QStringLiteral("hh:mm AP")) : QString();
}

QString usDate(const QDate& date) {
    return date.isValid() ? QLocale::c().toString(date, QStringLiteral("MM/dd/yyyy")) : QString();
}

QString shortTime12(const QTime& time) {
    return time.isValid() ? QLocale::c().toString(time, QStringLiteral("h:mm AP")) : QString();
}

QString thousands(qint64 number) {
    QLocale locale = QLocale::c();
    // The C locale leaves out group separators by default; resetting the options brings them back,
    // so 12345 gives 12,345.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(number);
}

QString defaultText(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        const bool noTime = dt.time() == QTime(0, 0);
        const bool noDate = dt.date() == JetDate::zeroDate();
        // Midnight on the zero date fails this test and shows as a time.
        if (noTime && !noDate)
            return shortDate(dt.date());
        if (noDate)
            return longTime(dt.time());
        return shortDate(dt.date()) + QLatin1Char(' ') + longTime(dt.time());
    }
    return value.toString();
}

} // namespace tb::Formats
