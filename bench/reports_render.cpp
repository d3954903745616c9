// The checked-out visitors list at 10,000 and 100,000 visits: the report command (read through the report
// connection), the PDF rendering (pagination and painting of every page), and both together, with the
// peak resident memory of each run.
#include "TempProgramFolder.h"

#include "MockClock.h"
#include "core/InstallSettings.h"
#include "core/JetDate.h"
#include "core/ProgramFolder.h"
#include "data/Connection.h"
#include "report/ReportEngine.h"
#include "reports/DataReport.h"
#include "reports/ReportLayouts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>

namespace {

// Peak resident memory in KiB since the last reset.
long peakKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long value = 0;
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Register {
    std::unique_ptr<TempProgramFolder> folder;
};

// One register per size, filled once in one transaction: every visit checked out within the last year.
Register& registerOf(int visits) {
    static std::map<int, Register> made;
    Register& r = made[visits];
    if (r.folder)
        return r;
    r.folder = std::make_unique<TempProgramFolder>();
    const QString password = tb::InstallSettings::databasePassword(r.folder->path());
    tb::Connection con(tb::Connection::connectionString(r.folder->databaseFile(), password));
    if (!con.Open() || !con.BeginTrans())
        return r;
    const QStringList reasons = {QStringLiteral("Meeting"), QStringLiteral("Interview"),
                                 QStringLiteral("Delivery"), QStringLiteral("Sales Call"),
                                 QStringLiteral("Maintenance")};
    for (int i = 1; i <= visits; ++i) {
        const QDate out = QDate(2026, 12, 17).addDays(-(i % 360));
        con.ExecuteNonQuery(
            QStringLiteral(
                "INSERT INTO tblVisitor (VisitorID, FullName, Company, Badge, Reason, Visiting, CheckInDate, "
                "CheckInTime, CheckedOut, CheckOutDate, CheckOutTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'YES', "
                "?, ?)"),
            {QStringLiteral("V-%1").arg(i), QStringLiteral("LASTNAME%1, Firstname Middle").arg(i),
             QStringLiteral("Company Number %1 Incorporated").arg(i % 977),
             QStringLiteral("B%1").arg(i % 500), reasons[i % reasons.size()],
             QStringLiteral("Person %1 / Department").arg(i % 61), tb::JetDate::dateOnly(out),
             tb::JetDate::timeOnly(QTime(9, i % 60)), tb::JetDate::dateOnly(out),
             tb::JetDate::timeOnly(QTime(16, i % 60, 5))});
    }
    con.CommitTrans();
    return r;
}

void run(benchmark::State& state, bool command, bool render) {
    const int visits = int(state.range(0));
    MockClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 30)));
    Register& r = registerOf(visits);
    tb::ProgramFolder::setPath(r.folder->path());
    QDir::setCurrent(r.folder->path());
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("checkedout.pdf"));

    DataReport env;
    if (!command && !env.cmdCheckedOut()) {
        state.SkipWithError("the report command failed");
        return;
    }
    long peak = 0;
    int pages = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = peakKiB();
        if (command && !env.cmdCheckedOut()) {
            state.SkipWithError("the report command failed");
            return;
        }
        if (render) {
            tb::report::ReportEngine engine(
                ReportLayouts::Layout(ReportLayouts::Id::CheckedOut, QStringLiteral("Acme")));
            engine.setData(env.rscmdCheckedOut.get());
            if (!engine.renderPdf(pdf, &pages)) {
                state.SkipWithError("rendering failed");
                return;
            }
        }
        peak = std::max(peak, peakKiB() - before);
    }
    state.counters["rows"] = env.rscmdCheckedOut ? env.rscmdCheckedOut->RecordCount() : 0;
    state.counters["pages"] = pages;
    state.counters["peak_MiB"] = double(peak) / 1024.0; // growth of the resident set during one run
    state.counters["hwm_MiB"] =
        double(peakKiB()) / 1024.0; // the process's high-water mark since the last reset
    if (render)
        state.counters["pdf_MiB"] = double(QFileInfo(pdf).size()) / (1024.0 * 1024.0);
}

void BM_CheckedOutCommand(benchmark::State& state) {
    run(state, true, false);
}
void BM_CheckedOutPdf(benchmark::State& state) {
    run(state, false, true);
}
void BM_CheckedOutCommandAndPdf(benchmark::State& state) {
    run(state, true, true);
}

} // namespace

BENCHMARK(BM_CheckedOutCommand)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_CheckedOutPdf)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(BM_CheckedOutCommandAndPdf)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
