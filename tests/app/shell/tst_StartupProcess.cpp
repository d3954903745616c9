// The start of the program in real processes: each test lays down a program folder with the start-up
// harness (StartupProbe: the program's own Main with message boxes written to stdout) and the Visitor
// library beside it, and starts it there, so the program folder is the executable's folder as it is for
// the installed program.
#include "TempProgramFolder.h"
#include "TestDatabase.h"
#include "VisitorSchema.h"

#include "ProgramFolderSetup.h"
#include "core/InstallSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The probe splits this at each bar and puts part i into the box txtBox i. Empty parts keep their
// place, so the eleven parts stay in step with the numbers of the boxes.
const QString kProfile =
    QStringLiteral("Harbour Works|1 Quay Street||Portsmouth|hants|po1 2ab|uk|023 9200 0000|||");

struct ProgramRun {
    // Stays -1 until finish has set it; finish uses -2 for a process that crashed.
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

// Gives each test a program folder with its own copy of the probe, and a runtime folder for the
// lock that the test's runs share. Use run for a start that ends by itself. For one that must stay
// open use start with --hold, then waitForLine, and give the process to finish at the end.
class StartupProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(runtime.isValid());
        // Open to the owner only, as the XDG rules ask of a runtime folder.
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        program = folder.file(QStringLiteral("tallowbrook-probe"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TB_PROBE_PATH), program));
        // The shared libraries of the staged program folder go beside it, as an installation has them.
        const QDir staged = QFileInfo(QStringLiteral(TB_VISITOR_PATH)).absoluteDir();
        // The second star also takes in names with a version after .so, which the loader may ask
        // for.
        for (const QString& library : staged.entryList({QStringLiteral("lib*.so*")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(staged.filePath(library), folder.file(library)));
    }

    // Starts the probe and returns without waiting for its end. The caller owns the process and
    // hands it to finish, which deletes it.
    QProcess* start(const QStringList& args, const QString& workingDirectory = QString(),
                    const QList<QPair<QString, QString>>& environment = {}) {
        auto* process = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the windows open on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path()); // our own lock, apart from other tests
        // Applied after the settings above, so a test can replace them. The check is for null and
        // not for empty: an empty value sets the variable to nothing, a null one takes it away.
        for (const auto& [name, value] : environment) {
            if (value.isNull())
                env.remove(name);
            else
                env.insert(name, value);
        }
        process->setProcessEnvironment(env);
        // The default is the temporary folder and not the program folder, so the runs also depend
        // on the program finding its own folder.
        process->setWorkingDirectory(workingDirectory.isEmpty() ? QDir::tempPath() : workingDirectory);
        process->setProgram(program);
        process->setArguments(args);
        process->start();
        process->waitForStarted();
        return process;
    }

    // Waits for the end, collects what was written and deletes the process. The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value. After waitForLine, only
    // output it has not yet read is left to collect.
    static ProgramRun finish(QProcess* process) {
        ProgramRun run;
        EXPECT_TRUE(process->waitForFinished(60000)) << "the program did not end";
        run.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -2;
        // Each line ends with a line feed, so the split leaves an empty piece after the last one,
        // which is dropped.
        run.lines =
            QString::fromUtf8(process->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        delete process;
        return run;
    }

    ProgramRun run(const QStringList& args, const QString& workingDirectory = QString()) {
        return finish(start(args, workingDirectory));
    }

    // Reads until a line starts with the prefix. The output arrives in pieces that may cut a line
    // in two, so they are joined and searched again each time. The 30 seconds count for each
    // piece, not for the whole wait; false means that no more came in that time or that the
    // process ended.
    static bool waitForLine(QProcess* process, const QString& prefix, QString* line) {
        QByteArray seen;
        while (process->waitForReadyRead(30000)) {
            seen += process->readAllStandardOutput();
            for (const QByteArray& l : seen.split('\n'))
                if (l.startsWith(prefix.toUtf8())) {
                    *line = QString::fromUtf8(l);
                    return true;
                }
        }
        return false;
    }

    // A temporary folder may be reached through a symbolic link, so two spellings of the same
    // folder are made equal before they are compared.
    QString canonical(const QString& path) const { return QDir(path).canonicalPath(); }

    TempProgramFolder folder;
    QTemporaryDir runtime;
    QString program;
};

