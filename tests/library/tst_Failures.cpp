/*
 * Breaks the register, its setting or the input in many ways and checks that the library answers
 * in one manner. Reads fail without a message and return null, false or -1, while writes show an
 * error message that names the function, and leave the data as it was. A test usually seeds the
 * register through a Visit, takes a snapshot through TestDatabase, does the damage and then
 * compares a second snapshot. Failure has two stages: a Visit whose creation fails has no
 * connection at all, while one created over a broken register has a connection that fails when an
 * operation opens it.
 */
#include "LibraryTestSupport.h"
#include "ShortBusyTimeout.h"

#include "ProgramFolderSetup.h"
#include "VisitorSchema.h"
#include "core/InstallSettings.h"
#include "core/JetDate.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <functional>

namespace {

using tb::JetDate::dateOnly;
using tb::JetDate::timeOnly;

// Tests read the password before they spoil the setting, to look for it later in messages and in
// the log.
QString readSetting(const TempProgramFolder& folder) {
    return tb::InstallSettings::databasePassword(folder.path());
}

void writeSetting(const TempProgramFolder& folder, const QString& content) {
    QFile file(folder.file(tb::InstallSettings::fileName()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content.toUtf8());
}

// The log may be Latin-1 or UTF-8, so both forms of the text are looked for. A log that cannot be
// opened counts as not containing it.
bool logContains(const TempProgramFolder& folder, const QString& text) {
    QFile file(folder.file(QStringLiteral("error.log")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray log = file.readAll();
    return log.contains(text.toUtf8()) || log.contains(text.toLatin1());
}

// ---- Creation ---------------------------------------------------------------------------------------

TEST_F(LibraryTest, CreationWithoutADatabaseShowsNothing) {
    // The setting stays and the file goes. A Visit can then still be created, because creation
    // does not open the file.
    ASSERT_TRUE(QFile::remove(folder.databaseFile()));
    Visit visit;
    EXPECT_EQ(prompt.count(), 0);
    // A connection that exists but is closed marks a creation that succeeded; a failed one leaves
    // a null pointer here.
    EXPECT_NE(visit.conDataBase(), nullptr);
    EXPECT_FALSE(visit.conDataBase()->isOpen());
    EXPECT_TRUE(visit.strFunction().isEmpty());
    EXPECT_FALSE(QFile::exists(folder.file("error.log")));
    EXPECT_EQ(visit.LoadVisitors(), nullptr); // a read fails silently
    EXPECT_EQ(prompt.count(), 0);
}

// Neither setting nor file is there, and creation still passes quietly. A missing password is
// reported only when there is a file that needs it, as FailedCreationTest shows. This is a plain
// TEST because the fixture would lay down a register first.
TEST(LibraryCreation, EmptyProgramFolderShowsNothing) {
    TempProgramFolder folder(false);
    ScriptedPrompt prompt;
    Visit visit;
    EXPECT_EQ(prompt.count(), 0);
    EXPECT_NE(visit.conDataBase(), nullptr);
}

TEST_F(LibraryTest, ConnectionStringNamesTheEngineAndTheFileAndHidesThePassword) {
    const QString password = readSetting(folder);
    ASSERT_FALSE(password.isEmpty());
    Visit visit;
    // The mask is eight asterisks whatever the password, so it does not give away the length
    // either.
    EXPECT_EQ(visit.strConnect(),
              QStringLiteral("Provider=SQLCipher;Data Source=") +
                  QDir(folder.path()).filePath("mdb/visits.mdb") +
                  QStringLiteral(";Database Password=********;User ID=;Persist Security Info=False;"));
    EXPECT_EQ(visit.conDataBase()->dataSource(), QFileInfo(folder.databaseFile()).absoluteFilePath());

    // Replacing the string changes nothing about the connection, and hides a password given with it.
    visit.setStrConnect(QStringLiteral("Provider=X;Data Source=/nowhere;Database Password=secret99;"));
    EXPECT_EQ(visit.strConnect(),
              QStringLiteral("Provider=X;Data Source=/nowhere;Database Password=********;"));
    // The check-in can succeed only if the connection still uses the real file and password, since
    // the replaced string points to /nowhere.
    checkIn(visit, QStringLiteral("V-1"));
    EXPECT_EQ(visit.LoadVisitors()->RecordCount(), 1);
}

// Passwords that the key=value form could misread still open the file they protect.
TEST(LibraryCreation, PasswordsWithSeparatorsAndQuotesStillOpenTheFile) {
    // A semicolon ends a value in the key=value form, so "ab;cd1234" taken literally would be cut
    // to "ab". The other passwords try quotes, blanks at the ends and an equals sign in the same
    // way.
    for (const QString& password : {QStringLiteral("ab;cd1234"), QStringLiteral("\"quoted\""),
                                    QStringLiteral(" blank at both ends "), QStringLiteral("o'k=1;x=\"")}) {
        TempProgramFolder folder(false);
        ScriptedPrompt prompt;
        {
            // Written by the settings class itself, so that the value is carried whatever it holds.
            QSettings setting(folder.file(tb::InstallSettings::fileName()), QSettings::IniFormat);
            // QSettings writes its values out when it is destroyed, so the inner scope has to end
            // before the password is read back below.
            setting.setValue(QStringLiteral("Database/Password"), password);
        }
        // Shows that the setting itself carries the password unharmed, so a failure further down
        // lies with the connection.
        ASSERT_EQ(tb::InstallSettings::databasePassword(folder.path()), password);
        tb::DbError dbError;
        // The file is made with the password but without tables. The schema's statements then add
        // them through a TestDatabase that is gone before the Visit opens the file.
        ASSERT_TRUE(tb::Connection::createDatabase(folder.databaseFile(), password, &dbError));
        {
            TestDatabase db(folder.path());
            for (const QString& statement : VisitorSchema::Statements())
                ASSERT_GE(db.exec(statement), 0) << db.lastError().toStdString();
        }
        Visit visit;
        EXPECT_TRUE(visit.CheckInVisitor(visitTexts(QStringLiteral("V-1")), 0, dateOnly(QDate(2026, 1, 1)),
                                         timeOnly(QTime(9, 0))))
            << password.toStdString();
        const auto rs = visit.LoadVisitors();
        EXPECT_TRUE(rs && rs->RecordCount() == 1) << password.toStdString();
        EXPECT_FALSE(visit.strConnect().contains(password));
        EXPECT_TRUE(visit.strConnect().contains(QStringLiteral("Database Password=********;User ID=;")));
        EXPECT_EQ(prompt.count(), 0);
    }
}

// Without a password the file that is there can never be opened: the creation fails, and so does
// every operation afterwards.
class FailedCreationTest : public LibraryTest, public ::testing::WithParamInterface<const char*> {};

// Goes through the reads and then the writes of a Visit that has no connection. The reads must
// stay silent, and each write must report error 91 before it does anything else.
TEST_P(FailedCreationTest, EveryOperationFailsAtItsFirstStep) {
    {
        // The visit is stored while the setting is still whole, so that the file holds something
        // that a failing operation could damage.
        Visit seed;
        checkIn(seed, QStringLiteral("V-1"));
    }
    const QString password = readSetting(folder);
    // Opened before the setting is spoiled and kept open, so that the same connection can take the
    // second snapshot at the end.
    TestDatabase db(folder.path());
    const QStringList before = db.snapshot();
    // "missing" is a marker that has the setting file removed; the other parameters are written
    // out as the file's new content.
    if (QString::fromLatin1(GetParam()) == QLatin1String("missing"))
        ASSERT_TRUE(QFile::remove(folder.file(tb::InstallSettings::fileName())));
    else
        writeSetting(folder, QString::fromLatin1(GetParam()));

    Visit visit;
    // This one message belongs to the creation. It is cleared so that the counts below cover the
    // operations alone.
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(visit.conDataBase(), nullptr);
    prompt.clear();

    EXPECT_EQ(visit.LoadVisitors(), nullptr);
    EXPECT_EQ(visit.LoadCurrentVisitors(), nullptr);
    EXPECT_EQ(visit.LoadConfig(), nullptr);
    EXPECT_EQ(visit.RefreshFiles(1), nullptr);
    EXPECT_FALSE(visit.AnyVisits(1));
    EXPECT_EQ(visit.CountCheckedOutBefore(QDate(2030, 1, 1)), -1);
    EXPECT_EQ(prompt.count(), 0);

    // Should the purge ask its question after all, it would be told Yes. The count of 7 would then
    // show the extra box, and the snapshot a deleted visit.
    prompt.answer(tb::PromptAnswer::Yes);
    EXPECT_FALSE(visit.CheckInVisitor(visitTexts(QStringLiteral("V-2")), 0, dateOnly(QDate(2026, 1, 1)),
                                      timeOnly(QTime(9, 0))));
    EXPECT_FALSE(
        visit.CheckOutVisitor(QStringLiteral("V-1"), timeOnly(QTime(9, 0)), dateOnly(QDate(2026, 1, 1))));
    EXPECT_FALSE(visit.PurgeVisitors(QStringLiteral("V-1")));
    EXPECT_EQ(visit.FetchVisitorID(), nullptr);
    EXPECT_FALSE(visit.AddConfig(profileTexts()));
    EXPECT_FALSE(visit.UpdateConfig(profileTexts()));
    EXPECT_EQ(visit.PurgeCheckedOutBefore(QDate(2030, 1, 1)), -1);
    ASSERT_EQ(prompt.count(), 7); // one error message each; no purge question
    for (const tb::PromptRequest& r : prompt.requests())
        EXPECT_TRUE(r.text.startsWith(QStringLiteral("ERROR # 91\r\n\r\n"))) << r.text.toStdString();
    // The name left behind is that of the last operation that failed, not of the first.
    EXPECT_EQ(visit.strFunction(), QStringLiteral("PurgeCheckedOutBefore"));
    EXPECT_EQ(db.snapshot(), before);
    if (!password.isEmpty()) {
        EXPECT_FALSE(logContains(folder, password));
    }
}

// Four ways of having no password to use: no setting file, an entry without a value, a file
// without the entry, and content that is no setting at all.
INSTANTIATE_TEST_SUITE_P(Settings, FailedCreationTest,
                         ::testing::Values("missing", "[Database]\nPassword=\n", "[Other]\nKey=1\n",
                                           "\x01\x02 not a setting file"));

// ---- A database that cannot be used -----------------------------------------------------------------

struct Broken {
    const char* name;
    Engine engine;
    // Called after the seeding and the first snapshot, and before the Visit under test is created.
    // It gets the program folder, from which it can reach the setting, the file or the server.
    std::function<void(const TempProgramFolder&)> breakIt;
    bool restorable; // putting the setting and the file back as they were mends the register, so "nothing
                     // changed" can be checked
};

// Opening for writing creates a file that is not there, so this also brings back a removed
// database when the test restores it.
void replaceFile(const QString& file, const QByteArray& content) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// Gives no bytes for a file that cannot be opened.
QByteArray fileBytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One key of the server's setting changed, the others kept.
void setServerKey(const TempProgramFolder& folder, const QString& key, const QVariant& value) {
    QSettings setting(folder.file(tb::InstallSettings::fileName()), QSettings::IniFormat);
    setting.setValue(QStringLiteral("Database/") + key, value);
    // Writes the change out at once, so that status() can report a failed write and the Visit
    // created next reads the new value.
    setting.sync();
    ASSERT_EQ(setting.status(), QSettings::NoError);
}

// The register is broken on its own engine; the library's answer is the same on both.
class BrokenDatabaseTest : public LibraryTest, public ::testing::WithParamInterface<Broken> {
protected:
    // The engine comes from the case, because each kind of damage makes sense on one engine only.
    void SetUp() override { makeRegister(GetParam().engine); }
};

// Seeds a register, breaks it as the case says, then runs the reads and the writes against it. A
// case passes when the reads return their empty answers without a message and each write reports
// once under its own name.
TEST_P(BrokenDatabaseTest, ReadsGiveNothingSilentlyAndWritesReportAndChangeNothing) {
    {
        // One visitor present, one checked out and one profile give each write something to act
        // on: V-1 can be checked out or purged, V-2 falls under the purge by date. They are also
        // the three entries that the snapshot must have.
        Visit seed;
        checkIn(seed, QStringLiteral("V-1"));
        checkIn(seed, QStringLiteral("V-2"));
        checkOut(seed, QStringLiteral("V-2"), QDate(2026, 12, 1));
        ASSERT_TRUE(seed.AddConfig(profileTexts()));
    }
    const QString password = readSetting(folder);
    ASSERT_FALSE(password.isEmpty());
    // Setting and file are copied before the damage, for the restoring at the end. With the server
    // there is no use for the file's bytes, and they are not put back.
    const QByteArray setting = fileBytes(folder.file(tb::InstallSettings::fileName()));
    const QByteArray bytes = fileBytes(folder.databaseFile());
    // The temporary TestDatabase is gone at the end of this statement, so it holds no connection
    // while the register is being broken.
    const QStringList before = TestDatabase(folder.path()).snapshot();
    ASSERT_EQ(before.size(), 3);

    GetParam().breakIt(folder);
    {
        Visit visit;
        EXPECT_EQ(prompt.count(), 0); // creation does not touch the file

        EXPECT_EQ(visit.LoadVisitors(), nullptr);
        EXPECT_EQ(visit.LoadCurrentVisitors(), nullptr);
        EXPECT_EQ(visit.LoadConfig(), nullptr);
        EXPECT_EQ(visit.RefreshFiles(3), nullptr);
        EXPECT_FALSE(visit.AnyVisits(3));
        EXPECT_EQ(visit.CountCheckedOutBefore(QDate(2030, 1, 1)), -1);
        EXPECT_EQ(prompt.count(), 0);

        struct Write {
            const char* function;
            const char* location;
            std::function<bool()> run;
        };
        // Each entry pairs a write with the function name and location its message must give;
        // "Update Config" has a blank in its name and a location of its own. The lambdas turn the
        // different results into one bool, so that false means failure throughout: a null pointer
        // for FetchVisitorID, a negative count for PurgeCheckedOutBefore.
        const Write writes[] = {
            {"CheckInVisitor", "In the Dynamic Link Library",
             [&] {
                 return visit.CheckInVisitor(visitTexts(QStringLiteral("V-3")), 0,
                                             dateOnly(QDate(2026, 1, 1)), timeOnly(QTime(9, 0)));
             }},
            {"CheckOutVisitor", "In the Dynamic Link Library",
             [&] {
                 return visit.CheckOutVisitor(QStringLiteral("V-1"), timeOnly(QTime(9, 0)),
                                              dateOnly(QDate(2026, 1, 1)));
             }},
            {"PurgeVisitors", "In the Dynamic Link Library",
             [&] { return visit.PurgeVisitors(QStringLiteral("V-1")); }},
            {"FetchVisitorID", "In the Dynamic Link Library",
             [&] { return visit.FetchVisitorID() != nullptr; }},
            {"AddConfig", "In the Dynamic Link Library", [&] { return visit.AddConfig(profileTexts()); }},
            {"Update Config", "In the DLL code module", [&] { return visit.UpdateConfig(profileTexts()); }},
            {"PurgeCheckedOutBefore", "In the Dynamic Link Library",
             [&] { return visit.PurgeCheckedOutBefore(QDate(2030, 1, 1)) >= 0; }},
        };
        for (const Write& w : writes) {
            prompt.clear();
            prompt.answer(tb::PromptAnswer::Yes); // the purge asks first, and is confirmed
            EXPECT_FALSE(w.run()) << w.function;
            // PurgeVisitors asks for confirmation before it touches the register, so it shows a
            // question and then the error. The others show the error alone, and last() is the
            // error message in both cases.
            ASSERT_EQ(prompt.count(), qstrcmp(w.function, "PurgeVisitors") == 0 ? 2 : 1) << w.function;
            const tb::PromptRequest& shown = prompt.last();
            // The five lines are the number, a blank line, the description, the location and the
            // function. A description with a line break of its own would upset the count, and the
            // checks by index after it.
            const QStringList lines = shown.text.split(QStringLiteral("\r\n"));
            ASSERT_EQ(lines.size(), 5) << shown.text.toStdString();
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ERROR # "))) << w.function;
            EXPECT_NE(lines[0].mid(8).toInt(), 0) << w.function;
            EXPECT_TRUE(lines[1].isEmpty());
            EXPECT_FALSE(lines[2].isEmpty());
            EXPECT_EQ(lines[3], QLatin1String(w.location));
            EXPECT_EQ(lines[4], QStringLiteral("Function: ") + QLatin1String(w.function));
            EXPECT_EQ(shown.title, QStringLiteral("Visitor"));
            EXPECT_EQ(shown.icon, tb::PromptIcon::Critical);
            EXPECT_FALSE(shown.text.contains(password));
            EXPECT_EQ(visit.strFunction(), QLatin1String(w.function));
            // A failed write must leave the connection closed, so that the next operation starts
            // by opening it afresh.
            EXPECT_FALSE(visit.conDataBase()->isOpen()) << w.function;
        }
        EXPECT_FALSE(logContains(folder, password));
    }

    // Undoes the damage and compares with the snapshot from before. The server cases marked
    // restorable changed the setting alone, so putting that back is enough to reach the untouched
    // tables. For the file, its bytes are put back as well.
    if (GetParam().restorable) {
        if (engine == Engine::File)
            replaceFile(folder.databaseFile(), bytes);
        replaceFile(folder.file(tb::InstallSettings::fileName()), setting);
        EXPECT_EQ(TestDatabase(folder.path()).snapshot(), before);
    }
}

// Six cases break the file and four the server. Those marked false destroy the data itself, or put
// something in its place that a rewrite of the setting and the file is not meant to mend.
INSTANTIATE_TEST_SUITE_P(
    Registers, BrokenDatabaseTest,
    ::testing::Values(
        Broken{"Missing", Engine::File,
               [](const TempProgramFolder& f) { ASSERT_TRUE(QFile::remove(f.databaseFile())); }, true},
        Broken{"NotADatabase", Engine::File,
               [](const TempProgramFolder& f) { replaceFile(f.databaseFile(), QByteArray(8192, 'x')); },
               false},
        Broken{"Empty", Engine::File,
               [](const TempProgramFolder& f) { replaceFile(f.databaseFile(), QByteArray()); }, false},
        Broken{"Truncated", Engine::File,
               [](const TempProgramFolder& f) {
                   // Keeps the first 1000 bytes, so the file begins as a real one does but ends
                   // too early. NotADatabase, in contrast, has no byte of the original left.
                   QFile file(f.databaseFile());
                   ASSERT_TRUE(file.resize(1000));
               },
               false},
        Broken{"FolderInPlaceOfTheFile", Engine::File,
               [](const TempProgramFolder& f) {
                   // The path still exists, so a mere check for existence would pass, but it
                   // cannot be opened as a file.
                   ASSERT_TRUE(QFile::remove(f.databaseFile()));
                   ASSERT_TRUE(QDir().mkdir(f.databaseFile()));
               },
               false},
        Broken{"WrongPassword", Engine::File,
               [](const TempProgramFolder& f) {
                   // The setting is complete and well formed, so the creation succeeds and the
                   // wrong password shows only when an operation opens the file.
                   writeSetting(f, QStringLiteral("[Database]\nPassword=zz9999\n"));
               },
               true},
        Broken{"ServerDatabaseMissing", Engine::PostgreSQL,
               [](const TempProgramFolder& f) { setServerKey(f, QStringLiteral("Database"), "nosuchdb"); },
               true},
        Broken{"ServerRefusesThePassword", Engine::PostgreSQL,
               [](const TempProgramFolder& f) { setServerKey(f, QStringLiteral("Password"), "zz9999"); },
               true},
        // Nothing listens on port 1 of the loopback address: the server does not answer.
        Broken{"ServerUnreachable", Engine::PostgreSQL,
               [](const TempProgramFolder& f) {
                   setServerKey(f, QStringLiteral("Host"), "127.0.0.1");
                   setServerKey(f, QStringLiteral("Port"), 1);
               },
               true},
        Broken{"ServerTablesMissing", Engine::PostgreSQL,
               [](const TempProgramFolder& f) {
                   // The setting stays valid and the server still answers, so here it is the
                   // statements that fail and not the connection. Restoring the setting would not
                   // bring the tables back.
                   TestDatabase db(f.path());
                   ASSERT_EQ(db.exec(QStringLiteral("DROP TABLE tblVisitor, tblConfig")), 0)
                       << db.lastError().toStdString();
               },
               false}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program holding the file locked: the operation waits a moment, then reports; it never hangs
// and never loses what was there.
TEST_F(LibraryTest, LockedDatabaseMakesWritesReportAndLosesNothing) {
    // Declared first, so that it is in force for the whole test. Several operations below run into
    // the lock one after the other, and each would otherwise wait its full time.
    ShortBusyTimeout shortWait;
    Visit visit;
    checkIn(visit, QStringLiteral("V-1"));
    TestDatabase holder(folder.path());
    const QStringList before = holder.snapshot();
    // The holder's exclusive transaction keeps other connections from reading as well as from
    // writing, which is why LoadVisitors is expected to give null too. The snapshot has to be
    // taken before it, as the state to compare with after the rollback.
    ASSERT_GE(holder.exec(QStringLiteral("BEGIN EXCLUSIVE")), 0) << holder.lastError().toStdString();

    EXPECT_EQ(visit.LoadVisitors(), nullptr);
    EXPECT_FALSE(visit.CheckInVisitor(visitTexts(QStringLiteral("V-2")), 0, dateOnly(QDate(2026, 1, 1)),
                                      timeOnly(QTime(9, 0))));
    // The question comes before the deletion, so the purge has to be confirmed to get as far as
    // the lock.
    prompt.answer(tb::PromptAnswer::Yes);
    EXPECT_FALSE(visit.PurgeVisitors(QStringLiteral("V-1")));
    EXPECT_FALSE(visit.AddConfig(profileTexts()));
    ASSERT_EQ(prompt.count(), 4); // three error messages and the purge question before its deletion
    EXPECT_TRUE(prompt.last().text.endsWith(QStringLiteral("Function: AddConfig")));

    // The holder changed nothing itself, so after its rollback any difference from the first
    // snapshot would come from the refused writes.
    ASSERT_GE(holder.exec(QStringLiteral("ROLLBACK")), 0);
    EXPECT_EQ(holder.snapshot(), before);
    // Once the lock is gone the same object works again.
    checkIn(visit, QStringLiteral("V-2"));
    EXPECT_EQ(visit.LoadVisitors()->RecordCount(), 2);
}

// A statement the engine rejects is undone as a whole.
TEST_P(RegisterTest, RejectedStatementLeavesNoRowBehind) {
    Visit visit;
    checkIn(visit, QStringLiteral("V-1"));
    // The refusal names V-2 alone, after V-1 has been stored normally. The check-in therefore
    // opens the register and reaches its INSERT before it fails, unlike in the cases of a broken
    // register.
    refuseVisit("INSERT", QStringLiteral("V-2"), QStringLiteral("refused"));
    TestDatabase db(folder.path());
    const QStringList before = db.snapshot();
    EXPECT_FALSE(visit.CheckInVisitor(visitTexts(QStringLiteral("V-2")), 0, dateOnly(QDate(2026, 1, 1)),
                                      timeOnly(QTime(9, 0))));
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_TRUE(prompt.last().text.endsWith(
        QStringLiteral("\r\nIn the Dynamic Link Library\r\nFunction: CheckInVisitor")));
    // The trigger's own text must reach the user, as the description within the library's message.
    EXPECT_TRUE(prompt.last().text.contains(QStringLiteral("refused")));
    EXPECT_EQ(db.snapshot(), before);
    EXPECT_FALSE(visit.conDataBase()->isOpen());
    EXPECT_FALSE(QFile::exists(folder.file("error.log"))); // visit operations keep no log
}

// Input the library refuses before asking the engine.
TEST_F(LibraryTest, ShortArraysAndInvalidDatesReportAndWriteNothing) {
    // Runs calls with too few texts or an invalid date against an intact register, and compares
    // the whole message each time. Any row found at the end must come from a call that wrote
    // before it checked its input.
    Visit visit;
    struct Case {
        const char* name;
        std::function<bool()> run;
        QString text;
    };
    // Shared by the cases whose message gives this location. The UpdateConfig case spells out its
    // text because its location differs.
    const QString inLibrary = QStringLiteral("\r\nIn the Dynamic Link Library\r\nFunction: ");
    const QDateTime date = dateOnly(QDate(2026, 1, 1));
    const QDateTime time = timeOnly(QTime(9, 0));
    // Sixteen texts of 17 and ten of 11 test the limit itself, and the empty arrays the far end. A
    // default-constructed QDateTime is invalid, which gives error 13 in place of 9. V-9 was never
    // checked in, yet the message must be about the date.
    const Case cases[] = {
        {"CheckInEmptyArray", [&] { return visit.CheckInVisitor({}, 0, date, time); },
         QStringLiteral("ERROR # 9\r\n\r\nSubscript out of range") + inLibrary +
             QStringLiteral("CheckInVisitor")},
        {"CheckInSixteenTexts",
         [&] { return visit.CheckInVisitor(visitTexts(QStringLiteral("V-1")).mid(0, 16), 0, date, time); },
         QStringLiteral("ERROR # 9\r\n\r\nSubscript out of range") + inLibrary +
             QStringLiteral("CheckInVisitor")},
        {"CheckInInvalidDate",
         [&] { return visit.CheckInVisitor(visitTexts(QStringLiteral("V-1")), 0, QDateTime(), time); },
         QStringLiteral("ERROR # 13\r\n\r\nType mismatch: a date or time value is not valid") + inLibrary +
             QStringLiteral("CheckInVisitor")},
        {"CheckInInvalidTime",
         [&] { return visit.CheckInVisitor(visitTexts(QStringLiteral("V-1")), 0, date, QDateTime()); },
         QStringLiteral("ERROR # 13\r\n\r\nType mismatch: a date or time value is not valid") + inLibrary +
             QStringLiteral("CheckInVisitor")},
        {"CheckOutInvalidDate",
         [&] { return visit.CheckOutVisitor(QStringLiteral("V-9"), time, QDateTime()); },
         QStringLiteral("ERROR # 13\r\n\r\nType mismatch: a date or time value is not valid") + inLibrary +
             QStringLiteral("CheckOutVisitor")},
        {"AddConfigTenTexts", [&] { return visit.AddConfig(profileTexts().mid(0, 10)); },
         QStringLiteral("ERROR # 9\r\n\r\nSubscript out of range") + inLibrary + QStringLiteral("AddConfig")},
        {"UpdateConfigNoTexts", [&] { return visit.UpdateConfig({}); },
         QStringLiteral(
             "ERROR # 9\r\n\r\nSubscript out of range\r\nIn the DLL code module\r\nFunction: Update Config")},
    };
    for (const Case& c : cases) {
        prompt.clear();
        EXPECT_FALSE(c.run()) << c.name;
        ASSERT_EQ(prompt.count(), 1) << c.name;
        EXPECT_EQ(prompt.last().text, c.text) << c.name;
    }
    // Counts the rows past the library, once after all the cases, so a single stray row from one
    // of them is enough to fail the test.
    TestDatabase db(folder.path());
    EXPECT_EQ(db.count(QStringLiteral("tblVisitor")), 0);
    EXPECT_EQ(db.count(QStringLiteral("tblConfig")), 0);
}

} // namespace
