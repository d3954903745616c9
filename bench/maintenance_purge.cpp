// The dated purge against a register of 1,000,000 visits of which 500,000 were checked out before the
// date: 400,000 left on or after it and 100,000 are still present (checked in long before it, so a purge
// that looked at the wrong column would take them). Each run starts from a copy of the same file.

#include "BenchMemory.h"
#include "ScriptedPrompt.h"
#include "TempProgramFolder.h"
#include "VisitorSchema.h"
#include "visit.h"

#include "common/ProgramGlobals.h"
#include "common/ReasonListIndex.h"
#include "common/VisitorPickList.h"
#include "maintenance/frmDeleteVisitors.h"

#include "core/InstallSettings.h"
#include "core/JetDate.h"
#include "data/Connection.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kVisits = 1'000'000;
constexpr int kBefore = 500'000;
constexpr int kPresent = 100'000;
const QDate kCutOff(2026, 6, 1);

// The register, generated once per process; each run works on a fresh copy of its file.
struct Register {
    TempProgramFolder folder;
    QString pristine;
    bool ok = false;

    Register() {
        pristine = folder.file(QStringLiteral("pristine.mdb"));
        ok = folder.isValid() && fill() && QFile::copy(folder.databaseFile(), pristine);
    }

    bool restore() {
        QFile::remove(folder.databaseFile());
        return QFile::copy(pristine, folder.databaseFile());
    }

