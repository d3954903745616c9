// Visit's operations on a register on a PostgreSQL server, each beside its floor: the same statements over
// one bare libpq connection kept open. The server is a private one of this process (its own folder,
// socket and port); the register of each size is generated on the server once per process. The file's
// figures for the same operations are library_bench's.

#include "BenchMemory.h"
#include "PostgresServer.h"
#include "ScriptedPrompt.h"
#include "TempProgramFolder.h"
#include "VisitorSchema.h"
#include "visit.h"

#include "core/JetDate.h"
#include "data/Connection.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QSet>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/resource.h>

namespace {

PostgresServer& server() {
    static PostgresServer instance;
    static const bool started = [] {
        instance.setDurable(true); // commits as on a site's server
        if (!instance.start()) {
            std::fprintf(stderr, "%s\n", qPrintable(instance.error()));
            std::exit(1);
        }
        return true;
    }();
    (void)started;
    return instance;
}

// One bare connection to a database of the private server.
class Bare {
public:
    explicit Bare(const QString& database) {
        const QByteArray info = "host='" + server().socketFolder().toUtf8() +
                                "' port=" + QByteArray::number(server().port()) + " dbname='" +
                                database.toUtf8() + "' user='" + server().user().toUtf8() + "' password='" +
                                server().password().toUtf8() + "'";
        m_pg = PQconnectdb(info.constData());
        if (PQstatus(m_pg) != CONNECTION_OK) {
            std::fprintf(stderr, "bare connection: %s\n", PQerrorMessage(m_pg));
            std::exit(1);
        }
    }
    ~Bare() { PQfinish(m_pg); }

    // Runs a statement; the whole result read cell by cell, as a caller that uses the rows would.
    int run(const char* sql, const std::vector<QByteArray>& values = {}) {
        std::vector<const char*> pointers;
        for (const QByteArray& v : values)
            pointers.push_back(v.isNull() ? nullptr : v.constData());
        PGresult* result =
            PQexecParams(m_pg, sql, int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "bare statement failed: %s\n", PQresultErrorMessage(result));
            std::exit(1);
        }
        std::size_t bytes = 0;
        const int rows = PQntuples(result);
        const int columns = PQnfields(result);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c)
                bytes += std::strlen(PQgetvalue(result, r, c));
        }
        benchmark::DoNotOptimize(bytes);
        PQclear(result);
        return rows;
    }

private:
    PGconn* m_pg = nullptr;
};

struct Register {
    QString database;
    QString connection;
    int rows = 0;
    QStringList present; // VisitorID of the visits not checked out
};

// A register of `rows` visits, 3 % of them still present, the rest checked out over the past two years.
Register& registerOf(int rows) {
    static std::map<int, Register> registers;
    auto it = registers.find(rows);
    if (it != registers.end())
        return it->second;
    Register reg;
    reg.rows = rows;
    reg.database = QStringLiteral("visits%1").arg(rows);
    if (!server().createDatabase(reg.database)) {
        std::fprintf(stderr, "%s\n", qPrintable(server().error()));
        std::exit(1);
    }
    reg.connection = server().connectionString(reg.database);
    QString reason;
    if (!VisitorSchema::CreateOnServer(reg.connection, &reason)) {
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        std::exit(1);
    }
    Bare bare(reg.database);
    const QByteArray n = QByteArray::number(rows);
    bare.run(
        "INSERT INTO \"tblVisitor\" (\"ID\", \"VisitorID\", \"Company\", \"FName\", \"MName\", \"LName\", "
        "\"Add1\", \"City\", \"State\", \"Zip\", \"Country\", \"Phone1\", \"Email\", \"Miles\", "
        "\"Reason\", \"Badge\", \"Visiting\", \"CheckInDate\", \"CheckInTime\", \"FullName\", "
        "\"CheckedOut\", \"CheckOutDate\", \"CheckOutTime\") "
        "SELECT i, 'V-' || i, (ARRAY['Harbour Freight Ltd','Joe''s Diner','Ortega & Sons','City "
        "Council','株式会社テスト'])[1 + i % 5], "
        "(ARRAY['Anne','Brian','Zoë','太郎','서연','فاطمة'])[1 + i % 6], 'Q', "
        "(ARRAY['SMITH','O''NEIL','MÜLLER','山田','김','عبد الرحمن'])[1 + (i / 6) % 6] || (i % 997), "
        "i || ' Mill Road', 'Kingston', 'ON', 'K7L 3N6', 'CANADA', '613-555-0142', "
        "'v' || i || '@example.com', i % 300, "
        "(ARRAY['Delivery','Meeting','Tour','Service Call','Interview'])[1 + i % 5], 'B-' || (i % 500), "
        "'Accounts', DATE '2025-01-01' + (i * 700 / " +
        n +
        ")::int, TIME '08:00' + (i % 600) * INTERVAL '1 minute', "
        "(ARRAY['SMITH','O''NEIL','MÜLLER','山田','김','عبد الرحمن'])[1 + (i / 6) % 6] || (i % "
        "997) || ', ' || (ARRAY['Anne','Brian','Zoë','太郎','서연','فاطمة'])[1 + i % 6] || ' Q', "
        "CASE WHEN i % 33 = 0 THEN 'NO' ELSE 'YES' END, "
        "CASE WHEN i % 33 = 0 THEN NULL ELSE DATE '2025-01-01' + (i * 700 / " +
        n +
        ")::int END, "
        "CASE WHEN i % 33 = 0 THEN NULL ELSE TIME '17:00' END "
        "FROM generate_series(1, " +
        n + ") AS i");
    bare.run(("SELECT setval('\"seqVisitorID\"', " + n + ")").constData());
    bare.run("VACUUM ANALYZE \"tblVisitor\"");
    for (int i = 33; i <= rows; i += 33)
        reg.present << QStringLiteral("V-%1").arg(i);
    return registers.emplace(rows, std::move(reg)).first->second;
}

