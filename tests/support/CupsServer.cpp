/*
 * Runs a cupsd process out of a temporary folder and drives it through the command-line programs
 * lpadmin, cupsdisable and lpstat. start() checks what is needed, writes the settings, launches
 * the scheduler, polls until it answers and only then makes the queues. The job queries parse
 * lpstat's text, so they need a start() that succeeded. A held m_server marks a started scheduler,
 * while m_folder outlives stop(), so logs and printed files can still be read afterwards. Const
 * methods can set m_error too, because each program goes through client().
 */
#include "CupsServer.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kScheduler = QStringLiteral("/usr/sbin/cupsd");
const QString kBackend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");
const QString kDriver = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");

// True once the file is open and the text accepted. The file is closed when the function returns,
// so cupsd, another process, finds the whole text.
bool writeFile(const QString& name, const QString& text) {
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

} // namespace

CupsServer::CupsServer() = default;

CupsServer::~CupsServer() {
    // The body of a destructor runs before the members go, so the scheduler has been stopped
    // before m_folder deletes the files it works on.
    stop();
}

// Needs m_folder, which start() makes. serverName() and outputFolder() test for it first; the
// other callers rely on start() having got that far.
QString CupsServer::path(const QString& name) const {
    return m_folder->path() + QLatin1Char('/') + name;
}

// Null before the first start(). The same path goes into the scheduler's Listen line and into
// CUPS_SERVER, where the leading slash makes the CUPS library use a Unix socket instead of a host
// name.
QString CupsServer::serverName() const {
    return m_folder ? path(QStringLiteral("cups.sock")) : QString();
}

QString CupsServer::outputFolder() const {
    return m_folder ? path(QStringLiteral("out")) : QString();
}

// Runs one program to its end against this scheduler. True only if it ended by itself within 30 s
// with exit code 0; `output` is filled on failure as well.
bool CupsServer::client(const QString& program, const QStringList& arguments, QString* output) const {
    QProcess process;
    // Error output is read together with standard output, so the program's own complaint ends up
    // in m_error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CUPS_SERVER"), serverName());
    // Untranslated messages: start() compares lpstat's answer with English words.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(30000);
    const QString text = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = text;
    // An exit code means something only after a normal exit, so a time-out and a crash are ruled
    // out first.
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error =
            QStringLiteral("%1 %2 failed: %3").arg(program, arguments.join(QLatin1Char(' ')), text.trimmed());
        return false;
    }
    return true;
}

