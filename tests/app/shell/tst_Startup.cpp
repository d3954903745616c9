/*
 * Checks the parts of the start inside one test process: the error log's exact bytes, the runner
 * that carries out the steps and decides which errors end the start, the search for the database,
 * and the loading of the company profile into globals. Each test lays down its own temporary
 * program folder, and scripted prompts and modal answers stand in for the user. Globals, the
 * current directory and the close handler outlive a test, so tests clear them before use or put
 * them back. A global environment installs a close handler that does nothing, so closing the
 * application returns to the test.
 */
#include "common/FormServices.h"
#include "common/ProgramGlobals.h"
#include "shell/Startup.h"
#include "shell/StartupError.h"
#include "shell/StartupErrorLog.h"
#include "shell/StartupSteps.h"

#include "MockClock.h"
#include "ModalAnswers.h"
#include "ScriptedPrompt.h"
#include "TempProgramFolder.h"
#include "TestDatabase.h"

#include "core/Formats.h"
#include "core/InstallSettings.h"
#include "data/Connection.h"
#include "widgets/BusyCursor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <unistd.h>

namespace {

// The fixed lines are spelled out here and not taken from StartupErrorLog, so a change to the
// program's own lines fails the tests. A per cent sign at each end and 51 dashes between them make
// 53 bytes.
const QByteArray kRule = "%---------------------------------------------------%";
const QByteArray kSpacer = "%                                                   %";
const QByteArray kHeading = "           Tallowbrook - Error Log";

// A file that is missing or cannot be opened reads as empty, so the comparison with the expected
// bytes fails instead of the helper.
QByteArray readAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds the bytes one log entry must have. The date and time go through tb::Formats, so the tests
// hold the layout of the entry and not the date format itself; the number follows "Error:" without
// a space, as in "Error:13".
QByteArray entry(const QDateTime& at, int number, const QByteArray& description) {
    const QByteArray dateLine = (tb::Formats::shortDate(at.date()) + QLatin1Char(' ') +
                                 tb::Formats::longTime(at.time()) + QStringLiteral(" Error:"))
                                    .toUtf8() +
                                QByteArray::number(number);
    return kSpacer + "\r\n" + dateLine + "\r\n" + "SubMain Load Procedure\r\n" + "---\r\n" + description +
           "\r\n" + kRule + "\r\n";
}

TEST(StartupErrorLog, FixedLinesHaveTheirExactLengths) {
    EXPECT_EQ(StartupErrorLog::RuleLine().toUtf8(), kRule);
    EXPECT_EQ(StartupErrorLog::SpacerLine().toUtf8(), kSpacer);
    EXPECT_EQ(StartupErrorLog::HeadingLine().toUtf8(), kHeading);
    EXPECT_EQ(kRule.size(), 53);
    EXPECT_EQ(kHeading.size(), 34);
}

TEST(StartupErrorLog, FirstErrorCreatesTheHeaderAndTheSecondAppendsOnlyItsEntry) {
    TempProgramFolder folder(false);
    const QDateTime first(QDate(2026, 12, 17), QTime(10, 30, 5));
    MockClock clock(first);
    const QString log = folder.file(QStringLiteral("bin/error.log"));

    ASSERT_TRUE(StartupErrorLog::Write(13, QStringLiteral("Type mismatch")));
    const QByteArray header = kRule + "\r\n" + kHeading + "\r\n" + kRule + "\r\n";
    // The whole file is compared, so a header written twice or a stray byte fails as well.
    EXPECT_EQ(readAll(log), header + entry(first, 13, "Type mismatch"));

    const QDateTime second(QDate(2026, 12, 18), QTime(16, 1, 59));
    // The clock is moved by hand because the entry is stamped with the time of the write, not with
    // a time passed in.
    clock.set(second);
    // A line break in the description would break the entry's fixed layout. The CR LF pair becomes
    // one space, so the text is logged as "Can't create object second line".
    ASSERT_TRUE(StartupErrorLog::Write(429, QStringLiteral("Can't create object\r\nsecond line")));
    EXPECT_EQ(readAll(log), header + entry(first, 13, "Type mismatch") +
                                entry(second, 429, "Can't create object second line"));
}

TEST(StartupErrorLog, AMissingBinFolderIsMadeAgain) {
    TempProgramFolder folder(false);
    MockClock clock;
    // With the folder goes any log in it, so the write must make both again, starting with the
    // header.
    ASSERT_TRUE(QDir(folder.file(QStringLiteral("bin"))).removeRecursively());
    EXPECT_TRUE(StartupErrorLog::Write(5, QStringLiteral("Invalid procedure call")));
    EXPECT_TRUE(readAll(folder.file(QStringLiteral("bin/error.log"))).startsWith(kRule + "\r\n" + kHeading));
}

// One row of the handler's table: what the second of three steps raises, and what must follow.
struct HandlerCase {
    const char* name;
    std::function<StepResult()> failing;
    // Also the value RunStartupSteps must return: true when it got through the steps, false when
    // it stopped early.
    bool laterStepRuns;
    int loggedNumber; // 0: nothing logged, no message
    QString description;
};

class StartupHandlerTest : public ::testing::TestWithParam<HandlerCase> {};

// Runs three steps with the case's failing step in the middle. Whether the last step ran shows if
// the error was skipped or ended the start; the log and the prompt show if it was reported.
TEST_P(StartupHandlerTest, SkipsFileErrorsAndLogsAndShowsAnyOther) {
    const HandlerCase& c = GetParam();
    TempProgramFolder folder(false);
    MockClock clock;
    ScriptedPrompt prompt;
    bool firstRan = false;
    bool lastRan = false;
    const bool finished = RunStartupSteps({
        {QStringLiteral("first"),
         [&] {
             firstRan = true;
             // The hourglass is on when the second step fails, so the error path is tested with a
             // busy cursor to deal with.
             SetStartupHourglass(true);
             return StepResult::Next;
         }},
        {QStringLiteral("failing"), c.failing},
        {QStringLiteral("last"),
         [&] {
             lastRan = true;
             return StepResult::Next;
         }},
    });
    // Switched off here whether or not the run has already done so. The depth must then be exactly
    // 0, neither left on nor taken below zero by a second call.
    SetStartupHourglass(false);
    EXPECT_TRUE(firstRan);
    EXPECT_EQ(lastRan, c.laterStepRuns);
    EXPECT_EQ(finished, c.laterStepRuns);
    EXPECT_EQ(tb::BusyCursor::depth(), 0);
    const QString log = folder.file(QStringLiteral("bin/error.log"));
    // Skipped errors and quiet stops leave no trace. The return keeps the checks below from asking
    // for the last prompt when there was none.
    if (c.loggedNumber == 0) {
        EXPECT_FALSE(QFile::exists(log));
        EXPECT_EQ(prompt.count(), 0);
        return;
    }
    EXPECT_TRUE(readAll(log).contains("Error:" + QByteArray::number(c.loggedNumber) + "\r\n"));
    EXPECT_TRUE(readAll(log).contains("---\r\n" + c.description.toUtf8() + "\r\n"));
    ASSERT_EQ(prompt.count(), 1);
    // For number 13 the message reads "ERROR #13", an empty line, "Type mismatch", and then two
    // lines that name the place.
    EXPECT_EQ(prompt.last().text, QStringLiteral("ERROR #") + QString::number(c.loggedNumber) +
                                      QStringLiteral("\r\n\r\n") + c.description +
                                      QStringLiteral("\r\nIn the: ModMain code module\r\n"
                                                     "Procedure: SubMain Load Procedure"));
    EXPECT_EQ(prompt.last().title, QStringLiteral("Tallowbrook"));
    EXPECT_EQ(prompt.last().icon, tb::PromptIcon::Critical);
    EXPECT_EQ(prompt.last().buttons, tb::PromptButtons::Ok);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupHandlerTest,
    ::testing::Values(
        HandlerCase{"FileNotFoundSkipped",
                    []() -> StepResult {
                        // The return type is written out because a body that only throws would be
                        // deduced as void, which does not fit std::function<StepResult()>. The
                        // same holds for the other throwing cases.
                        throw StartupError{53, QStringLiteral("File not found")};
                    },
                    true,
                    0,
                    {}},
        HandlerCase{"PathFileAccessSkipped",
                    []() -> StepResult {
                        throw StartupError{75, QStringLiteral("Path/File access error")};
                    },
                    true,
                    0,
                    {}},
        HandlerCase{"OtherErrorStops",
                    []() -> StepResult {
                        throw StartupError{13, QStringLiteral("Type mismatch")};
                    },
                    false, 13, QStringLiteral("Type mismatch")},
        HandlerCase{"OutOfMemoryStops", []() -> StepResult { throw std::bad_alloc(); }, false, 7,
                    QStringLiteral("Out of memory")},
        HandlerCase{"UnexpectedExceptionStops", []() -> StepResult { throw std::runtime_error("broken"); },
                    false, 51, QStringLiteral("Internal error: broken")},
        HandlerCase{"StepThatEndsTheStartStopsQuietly", [] { return StepResult::Stop; }, false, 0, {}},
        HandlerCase{"StepThatClosesTheApplicationStopsQuietly",
                    [] {
                        // The step still answers Next, so the runner has to notice for itself that
                        // the application is closing before it goes on to the last step.
                        CloseApplication();
                        return StepResult::Next;
                    },
                    false,
                    0,
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

// SetUp runs once before the first test of the program.
class StartupHandlerEnvironment : public ::testing::Environment {
    void SetUp() override {
        SetCloseApplicationHandler([] {});
    }
};
// The variable exists only so that the registration runs during static initialisation, before the
// tests start. GoogleTest owns the environment and deletes it.
const auto* const kHandler = ::testing::AddGlobalTestEnvironment(new StartupHandlerEnvironment);

TEST(StartupHandler, AnUnwritableLogStillShowsTheMessage) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";
    TempProgramFolder folder(false);
    ScriptedPrompt prompt;
    // Without write permission on the folder no file can be created in it. The execute permission
    // stays, so paths inside it can still be looked up.
    QFile::setPermissions(folder.file(QStringLiteral("bin")), QFile::ReadOwner | QFile::ExeOwner);
    RunStartupSteps({{QStringLiteral("failing"), []() -> StepResult {
                          throw StartupError{5, QStringLiteral("Invalid procedure call")};
                      }}});
    // Write permission is given back so that the temporary folder can be emptied and removed.
    QFile::setPermissions(folder.file(QStringLiteral("bin")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(prompt.count(), 1);
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("bin/error.log"))));
}

TEST(DatabaseExists, LooksInTheProgramFolderWhateverTheCurrentDirectory) {
    struct Case {
        bool database;
        bool startElsewhere;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        TempProgramFolder folder(c.database);
        QDir::setCurrent(c.startElsewhere ? QDir::tempPath() : folder.path());
        EXPECT_EQ(DatabaseExists(), c.database);
        // The program folder is the current directory after the call whether or not the database
        // was found; later steps can rely on that.
        EXPECT_EQ(QDir::current().canonicalPath(), QDir(folder.path()).canonicalPath());
        EXPECT_EQ(tb::BusyCursor::depth(), 0);
        // The folder is deleted at the end of this round, so the process must not be left standing
        // in it.
        QDir::setCurrent(QDir::tempPath());
    }
}

TEST(DatabaseExists, AFolderNamedLikeTheDatabaseIsNoDatabase) {
    TempProgramFolder folder(false);
    // The path exists but is a directory, so a mere test for existence would wrongly say yes.
    QDir().mkpath(folder.file(QStringLiteral("mdb/visits.mdb")));
    EXPECT_FALSE(DatabaseExists());
    QDir::setCurrent(QDir::tempPath());
}

// Writes the profile row straight into the database, so that a column may stay null.
void insertProfile(const TempProgramFolder& folder, const QVariantList& values) {
    TestDatabase db(folder.path());
    tb::Connection& con = db.connection();
    ASSERT_TRUE(db.isOpen());
    // The values are bound and not written into the statement, so a QVariant() arrives as NULL and
    // not as an empty text.
    ASSERT_EQ(con.ExecuteNonQuery(QStringLiteral("INSERT INTO tblConfig (Company, City, State, Zip) "
                                                 "VALUES (?, ?, ?, ?)"),
                                  values),
              1);
    con.Close();
}

// The row holds its values in the order of insertProfile's columns: company, city, state, zip.
struct ProfileCase {
    const char* name;
    QVariantList row;
    QString company;
    QString cityStateZip;
};

class LoadCompanyProfileTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(LoadCompanyProfileTest, FillsTheGlobalsFromTheProfileRow) {
    const ProfileCase& c = GetParam();
    TempProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    insertProfile(folder, c.row);
    NewVisitObject();
    // Emptied first, so that values left by an earlier test cannot pass for loaded ones.
    strCompany.clear();
    strCityStateZip.clear();
    LoadCompanyProfile();
    EXPECT_EQ(strCompany, c.company);
    EXPECT_EQ(strCityStateZip, c.cityStateZip);
    EXPECT_EQ(rsData, nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Released while the temporary folder is still there, since the folder is removed when the
    // test returns.
    objVisit.reset();
}

// A null field counts as empty but the separators stay: no city, "IL" and no zip give ", IL ".
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadCompanyProfileTest,
    ::testing::Values(ProfileCase{"AllFields",
                                  {QStringLiteral("Acme Ltd"), QStringLiteral("Springfield"),
                                   QStringLiteral("IL"), QStringLiteral("62701")},
                                  QStringLiteral("Acme Ltd"),
                                  QStringLiteral("Springfield, IL 62701")},
                      ProfileCase{"NullFieldsCountAsEmpty",
                                  {QStringLiteral("Acme Ltd"), QVariant(), QStringLiteral("IL"), QVariant()},
                                  QStringLiteral("Acme Ltd"),
                                  QStringLiteral(", IL ")}),
    [](const auto& info) { return std::string(info.param.name); });

// Fills the modal profile form when it appears and saves it.
ModalAnswers::Step saveProfileForm(const QStringList& entries, QString* shownForm) {
    // The entries are copied into the step, but shownForm is only a pointer: the string behind it
    // must live until the form has been answered.
    return [entries, shownForm](QWidget* modal) {
        *shownForm = modal->objectName();
        // Entry i goes to the box named txtBox i, and a number without a box is passed over.
        for (int i = 0; i < entries.size(); ++i)
            if (auto* box = modal->findChild<QLineEdit*>(QStringLiteral("txtBox%1").arg(i)))
                box->setText(entries[i]);
        if (auto* save = modal->findChild<QPushButton*>(QStringLiteral("cmdSave")))
            save->click();
    };
}

// The list follows the numbers of the boxes: 3 is the city, 4 the state and 5 the zip. State and
// zip are in lower case on purpose, since they must come back as "HANTS" and "PO1 2AB".
const QStringList kEntries = {QStringLiteral("Harbour Works"),
                              QStringLiteral("1 Quay Street"),
                              QString(),
                              QStringLiteral("Portsmouth"),
                              QStringLiteral("hants"),
                              QStringLiteral("po1 2ab"),
                              QStringLiteral("uk"),
                              QStringLiteral("023 9200 0000"),
                              QString(),
                              QString(),
                              QString()};

TEST(LoadCompanyProfile, WithoutAProfileTheEntryFormComesFirstAndItsSaveSetsTheCompany) {
    TempProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    ScriptedPrompt prompt;
    NewVisitObject();
    strCompany.clear();
    strCityStateZip.clear();
    QString shown;
    auto answers =
        std::make_unique<ModalAnswers>(QList<ModalAnswers::Step>{saveProfileForm(kEntries, &shown)});
    LoadCompanyProfile();
    answers.reset();
    EXPECT_EQ(shown, QStringLiteral("frmAddConfig"));
    EXPECT_EQ(strCompany, QStringLiteral("Harbour Works"));
    EXPECT_EQ(strCityStateZip, QString()); // filled at the next start only
    EXPECT_EQ(rsData, nullptr);

    // The next start reads what was saved.
    NewVisitObject();
    LoadCompanyProfile();
    EXPECT_EQ(strCityStateZip, QStringLiteral("Portsmouth, HANTS PO1 2AB"));
    objVisit.reset();
}

// A register that is there but cannot be read is never offered the first-run form (it would look like
// lost data): the start says why and ends.
TEST(LoadCompanyProfile, AWrongDatabasePasswordIsSaidAndNeverOffersTheProfileForm) {
    TempProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    insertProfile(folder, {QStringLiteral("Acme Ltd"), QStringLiteral("Springfield"), QStringLiteral("IL"),
                           QStringLiteral("62701")});
    // The register keeps the password it was made with; only the setting beside it is replaced, so
    // the two no longer agree.
    ASSERT_TRUE(QFile::remove(folder.file(tb::InstallSettings::fileName())));
    QString error;
    ASSERT_TRUE(tb::InstallSettings::writeNew(folder.path(), QStringLiteral("not-the-password"), &error));
    ScriptedPrompt prompt;
    int ended = 0;
    SetCloseApplicationHandler([&] { ++ended; });
    NewVisitObject();
    strCompany.clear();
    ModalAnswers noWindow; // a modal window here (the profile form) fails the test and is closed
    LoadCompanyProfile();
    // Delivers events still waiting, so that a window or a second close that was only queued would
    // show up before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().title, QStringLiteral(" CRITICAL ERROR - DATABASE"));
    EXPECT_TRUE(prompt.last().text.contains(QStringLiteral("does not open it")));
    EXPECT_FALSE(prompt.last().text.contains(QStringLiteral("not-the-password")));
    EXPECT_TRUE(strCompany.isEmpty());
    // Puts back a handler that does nothing, as the global environment had set it; the counting
    // one refers to a local variable that is about to go.
    SetCloseApplicationHandler([] {});
}

} // namespace
