// The setup tool for a register on a PostgreSQL server (a private one for these tests): a first desk's
// setup makes the tables, a second desk's takes over the register it finds, and neither ever shows the
// password.
#include "PrivateServerEnvironment.h"
#include "ProgramFolderSetup.h"
#include "core/InstallSettings.h"
#include "data/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new PrivateServerEnvironment());

QString connInfo(const QString& database, const QString& host = QString()) {
    return QStringLiteral("host='%1' port=%2 dbname=%3 user=%4 password=%5 sslmode=disable")
        .arg(host.isEmpty() ? g_server->socketFolder() : host)
        .arg(g_server->port())
        .arg(database, g_server->user(), g_server->password());
}

struct ToolRun {
    int exitCode = -1;
    QString output;
};

ToolRun runTool(const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(TB_SETUP_EXE), arguments);
    ToolRun run;
    if (!tool.waitForFinished(60000))
        return run;
    run.exitCode = tool.exitCode();
    run.output = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    return run;
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

class ServerSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_server && g_serverFailure.isEmpty()) << g_serverFailure.toStdString();
        ASSERT_TRUE(target.isValid());
    }
    QString desk(int n) const { return target.filePath(QStringLiteral("desk%1").arg(n)); }
    QTemporaryDir target;
};

TEST_F(ServerSetupTest, ASecondDeskAdoptsTheRegisterTheFirstMadeAndKeepsItsVisits) {
    ASSERT_TRUE(g_server->createDatabase("shared")) << g_server->error().toStdString();
    const ToolRun first =
        runTool({"--source", QString(), "--postgresql", connInfo("shared") + " connect_timeout=5", desk(1)});
    EXPECT_EQ(first.exitCode, 0) << first.output.toStdString();
    EXPECT_TRUE(first.output.contains("Created the register's tables")) << first.output.toStdString();
    EXPECT_FALSE(first.output.contains(g_server->password())) << first.output.toStdString();

    // The setting names the server; it holds the password and only its owner reads it.
    const QString setting = QDir(desk(1)).filePath("tallowbrook.ini");
    EXPECT_EQ(modeOf(setting), 0600u);
    EXPECT_EQ(tb::InstallSettings::state(desk(1)), tb::InstallSettings::State::Good);
    EXPECT_EQ(tb::InstallSettings::engine(desk(1)), tb::InstallSettings::Engine::PostgreSQL);
    const tb::InstallSettings::Server server = tb::InstallSettings::server(desk(1));
    EXPECT_EQ(server.host, g_server->socketFolder());
    EXPECT_EQ(server.port, g_server->port());
    EXPECT_EQ(server.database, "shared");
    EXPECT_EQ(server.user, g_server->user());
    EXPECT_EQ(server.password, g_server->password());
    EXPECT_EQ(server.sslMode, "disable");
    EXPECT_EQ(server.connectTimeout, 5);
    EXPECT_FALSE(QFileInfo::exists(QDir(desk(1)).filePath("mdb/visits.mdb")));
    for (const char* sub : {"bin", "mdb", "images", "Help", "text"})
        EXPECT_TRUE(QFileInfo(QDir(desk(1)).filePath(sub)).isDir()) << sub;

    // A visit of the first desk.
    {
        tb::Connection con(g_server->connectionString("shared"));
        ASSERT_TRUE(con.Open()) << con.lastError().description.toStdString();
        ASSERT_EQ(con.ExecuteNonQuery("INSERT INTO tblVisitor (VisitorID, FullName) VALUES (?, ?)",
                                      {"V-1", "LEE, Ann"}),
                  1)
            << con.lastError().description.toStdString();
    }

    const ToolRun second = runTool({"--source", QString(), "--postgresql", connInfo("shared"), desk(2)});
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_TRUE(second.output.contains("Uses the existing register")) << second.output.toStdString();
    EXPECT_FALSE(second.output.contains(g_server->password())) << second.output.toStdString();
    EXPECT_EQ(modeOf(QDir(desk(2)).filePath("tallowbrook.ini")), 0600u);

    tb::Connection con(g_server->connectionString("shared"));
    ASSERT_TRUE(con.Open());
    auto rs = con.Execute("SELECT VisitorID, FullName FROM tblVisitor");
    ASSERT_TRUE(rs) << con.lastError().description.toStdString();
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->field("FullName").toString(), "LEE, Ann");
    // The sequence went on where it was: the second setup did not make it again.
    auto next = con.Execute("SELECT nextval('\"seqVisitorID\"') AS n");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->field(0).toLongLong(), 2);

    // The same desk set up again keeps its setting as it is.
    QFile::setPermissions(setting, QFile::ReadOwner | QFile::WriteOwner);
    QFile file(setting);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const ToolRun again = runTool({"--source", QString(), "--postgresql", connInfo("shared"), desk(1)});
    EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
    EXPECT_TRUE(again.output.contains("Kept the existing setting")) << again.output.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// A password kept out of the command line (which other users of the machine can read while the setup
