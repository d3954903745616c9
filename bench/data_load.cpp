#include "data_visits.h"

#include "data/Connection.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

// Reading the whole register the way the lists do: one connection, one transaction, one statement, a
// detached record set. Compared with stepping the same statement with the bare engine, which is the
// floor any record set must stand on.

namespace {

// A million visits unless TB_BENCH_ROWS asks for another number (for a quick run).
int rowCount() {
    const int asked = qEnvironmentVariableIntValue("TB_BENCH_ROWS");
    return asked > 0 ? asked : 1000000;
}

TempProgramFolder* g_folder = nullptr;

// `sortByName`: the rows are read in stored order and put in FullName order in memory, as the library's
// lists do.
void loadWith(benchmark::State& state, const char* sql, bool sortByName = false) {
    std::size_t bytes = 0;
    int count = 0;
    for (auto _ : state) {
        tb::Connection connection(connectionString(*g_folder));
        connection.Open();
        connection.BeginTrans();
        auto rs = connection.Execute(QString::fromLatin1(sql));
        connection.CommitTrans();
        connection.Close();
        if (!rs) {
            state.SkipWithError("the read failed");
            return;
        }
        if (sortByName)
            rs->sortBy(rs->fieldIndex(QStringLiteral("FullName")), tb::Recordset::TextOrder::NoCase);
        count = rs->RecordCount();
        bytes = rs->memoryBytes();
        benchmark::DoNotOptimize(rs->value(count / 2, 5));
    }
    state.counters["rows"] = count;
    state.counters["set_MiB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = peakMiB();
}

void BM_LoadVisitors(benchmark::State& state) {
    loadWith(state, "SELECT * FROM tblVisitor ORDER BY ID;", true);
}

// The same read without the sort, to tell the two costs apart.
void BM_LoadStoredOrder(benchmark::State& state) {
    loadWith(state, "SELECT * FROM tblVisitor ORDER BY ID;");
}

void BM_LoadCurrentVisitors(benchmark::State& state) {
    loadWith(state, "SELECT * FROM tblVisitor WHERE CheckedOut = 'NO' ORDER BY ID;", true);
}

void BM_RefreshFilesCheckedOut(benchmark::State& state) {
    loadWith(state, "SELECT VisitorID FROM tblVisitor WHERE CheckedOut = 'YES';");
}

// The bare engine stepping a statement and keeping nothing: "ORDER BY FullName" (arg 0, the engine's own
// sort) or the table in stored order (arg 1, the least any read of every row costs).
void BM_BareEngineLoop(benchmark::State& state) {
    const char* sql = state.range(0) == 0 ? "SELECT * FROM tblVisitor ORDER BY FullName;"
                                          : "SELECT * FROM tblVisitor ORDER BY ID;";
    long long bytes = 0;
    for (auto _ : state) {
        tb::Connection connection(connectionString(*g_folder));
        connection.Open();
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(connection.handle(), sql, -1, &statement, nullptr);
        const int columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                sqlite3_column_text(statement, c);
                bytes += sqlite3_column_bytes(statement, c);
            }
        }
        sqlite3_finalize(statement);
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["peak_MiB"] = peakMiB();
}

} // namespace

BENCHMARK(BM_BareEngineLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadVisitors)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadStoredOrder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadCurrentVisitors)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RefreshFilesCheckedOut)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TempProgramFolder folder;
    const int rows = rowCount();
    if (!folder.isValid() || !fillVisits(folder, rows)) {
        std::fprintf(stderr, "The register of %d visits could not be made.\n", rows);
        return 1;
    }
    g_folder = &folder;
    std::fprintf(stderr, "register of %d visits ready; peak so far %.0f MiB\n", rows, peakMiB());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
