/*
 * Pins down the text of error.log byte for byte, and the order in which the log is written and the
 * message shown. Failures are provoked with a profile one text short, a missing setting or a lost
 * register, and the log is then compared with lines built from the constants below. The first
 * entry creates the log under a framed title, and later ones are appended without it. The
 * fixture's clock supplies the time stamps, so a test moves it on by a minute between entries to
 * tell them apart.
 */
#include "LibraryTestSupport.h"

#include "core/InstallSettings.h"
#include "core/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The rules and lines of the log, spelled out so that a changed character shows.
const QByteArray kFull = "%---------------------------------------------------%\r\n";
const QByteArray kBlank = "%                                                   %\r\n";
const QByteArray kShort = "%---------------------------------%\r\n";
// The two titles differ only in their leading blanks. AddConfig and a failed creation write 14,
// UpdateConfig writes 13, and the title of a log is that of whichever failure created it.
const QByteArray kTitle14 = "              Tallowbrook - Error Log\r\n";
const QByteArray kTitle13 = "             Tallowbrook - Error Log\r\n";
// The test locale's short date and long time for the fixture's clock (17 December 2026, 10:30:00).
const QByteArray kStampNew9 = "17 Dec 2026 10:30:00  Error: 9\r\n";
// An appended entry has one blank before "Error:", where the entry that creates the log has two.
const QByteArray kStampAppended9 = "17 Dec 2026 10:31:00 Error: 9\r\n";
const QByteArray kSubscript = "Subscript out of range\r\n";
const QByteArray kNoPassword =
    "Not a valid password: the installation setting is missing\r\n"; // the tests remove it

// A log that cannot be opened gives "<no log>", so a missing log and an empty one fail a
// comparison differently.
QByteArray readLog(const QString& folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("error.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no log>");
}

// Ten of the eleven texts, one too few, which both profile writes answer with error 9 before
// anything is stored.
QStringList shortProfile() {
    return profileTexts().mid(0, 10);
}

// The ASSERT ends this helper and not the calling test, which would carry on with the failure
// recorded.
void removeSetting(const TempProgramFolder& folder) {
    ASSERT_TRUE(QFile::remove(folder.file(tb::InstallSettings::fileName())));
}

TEST_F(LibraryTest, AddConfigFailuresCreateThenAppend) {
    Visit visit;
    ASSERT_FALSE(visit.AddConfig(shortProfile()));
    const QByteArray first = kFull + kTitle14 + kFull + kBlank + kStampNew9 + "AddConfig - DLL Function\r\n" +
                             kFull + kSubscript + kFull;
    EXPECT_EQ(readLog(folder.path()), first);

    // 60 * 1000 milliseconds take the clock from 10:30:00 to 10:31:00, the time in
    // kStampAppended9.
    clock.advance(60 * 1000);
    ASSERT_FALSE(visit.AddConfig(shortProfile()));
    EXPECT_EQ(readLog(folder.path()),
              first + kBlank + kStampAppended9 + "AddConfig - DLL Function\r\n" + kFull + kSubscript + kFull);

    ASSERT_EQ(prompt.count(), 2);
    EXPECT_EQ(
        prompt.last().text,
        QStringLiteral(
            "ERROR # 9\r\n\r\nSubscript out of range\r\nIn the Dynamic Link Library\r\nFunction: AddConfig"));
    EXPECT_EQ(prompt.last().title, QStringLiteral("Visitor"));
    EXPECT_EQ(prompt.last().icon, tb::PromptIcon::Critical);
    EXPECT_EQ(prompt.last().buttons, tb::PromptButtons::Ok);
    EXPECT_EQ(visit.strFunction(), QStringLiteral("AddConfig"));
    // Neither failed call may have left a row.
    EXPECT_EQ(visit.LoadConfig()->RecordCount(), 0);
}