TEST_F(StartupProcessTest, WithoutTheDatabaseOnlyTheNotFoundMessageShowsAndNoWindowOpens) {
    ASSERT_TRUE(QFile::remove(folder.databaseFile()));
    const ProgramRun r = run({QStringLiteral("--fast")});
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.starting(QStringLiteral("PROMPT")).size(), 1) << r.lines.join('\n').toStdString();
    // The probe writes the icon's number, the title and the text on one line, so the line breaks
    // of the message appear here as the visible characters \r\n.
    EXPECT_EQ(
        r.starting(QStringLiteral("PROMPT")).first(),
        QStringLiteral("PROMPT|1| CRITICAL ERROR - DATABASE NOT FOUND|Database Not Found.\\r\\n\\r\\nThe "
                       "database cannot be renamed and must reside in the original installation folder! "));
    EXPECT_TRUE(r.starting(QStringLiteral("SHOWN")).isEmpty());
    EXPECT_TRUE(r.starting(QStringLiteral("FORM")).isEmpty());
    // The missing database is told to the user but is not treated as an error for the log.
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("bin/error.log"))));
}

// A broken installation is said in one message naming what is wrong and what to do, without the password
// or a full path; no first-run form, no main window, and nothing changed.
struct BrokenInstallation {
    const char* name;
    // Damages a program folder that worked until then; it runs after the first start and before
    // the second.
    std::function<void(TempProgramFolder&)> breakIt;
    const char* title;
    const char* says;
};

// StartupProcessTest is already a Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class BrokenInstallationTest : public StartupProcessTest,
                               public ::testing::WithParamInterface<BrokenInstallation> {};

