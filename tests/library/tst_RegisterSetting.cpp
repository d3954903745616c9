// The installation setting for either engine: what the library reads from tallowbrook.ini, the
// connection string every connection to the register is made from, and that no password leaves it.
#include "ScriptedPrompt.h"
#include "TempProgramFolder.h"
#include "visit.h"

#include "core/InstallSettings.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using tb::InstallSettings;
using RegisterState = Visit::RegisterState;

namespace {

// Replaces the folder's setting file with exactly these bytes. The old file is removed first, so
// none of its keys can survive into the next case. The QFile closes when the helper returns, which
// flushes the text to disk before the caller reads the setting back.
void writeSetting(const TempProgramFolder& folder, const QByteArray& content) {
    const QString file = folder.file(InstallSettings::fileName());
    QFile::remove(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// One row of the table: the setting file's text and the three results expected from it. The name
// becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct SettingCase {
    const char* name;
    const char* ini; // nullptr: no setting at all
    InstallSettings::State state;
    RegisterState check;
    // With nullptr the connection string is not compared, as in the rows whose state is NoServer.
    const char* connect; // "%1": the register file of the folder
};

// The quoted password shows the two ways of escaping: the file holds "a;b=\"c" with a backslash,
// which stands for a;b="c, and the connection string holds "a;b=""c" with the inner quote doubled.
// The quotes keep the semicolon from ending the value. Optional keys that the file leaves out,
// such as Port, are left out of the string too, while a missing password still gives an empty
// Password key.
const SettingCase kSettings[] = {
    {"FileByDefault", "[Database]\nPassword=pw1\n", InstallSettings::State::Good, RegisterState::Sound,
     "Data Source=%1;Database Password=pw1;"},
    {"FileNamed", "[Database]\nEngine=SQLCipher\nPassword=pw1\n", InstallSettings::State::Good,
     RegisterState::Sound, "Data Source=%1;Database Password=pw1;"},
    {"FileNamedInAnyCase", "[Database]\nEngine= sqlcipher \nPassword=pw1\n", InstallSettings::State::Good,
     RegisterState::Sound, "Data Source=%1;Database Password=pw1;"},
    {"FileWithoutPassword", "[Database]\nEngine=SQLCipher\n", InstallSettings::State::NoPassword,
     RegisterState::NoPassword, "Data Source=%1;Database Password=;"},
    {"NoSetting", nullptr, InstallSettings::State::Missing, RegisterState::SettingMissing,
     "Data Source=%1;Database Password=;"},
    {"Server",
     "[Database]\nEngine=PostgreSQL\nHost=db1.example\nPort=5433\nDatabase=register\nUser=desk\n"
     "Password=s3cret\nSSLMode=verify-full\nSSLRootCert=/etc/tallowbrook/root.crt\n",
     InstallSettings::State::Good, RegisterState::Sound,
     "Engine=PostgreSQL;Host=db1.example;Port=5433;Database=register;User=desk;Password=s3cret;"
     "SSLMode=verify-full;SSLRootCert=/etc/tallowbrook/root.crt;"},
    // A password with the separators of both forms, as the settings class writes it.
    {"ServerPasswordQuoted",
     "[Database]\nEngine=postgresql\nHost=/run/pg\nDatabase=register\nUser=desk\nPassword=\"a;b=\\\"c\"\n",
     InstallSettings::State::Good, RegisterState::Sound,
     "Engine=PostgreSQL;Host=/run/pg;Database=register;User=desk;Password=\"a;b=\"\"c\";"},
    // A login without a password (a local socket, a certificate) is the server's to allow.
    {"ServerWithoutPassword", "[Database]\nEngine=PostgreSQL\nHost=db1\nDatabase=register\nUser=desk\n",
     InstallSettings::State::Good, RegisterState::Sound,
     "Engine=PostgreSQL;Host=db1;Database=register;User=desk;Password=;"},
    {"ServerWithoutHost", "[Database]\nEngine=PostgreSQL\nDatabase=register\nUser=desk\nPassword=pw\n",
     InstallSettings::State::NoServer, RegisterState::NoServer, nullptr},
    {"ServerWithoutDatabase", "[Database]\nEngine=PostgreSQL\nHost=db1\nUser=desk\nPassword=pw\n",
     InstallSettings::State::NoServer, RegisterState::NoServer, nullptr},
    {"ServerWithoutUser", "[Database]\nEngine=PostgreSQL\nHost=db1\nDatabase=register\nPassword=pw\n",
     InstallSettings::State::NoServer, RegisterState::NoServer, nullptr},
    {"ServerTimeoutAndSchema",
     "[Database]\nEngine=PostgreSQL\nHost=db1\nDatabase=register\nUser=desk\nConnectTimeout=3\nSchema="
     "front\n",
     InstallSettings::State::Good, RegisterState::Sound,
     "Engine=PostgreSQL;Host=db1;Database=register;User=desk;Password=;Schema=front;ConnectTimeout=3;"},
    {"ServerTimeoutNoNumber",
     "[Database]\nEngine=PostgreSQL\nHost=db1\nDatabase=register\nUser=desk\nConnectTimeout=soon\n",
     InstallSettings::State::NoServer, RegisterState::NoServer, nullptr},
    {"ServerPortNoNumber",
     "[Database]\nEngine=PostgreSQL\nHost=db1\nPort=fifty\nDatabase=register\nUser=desk\n",
     InstallSettings::State::NoServer, RegisterState::NoServer, nullptr},
    {"UnknownEngine", "[Database]\nEngine=Oracle\nPassword=pw1\n", InstallSettings::State::UnknownEngine,
     RegisterState::UnknownEngine, "Engine=Oracle;"},
};

class RegisterSettingTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(RegisterSettingTest, GivesTheStateAndTheConnectionString) {
    const SettingCase& c = GetParam();
    // CheckSetting takes no path and is still expected to report on this folder, so the folder
    // object has to exist before the call and outlive it.
    TempProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    // A new folder already holds a setting file: the case without one has to delete it, and the
    // assertion fails if there was nothing to delete.
    if (c.ini)
        writeSetting(folder, c.ini);
    else
        ASSERT_TRUE(QFile::remove(folder.file(InstallSettings::fileName())));
    // The same file is judged twice, once by the settings class for a given path and once by the
    // library, which turns the result into its own RegisterState.
    EXPECT_EQ(InstallSettings::state(folder.path()), c.state);
    EXPECT_EQ(Visit::CheckSetting(), c.check);
    if (c.connect) {
        // Server strings have no %1, so arg() returns them unchanged and Qt only logs a warning.
        const QString expected = QString::fromUtf8(c.connect).arg(QDir::cleanPath(folder.databaseFile()));
        EXPECT_EQ(Visit::ConnectionString(folder.path()).toStdString(), expected.toStdString());
    }
    // The connection made from it is of the engine the setting names.
    const bool server = QByteArray(c.ini ? c.ini : "").toLower().contains("engine=postgresql");
    // Nothing is opened here; the engine name comes from the string alone. An unknown engine such
    // as Oracle reports SQLCipher at this point and is refused only by Open. The flag above looks
    // for the key and value without a space between them, so a new server row must be written that
    // way.
    EXPECT_EQ(tb::Connection(Visit::ConnectionString(folder.path())).engineName(),
              server ? "PostgreSQL" : "SQLCipher");
}

INSTANTIATE_TEST_SUITE_P(Cases, RegisterSettingTest, ::testing::ValuesIn(kSettings),
                         [](const auto& info) { return std::string(info.param.name); });

// A register on a server needs no file: the setting alone makes the installation sound before anything
// is opened, and an unknown engine is refused by name when the register is opened.
TEST(RegisterSetting, AServerNeedsNoFileAndAnUnknownEngineIsNamed) {
    TempProgramFolder folder(false);
    writeSetting(folder, "[Database]\nEngine=PostgreSQL\nHost=db1\nDatabase=register\nUser=desk\n");
    EXPECT_FALSE(QFile::exists(folder.databaseFile()));
    EXPECT_EQ(Visit::CheckSetting(), RegisterState::Sound);

    // The second setting replaces the first in the same folder, so CheckSetting has to read the
    // file afresh on each call.
    writeSetting(folder, "[Database]\nEngine=Oracle\n");
    EXPECT_EQ(Visit::CheckSetting(), RegisterState::UnknownEngine);
    tb::Connection con(Visit::ConnectionString(folder.path()));
    EXPECT_FALSE(con.Open());
    EXPECT_TRUE(con.lastError().description.contains("Oracle")) << con.lastError().description.toStdString();
}

// Nobody listens where the setting points: the start-up check says so, and names no password.
TEST(RegisterSetting, AServerThatDoesNotAnswerIsUnreachable) {
    TempProgramFolder folder(false);
    QTemporaryDir empty; // a socket folder with no server in it
    // A host that is a path means a folder of Unix sockets, and the port is part of the socket's
    // name. The folder is empty, so the connection fails without touching the network.
    writeSetting(folder, "[Database]\nEngine=PostgreSQL\nHost=" + QFile::encodeName(empty.path()) +
                             "\nPort=1\nDatabase=register\nUser=desk\nPassword=s3cret\n");
    EXPECT_EQ(Visit::CheckRegister(), RegisterState::ServerUnreachable);
    // The prompt is made before the data object, so a message from the constructor would be
    // counted.
    ScriptedPrompt prompt;
    Visit visit;
    EXPECT_EQ(prompt.count(), 0); // the data object opens nothing when it is made
    EXPECT_TRUE(visit.strConnect().startsWith("Provider=PostgreSQL;Engine=PostgreSQL;"));
    EXPECT_FALSE(visit.strConnect().contains("s3cret"));
    // This is the first call on the object that needs the server. The time is carried on 30 Dec
    // 1899, day zero of OLE dates, and the date is carried at midnight.
    EXPECT_FALSE(visit.CheckOutVisitor("V-1", QDateTime(QDate(1899, 12, 30), QTime(9, 0)),
                                       QDateTime(QDate(2026, 12, 17), QTime(0, 0))));
    // Exactly one message must exist before last() is read. It has to report the failure without
    // the password from the setting.
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_TRUE(prompt.last().text.startsWith("ERROR # ")) << prompt.last().text.toStdString();
    EXPECT_FALSE(prompt.last().text.contains("s3cret"));
}

// The mask is eight asterisks whatever the password's length. A quoted value is hidden up to its
// closing quote, so in "x;y=""z" neither the semicolon nor the doubled quote ends it early. The
// word Password as a value, as in User=Password, stays, and so do the key's case and the spaces
// around the equals sign.
TEST(RegisterSetting, TheMaskHidesEveryPasswordKeyAndNothingElse) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Data Source=/a/visits.mdb;Database Password=abc;",
         "Data Source=/a/visits.mdb;Database Password=********;"},
        {"Provider=X;Jet OLEDB:Database Password=\"a;b\"\"c\";User ID=;",
         "Provider=X;Jet OLEDB:Database Password=********;User ID=;"},
        {"Engine=PostgreSQL;Host=h;Database=d;User=Password;Password=\"x;y=\"\"z\";SSLMode=require;",
         "Engine=PostgreSQL;Host=h;Database=d;User=Password;Password=********;SSLMode=require;"},
        {"Password=abc;Host=h;", "Password=********;Host=h;"},
        {"password = abc", "password = ********"},
        {"Host=h;Database=Password;", "Host=h;Database=Password;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Visit::MaskPassword(QString::fromUtf8(c.in)).toStdString(), std::string(c.out)) << c.in;
}

} // namespace
