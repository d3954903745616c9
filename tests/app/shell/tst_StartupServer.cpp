// The start of the program when its register is on a PostgreSQL server (a private one for these tests),
// in real processes: the start-up harness (StartupProbe, the program's own Main with message boxes on
// stdout) in a program folder laid down by the setup for the server.
#include "PrivateServerEnvironment.h"
#include "ProgramFolderSetup.h"
#include "TempProgramFolder.h"

#include "core/InstallSettings.h"
#include "data/Connection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Registered while statics are initialised, before any test runs, so the private server is set up
// ahead of the first SetUp. GoogleTest owns the environment and deletes it; the pointer is kept
// only so that the call can stand at namespace scope.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new PrivateServerEnvironment());

// Fields are separated by bars, and an empty field still holds its place. The first one is read
// back from the Company column at the end of the first test.
const QString kProfile =
    QStringLiteral("Harbour Works|1 Quay Street||Portsmouth|hants|po1 2ab|uk|023 9200 0000|||");
// Titles are compared for equality, so the leading space counts.
const QString kServerTitle = QStringLiteral(" CRITICAL ERROR - DATABASE SERVER");
const QString kSettingTitle = QStringLiteral(" CRITICAL ERROR - INSTALLATION SETTING");

// Outlives the fixture, which GoogleTest builds anew for each test. A member would start again at
// 0 and ask the shared server for desk1 twice.
int g_databases = 0;

struct ProgramRun {
    // Stays -1 until run() fills it in; run() stores -2 when the process crashed.
    int exitCode = -1;
    QStringList lines;
    QStringList starting(const QString& prefix) const {
        QStringList found;
        for (const QString& line : lines)
            if (line.startsWith(prefix))
                found << line;
        return found;
    }
};

