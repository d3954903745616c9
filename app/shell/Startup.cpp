#include "shell/Startup.h"

#include "common/AppInfo.h"
#include "common/FormServices.h"
#include "common/ProgramGlobals.h"
#include "common/ReasonListIndex.h"
#include "shell/ProgramHelp.h"
#include "shell/RegisterCheck.h"
#include "shell/SingleInstance.h"
#include "shell/StartupSteps.h"
#include "shell/SubsystemLinks.h"
#include "shell/frmMain.h"
#include "shell/frmSplash.h"

#include "core/ProgramFolder.h"
#include "core/Prompt.h"
#include "data/Connection.h"
#include "profile/frmAddConfig.h"
#include "reports/ReportCommands.h"
#include "widgets/BusyCursor.h"
#include "widgets/MessageBoxPrompt.h"
#include "widgets/ModalFocusKeeper.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>

#include <cerrno>
#include <sys/stat.h>

namespace {

// The start-up of one process. False when it ended before the main window was shown (a second copy,
// no database, a refused profile, an error).
bool StartUp(std::unique_ptr<frmMain>& mainWindow) {
    // These first steps ignore their own failures: none of them can keep the program from starting.
    SetStartupHourglass(true);

    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear(QClipboard::Clipboard);
        if (clipboard->supportsSelection())
            clipboard->clear(QClipboard::Selection);
    }

    if (!SingleInstance::acquire()) {
        SetStartupHourglass(false);
        tb::PromptOk(tb::kProgramTitle + QStringLiteral(" is already running on this computer! "),
                     tb::PromptIcon::Exclamation, tb::kProgramTitle);
        return false;
    }

    // The Visitor library is linked into the program, so there is no component to register: the
    // registration step has nothing to do.

    ProgramHelp::InstallHelpKey();

    // A broken installation is said in one message and the start ends there (see RegisterCheck).
    const auto stopFor = [](Visit::RegisterState state, bool unknownIsBroken) {
        SetStartupHourglass(false);
        if (RegisterCheck::Report(state, unknownIsBroken))
            return false;
        CloseApplication();
        return true;
    };
    Visit::RegisterState registerState = Visit::RegisterState::Unknown;

    const std::vector<StartupStep> steps = {
        {QStringLiteral("installation setting"),
         [&stopFor] {
             // Before the data object, which cannot reach the database without the setting.
             return stopFor(Visit::CheckSetting(), false) ? StepResult::Stop : StepResult::Next;
         }},
        {QStringLiteral("data object"),
         [] {
             NewVisitObject();
             return StepResult::Next;
         }},
        {QStringLiteral("database"),
         [] {
             if (DatabaseExists())
                 return StepResult::Next;
             SetStartupHourglass(false);
             tb::PromptOk(QStringLiteral("Database Not Found.") + QStringLiteral("\r\n\r\n") +
                              QStringLiteral("The database cannot be renamed and must reside in the original "
                                             "installation folder! "),
                          tb::PromptIcon::Critical, QStringLiteral(" CRITICAL ERROR - DATABASE NOT FOUND"));
             CloseApplication();
             return StepResult::Stop;
         }},
        {QStringLiteral("splash"),
         [&registerState] {
             // The key is derived and every page of the register checked while the splash runs, not
             // before it: the splash's seconds pass anyway.
             frmSplash splash;
             splash.Load([&registerState] {
                 registerState = Visit::CheckRegister();
                 // A register of an earlier setup lacks the list by reason's index: it is made here, in
                 // the splash's pauses, once, before any form can write (the build holds the write lock).
                 if (registerState == Visit::RegisterState::Sound)
                     ReasonListIndex::Build();
             });
             splash.close();
             return StepResult::Next;
         }},
        {QStringLiteral("register"),
         [&stopFor, &registerState] {
             return stopFor(registerState, false) ? StepResult::Stop : StepResult::Next;
         }},
        {QStringLiteral("company profile"),
         [] {
             LoadCompanyProfile();
             return StepResult::Next;
         }},
        {QStringLiteral("indexes"),
         [] {
             // A register made by an earlier setup gets the indexes the forms now look things up in;
             // one that cannot be written works on without them.
             if (objVisit)
                 objVisit->AddMissingIndexes();
             return StepResult::Next;
         }},
        {QStringLiteral("main window"),
         [&mainWindow] {
             SetStartupHourglass(true);
             mainWindow = std::make_unique<frmMain>();
             return StepResult::Next;
         }},
        {QStringLiteral("show"),
         [&mainWindow] {
             SetStartupHourglass(false);
             if (mainWindow) {
                 // Where no window manager runs (a kiosk X server, a virtual display) nothing maximizes
                 // the window: its normal size is the screen's working area, so it fills the screen anyway.
                 if (const QScreen* screen = mainWindow->screen())
                     mainWindow->setGeometry(screen->availableGeometry());
                 mainWindow->showMaximized();
                 // The keyboard to the window shown last; without a window manager nothing else gives it
                 // (after the first start's profile form, the keys went nowhere).
                 mainWindow->activateWindow();
             }
             return StepResult::Next;
         }},
    };
    const bool started = RunStartupSteps(steps);
    SetStartupHourglass(false);
    return started;
}

} // namespace

