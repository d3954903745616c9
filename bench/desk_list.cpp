// The pick list and the check-in save against large registers. Each register is generated once per
// process (plausible visits, one in ten still present) and kept for the benchmarks that use it.

#include "BenchMemory.h"
#include "ScriptedPrompt.h"
#include "TempProgramFolder.h"
#include "data_visits.h"
#include "visit.h"

#include "common/FormServices.h"
#include "common/HeapPolicy.h"
#include "common/ProgramGlobals.h"
#include "common/VisitorListModel.h"
#include "common/VisitorPickList.h"
#include "desk/frmCheckInVisitor.h"
#include "shell/SubsystemLinks.h"

#include "core/ProgramFolder.h"
#include "data/Connection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

struct Register {
    std::unique_ptr<TempProgramFolder> folder;
    bool ok = false;
};

TempProgramFolder* g_inUse = nullptr;

// One register per size, made on first use; the program folder is pointed at the one in use.
Register& UseRegister(int visits) {
    static std::map<int, Register> registers;
    Register& reg = registers[visits];
    if (!reg.folder) {
        reg.folder = std::make_unique<TempProgramFolder>();
        reg.ok = reg.folder->isValid() && fillVisits(*reg.folder, visits);
    }
    tb::ProgramFolder::setPath(reg.folder->path());
    g_inUse = reg.folder.get();
    return reg;
}

TempProgramFolder* UseRegisterFolder() {
    return g_inUse;
}

// A pick list with its labels (five on the purge form, four on the check-out form), shown on the screen.
struct ShownList {
    QWidget host;
    QList<QLabel*> labels;
    QLabel* id = nullptr;
    VisitorPickList* list = nullptr;

    explicit ShownList(PickListKind kind) {
        for (int i = 0; i < (kind == PickListKind::Purge ? 5 : 4); ++i)
            labels << new QLabel(&host);
        id = new QLabel(&host);
        list = new VisitorPickList(kind, labels, id, &host);
        list->resize(900, 500);
        host.resize(920, 520);
        host.show();
        QCoreApplication::processEvents();
    }
};

// Made on first use and destroyed before the application object.
std::unique_ptr<ShownList> g_list;
std::unique_ptr<ShownList> g_checkOutList;

ShownList& TheList() {
    if (!g_list)
        g_list = std::make_unique<ShownList>(PickListKind::Purge);
    return *g_list;
}

// The floor of a list's read: the same columns of the same rows stepped on one bare connection, each
// value read as the engine gives it, nothing kept.
void ReadColumnsBare(benchmark::State& state, const char* sql, int expected) {
    tb::Connection con(connectionString(*UseRegisterFolder()));
    if (!con.Open()) {
        state.SkipWithError("cannot open");
        return;
    }
    sqlite3* db = con.handle();
    int rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        rows = 0;
        std::size_t bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < 4; ++c)
                bytes += std::size_t(sqlite3_column_bytes(statement, c)) +
                         (sqlite3_column_text(statement, c) ? 1 : 0);
            bytes += std::size_t(sqlite3_column_double(statement, 4) + sqlite3_column_double(statement, 5));
            ++rows;
        }
        sqlite3_finalize(statement);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(bytes);
    }
    if (rows != expected)
        state.SkipWithError("wrong number of rows");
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

// One header click on Company on the list of a million visits (each click flips the direction), until
// it is painted again.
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
    for (auto _ : state) {
        shown.list->ColumnClick(4);
        QCoreApplication::processEvents();
    }
    state.counters["peak_growth_MiB"] = double(statusKb("VmHWM:") - baseKb) / 1024.0;
}

void BM_FloorPurgeColumns(benchmark::State& state) {
    const int visits = int(state.range(0));
    if (!UseRegister(visits).ok) {
        state.SkipWithError("register not built");
        return;
    }
    ReadColumnsBare(state,
                    "SELECT VisitorID, Badge, FullName, Company, CheckOutDate, CheckOutTime FROM tblVisitor "
                    "ORDER BY ID",
                    visits);
}