TEST_F(LibraryTest, UpdateConfigFailureHasItsOwnTitleLabelLocationAndName) {
    Visit visit;
    ASSERT_TRUE(visit.AddConfig(profileTexts()));
    // Starts as false, so the check below also fails if the message box is never asked for. The
    // hook runs while the message is being shown and records whether the log is there by then.
    bool loggedBeforeMessage = false;
    prompt.onAsk(
        [&](const tb::PromptRequest&) { loggedBeforeMessage = QFile::exists(folder.file("error.log")); });

    ASSERT_FALSE(visit.UpdateConfig(shortProfile()));
    const QByteArray first = kFull + kTitle13 + kFull + kBlank + kStampNew9 +
                             "Update Config - DLL Function\r\n" + kFull + kSubscript + kFull;
    EXPECT_EQ(readLog(folder.path()), first);
    EXPECT_TRUE(loggedBeforeMessage);
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(
        prompt.last().text,
        QStringLiteral(
            "ERROR # 9\r\n\r\nSubscript out of range\r\nIn the DLL code module\r\nFunction: Update Config"));
    EXPECT_EQ(visit.strFunction(), QStringLiteral("Update Config"));

    clock.advance(60 * 1000);
    ASSERT_FALSE(visit.UpdateConfig(shortProfile()));
    EXPECT_EQ(readLog(folder.path()), first + kBlank + kStampAppended9 + "Update Config - DLL Function\r\n" +
                                          kFull + kSubscript + kFull);
    // The profile added at the start must have outlived both failed updates.
    EXPECT_EQ(visit.LoadConfig()->field(QStringLiteral("Company")).toString(), profileTexts()[0]);
}

// Here the order is the reverse of a failed profile write: the message comes first and the log
// after it. The flag therefore starts as true, and the hook has to turn it to false. The database
// file is still there but its password is not, which is what makes the creation of a Visit fail.
TEST_F(LibraryTest, FailedCreationShowsItsMessageThenLogs) {
    removeSetting(folder);
    bool loggedBeforeMessage = true;
    prompt.onAsk(
        [&](const tb::PromptRequest&) { loggedBeforeMessage = QFile::exists(folder.file("error.log")); });
    {
        Visit visit;
        EXPECT_EQ(visit.conDataBase(), nullptr);
    }
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text,
              QStringLiteral("The database cannot be found!  If the database has been \r\n"
                             "moved or renamed it must be moved back to the original folder! "));
    EXPECT_EQ(prompt.last().title, QStringLiteral("Visitor"));
    EXPECT_EQ(prompt.last().icon, tb::PromptIcon::Critical);
    EXPECT_EQ(prompt.last().buttons, tb::PromptButtons::Ok);
    EXPECT_FALSE(loggedBeforeMessage);

    // A creation entry closes with the short rule, where a profile entry closes with the full one.
    const QByteArray first = kFull + kTitle14 + kFull + kBlank + "17 Dec 2026 10:30:00  Error: 3031\r\n" +
                             "Initialize Database Connection\r\n" + kFull + kNoPassword + kShort;
    EXPECT_EQ(readLog(folder.path()), first);

    clock.advance(60 * 1000);
    // Constructing the object is the whole of the second failure. Its appended entry has a line "%
    // Error Information %" that appended profile entries do not have.
    Visit again;
    EXPECT_EQ(readLog(folder.path()),
              first + kBlank + "% Error Information %\r\n" + "17 Dec 2026 10:31:00 Error: 3031\r\n" +
                  "Initialize Database Connection\r\n" + kFull + kNoPassword + kShort);
}

// The log keeps the 13-blank title that UpdateConfig gave it, though the entry added next is of a
// kind that would have created it with 14.
TEST_F(LibraryTest, EntriesOfDifferentEventsShareOneLog) {
    {
        Visit visit;
        ASSERT_FALSE(visit.UpdateConfig(shortProfile()));
    }
    removeSetting(folder);
    clock.advance(60 * 1000);
    Visit failed;
    const QByteArray expected = kFull + kTitle13 + kFull + kBlank + kStampNew9 +
                                "Update Config - DLL Function\r\n" + kFull + kSubscript + kFull + kBlank +
                                "% Error Information %\r\n" + "17 Dec 2026 10:31:00 Error: 3031\r\n" +
                                "Initialize Database Connection\r\n" + kFull + kNoPassword + kShort;
    EXPECT_EQ(readLog(folder.path()), expected);
}

