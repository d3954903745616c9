/*
 * Decides which folder is the program folder and finds files below it whatever the case of their
 * names. path() prefers the folder given to setPath(), then the environment's, then the
 * executable's, and falls back to the working directory while no application object exists.
 * resolveIn() does the lookup for resolve() and the database file, asking the disk anew on each
 * call. g_override has no lock, so setPath() must not run while another thread asks for the
 * folder.
 */
#include "core/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace tb {

namespace {
QString g_override;

// The folder the environment names, made absolute once for each value it takes: start-up changes the
// working directory to the program folder, after which a relative name would point somewhere else.
QString namedFolder() {
    static QMutex lock;
    static QString seen;
    static QString absolute;
    const QString named = qEnvironmentVariable(ProgramFolder::kEnvironmentVariable);
    const QMutexLocker locker(&lock);
    // A relative name is resolved against the working directory of this moment, so the first call
    // has to come before start-up changes that directory.
    if (named != seen) {
        seen = named;
        absolute = named.isEmpty() ? QString() : QDir::cleanPath(QDir(named).absolutePath());
    }
    return absolute;
}
} // namespace

QString ProgramFolder::path() {
    if (!g_override.isEmpty())
        return g_override;
    if (const QString named = namedFolder(); !named.isEmpty())
        return named;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void ProgramFolder::setPath(const QString& folder) {
    // Made absolute at once, so that a later change of the working directory does not move it.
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
    // Empty parts are skipped, so a leading slash does not make the name absolute: "/Images/a.gif"
    // is still looked up below `base`.
    const QStringList parts = normalized.split(QLatin1Char('/'), Qt::SkipEmptyParts);

    QString current = QDir::cleanPath(base);
    // Turns false at the first part that nothing matches; the remaining parts are then joined as
    // given, without listing folders that cannot exist.
    bool found = true;
    for (const QString& part : parts) {
        if (found) {
            // The exact name is tried first: it saves listing the folder, and it wins when two
            // entries differ only in case.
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
