/*
 * Runs a PostgreSQL 15 server of its own on a data folder in a temporary place. The constructor
 * settles port, password and user; start() runs initdb the first time, launches postgres and tries
 * logins until one works. prepare() gives initdb and the server the same environment and user,
 * which they need to share the data folder. m_made records that the data exists and survives
 * stop(), so a later start() goes on with the same databases; m_running is set only after a login.
 */
#include "PostgresServer.h"

#include "data/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Hands a path to the user the server runs as.
bool giveTo(const QString& path, const QString& user) {
    // An unknown user gives a null entry and so false. Only the path itself changes owner, not
    // what lies in it.
    const passwd* entry = ::getpwnam(user.toLocal8Bit().constData());
    return entry && ::chown(QFile::encodeName(path).constData(), entry->pw_uid, entry->pw_gid) == 0;
}

} // namespace

QString PostgresServer::binFolder() {
    return QStringLiteral("/usr/lib/postgresql/15/bin");
}

namespace {

// A TCP port of the loopback address that no one listens on now.
int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    // The zeroed address asks for port 0, which makes the system choose a free port; getsockname()
    // then tells which one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    // 0 if any step failed. The socket is closed by now, so the port is free for the server but
    // not reserved.
    return port;
}

} // namespace

PostgresServer::PostgresServer() {
    m_port = freeLoopbackPort();
    // Falls back to a random port from 20000 to 49999, since bounded(30000) gives 0 to 29999. The
    // port matters for socket logins too, because the socket file's name contains it.
    if (m_port == 0)
        m_port = 20000 + int(QRandomGenerator::global()->bounded(30000));
    // 56 letters and digits, without the look-alikes l, o, I, O, 0 and 1. None of them needs
    // quoting in a connection string or in the password file.
    const QString letters = QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    for (int i = 0; i < 24; ++i)
        m_password += letters.at(int(QRandomGenerator::global()->bounded(int(letters.size()))));
    // PostgreSQL's programs refuse to run as root, so another user is picked here. For a caller
    // who is not root m_runAs stays empty, and prepare() and start() then leave users and owners
    // alone.
    if (::geteuid() == 0) {
        m_runAs = ::getpwnam("postgres") ? QStringLiteral("postgres") : QStringLiteral("nobody");
        const passwd* entry = ::getpwnam(m_runAs.toLocal8Bit().constData());
        if (entry) {
            m_uid = entry->pw_uid;
            m_gid = entry->pw_gid;
        }
    }
}

// Done in the body, before the members go, so the server no longer uses the temporary folder when
// it is removed.
PostgresServer::~PostgresServer() {
    if (m_running)
        stop();
}

QString PostgresServer::socketFolder() const {
    return m_folder ? m_folder->path() + QStringLiteral("/socket") : QString();
}

QString PostgresServer::connectionString(const QString& database) const {
    return connectionString(database, m_password);
}

// The host is the socket folder: PostgreSQL clients take a host that starts with a slash as the
// place of a Unix socket, and the port picks the file in it. Before the first start() there is no
// folder and the host is empty.
QString PostgresServer::connectionString(const QString& database, const QString& password) const {
    tb::Connection::ServerSettings server;
    server.host = socketFolder();
    server.port = m_port;
    server.database = database;
    server.user = user();
    server.password = password;
    return tb::Connection::serverConnectionString(server);
}

// The server's programs read no settings of the machine's own cluster, run as the unprivileged user when
// this is root, and end when this process ends.
void PostgresServer::prepare(QProcess& process) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so entries can be removed while looping over it.
    for (const QString& name : environment.keys()) {
        if (name.startsWith(QLatin1String("PG")))
            environment.remove(name);
    }
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    // Needs m_folder, so start() makes the folder before it calls run() or prepare(). It is also a
    // folder the other user can enter, which the caller's current one need not be.
    process.setWorkingDirectory(m_folder->path());
    const bool switchUser = !m_runAs.isEmpty();
    // Copied so that the function run in the child holds plain values and does not reach through
    // `this`.
    const uid_t uid = m_uid;
    const gid_t gid = m_gid;
    // Runs in the child before the program does. Groups go first and the user last, because after
    // setuid() the right to change groups is gone. If one step fails the child exits with 127, so
    // the program does not run with root's rights.
    process.setChildProcessModifier([switchUser, uid, gid] {
        if (switchUser && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(127);
        // After the change of user, which clears it.
        ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
    });
}