// runs) is taken from PGPASSWORD, as the client library's own tools take it, and kept in the setting.
TEST_F(ServerSetupTest, APasswordFromTheEnvironmentIsKeptInTheSetting) {
    ASSERT_TRUE(g_server->createDatabase("fromenvironment")) << g_server->error().toStdString();
    QString withoutPassword = connInfo("fromenvironment");
    withoutPassword.remove(QStringLiteral(" password=") + g_server->password());
    ASSERT_FALSE(withoutPassword.contains(g_server->password()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"), g_server->password());
    const ToolRun run =
        runTool({"--source", QString(), "--postgresql", withoutPassword, desk(1)}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(g_server->password())) << run.output.toStdString();
    EXPECT_EQ(tb::InstallSettings::server(desk(1)).password, g_server->password());

    // Without it the login is refused and no setting is written.
    environment.remove(QStringLiteral("PGPASSWORD"));
    const ToolRun refused =
        runTool({"--source", QString(), "--postgresql", withoutPassword, desk(2)}, environment);
    EXPECT_NE(refused.exitCode, 0) << refused.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(desk(2)).filePath("tallowbrook.ini")));
}

// What the setup refuses leaves no setting behind and never shows the password.
TEST_F(ServerSetupTest, RefusesWhatItCannotKeepOrReachAndWritesNoSetting) {
    ASSERT_TRUE(g_server->createDatabase("refusals")) << g_server->error().toStdString();
    QTemporaryDir nowhere; // a socket folder no server listens in
    const QString password = g_server->password();
    const struct {
        const char* name;
        QString connInfo;
        const char* says;
    } cases[] = {
        {"Unreachable", connInfo("refusals", nowhere.path()), "cannot be reached"},
        {"WrongPassword", connInfo("refusals").replace(password, "wrong-" + password.left(3)),
         "cannot be opened"},
        {"NoDatabaseNamed",
         QStringLiteral("host=%1 port=%2 user=x password=%3")
             .arg(g_server->socketFolder())
             .arg(g_server->port())
             .arg(password),
         "must name dbname"},
        {"KeyTheSettingCannotKeep", connInfo("refusals") + " application_name=desk",
         "cannot keep application_name"},
        {"PortNoNumber", QStringLiteral("host=h port=fifty dbname=d user=u password=%1").arg(password),
         "not a port number"},
        {"NotAConnInfo", QStringLiteral("host=h password=%1 dbname").arg(password), "key=value"},
    };
    int n = 10;
    for (const auto& c : cases) {
        const QString folder = desk(++n);
        const ToolRun run = runTool({"--source", QString(), "--postgresql", c.connInfo, folder});
        EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QLatin1String(c.says))) << c.name << ": " << run.output.toStdString();
        EXPECT_FALSE(run.output.contains(password)) << c.name << ": " << run.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath("tallowbrook.ini"))) << c.name;
    }
    // A folder that keeps its register in a file is not switched to the server.
    QStringList messages;
    ASSERT_TRUE(QDir().mkpath(desk(1)));
    ASSERT_TRUE(tb::InstallSettings::writeNew(desk(1), "ab1234", nullptr));
    EXPECT_FALSE(ProgramFolderSetup::LayDownForServer(desk(1), QString(), connInfo("refusals"), &messages));
    EXPECT_TRUE(messages.join('\n').contains("does not name a database server"))
        << messages.join('\n').toStdString();
    EXPECT_EQ(tb::InstallSettings::databasePassword(desk(1)), "ab1234");
}

} // namespace