bool CupsServer::start() {
    // A second call changes nothing. After stop() m_server is null again, and start() builds a new
    // scheduler from scratch.
    if (m_server)
        return true;
    for (const QString& needed : {kScheduler, kBackend, kDriver, QStringLiteral("/usr/sbin/lpadmin")}) {
        if (!QFileInfo::exists(needed)) {
            m_error =
                QStringLiteral("%1 is missing (Debian packages cups, cups-client, printer-driver-cups-pdf; "
                               "scripts/install-deps.sh --tests installs them).")
                    .arg(needed);
            return false;
        }
    }
    if (::geteuid() != 0) {
        m_error =
            QStringLiteral("A private print scheduler needs root, to give cups-pdf a setting of its own.");
        return false;
    }
    // A folder left from an earlier start() is deleted by this assignment, together with its logs,
    // jobs and printed files.
    m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tb-cups-XXXXXX"));
    if (!m_folder->isValid()) {
        m_error = QStringLiteral("No temporary folder for the scheduler: %1").arg(m_folder->errorString());
        return false;
    }
    // The filters run as the user lp and read the job's document from the spool inside.
    ::chmod(QFile::encodeName(m_folder->path()).constData(), 0755);
    // mkpath() makes the parents too: "etc/ppd" also gives the etc folder the settings are written
    // to, and "spool/tmp" gives spool.
    const QDir root(m_folder->path());
    for (const char* folder : {"etc/ppd", "spool/tmp", "cache", "state", "log", "out", "pdf-spool"})
        root.mkpath(QLatin1String(folder));
    ::chmod(QFile::encodeName(path(QStringLiteral("out"))).constData(), 0777);

    // A single arg() call replaces every %1 in the text, so all these paths lie under the one
    // temporary folder.
    const QString files = QStringLiteral("ServerRoot %1/etc\n"
                                         "RequestRoot %1/spool\n"
                                         "TempDir %1/spool/tmp\n"
                                         "CacheDir %1/cache\n"
                                         "StateDir %1/state\n"
                                         "AccessLog %1/log/access_log\n"
                                         "ErrorLog %1/log/error_log\n"
                                         "PageLog %1/log/page_log\n"
                                         "User lp\nGroup lp\nSystemGroup root\n"
                                         "Sandboxing Relaxed\n")
                              .arg(m_folder->path());
    // Every operation open to anyone: only this test reaches the socket.
    const QString scheduler = QStringLiteral("Listen %1\n"
                                             "LogLevel info\n"
                                             "Browsing No\nWebInterface No\n"
                                             "PreserveJobFiles Yes\nPreserveJobHistory Yes\n"
                                             "MaxJobs 0\n"
                                             "DefaultAuthType None\n"
                                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                             "  </Limit>\n</Policy>\n")
                                  .arg(serverName());
    // Out and AnonDirName name the same folder, so a file lands in outputFolder() whether or not
    // cups-pdf knows the job's user. Label 1 puts the job's number into the file name, which keeps
    // two jobs of the same title from overwriting each other.
    const QString pdf = QStringLiteral("Out %1/out\nAnonDirName %1/out\nSpool %1/pdf-spool\n"
                                       "Log %1/log\nLogType 3\nUserUMask 0022\nLabel 1\n")
                            .arg(m_folder->path());
    if (!writeFile(path(QStringLiteral("etc/cups-files.conf")), files) ||
        !writeFile(path(QStringLiteral("etc/cupsd.conf")), scheduler) ||
        !writeFile(path(QStringLiteral("cups-pdf.conf")), pdf)) {
        m_error = QStringLiteral("The scheduler's setting cannot be written.");
        return false;
    }

    m_server = std::make_unique<QProcess>();
    m_server->setStandardOutputFile(path(QStringLiteral("log/cupsd.out")));
    m_server->setStandardErrorFile(path(QStringLiteral("log/cupsd.out")));
    // Set in the child before it runs unshare. unshare, sh and cupsd follow each other by exec in
    // one process, so the setting carries through to cupsd, and the terminate() in stop() reaches
    // the scheduler itself and not a wrapper.
    m_server->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The bind mount exists only inside the scheduler's own namespace; the machine's file is untouched.
    m_server->start(
        QStringLiteral("/usr/bin/unshare"),
        {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
         QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
         QStringLiteral("mount --bind \"$1\" /etc/cups/cups-pdf.conf && exec \"$2\" -f -c \"$3\" -s \"$4\""),
         QStringLiteral("sh"), path(QStringLiteral("cups-pdf.conf")), kScheduler,
         path(QStringLiteral("etc/cupsd.conf")), path(QStringLiteral("etc/cups-files.conf"))});
    // Success means only that unshare was launched. A mount that fails or settings that cupsd
    // refuses come to light in the wait below.
    if (!m_server->waitForStarted(10000)) {
        m_error = QStringLiteral("The scheduler cannot be started: %1").arg(m_server->errorString());
        m_server.reset();
        return false;
    }
    QElapsedTimer waiting;
    waiting.start();
    // lpstat ends well either way; its answer says whether the scheduler listens.
    QString answer;
    // Both a failed lpstat and another answer mean "not yet": "scheduler is not running" already
    // differs from the wanted text at its third word.
    while (!client(QStringLiteral("/usr/bin/lpstat"), {QStringLiteral("-r")}, &answer) ||
           !answer.startsWith(QLatin1String("scheduler is running"))) {
        if (m_server->state() == QProcess::NotRunning || waiting.elapsed() > 30000) {
            m_error = QStringLiteral("The scheduler did not start: %1").arg(errorLog());
            stop();
            return false;
        }
        QThread::msleep(50);
    }
    const QString lpadmin = QStringLiteral("/usr/sbin/lpadmin");
    // -E has to follow -p: there it enables the queue and lets it accept jobs, while before -p it
    // would ask for encryption. Both queues are made alike; cupsdisable below makes the
    // difference.
    for (const QString& queue : {QStringLiteral("PDF"), QStringLiteral("Stopped")}) {
        if (!client(lpadmin, {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                              QStringLiteral("cups-pdf:/"), QStringLiteral("-P"), kDriver})) {
            stop();
            return false;
        }
    }
    if (!client(lpadmin, {QStringLiteral("-d"), QStringLiteral("PDF")}) ||
        !client(QStringLiteral("/usr/sbin/cupsdisable"), {QStringLiteral("Stopped")})) {
        stop();
        return false;
    }
    // Polls that failed while the scheduler was coming up may have left their text here.
    m_error.clear();
    return true;
}