// start() appends to this log, so after a restart the text also holds the earlier runs. Empty if
// the file cannot be opened.
QString PostgresServer::serverLog() const {
    QFile log(m_folder->path() + QStringLiteral("/server.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}

// Waits up to 60 s for one of the server's programs. False for a time-out, a crash or an exit code
// other than 0, with the program's output, errors included, in m_error.
bool PostgresServer::run(const QString& program, const QStringList& arguments, QString* output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    prepare(process);
    process.start(binFolder() + QLatin1Char('/') + program, arguments);
    const bool finished = process.waitForFinished(60000);
    const QString text = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = text;
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QStringLiteral("%1 failed: %2").arg(program, text.trimmed());
        return false;
    }
    return true;
}

bool PostgresServer::start() {
    if (m_running)
        return true;
    for (const char* program : {"initdb", "postgres"}) {
        if (!QFileInfo(binFolder() + QLatin1Char('/') + QLatin1String(program)).isExecutable()) {
            m_error = QStringLiteral("The PostgreSQL 15 server programs are not in %1 (Debian package "
                                     "postgresql-15; scripts/install-deps.sh installs it).")
                          .arg(binFolder());
            return false;
        }
    }
    // Skipped once initdb has succeeded: a start after stop() keeps folder, data, port and
    // password.
    if (!m_made) {
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tb-pg-XXXXXX"));
        if (!m_folder->isValid()) {
            m_error = QStringLiteral("No temporary folder for the server: %1").arg(m_folder->errorString());
            return false;
        }
        QDir(m_folder->path()).mkpath(QStringLiteral("socket"));
        // initdb gets the password through a file, because arguments can be seen in the process
        // list. The file is removed after initdb succeeds.
        const QString passwordFile = m_folder->path() + QStringLiteral("/password");
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(m_password.toUtf8() + '\n') < 0) {
            m_error = QStringLiteral("The password file for initdb cannot be written.");
            return false;
        }
        // Writes out what QFile still buffers; initdb, another process, would otherwise find the
        // file empty.
        file.close();
        // QTemporaryDir makes a folder only its owner can enter, so the other user has to own it,
        // and giveTo() takes each path separately. A uid of 0 is refused because the server would
        // not run with it. The data folder needs no handing over: initdb makes it as that user.
        if (!m_runAs.isEmpty() &&
            (m_uid == 0 || !(giveTo(m_folder->path(), m_runAs) && giveTo(socketFolder(), m_runAs) &&
                             giveTo(passwordFile, m_runAs)))) {
            m_error = QStringLiteral("The temporary folder cannot be handed to the user %1.").arg(m_runAs);
            return false;
        }
        // scram-sha-256 applies to socket logins too, so a connection with a wrong password fails
        // here as it does over TCP.
        if (!run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), m_folder->path() + QStringLiteral("/data"), QStringLiteral("-U"),
                  user(), QStringLiteral("--pwfile=") + passwordFile, QStringLiteral("--auth=scram-sha-256"),
                  QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
                  QStringLiteral("--no-sync")}))
            return false;
        QFile::remove(passwordFile);
        m_made = true;
    }
    // Tests run without fsync, for speed: the data outlives a stop of the server (what tests do), not of the
    // machine. Benchmarks ask for a server that commits as a site's server does.
    const QString durability = m_durable ? QStringLiteral("on") : QStringLiteral("off");
    m_server = std::make_unique<QProcess>();
    prepare(*m_server);
    // Append, so that a restart keeps what the server wrote before it, such as the lines leading
    // up to a stop.
    m_server->setStandardOutputFile(m_folder->path() + QStringLiteral("/server.log"), QIODevice::Append);
    m_server->setStandardErrorFile(m_folder->path() + QStringLiteral("/server.log"), QIODevice::Append);
    m_server->start(binFolder() + QStringLiteral("/postgres"),
                    {QStringLiteral("-D"), m_folder->path() + QStringLiteral("/data"), QStringLiteral("-p"),
                     QString::number(m_port), QStringLiteral("-c"),
                     QStringLiteral("listen_addresses=127.0.0.1"), QStringLiteral("-c"),
                     QStringLiteral("unix_socket_directories=") + socketFolder(), QStringLiteral("-c"),
                     QStringLiteral("fsync=") + durability, QStringLiteral("-c"),
                     QStringLiteral("full_page_writes=") + durability});
    // Tells only that the program was launched. It may still be starting up or recovering, which
    // the login loop waits for.
    if (!m_server->waitForStarted(10000)) {
        m_error = QStringLiteral("The server cannot be started: %1").arg(m_server->errorString());
        m_server.reset();
        return false;
    }
    // Ready when a login works.
    for (int attempt = 0; attempt < 600; ++attempt) {
        if (m_server->state() != QProcess::Running) {
            m_error = QStringLiteral("The server stopped at start-up:\n") + serverLog();
            m_server.reset();
            return false;
        }
        // Uses the database "postgres", which initdb makes, so the probe works before
        // createDatabase() has been called.
        tb::Connection probe(connectionString(QStringLiteral("postgres")));
        if (probe.Open()) {
            m_running = true;
            return true;
        }
        // 600 attempts with 50 ms between them make the 30 s of the message; the time the logins
        // take comes on top.
        QThread::msleep(50);
    }
    m_error = QStringLiteral("The server did not accept logins within 30 s:\n") + serverLog();
    stop();
    return false;
}

// True if there was nothing to stop or the server ended in time. After 30 s it is killed and the
// result is false, but m_server is released either way and start() can be called again.
bool PostgresServer::stop() {
    m_running = false;
    if (!m_server)
        return true;
    // At once, as a crash or a pulled cable would: the next start recovers from the log.
    ::kill(static_cast<pid_t>(m_server->processId()), SIGQUIT);
    const bool stopped = m_server->waitForFinished(30000);
    if (!stopped) {
        m_server->kill();
        m_server->waitForFinished(5000);
        m_error = QStringLiteral("The server did not stop within 30 s.");
    }
    m_server.reset();
    return stopped;
}

bool PostgresServer::createDatabase(const QString& name) {
    tb::Connection admin(connectionString(QStringLiteral("postgres")));
    // A name cannot be passed as a parameter of CREATE DATABASE, so it is quoted here: a"b becomes
    // "a""b". Quoting also keeps capitals, which PostgreSQL would otherwise turn into small
    // letters.
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    // template0 is the unchanged template, which lets the encoding be given whatever template1
    // holds. If Open() fails no statement is sent, and lastError() comes from the same connection
    // in both cases.
    if (!admin.Open() || admin.ExecuteNonQuery(QStringLiteral("CREATE DATABASE \"") + quoted +
                                               QStringLiteral("\" TEMPLATE template0 ENCODING 'UTF8'")) < 0) {
        m_error =
            QStringLiteral("The database %1 cannot be created: %2").arg(name, admin.lastError().description);
        return false;
    }
    return true;
}
