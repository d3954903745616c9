/*
 * Reads and writes the ini file of one program folder. Each reader opens the file for itself and
 * keeps nothing between calls, so two calls in a row can see different contents if the file
 * changes. A missing file gives empty texts or default values, and a number that cannot be used is
 * marked with -1. state() goes through these readers in a fixed order to sort an installation into
 * one of its states. Both writers first claim the file name through createPrivate() and then fill
 * the file; if the filling fails they delete it, so that setup can be tried again.
 */
#include "core/InstallSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace tb {

namespace {

QString settingPath(const QString& programFolder) {
    return QDir(programFolder).filePath(InstallSettings::fileName());
}

// An absent key gives an invalid QVariant, whose text is empty, so callers cannot tell a key left
// out from one left blank.
QString value(const QSettings& settings, const char* key) {
    return settings.value(QStringLiteral("Database/") + QLatin1String(key)).toString();
}

// Creates the setting file empty, readable and writable by the owner only from its creation on, so
// nothing written into it afterwards is ever readable by others, not even for a moment.
bool createPrivate(const QString& path, QString* error) {
    QFile file(path);
    // NewOnly makes the check for an existing file and the creation one step, so two setups
    // running at once cannot both claim the name.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // Asked only after open() has failed, to choose the message: a name already taken reads
        // differently from a folder that cannot be written.
        if (error)
            *error = file.exists() ? QStringLiteral("%1 already exists and is kept as it is.").arg(path)
                                   : QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

QString InstallSettings::databasePassword(const QString& programFolder) {
    const QString file = settingPath(programFolder);
    if (!QFile::exists(file))
        return {};
    QSettings settings(file, QSettings::IniFormat);
    // No trimming here, unlike engineName(): blanks at either end may belong to the password.
    return value(settings, "Password");
}

QString InstallSettings::engineName(const QString& programFolder) {
    const QString file = settingPath(programFolder);
    if (!QFile::exists(file))
        return {};
    QSettings settings(file, QSettings::IniFormat);
    return value(settings, "Engine").trimmed();
}

// Case does not matter, but the name must be complete: "postgresql" gives PostgreSQL, while
// "postgres" gives Unknown. A blank Engine= counts as absent and so means the file engine.
InstallSettings::Engine InstallSettings::engine(const QString& programFolder) {
    const QString name = engineName(programFolder);
    if (name.isEmpty() || name.compare(QLatin1String("SQLCipher"), Qt::CaseInsensitive) == 0)
        return Engine::SQLCipher;
    if (name.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0)
        return Engine::PostgreSQL;
    return Engine::Unknown;
}

// Does not look at Engine=, so the caller must ask engine() first to know whether these values are
// meant. Without a file the defaults of ServerSettings come back.
InstallSettings::Server InstallSettings::server(const QString& programFolder) {
    Server server;
    const QString file = settingPath(programFolder);
    if (!QFile::exists(file))
        return server;
    QSettings settings(file, QSettings::IniFormat);
    server.host = value(settings, "Host").trimmed();
    const QString port = value(settings, "Port").trimmed();
    // A port left out stays 0, and "5433" gives 5433. "abc", "0" and "70000" all give -1, so that
    // state() can tell a wrong value from a missing one.
    if (!port.isEmpty()) {
        bool ok = false;
        const int number = port.toInt(&ok);
        server.port = ok && number > 0 && number <= 65535 ? number : -1;
    }
    server.database = value(settings, "Database");
    server.user = value(settings, "User");
    server.password = value(settings, "Password");
    server.sslMode = value(settings, "SSLMode").trimmed();
    server.sslRootCert = value(settings, "SSLRootCert");
    const QString timeout = value(settings, "ConnectTimeout").trimmed();
    // Handled like the port but without an upper limit of its own; a number too large for an int
    // makes toInt() fail and gives -1 as well.
    if (!timeout.isEmpty()) {
        bool ok = false;
        const int seconds = timeout.toInt(&ok);
        server.connectTimeout = ok && seconds > 0 ? seconds : -1;
    }
    server.schema = value(settings, "Schema").trimmed();
    return server;
}

// The first check that fails decides the answer. Readability has to come before the engine:
// QSettings yields no values from a file it cannot open, so an unreadable setting would otherwise
// pass for the file engine without a password.
InstallSettings::State InstallSettings::state(const QString& programFolder) {
    QFile file(settingPath(programFolder));
    if (!file.exists())
        return State::Missing;
    // A setting another user owns (or anything that is not a readable file) cannot be opened here.
    if (!file.open(QIODevice::ReadOnly))
        return State::Unreadable;
    file.close();
    switch (engine(programFolder)) {
    case Engine::SQLCipher:
        return databasePassword(programFolder).isEmpty() ? State::NoPassword : State::Good;
    case Engine::Unknown:
        return State::UnknownEngine;
    case Engine::PostgreSQL:
        break;
    }
    // A server may let this user in without a password (a local socket, a certificate), but never without
    // knowing where and as whom.
    const Server where = server(programFolder);
    // Port 0 and timeout 0 pass, because they mean that the key was left out; only the -1 from
    // server() is refused.
    if (where.host.isEmpty() || where.database.isEmpty() || where.user.isEmpty() || where.port < 0 ||
        where.connectTimeout < 0)
        return State::NoServer;
    return State::Good;
}

// Writes no Engine= key, which engine() reads as the file engine.
bool InstallSettings::writeNew(const QString& programFolder, const QString& password, QString* error) {
    const QString path = settingPath(programFolder);
    if (!createPrivate(path, error))
        return false;
    QFile file(path);
    const QByteArray content = "[Database]\nPassword=" + password.toUtf8() + "\n";
    // Opening without NewOnly takes up the empty file made above, and its owner-only mode stays.
    // flush() is part of the test because QFile buffers: write() can report every byte before the
    // system has accepted them.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.flush()) {
        if (error)
            *error = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        // A half-written file must not stay behind, since createPrivate() would then refuse the
        // next attempt.
        file.close();
        file.remove();
        return false;
    }
    return true;
}

bool InstallSettings::writeNewServer(const QString& programFolder, const Server& server, QString* error) {
    const QString path = settingPath(programFolder);
    if (!createPrivate(path, error))
        return false;
    {
        // The settings class writes the values in the form it reads back, whatever characters a password
        // or a folder name holds; it replaces the file with one of the same owner-only mode.
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Database"));
        settings.setValue(QStringLiteral("Engine"), QStringLiteral("PostgreSQL"));
        // Empty texts are left out, as are a port or timeout not above zero, so server() reads
        // them back as the defaults instead of as blank or wrong values.
        const auto put = [&settings](const char* key, const QString& text) {
            if (!text.isEmpty())
                settings.setValue(QLatin1String(key), text);
        };
        put("Host", server.host);
        if (server.port > 0)
            settings.setValue(QStringLiteral("Port"), server.port);
        put("Database", server.database);
        put("User", server.user);
        put("Password", server.password);
        put("SSLMode", server.sslMode);
        put("SSLRootCert", server.sslRootCert);
        if (server.connectTimeout > 0)
            settings.setValue(QStringLiteral("ConnectTimeout"), server.connectTimeout);
        put("Schema", server.schema);
        settings.endGroup();
        // Writes now rather than in the destructor, so that status() below tells how the writing
        // went.
        settings.sync();
        if (settings.status() == QSettings::NoError)
            return true;
    }
    if (error)
        *error = QStringLiteral("%1 cannot be written.").arg(path);
    // Comes after the block on purpose: the QSettings object writes pending changes when it is
    // destroyed, and could bring the file back if it outlived the removal.
    QFile::remove(path);
    return false;
}

} // namespace tb
