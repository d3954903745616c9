#include "core/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tb {

namespace {
QString g_override;
}

QString ProgramFolder::path() {
    if (!g_override.isEmpty())
        return g_override;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void ProgramFolder::setPath(const QString& folder) {
    g_override = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

QString ProgramFolder::resolve(const QString& relative) {
    return resolveIn(path(), relative);
}

QString ProgramFolder::databaseName() {
    return QStringLiteral("mdb/visits.mdb");
}

QString ProgramFolder::helpName() {
    return QStringLiteral("Help/Tallowbrook Help.chm");
}

QString ProgramFolder::databaseFile() {
    return databaseFileIn(path());
}

QString ProgramFolder::databaseFileIn(const QString& base) {
    return resolveIn(base, databaseName());
}

QString ProgramFolder::resolveIn(const QString& base, const QString& relative) {
    QString normalized = relative;
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = normalized.split(QLatin1Char('/'), Qt::SkipEmptyParts);

    QString current = QDir::cleanPath(base);
    bool found = true;
    for (const QString& part : parts) {
        if (found) {
            const QString exact = current + QLatin1Char('/') + part;
            if (QFileInfo::exists(exact)) {
                current = exact;
                continue;
            }
            const QStringList entries = QDir(current).entryList(QDir::AllEntries | QDir::Hidden |
                                                                QDir::System | QDir::NoDotAndDotDot);
            QString match;
            for (const QString& entry : entries) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    match = entry;
                    break;
                }
            }
            if (!match.isEmpty()) {
                current += QLatin1Char('/') + match;
                continue;
            }
            found = false;
        }
        current += QLatin1Char('/') + part;
    }
    return current;
}

} // namespace tb