// Each test gets its own program folder, runtime folder and empty database, so a setting or
// profile left by one cannot reach another. A failed ASSERT in SetUp keeps the test body from
// running.
class StartupServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_server && g_serverFailure.isEmpty()) << g_serverFailure.toStdString();
        ASSERT_TRUE(folder.isValid() && runtime.isValid());
        // Qt expects XDG_RUNTIME_DIR to be open to its owner alone.
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        program = folder.file(QStringLiteral("tallowbrook-probe"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TB_PROBE_PATH), program));
        // The shared libraries come from the folder of TB_VISITOR_PATH and are put beside the
        // copied probe.
        const QDir staged = QFileInfo(QStringLiteral(TB_VISITOR_PATH)).absoluteDir();
        for (const QString& library : staged.entryList({QStringLiteral("lib*.so*")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(staged.filePath(library), folder.file(library)));
        database = QStringLiteral("desk%1").arg(++g_databases);
        ASSERT_TRUE(g_server->createDatabase(database)) << g_server->error().toStdString();
    }

    // A host that begins with a slash is taken by libpq as a socket folder, and the quotes keep a
    // path with spaces in one piece. The last three values go in with one arg() call, so a percent
    // sign in the password is not read as a placeholder.
    QString connInfo(const QString& host) const {
        return QStringLiteral("host='%1' port=%2 dbname=%3 user=%4 password=%5 sslmode=disable")
            .arg(host)
            .arg(g_server->port())
            .arg(database, g_server->user(), g_server->password());
    }

    void setUpForServer() {
        QStringList messages;
        ASSERT_TRUE(ProgramFolderSetup::LayDownForServer(folder.path(), QString(),
                                                         connInfo(g_server->socketFolder()), &messages))
            << messages.join('\n').toStdString();
    }

    // NewOnly makes the open fail if the file is already there, so a caller must remove an earlier
    // setting first. The file is closed on return, which puts the content on disk before the
    // program starts.
    void writeSetting(const QByteArray& content) {
        QFile f(folder.file(tb::InstallSettings::fileName()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        f.write(content);
    }

    // Runs the copied program to its end and returns its exit code and the non-empty lines of its
    // standard output. The offscreen platform lets it show windows without a display.
    ProgramRun run(const QStringList& args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        process.setProcessEnvironment(env);
        // The current directory is not the program folder, so a file looked up relative to it
        // would not be found there.
        process.setWorkingDirectory(QDir::tempPath());
        process.start(program, args);
        ProgramRun r;
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(process.waitForFinished(60000)) << "the program did not end";
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        r.lines =
            QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return r;
    }

    TempProgramFolder folder{false};
    QTemporaryDir runtime;
    QString program;
    QString database;
};

TEST_F(StartupServerTest, ARegisterOnTheServerStartsWithTheProfileFormThenTheMainWindow) {
    setUpForServer();
    // With no local database file, the starts below have to work from the register on the server.
    ASSERT_FALSE(QFile::exists(folder.databaseFile()));
    const ProgramRun first = run({QStringLiteral("--fast"), QStringLiteral("--profile"), kProfile});
    EXPECT_EQ(first.exitCode, 0);
    // Comparing the whole list catches a second form as well as a missing one.
    EXPECT_EQ(first.starting(QStringLiteral("FORM")), QStringList{QStringLiteral("FORM|frmAddConfig")})
        << first.lines.join('\n').toStdString();
    ASSERT_EQ(first.starting(QStringLiteral("SHOWN")).size(), 1) << first.lines.join('\n').toStdString();
    EXPECT_TRUE(first.starting(QStringLiteral("SHOWN")).first().contains(QStringLiteral("Harbour Works")));

    // The profile is on the server: the next start goes straight to the main window.
    const ProgramRun second = run({QStringLiteral("--fast")});
    EXPECT_TRUE(second.starting(QStringLiteral("FORM")).isEmpty());
    EXPECT_TRUE(second.starting(QStringLiteral("PROMPT")).isEmpty()) << second.lines.join('\n').toStdString();
    EXPECT_EQ(second.starting(QStringLiteral("SHOWN")).size(), 1);
    // A separate connection reads the table directly, so the check does not rest on what the
    // program printed.
    tb::Connection con(g_server->connectionString(database));
    ASSERT_TRUE(con.Open());
    auto rs = con.Execute(QStringLiteral("SELECT Company FROM tblConfig"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->field(0).toString(), QStringLiteral("Harbour Works"));
}

// What is wrong is said in one message that names the server and the database but never the password;
// the program then ends as it does without a database: no form, no window.
TEST_F(StartupServerTest, ABrokenServerSettingIsSaidInOneMessageWithoutThePassword) {
    QTemporaryDir nowhere; // a socket folder no server listens in
    const QString password = g_server->password();
    // The first three settings are complete but fail at the server; the last two are refused as
    // settings, hence the other title. NoTables uses the right login on the database SetUp has
    // just created, which is still empty. The wrong password contains the real one, so showing
    // either would trip the password check.
    const struct {
        const char* name;
        QByteArray setting;
        QString title;
        QString says;
    } cases[] = {
        {"Unreachable",
         "[Database]\nEngine=PostgreSQL\nHost=" + QFile::encodeName(nowhere.path()) +
             "\nPort=" + QByteArray::number(g_server->port()) + "\nDatabase=" + database.toUtf8() +
             "\nUser=desk\nPassword=" + password.toUtf8() + "\n",
         kServerTitle,
         QStringLiteral(
             "The database server %1, port %2 cannot be reached, so the database %3 cannot be opened.")
             .arg(nowhere.path())
             .arg(g_server->port())
             .arg(database)},
        {"NoTables",
         "[Database]\nEngine=PostgreSQL\nHost=" + QFile::encodeName(g_server->socketFolder()) +
             "\nPort=" + QByteArray::number(g_server->port()) + "\nDatabase=" + database.toUtf8() +
             "\nUser=" + g_server->user().toUtf8() + "\nPassword=" + password.toUtf8() + "\n",
         kServerTitle, QStringLiteral("holds no Tallowbrook register")},
        {"WrongPassword",
         "[Database]\nEngine=PostgreSQL\nHost=" + QFile::encodeName(g_server->socketFolder()) +
             "\nPort=" + QByteArray::number(g_server->port()) + "\nDatabase=" + database.toUtf8() +
             "\nUser=" + g_server->user().toUtf8() + "\nPassword=not-" + password.toUtf8() + "\n",
         kServerTitle, QStringLiteral("does not let the user tb_admin open the database")},
        {"NoHost",
         "[Database]\nEngine=PostgreSQL\nDatabase=register\nUser=desk\nPassword=" + password.toUtf8() + "\n",
         kSettingTitle, QStringLiteral("does not say which database server to use")},
        {"UnknownEngine", "[Database]\nEngine=Oracle\nPassword=" + password.toUtf8() + "\n", kSettingTitle,
         QStringLiteral("names the database engine \"Oracle\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the setting of the previous case, which writeSetting would refuse to overwrite;
        // in the first case there is nothing to remove.
        QFile::remove(folder.file(tb::InstallSettings::fileName()));
        writeSetting(c.setting);
        const ProgramRun r = run({QStringLiteral("--fast"), QStringLiteral("--profile"), kProfile});
        EXPECT_EQ(r.exitCode, 0); // as for a missing database
        const QStringList prompts = r.starting(QStringLiteral("PROMPT"));
        // Exactly one prompt, and ASSERT because first() below needs a list that is not empty.
        ASSERT_EQ(prompts.size(), 1) << r.lines.join('\n').toStdString();
        // The line splits into PROMPT, the level, the title and the rest; value() gives an empty
        // string for a missing part instead of going out of range.
        const QStringList parts = prompts.first().split('|');
        EXPECT_EQ(parts.value(1), QStringLiteral("1")); // critical
        EXPECT_EQ(parts.value(2), c.title);
        EXPECT_TRUE(prompts.first().contains(c.says)) << prompts.first().toStdString();
        EXPECT_TRUE(prompts.first().contains(QStringLiteral("start Tallowbrook again")));
        EXPECT_FALSE(prompts.first().contains(password)) << prompts.first().toStdString();
        EXPECT_TRUE(r.starting(QStringLiteral("FORM")).isEmpty());
        EXPECT_TRUE(r.starting(QStringLiteral("SHOWN")).isEmpty());
    }
}

} // namespace