// A Visit whose every operation opens the server's register, as the library does for the file.
std::unique_ptr<Visit> visitOn(const Register& reg) {
    auto visit = std::make_unique<Visit>();
    visit->setConDataBase(std::make_unique<tb::Connection>(reg.connection));
    return visit;
}

QStringList deskTexts() {
    return {QStringLiteral("Harbour Freight Ltd"),
            QStringLiteral("Anne"),
            QStringLiteral("K"),
            QStringLiteral("O'NEIL"),
            QStringLiteral("12 Mill Road"),
            QString(),
            QStringLiteral("Kingston"),
            QStringLiteral("on"),
            QStringLiteral("k7l 3n6"),
            QStringLiteral("CANADA"),
            QStringLiteral("613-555-0142"),
            QStringLiteral("Anne.ONeil@Harbour.example"),
            QStringLiteral("Meeting"),
            QStringLiteral("Accounts"),
            QStringLiteral("b-7"),
            QStringLiteral("O'NEIL, Anne K")};
}

const QDateTime kDate = tb::JetDate::dateOnly(QDate(2026, 12, 17));
const QDateTime kTimeIn = tb::JetDate::timeOnly(QTime(9, 15));
const QDateTime kTimeOut = tb::JetDate::timeOnly(QTime(16, 45));

void finish(benchmark::State& state, const Register& reg) {
    state.counters["rows"] = reg.rows;
}

// CPU time of the whole process (every thread, not the server's processes), in seconds: a read in parts
// converts on threads of its own, which the benchmark's CPU column (the calling thread's) leaves out.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// ---- Check-in -----------------------------------------------------------------------------------------

void BM_Server_CheckIn_Library(benchmark::State& state) {
    Register& reg = registerOf(int(state.range(0)));
    auto visit = visitOn(reg);
    QString id;
    for (auto _ : state) {
        if (!visit->CheckInNewVisitor(deskTexts(), 12, kDate, kTimeIn, &id))
            state.SkipWithError("check-in failed");
    }
    finish(state, reg);
}