int Main(int argc, char* argv[]) {
    std::unique_ptr<QApplication> ownApplication;
    if (!QCoreApplication::instance())
        ownApplication = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(AppInfo::Title());
    QCoreApplication::setApplicationVersion(AppInfo::Version());
    // The program ends when the main window closes, not when the last window of the start-up (the
    // profile form, the splash) goes away.
    QApplication::setQuitOnLastWindowClosed(false);
    LinkSubsystems();

    // Real message boxes, unless whoever started us has already given the program its prompt service.
    static tb::MessageBoxPrompt messageBoxes;
    if (!tb::promptService())
        tb::setPromptService(&messageBoxes);
    tb::ModalFocusKeeper::Install();

    std::unique_ptr<frmMain> mainWindow;
    int exitCode = 0;
    if (StartUp(mainWindow))
        exitCode = QApplication::exec();
    else if (!ApplicationClosing() && SingleInstance::held())
        exitCode = 1; // stopped by an error: the main window, if loaded, goes with the process

    mainWindow.reset();
    // An index build still running finishes (it is one transaction) before the program's data goes.
    ReasonListIndex::WaitForBuild();
    ReportCommands::ReleaseReports();
    ReleaseRecordset();
    objVisit.reset();
    SingleInstance::release();
    if (tb::promptService() == &messageBoxes)
        tb::setPromptService(nullptr);
    return exitCode;
}

bool DatabaseExists() {
    tb::BusyCursor busy;
    const QString folder = tb::ProgramFolder::path();
    if (QDir::currentPath() != folder)
        QDir::setCurrent(folder);
    // A register on a server has no file here; the register check says whether the server has it.
    if (!tb::Connection(Visit::ConnectionString(folder)).hasFile())
        return true;
    const QString file = tb::ProgramFolder::databaseFile();
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) == 0)
        return S_ISREG(info.st_mode);
    // Only a file that is plainly not there counts as missing; a test that fails otherwise (a folder we
    // may not look into) lets the start go on and the database speak for itself.
    return !(errno == ENOENT || errno == ENOTDIR);
}

void LoadCompanyProfile() {
    rsData = std::make_unique<tb::Recordset>();
    rsData = objVisit ? objVisit->LoadConfig() : nullptr;
    const bool file = tb::Connection(Visit::ConnectionString(tb::ProgramFolder::path())).hasFile();
    if (!rsData && (!file || QFileInfo::exists(tb::ProgramFolder::databaseFile()))) {
        // A register that is there but cannot be read is never offered the first-run form: that would
        // look like lost data. The start says why and ends.
        SetStartupHourglass(false);
        RegisterCheck::Report(Visit::CheckRegister(), true);
        CloseApplication();
        return;
    }
    const bool none = !rsData || !rsData->isOpen() || (rsData->Eof() && rsData->Bof());
    if (none) {
        // No profile yet: it must be entered first.
        SetStartupHourglass(false);
        frmAddConfig form;
        form.exec();
    } else {
        strCompany = rsData->field(QStringLiteral("Company")).toString();
        strCityStateZip = rsData->field(QStringLiteral("City")).toString() + QStringLiteral(", ") +
                          rsData->field(QStringLiteral("State")).toString() + QStringLiteral(" ") +
                          rsData->field(QStringLiteral("Zip")).toString();
        ReleaseRecordset();
        SetStartupHourglass(false);
    }
    ReleaseRecordset();
}