// Asks with SIGTERM, waits 10 s, then kills. Does not touch m_error, so start() can set its reason
// first and stop afterwards.
void CupsServer::stop() {
    if (!m_server)
        return;
    m_server->terminate();
    if (!m_server->waitForFinished(10000)) {
        m_server->kill();
        m_server->waitForFinished(5000);
    }
    m_server.reset();
}

// An lpstat that fails gives an empty list, the same as a queue without jobs; only error() tells
// the two apart.
QList<int> CupsServer::jobs(const QString& queue, const QString& which) const {
    QList<int> numbers;
    QString listing;
    if (!client(QStringLiteral("/usr/bin/lpstat"), {QStringLiteral("-W"), which, QStringLiteral("-o"), queue},
                &listing))
        return numbers;
    // "PDF-12 root 1024 Fri 18 Dec ..."
    const QRegularExpression line(QStringLiteral("^%1-(\\d+)\\s").arg(QRegularExpression::escape(queue)),
                                  QRegularExpression::MultilineOption);
    // A match is the queue's name, a hyphen, digits and white space at the start of a line, so
    // "PDF-12 root 1024" gives 12. A line "PDF-2-7 root" of a queue PDF-2 is not taken for PDF,
    // because a hyphen follows the 2.
    for (auto match = line.globalMatch(listing); match.hasNext();)
        numbers << match.next().captured(1).toInt();
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

QList<int> CupsServer::pendingJobs(const QString& queue) const {
    return jobs(queue, QStringLiteral("not-completed"));
}

// Finds old jobs because start() sets PreserveJobHistory Yes and MaxJobs 0, so the scheduler does
// not drop them.
QList<int> CupsServer::completedJobs(const QString& queue) const {
    return jobs(queue, QStringLiteral("completed"));
}

// `count` is the queue's total since start(), not the jobs completed during this call. A queue
// that holds its jobs, such as "Stopped", runs to the time limit.
bool CupsServer::waitForCompleted(const QString& queue, int count, int timeLimitMs) const {
    QElapsedTimer waiting;
    waiting.start();
    while (waiting.elapsed() < timeLimitMs) {
        if (pendingJobs(queue).isEmpty() && completedJobs(queue).size() >= count)
            return true;
        QThread::msleep(100);
    }
    return false;
}

// The number is padded with zeros to at least five digits, as the scheduler names its files: job
// 12 gives spool/d00012-001, the job's first document. PreserveJobFiles keeps it after the job
// completes.
QString CupsServer::jobDocument(int job) const {
    return path(QStringLiteral("spool/d%1-001").arg(job, 5, 10, QLatin1Char('0')));
}

// Time alone sorts newest first, so Reversed gives the oldest first. A test that needs finished
// files calls waitForCompleted() before.
QStringList CupsServer::outputFiles() const {
    QStringList files;
    QDir out(outputFolder());
    for (const QFileInfo& file :
         out.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed))
        files << file.filePath();
    return files;
}

// Joins both logs and keeps the last 4000 characters. The scheduler's error_log comes second, so
// its end survives the cut; a log that cannot be opened adds nothing.
QString CupsServer::errorLog() const {
    QString text;
    for (const char* log : {"log/cupsd.out", "log/error_log"}) {
        QFile file(path(QLatin1String(log)));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromLocal8Bit(file.readAll());
    }
    return text.right(4000);
}
