// The register's file form: the engine's own key derivation and settings, so the standard `sqlcipher`
// shell opens it with the README's lines; and the one-time rewrite of files of the older key form,
// killed at every step.
#include "TempProgramFolder.h"
#include "core/InstallSettings.h"
#include "data/Connection.h"
#include "data/KeyDerivation.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

using tb::Connection;

namespace {

// Every test starts from a throwaway program folder whose register holds 500 visitors and one
// company, with its contents recorded in a snapshot. The rewrite tests put an older-form file in
// the register's place, let either Connection::Open in this process or a separate probe process
// begin the rewrite, and then compare contents, shell access, leftovers and permissions. The shell
// check is independent of Connection: it feeds the README's own lines to the external program, so
// the documentation is tested along with the file.
struct ShellRun {
    QString out;
    QString err;
};

class FileFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        Connection c(connect());
        ASSERT_TRUE(c.Open()) << c.lastError().description.toStdString();
        // The recursion adds i + 1 while i is below 500, so the last row comes from i = 499 and
        // the visitors run from V-1 to V-500. The shell checks expect this same 500 as their
        // output.
        ASSERT_EQ(c.ExecuteNonQuery(
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                      "INSERT INTO tblVisitor (VisitorID, FullName) SELECT 'V-' || i, 'NAME' || i FROM n;"),
                  500)
            << c.lastError().description.toStdString();
        ASSERT_EQ(c.ExecuteNonQuery("INSERT INTO tblConfig (Company) VALUES ('Marsh Lane School');"), 1);
        before = snapshot();
    }

    QString file() const { return folder.databaseFile(); }
    QString password() const { return tb::InstallSettings::databasePassword(folder.path()); }
    QString connect() const { return "Data Source=" + file() + ";Database Password=" + password() + ";"; }

    // Failures come back as a one-line marker instead of stopping the test, so a comparison with
    // the recorded rows fails and shows the reason.
    QStringList snapshot() {
        Connection c(connect());
        if (!c.Open())
            return {"<does not open> " + c.lastError().description};
        QStringList rows;
        for (const char* sql :
             {"SELECT ID || ' ' || VisitorID || ' ' || FullName FROM tblVisitor ORDER BY ID;",
              "SELECT Company FROM tblConfig;", "PRAGMA user_version;"}) {
            const auto rs = c.Execute(QString::fromLatin1(sql));
            if (!rs)
                return {"<unreadable>"};
            for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
                rows << rs->field(0).toString();
        }
        return rows;
    }

    // Reads the start of the file as plain bytes, without a key. A rewritten file has a new salt,
    // so a changed value shows that the file itself was replaced. The result is empty if the file
    // cannot be opened.
    QByteArray salt() const {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.read(tb::KeyDerivation::kSaltBytes) : QByteArray();
    }

    // Rewrites the register in the key form of earlier versions (PBKDF2-HMAC-SHA512 raw key).
    void makeOlderForm() {
        const QString older = file() + ".older";
        QFile::remove(older);
        QFile(older).open(QIODevice::WriteOnly); // connections attach existing files only
        {
            Connection c(connect());
            ASSERT_TRUE(c.Open()) << c.lastError().description.toStdString();
            const QByteArray s = tb::KeyDerivation::randomSalt();
            // The same salt goes into the derivation and into the key spec, so the key and the
            // salt given to the attached file belong together.
            const QByteArray key = tb::KeyDerivation::rawKeySpec(
                tb::KeyDerivation::derive(password(), s, tb::KeyDerivation::Scheme::Legacy), s);
            sqlite3_stmt* attach = nullptr;
            ASSERT_EQ(
                sqlite3_prepare_v2(c.handle(), "ATTACH DATABASE ?1 AS older KEY ?2;", -1, &attach, nullptr),
                SQLITE_OK);
            const QByteArray path = QFile::encodeName(older);
            sqlite3_bind_text(attach, 1, path.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(attach, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(attach), SQLITE_DONE) << sqlite3_errmsg(c.handle());
            sqlite3_finalize(attach);
            // The page size has to be set before the export writes the first page.
            // sqlcipher_export copies schema and rows but not user_version, which is therefore set
            // by hand; snapshot() reads it, so a different number would break the comparison.
            ASSERT_EQ(sqlite3_exec(c.handle(),
                                   "PRAGMA older.cipher_page_size = 4096; SELECT sqlcipher_export('older'); "
                                   "PRAGMA older.user_version = 1; DETACH DATABASE older;",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK)
                << sqlite3_errmsg(c.handle());
        }
        ASSERT_EQ(::chmod(QFile::encodeName(older).constData(), 0600), 0);
        // The older file lies beside the register, so the rename stays within one file system and
        // replaces the register in a single step.
        ASSERT_EQ(::rename(QFile::encodeName(older).constData(), QFile::encodeName(file()).constData()), 0);
    }

    // The README's lines for the `sqlcipher` shell, run in the program folder with this register's password.
    ShellRun runReadmeLines() {
        QFile readme(QStringLiteral(TB_README_PATH));
        EXPECT_TRUE(readme.open(QIODevice::ReadOnly | QIODevice::Text));
        bool inSection = false;
        QStringList lines;
        for (const QString& line : QString::fromUtf8(readme.readAll()).split('\n')) {
            // A "### " heading does not match, since its third character is not a blank, so
            // subsections stay part of the section. The next "## " heading without the shell's
            // name ends it.
            if (line.startsWith("## "))
                inSection = line.contains("`sqlcipher` shell");
            else if (inSection && line.startsWith("    "))
                lines << line.mid(4);
        }
        EXPECT_GE(lines.size(), 2);
        if (lines.size() < 2)
            return {};
        // The first indented line is the command, split at blanks with no shell to interpret
        // quotes; taking it out leaves only the lines meant for standard input.
        const QStringList command = lines.takeFirst().split(' ', Qt::SkipEmptyParts);
        QProcess shell;
        // A relative file name in the README's command resolves to this test's register.
        shell.setWorkingDirectory(folder.path());
        shell.start(command.first(), command.mid(1));
        EXPECT_TRUE(shell.waitForStarted()) << "the sqlcipher shell is not installed";
        shell.write(lines.join('\n').replace("PASSWORD", password()).toUtf8() + "\n.quit\n");
        shell.closeWriteChannel();
        shell.waitForFinished(60000);
        return {QString::fromUtf8(shell.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(shell.readAllStandardError()).trimmed()};
    }

    void expectIntactInTheCurrentForm() {
        // This comes first because it opens the register through Connection: if a killed rewrite
        // left the older form behind, that open has to complete the change before the shell can
        // read the file.
        EXPECT_EQ(snapshot(), before);
        const ShellRun run = runReadmeLines();
        EXPECT_EQ(run.out, "500") << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(file() + ".migrating"));
        EXPECT_FALSE(QFileInfo::exists(file() + ".migrating-journal"));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(file()).constData(), &info), 0);
        // The mask drops the file type bits: a regular file's 0100600 becomes 0600, readable and
        // writable by its owner only.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }

    TempProgramFolder folder;
    QStringList before;
};

