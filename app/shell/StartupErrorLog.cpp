#include "shell/StartupErrorLog.h"

#include "core/Clock.h"
#include "core/Formats.h"
#include "core/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringList>

namespace StartupErrorLog {

namespace {
const QString kProcedure = QStringLiteral("SubMain Load Procedure");
const QString kLineEnd = QStringLiteral("\r\n");
} // namespace

QString RuleLine() {
    return QLatin1Char('%') + QString(51, QLatin1Char('-')) + QLatin1Char('%');
}

QString SpacerLine() {
    return QLatin1Char('%') + QString(51, QLatin1Char(' ')) + QLatin1Char('%');
}

QString HeadingLine() {
    return QString(11, QLatin1Char(' ')) + QStringLiteral("Tallowbrook - Error Log");
}

QStringList EntryLines(int number, const QString& description) {
    const QDateTime now = tb::Clock::now();
    // One blank between date, time and the error number keeps the line readable in any editor.
    const QString dateLine = tb::Formats::shortDate(now.date()) + QLatin1Char(' ') +
                             tb::Formats::longTime(now.time()) + QStringLiteral(" Error:") +
                             QString::number(number);
    // The description is one line of the entry, whatever line breaks it carried.
    QString oneLine = description;
    oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return {SpacerLine(), dateLine, kProcedure, QStringLiteral("---"), oneLine, RuleLine()};
}

bool Write(int number, const QString& description) {
    const QString folder = tb::ProgramFolder::resolve(QStringLiteral("bin"));
    // A missing bin folder is made again rather than losing the entry; a read-only folder loses it.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return false;
    const QString fileName = tb::ProgramFolder::resolve(QStringLiteral("bin\\error.log"));
    const bool isNew = !QFileInfo::exists(fileName);

    QStringList lines;
    if (isNew)
        lines << RuleLine() << HeadingLine() << RuleLine();
    lines << EntryLines(number, description);

    QString text;
    for (const QString& line : lines)
        text += line + kLineEnd;

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QStringEncoder encoder(QStringConverter::System);
    const QByteArray bytes = encoder.encode(text);
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written;
}

} // namespace StartupErrorLog
