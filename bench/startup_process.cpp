// Start-up as a user waits for it: from the process start to the main window shown, with the splash's
// own seconds (its designed pauses) taken out, on a register of 100,000 visits; beside its floor, a bare
// Qt main window started the same way. Each start is a fresh process with the real clock, so the key
// derivation and the register's check run while the splash shows, as they do at the desk.
#include "data_visits.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>

namespace {

long long monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

TempProgramFolder* registerOf(int rows) {
    static std::map<int, std::unique_ptr<TempProgramFolder>> folders;
    auto& folder = folders[rows];
    if (!folder) {
        folder = std::make_unique<TempProgramFolder>();
        if (!folder->isValid() || !fillVisits(*folder, rows))
            return nullptr;
        tb::Connection con(connectionString(*folder));
        if (!con.Open() ||
            con.ExecuteNonQuery(QStringLiteral("INSERT INTO tblConfig (Company, City) VALUES (?,?)"),
                                {QStringLiteral("Harbour Works"), QStringLiteral("Portsmouth")}) != 1)
            return nullptr;
    }
    return folder.get();
}

// Runs `program` once; the times it wrote, by name, in nanoseconds after the process was started.
std::map<QString, double> startOnce(const QString& program, const QStringList& args) {
    static QTemporaryDir runtime; // the program's one-copy lock, apart from the user's
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(env);
    const long long started = monotonicNs();
    process.start(program, args);
    process.waitForFinished(120000);
    std::map<QString, double> times;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            times[QString::fromLatin1(parts[0])] = double(parts[1].toLongLong() - started);
    }
    return times;
}

void BM_StartToMainWindow_Program(benchmark::State& state) {
    TempProgramFolder* folder = registerOf(int(state.range(0)));
    if (!folder) {
        state.SkipWithError("the register could not be made");
        return;
    }
    double beforeSplash = 0, afterSplash = 0, splash = 0;
    for (auto _ : state) {
        auto t = startOnce(QStringLiteral(TB_STARTUP_PROBE), {folder->path()});
        if (!t.count("main-shown") || !t.count("splash-shown") || !t.count("splash-gone")) {
            state.SkipWithError("the program did not show its main window");
            return;
        }
        const double splashTime = t["splash-gone"] - t["splash-shown"];
        state.SetIterationTime((t["main-shown"] - splashTime) / 1e9);
        beforeSplash += t["splash-shown"];
        afterSplash += t["main-shown"] - t["splash-gone"];
        splash += splashTime;
    }
    const double n = double(state.iterations());
    state.counters["before_splash_ms"] = beforeSplash / n / 1e6;
    state.counters["after_splash_ms"] = afterSplash / n / 1e6;
    state.counters["splash_s"] = splash / n / 1e9; // its designed pauses, about eight seconds
    state.counters["rows"] = double(state.range(0));
}

void BM_StartToMainWindow_BareQtFloor(benchmark::State& state) {
    for (auto _ : state) {
        auto t = startOnce(QStringLiteral(TB_BARE_WINDOW_PROBE), {});
        if (!t.count("main-shown")) {
            state.SkipWithError("the bare window did not show");
            return;
        }
        state.SetIterationTime(t["main-shown"] / 1e9);
    }
}

BENCHMARK(BM_StartToMainWindow_Program)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToMainWindow_BareQtFloor)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
