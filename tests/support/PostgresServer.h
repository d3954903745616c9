#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A private PostgreSQL 15 server for tests: its own data folder made by initdb in a temporary folder, its
// own Unix socket folder, and a free port on the loopback address (127.0.0.1), a superuser with a random
// password (logins need it), stopped and removed when the object goes. Never the machine's own cluster. The
// server is a child of the test that dies with it, so a test that crashes leaves no server behind. As root
// (CI), initdb and the server run as the unprivileged user "postgres" (or "nobody"), which owns the temporary
// folder.
class PostgresServer {
public:
    static QString binFolder(); // /usr/lib/postgresql/15/bin

    PostgresServer();
    ~PostgresServer(); // stops the server and removes its folder

    // Commits reach the disk before they return (fsync, full pages), as on a site's server; before start().
    // Tests leave it off for speed.
    void setDurable(bool durable) { m_durable = durable; }

    // Makes the data folder (the first time) and starts the server; false with the reason in error().
    bool start();
    // Stops the server at once (its data stays, so start() runs it again).
    bool stop();
    bool isRunning() const { return m_running; }
    const QString& error() const { return m_error; }

    // Creates a database owned by the superuser; false with the reason in error().
    bool createDatabase(const QString& name);

    QString socketFolder() const;
    int port() const { return m_port; }
    QString user() const { return QStringLiteral("tb_admin"); }
    QString password() const { return m_password; }
    // The data layer's connection string for a database of this server.
    QString connectionString(const QString& database) const;
    QString connectionString(const QString& database, const QString& password) const;

private:
    bool run(const QString& program, const QStringList& arguments, QString* output = nullptr);
    void prepare(QProcess& process) const;
    QString serverLog() const;

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_server;
    QString m_runAs; // the user the server's programs run as; empty: this one
    unsigned m_uid = 0, m_gid = 0;
    QString m_password;
    int m_port = 0;
    bool m_made = false;
    bool m_running = false;
    bool m_durable = false;
    QString m_error;
};