// Typing in the search box of the purge list of a million visits: each keystroke until the list is
// painted again. The first keystroke after a fill also makes the search's folded copy of the texts.
void BM_SearchKeystroke(benchmark::State& state) {
    const int visits = int(state.range(0));
    if (!UseRegister(visits).ok) {
        state.SkipWithError("register not built");
        return;
    }
    ShownList& shown = TheList();
    NewVisitObject();
    shown.list->search(QString());
    shown.list->FillVisitorList();
    QCoreApplication::processEvents();
    const long beforeKb = statusKb("VmRSS:");
    resetPeak();
    // The clerk comes to the search box: the search's copy of the texts is made then.
    QElapsedTimer focusClock;
    focusClock.start();
    shown.list->searchBox()->setFocus();
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(shown.list->searchBox(), &focusIn);
    QCoreApplication::processEvents();
    state.counters["focus_box_ms"] = double(focusClock.nsecsElapsed()) / 1e6;
    const QString typed = QStringLiteral("juniper4");
    double first = 0, worst = 0, total = 0;
    int keys = 0;
    bool firstKey = true;
    for (auto _ : state) {
        double slowest = 0;
        for (int n = 1; n <= typed.size(); ++n) {
            QElapsedTimer clock;
            clock.start();
            shown.list->search(typed.left(n));
            QCoreApplication::processEvents();
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            if (firstKey)
                first = ms;
            else
                worst = std::max(worst, ms);
            firstKey = false;
            slowest = std::max(slowest, ms);
            total += ms;
            ++keys;
        }
        state.SetIterationTime(slowest / 1000.0);
        state.PauseTiming();
        shown.list->search(QString());
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["first_key_ms"] = first;
    state.counters["worst_later_key_ms"] = worst;
    state.counters["mean_key_ms"] = total / std::max(keys, 1);
    state.counters["search_added_MiB"] = double(statusKb("VmRSS:") - beforeKb) / 1024.0;
    state.counters["peak_growth_MiB"] = double(statusKb("VmHWM:") - beforeKb) / 1024.0;
}

// The check-out form's list: 1,000 visitors present in a register of a million visits (the rest
// checked out), from the fill to the painted list scrolled to its end; beside it the bare read of the
// same columns.
void PrepareCheckOutRegister(benchmark::State& state, int visits) {
    static bool done = false;
    if (!UseRegister(visits).ok) {
        state.SkipWithError("register not built");
        return;
    }
    if (done)
        return;
    tb::Connection con(connectionString(*UseRegisterFolder()));
    done =
        con.Open() &&
        con.ExecuteNonQuery(QStringLiteral(
            "UPDATE tblVisitor SET CheckedOut = 'YES', CheckOutDate = CheckInDate, CheckOutTime = "
            "CheckInTime "
            "WHERE CheckedOut = 'NO' AND ID > (SELECT ID FROM tblVisitor WHERE CheckedOut = 'NO' ORDER BY ID "
            "LIMIT 1 OFFSET 999)")) >= 0;
    if (!done)
        state.SkipWithError("present visits not reduced");
}

void BM_FillCheckOutList(benchmark::State& state) {
    const int visits = int(state.range(0));
    PrepareCheckOutRegister(state, visits);
    if (!g_checkOutList)
        g_checkOutList = std::make_unique<ShownList>(PickListKind::CheckOut);
    ShownList& shown = *g_checkOutList;
    NewVisitObject();
    for (auto _ : state) {
        shown.list->FillVisitorList();
        shown.list->scrollToBottom();
        QCoreApplication::processEvents();
    }
    if (shown.list->rowCount() != 1000)
        state.SkipWithError("not 1,000 present");
}

void BM_FloorCheckOutColumns(benchmark::State& state) {
    const int visits = int(state.range(0));
    PrepareCheckOutRegister(state, visits);
    ReadColumnsBare(state,
                    "SELECT VisitorID, Badge, FullName, Company, CheckInDate, CheckInTime FROM tblVisitor "
                    "WHERE CheckedOut = 'NO' ORDER BY ID",
                    1000);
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
BENCHMARK(BM_FillPurgeList)->Arg(100'000)->Arg(1'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorPurgeColumns)->Arg(100'000)->Arg(1'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortOnHeaderClick)->Arg(1'000'000)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystroke)->Arg(1'000'000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillCheckOutList)->Arg(1'000'000)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorCheckOutColumns)->Arg(1'000'000)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckInSave)->Arg(1'000'000)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    HeapPolicy::Apply(); // as the program does
    QApplication app(argc, argv);
    LinkSubsystems(); // the check-in save offers the profile, as in the program
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_list.reset();
    g_checkOutList.reset();
    ReleaseRecordset();
    objVisit.reset();
    return 0;
}