// The number from the sequence in the insert itself, in a transaction, on a connection kept open.
void BM_Server_CheckIn_Floor(benchmark::State& state) {
    Register& reg = registerOf(int(state.range(0)));
    Bare bare(reg.database);
    const QStringList t = deskTexts();
    std::vector<QByteArray> values;
    for (const QString& text : t)
        values.push_back(text.isEmpty() ? QByteArray() : text.toUtf8());
    for (auto _ : state) {
        bare.run("BEGIN");
        bare.run("INSERT INTO \"tblVisitor\" (\"ID\", \"VisitorID\", \"Company\", \"FName\", \"MName\", "
                 "\"LName\", \"Add1\", \"Add2\", \"City\", \"State\", \"Zip\", \"Country\", \"Phone1\", "
                 "\"Email\", \"Miles\", \"Reason\", \"Badge\", \"Visiting\", \"CheckInDate\", "
                 "\"CheckInTime\", \"FullName\") SELECT n, 'V-' || n, $1, $2, $3, $4, $5, $6, $7, $8, $9, "
                 "$10, $11, $12, 12, $13, $14, $15, DATE '2026-12-17', TIME '09:15', $16 "
                 "FROM nextval('\"seqVisitorID\"') AS n RETURNING \"ID\", \"VisitorID\"",
                 values);
        bare.run("COMMIT");
    }
    finish(state, reg);
}

// ---- Check-out ----------------------------------------------------------------------------------------

// A visit already checked out is refused, so each one checked out is made present again, off the clock,
// before its turn comes round again.
void BM_Server_CheckOut_Library(benchmark::State& state) {
    Register& reg = registerOf(int(state.range(0)));
    auto visit = visitOn(reg);
    Bare bare(reg.database);
    int next = 0;
    for (auto _ : state) {
        const QString& id = reg.present[next++ % reg.present.size()];
        if (!visit->CheckOutVisitor(id, kTimeOut, kDate))
            state.SkipWithError("check-out failed");
        state.PauseTiming();
        bare.run("UPDATE \"tblVisitor\" SET \"CheckedOut\" = 'NO', \"CheckOutTime\" = NULL, "
                 "\"CheckOutDate\" = NULL WHERE \"VisitorID\" = $1",
                 {id.toUtf8()});
        state.ResumeTiming();
    }
    finish(state, reg);
}

void BM_Server_CheckOut_Floor(benchmark::State& state) {
    Register& reg = registerOf(int(state.range(0)));
    Bare bare(reg.database);
    int next = 0;
    for (auto _ : state) {
        const QByteArray id = reg.present[next++ % reg.present.size()].toUtf8();
        bare.run("BEGIN");
        bare.run("UPDATE \"tblVisitor\" SET \"CheckedOut\" = 'YES', \"CheckOutTime\" = TIME '16:45', "
                 "\"CheckOutDate\" = DATE '2026-12-17' WHERE \"VisitorID\" = $1",
                 {id});
        bare.run("COMMIT");
    }
    finish(state, reg);
}

// ---- The lists ----------------------------------------------------------------------------------------

void BM_Server_LoadVisitors_Library(benchmark::State& state) {
    Register& reg = registerOf(int(state.range(0)));
    auto visit = visitOn(reg);
    resetPeak();
    const double cpu = processCpuSeconds();
    for (auto _ : state) {
        std::unique_ptr<tb::Recordset> rows = visit->LoadVisitors();
        if (!rows || rows->RecordCount() < reg.rows)
            state.SkipWithError("LoadVisitors failed");
    }
    state.counters["process_cpu_s"] = (processCpuSeconds() - cpu) / double(state.iterations());
    state.counters["peak_MiB"] = peakMiB();
    finish(state, reg);
}

// Every visit with every column, read cell by cell, in one statement.
void BM_Server_LoadVisitors_Floor(benchmark::State& state) {
    Register& reg = registerOf(int(state.range(0)));
    Bare bare(reg.database);
    resetPeak();
    for (auto _ : state)
        benchmark::DoNotOptimize(bare.run("SELECT * FROM \"tblVisitor\" ORDER BY \"ID\""));
    state.counters["peak_MiB"] = peakMiB();
    finish(state, reg);
}

void BM_Server_LoadCurrentVisitors_Library(benchmark::State& state) {
    Register& reg = registerOf(int(state.range(0)));
    auto visit = visitOn(reg);
    for (auto _ : state) {
        std::unique_ptr<tb::Recordset> rows = visit->LoadCurrentVisitors();
        if (!rows)
            state.SkipWithError("LoadCurrentVisitors failed");
    }
    finish(state, reg);
}

void BM_Server_LoadCurrentVisitors_Floor(benchmark::State& state) {
    Register& reg = registerOf(int(state.range(0)));
    Bare bare(reg.database);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            bare.run("SELECT * FROM \"tblVisitor\" WHERE \"CheckedOut\" = 'NO' ORDER BY \"ID\""));
    finish(state, reg);
}