void replaceFile(const QString& file, const QByteArray& bytes) {
    QFile::remove(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST_P(BrokenInstallationTest, SaysWhatIsWrongInOneMessageAndOpensNoForm) {
    // A register in use: a profile and a visit.
    ASSERT_EQ(run({QStringLiteral("--fast"), QStringLiteral("--profile"), kProfile}).exitCode, 0);
    // Read before the damage, because afterwards the setting may be gone or hold something else.
    const QString password = tb::InstallSettings::databasePassword(folder.path());
    GetParam().breakIt(folder);
    QFile db(folder.databaseFile());
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    // Taken after the damage, so the comparison at the end is about what the failed start did and
    // not about what the case changed.
    const QByteArray before = db.readAll();
    db.close();

    const ProgramRun r = run({QStringLiteral("--fast")});
    const QStringList prompts = r.starting(QStringLiteral("PROMPT"));
    ASSERT_EQ(prompts.size(), 1) << r.lines.join('\n').toStdString();
    // Part 0 is the word PROMPT, part 1 the icon and part 2 the title.
    const QStringList parts = prompts.first().split('|');
    EXPECT_EQ(parts.value(1), QStringLiteral("1")); // critical
    EXPECT_EQ(parts.value(2), QLatin1String(GetParam().title));
    EXPECT_TRUE(prompts.first().contains(QLatin1String(GetParam().says))) << prompts.first().toStdString();
    EXPECT_TRUE(prompts.first().contains(QStringLiteral("start Tallowbrook again")));
    EXPECT_FALSE(prompts.first().contains(folder.path()));
    // Any text contains the empty string, so without this guard an empty password would fail the
    // check.
    if (!password.isEmpty()) {
        EXPECT_FALSE(prompts.first().contains(password));
    }
    EXPECT_TRUE(r.starting(QStringLiteral("FORM")).isEmpty());
    EXPECT_TRUE(r.starting(QStringLiteral("SHOWN")).isEmpty());
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE, so that a failure prints the short message and not both
    // databases byte by byte.
    EXPECT_TRUE(db.readAll() == before) << "the database was changed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenInstallationTest,
    ::testing::Values(
        BrokenInstallation{
            "SettingMissing",
            [](TempProgramFolder& f) { QFile::remove(f.file(QStringLiteral("tallowbrook.ini"))); },
            " CRITICAL ERROR - INSTALLATION SETTING", "tallowbrook.ini is missing"},
        BrokenInstallation{"SettingNotReadable",
                           [](TempProgramFolder& f) {
                               // What another user's setting is to this user (a test running as root
                               // reads any file, so the setting is made something no one reads as one).
                               QFile::remove(f.file(QStringLiteral("tallowbrook.ini")));
                               // A directory under the setting's name exists but cannot be read as
                               // a file, whoever runs the test.
                               QDir().mkpath(f.file(QStringLiteral("tallowbrook.ini")));
                           },
                           " CRITICAL ERROR - INSTALLATION SETTING", "cannot be read by this user"},
        BrokenInstallation{"SettingWithoutPassword",
                           [](TempProgramFolder& f) {
                               // The key is there with nothing after it, which must be told apart
                               // from a missing file.
                               replaceFile(f.file(QStringLiteral("tallowbrook.ini")),
                                           "[Database]\nPassword=\n");
                           },
                           " CRITICAL ERROR - INSTALLATION SETTING", "holds no database password"},
        BrokenInstallation{"WrongPassword",
                           [](TempProgramFolder& f) {
                               replaceFile(f.file(QStringLiteral("tallowbrook.ini")),
                                           "[Database]\nPassword=ab1234\n");
                           },
                           " CRITICAL ERROR - DATABASE", "does not open it"},
        BrokenInstallation{
            "NotADatabase",
            [](TempProgramFolder& f) { replaceFile(f.databaseFile(), QByteArray(16384, 'x')); },
            " CRITICAL ERROR - DATABASE", "does not open it"},
        BrokenInstallation{"DamagedPage",
                           [](TempProgramFolder& f) {
                               QFile db(f.databaseFile());
                               ASSERT_TRUE(db.open(QIODevice::ReadWrite));
                               // With at least three blocks of 4096 bytes, the damage to the last
                               // one leaves the beginning of the file whole, so the database still
                               // opens and the fault must be found by looking further.
                               ASSERT_GE(db.size(), 3 * 4096);
                               // In a file of 16384 bytes this is position 12588, and the 64 bytes
                               // stay inside the last block. Overwriting them leaves the file's
                               // length as it was.
                               db.seek(db.size() - 4096 + 300);
                               db.write(QByteArray(64, '\x5a'));
                           },
                           " CRITICAL ERROR - DATABASE", "is damaged"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupProcessTest, EmptyProfileFormComesFirstThenTheMainWindowCarriesTheNewCompany) {
    const ProgramRun first = run({QStringLiteral("--fast"), QStringLiteral("--profile"), kProfile});
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.starting(QStringLiteral("FORM")), QStringList{QStringLiteral("FORM|frmAddConfig")});
    EXPECT_EQ(first.starting(QStringLiteral("PROMPT")),
              QStringList{QStringLiteral("PROMPT|0|Tallowbrook|Company Profile Information Saved! ")});
    ASSERT_EQ(first.starting(QStringLiteral("SHOWN")).size(), 1) << first.lines.join('\n').toStdString();
    // The parts are SHOWN, the caption, the current directory, the state of the clipboard and the
    // state of the window.
    const QStringList shown = first.starting(QStringLiteral("SHOWN")).first().split(QLatin1Char('|'));
    EXPECT_EQ(shown[1], QStringLiteral("Tallowbrook   3.0.0   Harbour Works"));
    EXPECT_EQ(shown[4], QStringLiteral("maximized"));

    // The next start finds the profile: no form, no message, straight to the main window.
    const ProgramRun second = run({QStringLiteral("--fast")});
    // This run has no --profile, so the probe would leave a form open and finish would report that
    // the program did not end.
    EXPECT_TRUE(second.starting(QStringLiteral("FORM")).isEmpty());
    EXPECT_TRUE(second.starting(QStringLiteral("PROMPT")).isEmpty());
    ASSERT_EQ(second.starting(QStringLiteral("SHOWN")).size(), 1);
}

// A register without the list by reason's index (made by an earlier setup, or purged at another desk)
// gets it from the next start, in the splash's pauses, before the main window opens.
TEST_F(StartupProcessTest, AStartMakesTheListIndexTheRegisterLacks) {
    ASSERT_EQ(run({QStringLiteral("--fast"), QStringLiteral("--profile"), kProfile}).exitCode, 0);
    {
        // The inner block closes this connection before the program starts on the same file.
        TestDatabase db(folder.path());
        ASSERT_EQ(db.exec(QStringLiteral("DROP INDEX idxVisitorByReason")), 0);
        // Makes sure the index is really gone; otherwise the check at the end would prove nothing.
        ASSERT_FALSE(VisitorSchema::HoldsReasonListIndex(db.connection()));
    }
    const ProgramRun r = run({QStringLiteral("--fast")});
    ASSERT_EQ(r.starting(QStringLiteral("SHOWN")).size(), 1) << r.lines.join('\n').toStdString();
    EXPECT_EQ(r.exitCode, 0);
    // Opened afresh after the process has ended, so the index is read from what the start left in
    // the file.
    TestDatabase db(folder.path());
    EXPECT_TRUE(VisitorSchema::HoldsReasonListIndex(db.connection()));
}

TEST_F(StartupProcessTest,
       StartedFromAnotherDirectoryTheProgramFolderBecomesCurrentAndTheClipboardIsCleared) {
    // The first run only stores a profile, so that the run under test goes straight to the main
    // window.
    ASSERT_EQ(run({QStringLiteral("--fast"), QStringLiteral("--profile"), kProfile}).exitCode, 0);
    QTemporaryDir elsewhere;
    const ProgramRun r = run({QStringLiteral("--fast")}, elsewhere.path());
    ASSERT_EQ(r.starting(QStringLiteral("SHOWN")).size(), 1) << r.lines.join('\n').toStdString();
    const QStringList shown = r.starting(QStringLiteral("SHOWN")).first().split(QLatin1Char('|'));
    EXPECT_EQ(canonical(shown[2]), canonical(folder.path()));
    // The probe puts a text on the clipboard before it calls Main, so an empty clipboard means
    // that the start cleared it.
    EXPECT_EQ(shown[3], QStringLiteral("clipboard-empty"));
}

TEST_F(StartupProcessTest, RefusingTheProfileEndsTheProgramWithoutAWindowAndTheNextStartAsksAgain) {
    // The probe closes the form instead of saving it, and the "yes" answers the question whether
    // to leave.
    const ProgramRun r = run({QStringLiteral("--fast"), QStringLiteral("--refuse-profile"),
                              QStringLiteral("--answer"), QStringLiteral("yes")});
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.starting(QStringLiteral("PROMPT")).size(), 1);
    EXPECT_TRUE(r.starting(QStringLiteral("PROMPT"))
                    .first()
                    .startsWith(QStringLiteral("PROMPT|2|Continue or Exit|")));
    EXPECT_TRUE(r.starting(QStringLiteral("SHOWN")).isEmpty());

    // The lock went with the process: the next start runs and asks for the profile again.
    const ProgramRun next = run({QStringLiteral("--fast"), QStringLiteral("--profile"), kProfile});
    // The form comes again because the refused one stored nothing.
    EXPECT_EQ(next.starting(QStringLiteral("FORM")).size(), 1);
    EXPECT_EQ(next.starting(QStringLiteral("SHOWN")).size(), 1);
}

TEST_F(StartupProcessTest, ASecondCopyIsRefusedAndLeavesTheFirstUntouched) {
    ASSERT_EQ(run({QStringLiteral("--fast"), QStringLiteral("--profile"), kProfile}).exitCode, 0);
    // --hold keeps the first copy running after its window shows; without it the probe would exit
    // and there would be nothing to collide with.
    QProcess* first = start({QStringLiteral("--fast"), QStringLiteral("--hold")});
    QString line;
    // The second copy may start only when the first is fully up, or the two would race for the
    // lock.
    ASSERT_TRUE(waitForLine(first, QStringLiteral("SHOWN"), &line));

    const ProgramRun second = run({QStringLiteral("--fast")});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.starting(QStringLiteral("PROMPT")),
              QStringList{
                  QStringLiteral("PROMPT|3|Tallowbrook|Tallowbrook is already running on this computer! ")});
    EXPECT_TRUE(second.starting(QStringLiteral("SHOWN")).isEmpty());

    EXPECT_EQ(first->state(), QProcess::Running);
    // The probe answers from its event loop, so a "pong" shows that the first copy still responds
    // and not merely that its process exists.
    first->write("ping\n");
    EXPECT_TRUE(waitForLine(first, QStringLiteral("pong"), &line));
    first->write("quit\n");
    const ProgramRun ended = finish(first);
    EXPECT_EQ(ended.exitCode, 0);

    // With the first copy gone, a start runs again.
    EXPECT_EQ(run({QStringLiteral("--fast")}).starting(QStringLiteral("SHOWN")).size(), 1);
}

// The lock does not follow the temporary folder: sessions that each set their own still see one copy,
// with the user's runtime folder and, without one, in the user's own fixed folder.
TEST_F(StartupProcessTest, ASecondCopyWithAnotherTemporaryFolderIsRefusedToo) {
    ASSERT_EQ(run({QStringLiteral("--fast"), QStringLiteral("--profile"), kProfile}).exitCode, 0);
    // Both copies get the same home and differ only in their temporary folder. A home of its own
    // also keeps a lock placed there out of the real user's folder.
    QTemporaryDir home, tmpA, tmpB;
    const QString unset; // a null value removes the variable
    for (const bool withRuntimeFolder : {true, false}) {
        SCOPED_TRACE(withRuntimeFolder ? "runtime folder" : "no runtime folder");
        // The null value makes start remove the variable it had set itself, so the second round
        // runs without a runtime folder.
        const QString runtimeDir = withRuntimeFolder ? runtime.path() : unset;
        QProcess* first = start({QStringLiteral("--fast"), QStringLiteral("--hold")}, QString(),
                                {{QStringLiteral("TMPDIR"), tmpA.path()},
                                 {QStringLiteral("HOME"), home.path()},
                                 {QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir}});
        QString line;
        ASSERT_TRUE(waitForLine(first, QStringLiteral("SHOWN"), &line));
        const ProgramRun second = finish(start({QStringLiteral("--fast")}, QString(),
                                               {{QStringLiteral("TMPDIR"), tmpB.path()},
                                                {QStringLiteral("HOME"), home.path()},
                                                {QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir}}));
        EXPECT_TRUE(second.starting(QStringLiteral("SHOWN")).isEmpty());
        EXPECT_EQ(second.starting(QStringLiteral("PROMPT")).size(), 1);
        // The first copy must be gone before the next round, which starts a new first copy of its
        // own.
        first->write("quit\n");
        EXPECT_EQ(finish(first).exitCode, 0);
    }
}

} // namespace
