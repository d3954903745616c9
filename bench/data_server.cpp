/*
 * Starts a private server, creates and fills the register, then times three jobs twice each, once
 * through the library's Connection and once through bare libpq, so that the difference within a
 * pair is the library's share. The fill must finish before the benchmarks run, because the read
 * pair asks for fixed ID ranges from it. The check-in pair adds visits that stay in the register.
 * Both sides reach the server through two globals that main sets first.
 */
#include "PostgresServer.h"
#include "VisitorSchema.h"

#include "data/Connection.h"

#include <libpq-fe.h>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

// The register on a PostgreSQL server (a private one on this machine, over its Unix socket): what the data
// layer costs over bare libpq running the same statements in the same transactions. The library opens and
// closes the connection for every operation, so the open (a login) is part of each operation here too.

namespace {

// Points at a local of main, so it is valid only while main runs.
PostgresServer* g_server = nullptr;
QString g_connect;

// The caller must pass the result to PQfinish even when the login failed, since libpq hands back a
// connection object in that case too.
PGconn* bareConnect() {
    // These byte arrays own the text that the values array points into, so they must outlive the
    // connect call.
    const QByteArray host = g_server->socketFolder().toUtf8();
    const QByteArray port = QByteArray::number(g_server->port());
    const QByteArray user = g_server->user().toUtf8();
    const QByteArray password = g_server->password().toUtf8();
    // Keywords and values are matched by position and both end at the null pointer. The session
    // settings travel with the login, which saves a SET statement afterwards.
    const char* keywords[] = {"host", "port", "dbname", "user", "password", "options", nullptr};
    const char* values[] = {host.constData(), port.constData(),     "register",
                            user.constData(), password.constData(), "-c DateStyle=ISO,YMD -c TimeZone=UTC",
                            nullptr};
    return PQconnectdbParams(keywords, values, 0);
}

// A statement without rows, such as BEGIN, reports COMMAND_OK and a SELECT reports TUPLES_OK, so
// both count as success. The status is read before PQclear frees the result.
bool bareExec(PGconn* conn, const char* sql) {
    PGresult* result = PQexec(conn, sql);
    const ExecStatusType status = PQresultStatus(result);
    PQclear(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

void BM_ServerOpenReadClose(benchmark::State& state) {
    for (auto _ : state) {
        // Made inside the loop so that the login is timed in every iteration.
        tb::Connection connection(g_connect);
        if (!connection.Open() || !connection.BeginTrans()) {
            state.SkipWithError("open failed");
            return;
        }
        auto rs = connection.Execute(QStringLiteral("SELECT * FROM tblConfig;"));
        connection.CommitTrans();
        connection.Close();
        benchmark::DoNotOptimize(rs.get());
    }
}

void BM_BareOpenReadClose(benchmark::State& state) {
    for (auto _ : state) {
        PGconn* conn = bareConnect();
        if (PQstatus(conn) != CONNECTION_OK) {
            state.SkipWithError("bare open failed");
            PQfinish(conn);
            return;
        }
        // Each of these three calls is a round trip of its own, on top of the login.
        bareExec(conn, "BEGIN ISOLATION LEVEL REPEATABLE READ");
        bareExec(conn, "SELECT * FROM \"tblConfig\"");
        bareExec(conn, "COMMIT");
        PQfinish(conn);
    }
}

// Twenty columns and twenty placeholders; the value list in BM_ServerCheckIn must keep this order.
const QString kInsert =
    QStringLiteral("INSERT INTO tblVisitor "
                   "(VisitorID,Company,FName,MName,LName,Add1,Add2,City,State,Zip,Country,Phone1,Email,"
                   "Miles,Reason,Badge,Visiting,CheckInDate,CheckInTime,FullName) VALUES "
                   "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");

// FetchVisitorID and CheckInVisitor in one write transaction.
void BM_ServerCheckIn(benchmark::State& state) {
    for (auto _ : state) {
        tb::Connection connection(g_connect);
        if (!connection.Open() || !connection.BeginWriteTrans()) {
            state.SkipWithError("open failed");
            return;
        }
        // Read inside the write transaction that also inserts: a highest ID of 100000 gives
        // V-100001.
        auto top = connection.Execute(QStringLiteral("SELECT MAX(ID) AS [NewVisitorID] FROM tblVisitor"));
        const QString id = QStringLiteral("V-%1").arg(top->field(0).toLongLong() + 1);
        // The date and time are day numbers: 46000.0 is 2025-12-09 and 0.5 is noon, the same
        // moment BM_BareCheckIn sends as text.
        QVariantList values = {id,        "Acme", "Ann",   "",      "LEE", "1 Road", "",
                               "Town",    "ST",   "12345", "UK",    "555", "a@b.c",  12,
                               "Meeting", "B1",   "Host",  46000.0, 0.5,   "Ann Lee"};
        if (connection.ExecuteNonQuery(kInsert, values) != 1 || !connection.CommitTrans()) {
            state.SkipWithError(connection.lastError().description.toStdString().c_str());
            return;
        }
        connection.Close();
    }
}

void BM_BareCheckIn(benchmark::State& state) {
    for (auto _ : state) {
        PGconn* conn = bareConnect();
        // Under READ COMMITTED each statement takes a fresh snapshot, so the MAX read after
        // waiting for the lock sees what the previous holder committed. The lock belongs to the
        // transaction and is released when that ends.
        bareExec(conn, "BEGIN ISOLATION LEVEL READ COMMITTED");
        bareExec(conn, "SELECT pg_advisory_xact_lock(8386396789396497778)");
        PGresult* top = PQexec(conn, "SELECT MAX(\"ID\") FROM \"tblVisitor\"");
        // The number is copied out before PQclear frees the result. On an empty table MAX is null,
        // which libpq returns as an empty string, so the id becomes V-1.
        const QByteArray id = "V-" + QByteArray::number(QByteArray(PQgetvalue(top, 0, 0)).toLongLong() + 1);
        PQclear(top);
        const char* values[] = {id.constData(), "Acme", "Ann",   "",           "LEE",      "1 Road", "",
                                "Town",         "ST",   "12345", "UK",         "555",      "a@b.c",  "12",
                                "Meeting",      "B1",   "Host",  "2025-12-09", "12:00:00", "Ann Lee"};
        // With no types or lengths given, the server infers each parameter's type from its column
        // and reads the values as null-terminated text.
        PGresult* insert =
            PQexecParams(conn,
                         "INSERT INTO \"tblVisitor\" "
                         "(\"VisitorID\",\"Company\",\"FName\",\"MName\",\"LName\",\"Add1\",\"Add2\","
                         "\"City\",\"State\",\"Zip\",\"Country\",\"Phone1\",\"Email\",\"Miles\",\"Reason\","
                         "\"Badge\",\"Visiting\","
                         "\"CheckInDate\",\"CheckInTime\",\"FullName\") VALUES "
                         "($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13,$14,"
                         "$15,$16,$17,$18,$19,$20)",
                         20, nullptr, values, nullptr, nullptr, 0);
        const bool inserted = PQresultStatus(insert) == PGRES_COMMAND_OK;
        PQclear(insert);
        // The insert needs its own test, because COMMIT in a failed transaction rolls back and
        // still reports COMMAND_OK.
        if (!inserted || !bareExec(conn, "COMMIT")) {
            state.SkipWithError("bare check-in failed");
            PQfinish(conn);
            return;
        }
        PQfinish(conn);
    }
}

// Every visit into a record set, on an open connection.
void BM_ServerReadAll(benchmark::State& state) {
    // Opened outside the loop, so the login is not part of the time.
    tb::Connection connection(g_connect);
    connection.Open();
    for (auto _ : state) {
        // The ID range keeps the row count fixed although check-ins have added visits: 10000 reads
        // IDs 1 to 10000. The count check relies on IDs running from 1 without gaps.
        auto rs = connection.Execute(
            QStringLiteral("SELECT * FROM tblVisitor WHERE ID BETWEEN ? AND ? ORDER BY ID;"),
            {qint64(1), qint64(state.range(0))});
        if (!rs || rs->RecordCount() != state.range(0)) {
            state.SkipWithError("read failed");
            return;
        }
    }
}

// The same rows through bare libpq, each value looked at once (the floor of any reader).
void BM_BareReadAll(benchmark::State& state) {
    PGconn* conn = bareConnect();
    const QByteArray last = QByteArray::number(state.range(0));
    for (auto _ : state) {
        const char* values[] = {"1", last.constData()};
        // libpq holds the complete result in memory before this call returns.
        PGresult* result =
            PQexecParams(conn, "SELECT * FROM \"tblVisitor\" WHERE \"ID\" BETWEEN $1 AND $2 ORDER BY \"ID\"",
                         2, nullptr, values, nullptr, nullptr, 0);
        qint64 bytes = 0;
        for (int row = 0, rows = PQntuples(result); row < rows; ++row) {
            for (int c = 0, n = PQnfields(result); c < n; ++c)
                bytes += PQgetlength(result, row, c);
        }
        // Using the sum keeps the compiler from dropping the loop over the values.
        benchmark::DoNotOptimize(bytes);
        PQclear(result);
    }
    PQfinish(conn);
}

} // namespace

BENCHMARK(BM_ServerOpenReadClose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOpenReadClose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerCheckIn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCheckIn)->Unit(benchmark::kMillisecond);
// Neither argument may exceed the 100,000 visits that main loads.
BENCHMARK(BM_ServerReadAll)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareReadAll)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    PostgresServer server;
    // The database is created only once the server has started; either failure is reported through
    // error().
    if (!server.start() || !server.createDatabase(QStringLiteral("register"))) {
        fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 1;
    }
    g_server = &server;
    g_connect = server.connectionString(QStringLiteral("register"));
    QString reason;
    if (!VisitorSchema::CreateOnServer(g_connect, &reason)) {
        fprintf(stderr, "%s\n", qPrintable(reason));
        return 1;
    }
    // 100,000 visits, names and dates as a desk makes them.
    tb::Connection fill(g_connect);
    // The server generates the rows itself in one statement. For g = 12345 that is V-12345,
    // Company 345, LAST3345, badge B69, 45 miles, checked in on 2020-05-03 (123 days on) at 13:45
    // (345 minutes after 08:00). Each full day gets 100 visits, and all of them are checked out.
    if (!fill.Open() ||
        fill.ExecuteNonQuery(QStringLiteral(
            "INSERT INTO tblVisitor (VisitorID, Company, FName, LName, FullName, Reason, Badge, Visiting, "
            "Miles, "
            "CheckInDate, CheckInTime, CheckedOut, CheckOutDate, CheckOutTime) "
            "SELECT 'V-' || g, 'Company ' || (g % 500), 'First' || g, 'LAST' || (g % 9000), "
            "'First' || g || ' Last' || (g % 9000), 'Meeting', 'B' || (g % 99), 'Host', g % 50, "
            "DATE '2020-01-01' + (g / 100), TIME '08:00' + (g % 600) * INTERVAL '1 minute', 'YES', "
            "DATE '2020-01-01' + (g / 100), TIME '17:00' FROM generate_series(1, 100000) g")) != 100000) {
        fprintf(stderr, "%s\n", qPrintable(fill.lastError().description));
        return 1;
    }
    fill.Close();
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
