// The start-up work after the database check: the company profile read, the main window loaded, the
// splash run (its waits cut short by the clock) and the main window shown, on a register of a million
// visits. Nothing of it may grow with the register.
#include "data_visits.h"

#include "MockClock.h"
#include "ScriptedPrompt.h"

#include "common/FormServices.h"
#include "common/ProgramGlobals.h"
#include "core/ProgramFolder.h"
#include "shell/Startup.h"
#include "shell/frmMain.h"
#include "shell/frmSplash.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

TempProgramFolder* registerOf(int rows) {
    static std::map<int, std::unique_ptr<TempProgramFolder>> folders;
    auto& folder = folders[rows];
    if (!folder) {
        folder = std::make_unique<TempProgramFolder>();
        if (!folder->isValid() || !fillVisits(*folder, rows))
            return nullptr;
        tb::Connection con(connectionString(*folder));
        if (!con.Open() ||
            con.ExecuteNonQuery(
                QStringLiteral("INSERT INTO tblConfig (Company, City, State, Zip) VALUES (?,?,?,?)"),
                {QStringLiteral("Harbour Works"), QStringLiteral("Portsmouth"), QStringLiteral("HANTS"),
                 QStringLiteral("PO1 2AB")}) != 1)
            return nullptr;
    }
    tb::ProgramFolder::setPath(folder->path());
    return folder.get();
}

void BM_ProfileToMainWindowShown(benchmark::State& state) {
    if (!registerOf(int(state.range(0)))) {
        state.SkipWithError("the register could not be made");
        return;
    }
    ScriptedPrompt prompt;
    MockClock clock;
    clock.setStep(1000);
    for (auto _ : state) {
        NewVisitObject();
        LoadCompanyProfile();
        auto main = std::make_unique<frmMain>();
        {
            frmSplash splash;
            splash.Load();
        }
        main->showMaximized();
        QApplication::processEvents();
        state.PauseTiming();
        if (strCompany != QStringLiteral("Harbour Works") || prompt.count() != 0)
            state.SkipWithError("the start did not read the profile");
        main.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ProfileToMainWindowShown)->Arg(1'000'000)->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