// The purge form's list: the six cells it shows of every visit, handed to a sink row by row.
struct CountingSink : tb::RowSink {
    std::atomic<qint64> rows{0};
    void beginParts(int) override { rows = 0; }
    void restartPart(int) override {}
    void addRow(int, const tb::Recordset::CellView*, int) override { ++rows; }
};

void BM_Server_ListRows_Library(benchmark::State& state) {
    Register& reg = registerOf(int(state.range(0)));
    auto visit = visitOn(reg);
    CountingSink sink;
    resetPeak();
    const double cpu = processCpuSeconds();
    for (auto _ : state) {
        if (!visit->LoadListRows(Visit::ListRows::All, sink) || sink.rows < reg.rows)
            state.SkipWithError("LoadListRows failed");
    }
    state.counters["process_cpu_s"] = (processCpuSeconds() - cpu) / double(state.iterations());
    state.counters["peak_MiB"] = peakMiB();
    finish(state, reg);
}

void BM_Server_ListRows_Floor(benchmark::State& state) {
    Register& reg = registerOf(int(state.range(0)));
    Bare bare(reg.database);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            bare.run("SELECT \"VisitorID\", \"Badge\", \"FullName\", \"Company\", "
                     "\"CheckOutDate\", \"CheckOutTime\" FROM \"tblVisitor\" ORDER BY \"ID\""));
    finish(state, reg);
}

// ---- Eight desks at once ------------------------------------------------------------------------------

// Eight desks, each with its own Visit and connection, check in as fast as they can; the counters say
// how many check-ins the server took per second in all, how many failed, and how many numbers repeat.
void BM_Server_EightDesks(benchmark::State& state) {
    Register& reg = registerOf(1000);
    constexpr int kDesks = 8;
    const int perDesk = int(state.range(0));
    double seconds = 0;
    int failures = 0;
    int stored = 0;
    QSet<QString> ids;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Visit>> visits;
        for (int desk = 0; desk < kDesks; ++desk)
            visits.push_back(visitOn(reg));
        std::mutex lock;
        std::atomic<int> failed{0};
        std::vector<QString> got;
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> desks;
        for (int desk = 0; desk < kDesks; ++desk) {
            desks.emplace_back([&, desk] {
                std::vector<QString> mine;
                for (int i = 0; i < perDesk; ++i) {
                    QString id;
                    if (visits[std::size_t(desk)]->CheckInNewVisitor(deskTexts(), 12, kDate, kTimeIn, &id))
                        mine.push_back(id);
                    else
                        ++failed;
                }
                const std::lock_guard<std::mutex> guard(lock);
                got.insert(got.end(), mine.begin(), mine.end());
            });
        }
        for (std::thread& desk : desks)
            desk.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        failures += failed;
        stored += int(got.size());
        for (const QString& id : got)
            ids.insert(id);
    }
    state.counters["checkins_per_s"] = seconds > 0 ? stored / seconds : 0;
    state.counters["failed"] = failures;
    state.counters["duplicates"] = stored - int(ids.size());
}

} // namespace

// The lists first, while the registers hold the visits they were generated with.
BENCHMARK(BM_Server_LoadVisitors_Library)
    ->Arg(1000)
    ->Arg(1'000'000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_LoadVisitors_Floor)
    ->Arg(1000)
    ->Arg(1'000'000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_ListRows_Library)
    ->Arg(1000)
    ->Arg(1'000'000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_ListRows_Floor)->Arg(1000)->Arg(1'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_LoadCurrentVisitors_Library)
    ->Arg(1000)
    ->Arg(1'000'000)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_LoadCurrentVisitors_Floor)
    ->Arg(1000)
    ->Arg(1'000'000)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_CheckOut_Library)->Arg(1000)->Arg(1'000'000)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_CheckOut_Floor)->Arg(1000)->Arg(1'000'000)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_CheckIn_Library)->Arg(1000)->Arg(1'000'000)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_CheckIn_Floor)->Arg(1000)->Arg(1'000'000)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Server_EightDesks)->Arg(500)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Any operation error message is answered and counted as a failure, never shown.
    ScriptedPrompt prompt;
    TempProgramFolder folder(false); // the process's program folder: no register file, no setting
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
