#include "core/InstallSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace tb {

QString InstallSettings::databasePassword(const QString& programFolder) {
    const QString file = QDir(programFolder).filePath(fileName());
    if (!QFile::exists(file))
        return {};
    QSettings settings(file, QSettings::IniFormat);
    return settings.value(QStringLiteral("Database/Password")).toString();
}

InstallSettings::State InstallSettings::state(const QString& programFolder) {
    const QString path = QDir(programFolder).filePath(fileName());
    QFile file(path);
    if (!file.exists())
        return State::Missing;
    // A setting another user owns (or anything that is not a readable file) cannot be opened here.
    if (!file.open(QIODevice::ReadOnly))
        return State::Unreadable;
    file.close();
    return databasePassword(programFolder).isEmpty() ? State::NoPassword : State::Good;
}

bool InstallSettings::writeNew(const QString& programFolder, const QString& password, QString* error) {
    const QString path = QDir(programFolder).filePath(fileName());
    QFile file(path);
    // NewOnly refuses an existing file; the permissions apply from creation, so the password is never
    // readable by others, not even for a moment.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = file.exists() ? QStringLiteral("%1 already exists and is kept as it is.").arg(path)
                                   : QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray content = "[Database]\nPassword=" + password.toUtf8() + "\n";
    if (file.write(content) != content.size() || !file.flush()) {
        if (error)
            *error = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        file.close();
        file.remove();
        return false;
    }
    return true;
}

} // namespace tb