    bool fill() {
        tb::Connection con(tb::Connection::connectionString(
            folder.databaseFile(), tb::InstallSettings::databasePassword(folder.path())));
        if (!con.Open() || !con.BeginTrans())
            return false;
        sqlite3_stmt* insert = nullptr;
        const char* sql = "INSERT INTO tblVisitor (VisitorID,Company,FName,LName,Reason,Badge,FullName,"
                          "CheckInDate,CheckInTime,CheckedOut,CheckOutDate,CheckOutTime) "
                          "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)";
        if (sqlite3_prepare_v2(con.handle(), sql, -1, &insert, nullptr) != SQLITE_OK)
            return false;
        const double cut = tb::JetDate::fromDate(kCutOff);
        auto text = [insert](int column, const std::string& value) {
            sqlite3_bind_text(insert, column, value.data(), int(value.size()), SQLITE_TRANSIENT);
        };
        static const char* const kLast[] = {"ALDER", "BIRCH", "CEDAR", "ELM", "FIR", "HAZEL", "IVY", "OAK"};
        for (int i = 1; i <= kVisits; ++i) {
            const std::string last = std::string(kLast[i % 8]) + std::to_string(i % 9973);
            // Interleaved, so the rows to delete are spread over every page of the table.
            const int kind = i % 10; // 0..4 before the date, 5..8 on or after it, 9 still present
            const double out = kind < 5 ? cut - 1 - (i % 700) : cut + (i % 200);
            const double in = kind == 9 ? cut - 800 : out - (i % 2);
            text(1, "V-" + std::to_string(i));
            text(2, "Marrowfen Supplies");
            text(3, "Pat");
            text(4, last);
            text(5, "Delivery");
            text(6, "B" + std::to_string(i % 500));
            text(7, last + ", Pat");
            sqlite3_bind_double(insert, 8, in);
            sqlite3_bind_double(insert, 9, (i % 86400) / 86400.0);
            if (kind == 9) {
                text(10, "NO");
                sqlite3_bind_null(insert, 11);
                sqlite3_bind_null(insert, 12);
            } else {
                text(10, "YES");
                sqlite3_bind_double(insert, 11, out);
                sqlite3_bind_double(insert, 12, ((i * 7) % 86400) / 86400.0);
            }
            if (sqlite3_step(insert) != SQLITE_DONE) {
                sqlite3_finalize(insert);
                return false;
            }
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        return con.CommitTrans();
    }
};

Register& TheRegister() {
    static Register reg;
    return reg;
}

void BM_CountCheckedOutBefore(benchmark::State& state) {
    Register& reg = TheRegister();
    if (!reg.ok || !reg.restore()) {
        state.SkipWithError("register not built");
        return;
    }
    Visit visit;
    int count = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(count = visit.CountCheckedOutBefore(kCutOff));
    if (count != kBefore)
        state.SkipWithError("wrong count");
}

void BM_PurgeCheckedOutBefore(benchmark::State& state) {
    Register& reg = TheRegister();
    if (!reg.ok) {
        state.SkipWithError("register not built");
        return;
    }
    long peakKb = 0;
    long baseKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!reg.restore()) {
            state.SkipWithError("copy failed");
            return;
        }
        if (state.range(0) == 0) {
            // As the register was before the returning-visitor index: what that index costs the purge.
            tb::Connection con(QStringLiteral("Data Source=%1;Database Password=%2;")
                                   .arg(reg.folder.databaseFile(),
                                        tb::InstallSettings::databasePassword(reg.folder.path())));
            if (!con.Open() || con.ExecuteNonQuery(QStringLiteral("DROP INDEX idxVisitorReturning;")) < 0) {
                state.SkipWithError("index not dropped");
                return;
            }
        }
        Visit visit;
        baseKb = statusKb("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        const int deleted = visit.PurgeCheckedOutBefore(kCutOff);
        state.PauseTiming();
        peakKb = std::max(peakKb, statusKb("VmHWM:"));
        if (deleted != kBefore) {
            state.SkipWithError("wrong number deleted");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = double(peakKb) / 1024.0;
    state.counters["growth_MiB"] = double(peakKb - baseKb) / 1024.0;
}

// The same delete on one bare connection, as the floor: plain (arg 0), or with the register's indexes
// dropped before and made again after it inside the same transaction (arg 1), which turns half a million
// scattered index deletions into one sorted rebuild.
void BM_PurgeFloor(benchmark::State& state) {
    Register& reg = TheRegister();
    if (!reg.ok) {
        state.SkipWithError("register not built");
        return;
    }
    const bool rebuild = state.range(0) == 1;
    long peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!reg.restore()) {
            state.SkipWithError("copy failed");
            return;
        }
        tb::Connection con(tb::Connection::connectionString(
            reg.folder.databaseFile(), tb::InstallSettings::databasePassword(reg.folder.path())));
        resetPeak();
        state.ResumeTiming();
        QStringList indexes;
        bool ok = con.Open() && con.BeginTrans();
        if (ok && rebuild) {
            auto rs = con.Execute(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                                 "AND tbl_name = 'tblVisitor' AND sql IS NOT NULL;"));
            for (int row = 0; rs && row < rs->RecordCount(); ++row) {
                // As the purge: the list by reason's index is made afterwards, apart.
                if (rs->value(row, 0).toString() != QLatin1String(VisitorSchema::kReasonListIndex))
                    indexes << rs->value(row, 1).toString();
                ok = ok &&
                     con.ExecuteNonQuery(QStringLiteral("DROP INDEX ") + rs->value(row, 0).toString()) >= 0;
            }
        }
        const int deleted =
            ok ? con.ExecuteNonQuery(
                     QStringLiteral("DELETE FROM tblVisitor WHERE CheckedOut = 'YES' AND CheckOutDate < ?;"),
                     {tb::JetDate::fromDate(kCutOff)})
               : -1;
        for (const QString& index : indexes)
            ok = ok && con.ExecuteNonQuery(index) >= 0;
        ok = ok && con.CommitTrans();
        con.Close();
        state.PauseTiming();
        peakKb = std::max(peakKb, statusKb("VmHWM:"));
        if (!ok || deleted != kBefore) {
            state.SkipWithError("floor delete failed");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = double(peakKb) / 1024.0;
}

// The whole click on the purge form: count, the question (answered Yes), the delete, the report and the
// refill of the list with the 500,000 visits that stay.
void BM_PurgeFormClick(benchmark::State& state) {
    Register& reg = TheRegister();
    if (!reg.ok) {
        state.SkipWithError("register not built");
        return;
    }
    ScriptedPrompt prompt;
    long peakKb = 0;
    long baseKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!reg.restore()) {
            state.SkipWithError("copy failed");
            return;
        }
        auto form = std::make_unique<frmDeleteVisitors>();
        form->findChild<QDateEdit*>(QStringLiteral("datPurgeBefore"))->setDate(kCutOff);
        prompt.answer(tb::PromptAnswer::Yes);
        baseKb = statusKb("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        form->findChild<QPushButton*>(QStringLiteral("cmdPurgeBefore"))->click();
        state.PauseTiming();
        peakKb = std::max(peakKb, statusKb("VmHWM:"));
        // The list by reason's index, made behind the form, before the file is copied over again.
        ReasonListIndex::WaitForBuild();
        const int listed = form->lvVisitors()->rowCount();
        form.reset();
        if (listed != kVisits - kBefore) {
            state.SkipWithError("wrong number listed after the purge");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = double(peakKb) / 1024.0;
    state.counters["growth_MiB"] = double(peakKb - baseKb) / 1024.0;
}

// What follows a large purge behind the clerk's back: the list by reason's index made again over the
// 400,000 checked-out visits that stay. Other desks' writes wait for it (the register's write lock).
void BM_ReasonListIndexAfterPurge(benchmark::State& state) {
    Register& reg = TheRegister();
    if (!reg.ok) {
        state.SkipWithError("register not built");
        return;
    }
    long peakKb = 0;
    long baseKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Visit visit;
        if (!reg.restore() || visit.PurgeCheckedOutBefore(kCutOff) != kBefore) {
            state.SkipWithError("purge failed");
            return;
        }
        baseKb = statusKb("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        const bool built = Visit::BuildReasonListIndex();
        state.PauseTiming();
        peakKb = std::max(peakKb, statusKb("VmHWM:"));
        if (!built) {
            state.SkipWithError("index not built");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = double(peakKb) / 1024.0;
    state.counters["growth_MiB"] = double(peakKb - baseKb) / 1024.0;
}

BENCHMARK(BM_CountCheckedOutBefore)->Unit(benchmark::kMillisecond)->Iterations(5);
// Arg 1: the register as the setup tool makes it; arg 0: without the returning-visitor index.
BENCHMARK(BM_PurgeCheckedOutBefore)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PurgeFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PurgeFormClick)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReasonListIndexAfterPurge)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    objVisit.reset();
    return 0;
}
