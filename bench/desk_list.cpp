// The pick list and the check-in save against large registers. Each register is generated once per
// process (plausible visits, one in ten still present) and kept for the benchmarks that use it.

#include "ScriptedPrompt.h"
#include "TempProgramFolder.h"
#include "data_visits.h"
#include "visit.h"

#include "common/FormServices.h"
#include "common/ProgramGlobals.h"
#include "common/VisitorListModel.h"
#include "common/VisitorPickList.h"
#include "desk/frmCheckInVisitor.h"
#include "shell/SubsystemLinks.h"

#include "core/ProgramFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

long statusKb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// From here on the peak resident size is measured afresh.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Register {
    std::unique_ptr<TempProgramFolder> folder;
    bool ok = false;
};

// One register per size, made on first use; the program folder is pointed at the one in use.
Register& UseRegister(int visits) {
    static std::map<int, Register> registers;
    Register& reg = registers[visits];
    if (!reg.folder) {
        reg.folder = std::make_unique<TempProgramFolder>();
        reg.ok = reg.folder->isValid() && fillVisits(*reg.folder, visits);
    }
    tb::ProgramFolder::setPath(reg.folder->path());
    return reg;
}

// The purge form's list with its five labels, shown on the screen.
struct ShownList {
    QWidget host;
    QList<QLabel*> labels;
    QLabel* id = nullptr;
    VisitorPickList* list = nullptr;

    ShownList() {
        for (int i = 0; i < 5; ++i)
            labels << new QLabel(&host);
        id = new QLabel(&host);
        list = new VisitorPickList(PickListKind::Purge, labels, id, &host);
        list->resize(900, 500);
        host.resize(920, 520);
        host.show();
        QCoreApplication::processEvents();
    }
};

// Made on first use and destroyed before the application object.
std::unique_ptr<ShownList> g_list;

ShownList& TheList() {
    if (!g_list)
        g_list = std::make_unique<ShownList>();
    return *g_list;
}

// The read the list makes, alone: what the library costs before the list sees a row.
void BM_LoadVisitorsAlone(benchmark::State& state) {
    const int visits = int(state.range(0));
    if (!UseRegister(visits).ok) {
        state.SkipWithError("register not built");
        return;
    }
    NewVisitObject();
    int rows = 0;
    for (auto _ : state) {
        auto rs = objVisit->LoadVisitors();
        rows = rs ? rs->RecordCount() : -1;
    }
    if (rows != visits)
        state.SkipWithError("wrong number of rows");
}

// FillVisitorList of the purge configuration, until the list is painted and scrolled to its end.
void BM_FillPurgeList(benchmark::State& state) {
    const int visits = int(state.range(0));
    if (!UseRegister(visits).ok) {
        state.SkipWithError("register not built");
        return;
    }
    NewVisitObject();
    ShownList& shown = TheList();
    shown.list->listModel()->clear();
    long baseKb = 0;
    long peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shown.list->listModel()->clear();
        baseKb = statusKb("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        shown.list->FillVisitorList();
        shown.list->scrollToBottom();
        QCoreApplication::processEvents();
        state.PauseTiming();
        peakKb = std::max(peakKb, statusKb("VmHWM:"));
        state.ResumeTiming();
    }
    if (shown.list->rowCount() != visits || shown.list->verticalScrollBar()->value() == 0)
        state.SkipWithError("list not filled and scrolled");
    state.counters["rows"] = shown.list->rowCount();
    state.counters["peak_MiB"] = double(peakKb) / 1024.0;
    state.counters["growth_MiB"] = double(peakKb - baseKb) / 1024.0;
    state.counters["list_MiB"] = double(shown.list->listModel()->memoryBytes()) / (1024.0 * 1024.0);
}

// One header click (Visitor column) on the list of a million visits, until it is painted again.
void BM_SortOnHeaderClick(benchmark::State& state) {
    const int visits = int(state.range(0));
    if (!UseRegister(visits).ok) {
        state.SkipWithError("register not built");
        return;
    }
    ShownList& shown = TheList();
    if (shown.list->rowCount() != visits) {
        NewVisitObject();
        shown.list->FillVisitorList();
    }
    shown.list->selectRow(visits / 2);
    long baseKb = statusKb("VmRSS:");
    resetPeak();
    int column = 3;
    for (auto _ : state) {
        shown.list->ColumnClick(column);
        QCoreApplication::processEvents();
        column = column == 3 ? 4 : 3; // Visitor, then Company, ...
    }
    state.counters["peak_growth_MiB"] = double(statusKb("VmHWM:") - baseKb) / 1024.0;
}

// The save of one check-in on the form, from the click on Save to the success question.
void BM_CheckInSave(benchmark::State& state) {
    const int visits = int(state.range(0));
    if (!UseRegister(visits).ok) {
        state.SkipWithError("register not built");
        return;
    }
    ScriptedPrompt prompt;
    QElapsedTimer clock;
    double seconds = 0;
    prompt.onAsk([&](const tb::PromptRequest& request) {
        if (request.title == QStringLiteral("Record Saved Successfully"))
            seconds = double(clock.nsecsElapsed()) / 1e9;
    });
    frmCheckInVisitor form;
    form.show();
    auto box = [&](int i) { return form.findChild<QLineEdit*>(QStringLiteral("txtBox%1").arg(i)); };
    QPushButton* save = form.findChild<QPushButton*>(QStringLiteral("cmdSave"));
    for (auto _ : state) {
        box(1)->setText(QStringLiteral("Pat"));
        box(3)->setText(QStringLiteral("o'brien"));
        box(6)->setText(QStringLiteral("Springfield"));
        box(7)->setText(QStringLiteral("il"));
        box(13)->setText(QStringLiteral("Accounts"));
        prompt.answer(tb::PromptAnswer::Yes); // another visitor: the form stays
        prompt.answer(tb::PromptAnswer::No);  // no profile
        seconds = -1;
        clock.start();
        save->click();
        if (seconds < 0) {
            state.SkipWithError("no success question");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

} // namespace

BENCHMARK(BM_LoadVisitorsAlone)->Arg(100'000)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillPurgeList)->Arg(100'000)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortOnHeaderClick)->Arg(1'000'000)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckInSave)->Arg(1'000'000)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    LinkSubsystems(); // the check-in save offers the profile, as in the program
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_list.reset();
    ReleaseRecordset();
    objVisit.reset();
    return 0;
}
