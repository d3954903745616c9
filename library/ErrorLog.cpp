/*
 * Turns a library failure into one log entry: a list of text lines, built from the event, error
 * number, description and moment. The file writer and the byte-returning method share one line
 * builder, so the same inputs give the same lines.
 */
#include "ErrorLog.h"

#include "core/Clock.h"
#include "core/Formats.h"
#include "core/FramedLog.h"
#include "core/ProgramFolder.h"

#include <QDir>
#include <QStringList>

namespace {

QString label(ErrorLog::Event event) {
    switch (event) {
    case ErrorLog::Event::Initialize:
        return QStringLiteral("Initialize Database Connection");
    case ErrorLog::Event::AddConfig:
        return QStringLiteral("AddConfig - DLL Function");
    case ErrorLog::Event::UpdateConfig:
        return QStringLiteral("Update Config - DLL Function");
    }
    // Reached only by a value outside the enumeration; without a default case, compilers can warn
    // when a new event has no label.
    return {};
}

QStringList entryLines(ErrorLog::Event event, bool newFile, int number, const QString& description,
                       const QDateTime& now) {
    using namespace tb::FramedLog;
    // Date, time and prefix are separated by one blank; the prefix of a new file's stamp line carries a
    // blank of its own.
    const QString stamp = tb::Formats::shortDate(now.date()) + QLatin1Char(' ') +
                          tb::Formats::longTime(now.time()) + QLatin1Char(' ') +
                          (newFile ? QStringLiteral(" Error: ") : QStringLiteral("Error: ")) +
                          QString::number(number);
    const bool initialize = event == ErrorLog::Event::Initialize;

    QStringList lines;
    if (newFile) {
        // The title of an UpdateConfig file sits one column further left.
        const int indent = event == ErrorLog::Event::UpdateConfig ? 13 : 14;
        lines << rule(51) << QString(indent, QLatin1Char(' ')) + QStringLiteral("Tallowbrook - Error Log")
              << rule(51);
    }
    lines << spacer(51);
    // In a new file the spacer is followed directly by the stamp, even for Initialize.
    if (initialize && !newFile)
        lines << QStringLiteral("% Error Information %");
    lines << stamp << label(event) << rule(51) << oneLine(description) << (initialize ? rule(33) : rule(51));
    return lines;
}

} // namespace

QString ErrorLog::filePath() {
    return QDir(tb::ProgramFolder::path()).filePath(QStringLiteral("error.log"));
}

QByteArray ErrorLog::entry(Event event, bool newFile, int number, const QString& description,
                           const QDateTime& now) {
    // join puts CR LF only between lines, so the last line needs its own.
    return tb::FramedLog::encode(
        entryLines(event, newFile, number, description, now).join(QStringLiteral("\r\n")) +
        QStringLiteral("\r\n"));
}

bool ErrorLog::write(Event event, int number, const QString& description) {
    // Taken once, so the stamp's date and time cannot fall on either side of midnight.
    const QDateTime now = tb::Clock::now();
    // The header depends on newFile, which append supplies, so the lines are built in a callback.
    return tb::FramedLog::append(
        filePath(), [&](bool newFile) { return entryLines(event, newFile, number, description, now); });
}
