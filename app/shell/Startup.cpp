#include "shell/Startup.h"

#include "common/AppInfo.h"
#include "common/FormServices.h"
#include "common/ProgramGlobals.h"
#include "shell/ProgramHelp.h"
#include "shell/SingleInstance.h"
#include "shell/StartupSteps.h"
#include "shell/SubsystemLinks.h"
#include "shell/frmMain.h"
#include "shell/frmSplash.h"

#include "core/ProgramFolder.h"
#include "core/Prompt.h"
#include "profile/frmAddConfig.h"
#include "reports/ReportCommands.h"
#include "widgets/BusyCursor.h"
#include "widgets/MessageBoxPrompt.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>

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

    ProgramHelp::SetHelpFile(QStringLiteral("Help\\tallowbrook help.chm"));

    const std::vector<StartupStep> steps = {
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
        {QStringLiteral("company profile"),
         [] {
             LoadCompanyProfile();
             return StepResult::Next;
         }},
        {QStringLiteral("main window"),
         [&mainWindow] {
             SetStartupHourglass(true);
             mainWindow = std::make_unique<frmMain>();
             return StepResult::Next;
         }},
        {QStringLiteral("splash"),
         [] {
             frmSplash splash;
             splash.Load();
             return StepResult::Next;
         }},
        {QStringLiteral("show"),
         [&mainWindow] {
             SetStartupHourglass(false);
             if (mainWindow)
                 mainWindow->showMaximized();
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

    std::unique_ptr<frmMain> mainWindow;
    int exitCode = 0;
    if (StartUp(mainWindow))
        exitCode = QApplication::exec();
    else if (!ApplicationClosing() && SingleInstance::held())
        exitCode = 1; // stopped by an error: the main window, if loaded, goes with the process

    mainWindow.reset();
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
    const QString file = tb::ProgramFolder::resolve(QStringLiteral("mdb\\visits.mdb"));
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
    const bool none = !rsData || !rsData->isOpen() || (rsData->Eof() && rsData->Bof());
    if (none) {
        // No profile, or none we could read (a wrong password reads as none): it must be entered first.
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
