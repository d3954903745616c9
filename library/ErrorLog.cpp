#include "ErrorLog.h"

#include "core/Clock.h"
#include "core/Formats.h"
#include "core/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

const QString kEol = QStringLiteral("\r\n");

QString fullRule() {
    return QLatin1Char('%') + QString(51, QLatin1Char('-')) + QLatin1Char('%');
}

QString blankRule() {
    return QLatin1Char('%') + QString(51, QLatin1Char(' ')) + QLatin1Char('%');
}

QString shortRule() {
    return QLatin1Char('%') + QString(33, QLatin1Char('-')) + QLatin1Char('%');
}

QString label(ErrorLog::Event event) {
    switch (event) {
    case ErrorLog::Event::Initialize:
        return QStringLiteral("Initialize Database Connection");
    case ErrorLog::Event::AddConfig:
        return QStringLiteral("AddConfig - DLL Function");
    case ErrorLog::Event::UpdateConfig:
        return QStringLiteral("Update Config - DLL Function");
    }
    return {};
}

// A description of several lines would break the frame of the entry.
QString oneLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// The log is read with the plain editors of the desk's machine: Latin-1 bytes as long as every character
// has one, so that accented names stay one byte each; UTF-8 only when a description needs characters
// that Latin-1 lacks, rather than turning them into question marks.
QByteArray encode(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return text.toUtf8();
    }
    return text.toLatin1();
}

} // namespace

QString ErrorLog::filePath() {
    return QDir(tb::ProgramFolder::path()).filePath(QStringLiteral("error.log"));
}

QByteArray ErrorLog::entry(Event event, bool newFile, int number, const QString& description,
                           const QDateTime& now) {
    // Date, time and prefix are separated by one blank; the prefix of a new file's stamp line carries a
    // blank of its own.
    const QString stamp = tb::Formats::shortDate(now.date()) + QLatin1Char(' ') +
                          tb::Formats::longTime(now.time()) + QLatin1Char(' ') +
                          (newFile ? QStringLiteral(" Error: ") : QStringLiteral("Error: ")) +
                          QString::number(number);
    const bool initialize = event == Event::Initialize;

    QStringList lines;
    if (newFile) {
        const int indent = event == Event::UpdateConfig ? 13 : 14;
        lines << fullRule() << QString(indent, QLatin1Char(' ')) + QStringLiteral("Tallowbrook - Error Log")
              << fullRule();
    }
    lines << blankRule();
    if (initialize && !newFile)
        lines << QStringLiteral("% Error Information %");
    lines << stamp << label(event) << fullRule() << oneLine(description)
          << (initialize ? shortRule() : fullRule());

    return encode(lines.join(kEol) + kEol);
}

bool ErrorLog::write(Event event, int number, const QString& description) {
    const QString path = filePath();
    const bool exists = QFileInfo::exists(path);
    QFile file(path);
    const QIODevice::OpenMode mode =
        exists ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::NewOnly;
    if (!file.open(mode))
        return false;
    const QByteArray bytes = entry(event, !exists, number, description, tb::Clock::now());
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}
