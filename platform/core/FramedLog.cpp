/*
 * Builds framed text lines and appends entries to a log file. The callback given to append()
 * learns whether the file is new, so it can add a header, and its lines go out in one write.
 */
#include "core/FramedLog.h"

#include <QFile>
#include <QFileInfo>

namespace tb::FramedLog {

namespace {
const QString kLineEnd = QStringLiteral("\r\n");
} // namespace

QString rule(int width) {
    return QLatin1Char('%') + QString(width, QLatin1Char('-')) + QLatin1Char('%');
}

QString spacer(int width) {
    return QLatin1Char('%') + QString(width, QLatin1Char(' ')) + QLatin1Char('%');
}

QString oneLine(QString text) {
    // Pairs go first, or each would leave two blanks.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QByteArray encode(const QString& text) {
    for (const QChar c : text) {
        // One character beyond Latin-1 turns the whole text to UTF-8.
        if (c.unicode() > 0xFF)
            return text.toUtf8();
    }
    return text.toLatin1();
}

bool append(const QString& path, const std::function<QStringList(bool newFile)>& linesFor) {
    const bool exists = QFileInfo::exists(path);
    QFile file(path);
    // NewOnly: two programs writing their first entry at once give one header, not two.
    const QIODevice::OpenMode mode =
        exists ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::NewOnly;
    // Also fails when another program created the file after the check above.
    if (!file.open(mode))
        return false;
    const QByteArray bytes = encode(linesFor(!exists).join(kLineEnd) + kLineEnd);
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    // Closing flushes buffered bytes, so a full disk may show up only here.
    return written && file.error() == QFileDevice::NoError;
}

} // namespace tb::FramedLog
