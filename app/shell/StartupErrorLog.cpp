#include "shell/StartupErrorLog.h"

#include "core/Clock.h"
#include "core/Formats.h"
#include "core/FramedLog.h"
#include "core/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace StartupErrorLog {

namespace {
const QString kProcedure = QStringLiteral("SubMain Load Procedure");
} // namespace

QString RuleLine() {
    return tb::FramedLog::rule(51);
}

QString SpacerLine() {
    return tb::FramedLog::spacer(51);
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
    return {SpacerLine(), dateLine, kProcedure, QStringLiteral("---"), tb::FramedLog::oneLine(description),
            RuleLine()};
}

bool Write(int number, const QString& description) {
    const QString folder = tb::ProgramFolder::resolve(QStringLiteral("bin"));
    // A missing bin folder is made again rather than losing the entry; a read-only folder loses it.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return false;
    const QStringList entry = EntryLines(number, description);
    return tb::FramedLog::append(
        tb::ProgramFolder::resolve(QStringLiteral("bin\\error.log")), [&](bool newFile) {
            return newFile ? QStringList{RuleLine(), HeadingLine(), RuleLine()} + entry : entry;
        });
}

} // namespace StartupErrorLog