// The two engines report a lost register with their own numbers and texts, so no fixed value is
// expected. The test takes the number and the description from the message and looks for the same
// two in the log.
TEST_P(RegisterTest, EngineFailureIsLoggedWithTheNumberAndDescriptionShown) {
    loseRegister();
    Visit visit;
    ASSERT_FALSE(visit.AddConfig(profileTexts()));
    ASSERT_EQ(prompt.count(), 1);
    // "ERROR # n", "", description, location, function
    const QStringList lines = prompt.last().text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5);
    ASSERT_TRUE(lines[0].startsWith(QStringLiteral("ERROR # ")));
    // "ERROR # " is 8 characters long, so the rest of the line is the number. toInt gives 0 for
    // text that is no number, and the next check refuses that too.
    const QString number = lines[0].mid(8);
    EXPECT_NE(number.toInt(), 0);
    EXPECT_FALSE(lines[2].isEmpty());

    const QList<QByteArray> logged = readLog(folder.path()).split('\n');
    ASSERT_GE(logged.size(), 9);
    EXPECT_TRUE(logged[4].endsWith("  Error: " + number.toLatin1() + "\r"));
    EXPECT_EQ(QString::fromLatin1(logged[7].chopped(1)), lines[2]);
}

TEST_F(LibraryTest, UnwritableLogIsSkippedAndTheMessageStillShown) {
    // A folder where the log should be: it cannot be opened as a file, whoever runs the test.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("error.log")));
    {
        Visit visit;
        EXPECT_FALSE(visit.AddConfig(shortProfile()));
        EXPECT_FALSE(visit.UpdateConfig(shortProfile()));
    }
    removeSetting(folder);
    Visit failed;
    EXPECT_EQ(failed.conDataBase(), nullptr);
    // One message each for the two profile writes and for the failed creation: the log that cannot
    // be written adds none of its own.
    EXPECT_EQ(prompt.count(), 3);
    EXPECT_TRUE(QFileInfo(folder.file("error.log")).isDir());
}

// The folder's name gets into the logged description, which makes it a handy way to choose the
// characters the log must hold. "ü" fits Latin-1 and must appear as the single byte FC, while the
// second name does not fit and must appear as UTF-8.
TEST_F(LibraryTest, LogIsLatin1UnlessADescriptionNeedsMore) {
    struct Case {
        QString folderName;
        QByteArray expected; // how the folder name appears in the logged description
    };
    const Case cases[] = {
        {QStringLiteral("Zürich desk"), QByteArray("Z\xfcrich desk")},
        {QStringLiteral("東京 desk"), QStringLiteral("東京 desk").toUtf8()},
    };
    QTemporaryDir base;
    for (const Case& c : cases) {
        const QString programFolder = QDir(base.path()).filePath(c.folderName);
        ASSERT_TRUE(QDir().mkpath(programFolder));
        tb::ProgramFolder::setPath(programFolder);
        Visit visit; // neither setting nor database there: the write fails at opening
        EXPECT_FALSE(visit.AddConfig(profileTexts()));
        const QByteArray log = readLog(programFolder);
        EXPECT_TRUE(log.contains(c.expected)) << log.toStdString();
        EXPECT_FALSE(log.contains("Z\xc3\xbc")); // no UTF-8 while Latin-1 will do
        EXPECT_TRUE(prompt.last().text.contains(c.folderName));
    }
    // The library takes its folder from this setting, so it is pointed back at the fixture's own
    // once the cases are done.
    tb::ProgramFolder::setPath(folder.path());
}

} // namespace