TEST_F(FileFormTest, ANewRegisterOpensInTheEngineShellWithTheReadmeLines) {
    const ShellRun run = runReadmeLines();
    EXPECT_EQ(run.out, "500") << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

TEST_F(FileFormTest, AnOlderRegisterIsRewrittenOnceInPlaceAndKeepsEverything) {
    makeOlderForm();
    // Must be read before the open below, which replaces the file and its salt.
    const QByteArray olderSalt = salt();
    EXPECT_NE(runReadmeLines().out, "500"); // the older form is not the engine's own

    Connection c(connect());
    ASSERT_TRUE(c.Open()) << c.lastError().description.toStdString();
    c.Close();
    EXPECT_NE(salt(), olderSalt);
    expectIntactInTheCurrentForm();

    const int derivations = tb::KeyDerivation::derivationCount();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(c.Open());
        c.Close();
    }
    EXPECT_EQ(tb::KeyDerivation::derivationCount(), derivations); // once per process, nothing rewritten again
}

TEST_F(FileFormTest, ARewriteKilledAtAnyStepLeavesARegisterThatOpens) {
    // Each step of the rewrite by name, then kills at moments picked by time.
    const QStringList stages = {"locked", "attached", "exported", "proven", "renamed"};
    const QList<int> delaysMs = {100, 400, 900};
    // Five stages and three delays make eight runs: runs 0 to 4 use the stage names, and run 5
    // takes delay 0, which is 100 ms. Each run turns the register left by the previous one back
    // into the older form.
    for (int run = 0; run < stages.size() + delaysMs.size(); ++run) {
        const bool byStage = run < stages.size();
        SCOPED_TRACE(byStage ? stages.at(run).toStdString()
                             : "after " + std::to_string(delaysMs.at(run - stages.size())) + " ms");
        makeOlderForm();
        QProcess probe;
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(QStringLiteral(TB_PROBE_PATH),
                    {file(), byStage ? stages.at(run) : QStringLiteral("none")});
        ASSERT_TRUE(probe.waitForStarted());
        probe.write(password().toUtf8() + "\n");
        probe.closeWriteChannel();
        if (byStage) {
            ASSERT_TRUE(probe.waitForFinished(120000));
            // A crash exit shows that the probe died at the stage; one that ran to its end would
            // exit normally and fail here.
            EXPECT_EQ(probe.exitStatus(), QProcess::CrashExit);
            EXPECT_TRUE(QString::fromLocal8Bit(probe.readAll()).trimmed().endsWith(stages.at(run)));
        } else {
            // The result is ignored because the probe may finish before the delay is over, and
            // either outcome is valid. The wait after the kill makes sure that the process is gone
            // before the file is examined.
            probe.waitForFinished(delaysMs.at(run - stages.size()));
            probe.kill();
            probe.waitForFinished();
        }
        // Whatever was left: the register opens, holds everything, and ends in the current form.
        expectIntactInTheCurrentForm();
    }
}

} // namespace
