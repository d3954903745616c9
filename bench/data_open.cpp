#include "data_visits.h"

#include "data/Connection.h"
#include "data/KeyDerivation.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Every operation of the library opens and closes the register. With the key derived once per process
// an open costs a file read and a page decryption; a bare open keyed with the password would run the
// engine's own key derivation every single time.

namespace {

TempProgramFolder* g_folder = nullptr;
QString g_bareFile;

void BM_OpenCloseCachedKey(benchmark::State& state) {
    const QString connect = connectionString(*g_folder);
    for (auto _ : state) {
        tb::Connection connection(connect);
        if (!connection.Open()) {
            state.SkipWithError("open failed");
            return;
        }
        connection.Close();
    }
}

void BM_OpenReadCloseCachedKey(benchmark::State& state) {
    const QString connect = connectionString(*g_folder);
    for (auto _ : state) {
        tb::Connection connection(connect);
        connection.Open();
        connection.BeginTrans();
        auto rs = connection.Execute(QStringLiteral("SELECT * FROM tblConfig;"));
        connection.CommitTrans();
        connection.Close();
        benchmark::DoNotOptimize(rs.get());
    }
}

void BM_BareOpenPasswordKey(benchmark::State& state) {
    const QByteArray file = QFile::encodeName(g_bareFile);
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA key='ab1234';", nullptr, nullptr, nullptr);
        if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK) {
            state.SkipWithError("bare open failed");
            sqlite3_close(db);
            return;
        }
        sqlite3_close(db);
    }
}

void BM_DeriveKey(benchmark::State& state) {
    const QByteArray salt = tb::KeyDerivation::randomSalt();
    for (auto _ : state)
        benchmark::DoNotOptimize(tb::KeyDerivation::derive(QStringLiteral("ab1234"), salt));
}

} // namespace

BENCHMARK(BM_OpenCloseCachedKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenReadCloseCachedKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareOpenPasswordKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeriveKey)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TempProgramFolder folder;
    QTemporaryDir bare;
    if (!folder.isValid() || !bare.isValid())
        return 1;
    g_folder = &folder;
    // A plain password-keyed file, as the engine makes it by default, for the comparison.
    g_bareFile = bare.filePath("bare.db");
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(g_bareFile).constData(), &db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(db, "PRAGMA key='ab1234'; CREATE TABLE t (x);", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
