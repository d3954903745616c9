#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A private CUPS scheduler for tests, never the machine's own: its configuration, spool, logs and the PDF
// files it prints under a temporary folder, reached through a Unix socket of its own (the value for
// CUPS_SERVER), with two queues of Debian's cups-pdf: "PDF" (the default, printing) and "Stopped" (stopped,
// still taking jobs and holding them, as a printer switched off or out of paper does). The scheduler keeps
// each job's document, so a test reads what the program sent as well as what came out. cups-pdf reads its
// setting from one fixed path, so the scheduler runs in a mount namespace of its own where a private setting
// is mounted over /etc/cups/cups-pdf.conf; that needs root (CI runs as root). The scheduler is a child of
// the test that dies with it, and is stopped and its folder removed when the object goes.
class CupsServer {
public:
    CupsServer();
    ~CupsServer();

    // Starts the scheduler and sets up its queues; false with the reason in error().
    bool start();
    void stop();
    const QString& error() const { return m_error; }

    // What CUPS_SERVER is set to for the client library to reach this scheduler.
    QString serverName() const;
    // Where the PDF queue's files arrive.
    QString outputFolder() const;

    // The jobs of a queue the scheduler still holds (not completed), by number.
    QList<int> pendingJobs(const QString& queue) const;
    // The completed jobs of a queue, by number, oldest first.
    QList<int> completedJobs(const QString& queue) const;
    // Waits until the queue holds no job and at least `count` jobs have completed; false on the time limit.
    bool waitForCompleted(const QString& queue, int count, int timeLimitMs = 60000) const;
    // The document the program sent for a job, as the scheduler kept it.
    QString jobDocument(int job) const;
    // The PDF files printed so far, oldest first.
    QStringList outputFiles() const;
    QString errorLog() const;

private:
    bool client(const QString& program, const QStringList& arguments, QString* output = nullptr) const;
    QList<int> jobs(const QString& queue, const QString& which) const;
    QString path(const QString& name) const;

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_server;
    mutable QString m_error;
};
