// The purge list as the clerk waits for it: in the program itself (a process of its own, bench/probes/
// purge_probe), from the menu item "Purge Old Visitor Records" triggered to the form's list painted with
// its rows, on a register of 4 visits and on one of 1,000,000 visits of 8,001 visitors with names in
// several scripts, one after the other in the same run. Counters: the process's processor time over the
// span (every thread), its peak resident size (VmHWM, reset at the click) and the size before the click.
#include "data_visits.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

namespace {

TempProgramFolder* registerOf(int rows) {
    static std::map<int, std::unique_ptr<TempProgramFolder>> folders;
    auto& folder = folders[rows];
    if (!folder) {
        folder = std::make_unique<TempProgramFolder>();
        if (!folder->isValid() || !fillVisits(*folder, rows, 8001))
            return nullptr;
        tb::Connection con(connectionString(*folder));
        // A profile, so the program starts to its main window; one visit at least checked out, so the
        // menu item opens the form.
        if (!con.Open() ||
            con.ExecuteNonQuery(QStringLiteral("INSERT INTO tblConfig (Company, City) VALUES (?,?)"),
                                {QStringLiteral("Harbour Works"), QStringLiteral("Portsmouth")}) != 1 ||
            con.ExecuteNonQuery(QStringLiteral("UPDATE tblVisitor SET CheckedOut = 'YES', CheckOutDate = "
                                               "CheckInDate, CheckOutTime = CheckInTime WHERE ID = 1")) < 0)
            return nullptr;
    }
    return folder.get();
}

// One run of the probe: what it wrote, by name.
std::map<QString, double> clickOnce(const QString& folder) {
    static QTemporaryDir runtime; // the program's one-copy lock, apart from the user's
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(env);
    // TB_PROBE_PREFIX runs the probe under another program (a profiler: "perf record -g --").
    QStringList command = QString::fromLocal8Bit(qgetenv("TB_PROBE_PREFIX")).split(u' ', Qt::SkipEmptyParts);
    command << QStringLiteral(TB_PURGE_PROBE) << folder;
    process.start(command.takeFirst(), command);
    process.waitForFinished(180000);
    std::map<QString, double> values;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            values[QString::fromLatin1(parts[0])] = parts[1].toDouble();
    }
    return values;
}

void BM_PurgeListClickToPainted(benchmark::State& state) {
    TempProgramFolder* folder = registerOf(int(state.range(0)));
    if (!folder) {
        state.SkipWithError("the register could not be made");
        return;
    }
    double cpu = 0, peak = 0, before = 0, rows = 0;
    for (auto _ : state) {
        auto v = clickOnce(folder->path());
        if (!v.count("click-to-painted-ns")) {
            state.SkipWithError("the purge form's list was not painted");
            return;
        }
        state.SetIterationTime(v["click-to-painted-ns"] / 1e9);
        cpu += v["cpu-ns"];
        peak = std::max(peak, v["peak-kb"]);
        before = std::max(before, v["rss-before-kb"]);
        rows = v["rows"];
    }
    state.counters["cpu_ms"] = cpu / double(state.iterations()) / 1e6;
    state.counters["peak_MiB"] = peak / 1024.0;
    state.counters["before_MiB"] = before / 1024.0;
    state.counters["rows"] = rows;
}

BENCHMARK(BM_PurgeListClickToPainted)
    ->Arg(4)
    ->Arg(1'000'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
