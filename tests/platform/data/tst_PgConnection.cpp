#include "MockClock.h"
#include "PrivateServerEnvironment.h"
#include "ShortBusyTimeout.h"
#include "core/JetDate.h"
#include "data/Connection.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using tb::Connection;
using tb::JetDate::naive;

namespace {

const auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new PrivateServerEnvironment({QStringLiteral("register")}));

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_server && g_serverFailure.isEmpty()) << g_serverFailure.toStdString();
        ASSERT_TRUE(g_server->isRunning() || g_server->start()) << g_server->error().toStdString();
        // Each test has tables of its own making, in a schema of their own.
        Connection admin(g_server->connectionString(QStringLiteral("register")));
        ASSERT_TRUE(admin.Open()) << admin.lastError().description.toStdString();
        ASSERT_GE(admin.ExecuteNonQuery("DROP SCHEMA IF EXISTS test CASCADE"), 0);
        ASSERT_GE(admin.ExecuteNonQuery("CREATE SCHEMA test"), 0);
        con = open();
        ASSERT_TRUE(con->isOpen());
    }

    static QString connect() {
        return g_server->connectionString(QStringLiteral("register"))
            .replace(QLatin1String("Engine=PostgreSQL;"), QLatin1String("Engine=PostgreSQL;Schema=test;"));
    }

    std::unique_ptr<Connection> open() {
        auto c = std::make_unique<Connection>(connect());
        EXPECT_TRUE(c->Open()) << c->lastError().description.toStdString();
        return c;
    }

    std::string error() const { return con->lastError().description.toStdString(); }

    void makeTable(Connection& c) {
        ASSERT_GE(c.ExecuteNonQuery(
                      "CREATE TABLE test.\"tblAll\" (\"ID\" bigint, \"Whole\" integer, \"Real\" double "
                      "precision, \"Name\" text COLLATE \"C\", \"Day\" date, \"Hour\" time, "
                      "\"Moment\" timestamp, \"Flag\" boolean, \"Amount\" numeric)"),
                  0)
            << c.lastError().description.toStdString();
    }

    std::unique_ptr<Connection> con;
};

TEST_F(ServerTest, SaysWhichEngineItIs) {
    EXPECT_EQ(con->engineName(), "PostgreSQL");
    EXPECT_FALSE(con->hasFile());
    EXPECT_EQ(con->handle(), nullptr);
    EXPECT_EQ(Connection(Connection::connectionString("/tmp/x.mdb", "pw")).engineName(), "SQLCipher");
    EXPECT_TRUE(Connection(Connection::connectionString("/tmp/x.mdb", "pw")).hasFile());
}

TEST_F(ServerTest, ConnectionStringQuotesEveryValue) {
    Connection::ServerSettings server;
    server.host = "db.example;x";
    server.port = 6543;
    server.database = "the register";
    server.user = "desk\"1";
    server.password = " ;secret'";
    server.sslMode = "verify-full";
    server.sslRootCert = "/etc/ssl/ca.pem";
    server.schema = "desks";
    server.connectTimeout = 3;
    EXPECT_EQ(Connection::serverConnectionString(server),
              "Engine=PostgreSQL;Host=\"db.example;x\";Port=6543;Database=the register;User=\"desk\"\"1\";"
              "Password=\" ;secret'\";SSLMode=verify-full;SSLRootCert=/etc/ssl/ca.pem;Schema=desks;"
              "ConnectTimeout=3;");
    // A password with quotes and semicolons reaches the server as it is.
    ASSERT_GE(con->ExecuteNonQuery("CREATE ROLE \"desk;1\" LOGIN PASSWORD 'p;w\"''d'"), 0) << error();
    Connection::ServerSettings desk;
    desk.host = g_server->socketFolder();
    desk.port = g_server->port();
    desk.database = "register";
    desk.user = "desk;1";
    desk.password = "p;w\"'d";
    desk.schema = "test";
    Connection c(Connection::serverConnectionString(desk));
    EXPECT_TRUE(c.Open()) << c.lastError().description.toStdString();
    auto schema = c.Execute("SELECT current_setting('search_path') AS [Schema]");
    ASSERT_TRUE(schema) << c.lastError().description.toStdString();
    EXPECT_EQ(schema->field("Schema"), QVariant("test"));
    c.Close();
    // A schema name that would need quoting is refused rather than passed on.
    desk.schema = "test -c x=1";
    Connection odd(Connection::serverConnectionString(desk));
    EXPECT_FALSE(odd.Open());
    EXPECT_TRUE(odd.lastError().description.contains("plain name"))
        << odd.lastError().description.toStdString();
    ASSERT_GE(con->ExecuteNonQuery("DROP ROLE \"desk;1\""), 0) << error();
}

struct RoundTripRow {
    QVariant id, whole, real, name, day, hour, moment, flag;
};

TEST_F(ServerTest, EveryKindOfValueReadsBackAsTheFileGivesIt) {
    makeTable(*con);
    const QString names[] = {
        "Zoë Ångström-Núñez", "王小明", "김민준", "محمد الأحمد", "O'Brien", "''", "", "Ελένη"};
    const QDate day(2026, 12, 17);
    const QTime hour(14, 5, 9, 250);
    int id = 0;
    for (const QString& name : names) {
        ASSERT_EQ(con->ExecuteNonQuery("INSERT INTO tblAll (ID, Whole, Real, Name, Day, Hour, Moment, Flag) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                       {++id, -2147483647 - 1, 0.1 * id, name,
                                        tb::JetDate::dateOnly(day.addDays(id)), tb::JetDate::timeOnly(hour),
                                        naive(day, hour), id % 2 == 0}),
                  1)
            << error();
    }
    // Nulls everywhere, and the forms the library binds dates in: a number of days, a QDate, a QTime.
    ASSERT_EQ(con->ExecuteNonQuery("INSERT INTO tblAll VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                   {100, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                    QVariant(), QVariant(), QVariant()}),
              1)
        << error();
    ASSERT_EQ(
        con->ExecuteNonQuery("INSERT INTO tblAll (ID, Day, Hour, Moment, Amount) VALUES (?, ?, ?, ?, ?)",
                             {101, tb::JetDate::fromDate(day), tb::JetDate::fromTime(QTime(0, 0)), day,
                              qint64(9007199254740993LL)}),
        1)
        << error();
    ASSERT_EQ(con->ExecuteNonQuery("INSERT INTO tblAll (ID, Day, Hour, Amount) VALUES (?, ?, ?, ?)",
                                   {102, day, QTime(23, 59, 59, 999), 2.5}),
              1)
        << error();

    auto rs = con->Execute("SELECT * FROM tblAll ORDER BY ID");
    ASSERT_TRUE(rs) << error();
    ASSERT_EQ(rs->RecordCount(), 11);
    EXPECT_EQ(rs->fieldName(0), "ID");
    EXPECT_EQ(rs->fieldName(4), "Day");
    for (int c : {4, 5, 6})
        EXPECT_TRUE(rs->isDateTimeField(c)) << c;
    for (int c : {0, 1, 2, 3, 7, 8})
        EXPECT_FALSE(rs->isDateTimeField(c)) << c;
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rs->value(row, 0), QVariant(qint64(row + 1)));
        EXPECT_EQ(rs->value(row, 1), QVariant(qint64(-2147483648LL)));
        EXPECT_EQ(rs->value(row, 2).toDouble(), 0.1 * (row + 1));
        EXPECT_EQ(rs->value(row, 3).toString(), names[row]);
        EXPECT_EQ(rs->value(row, 4).toDateTime(), tb::JetDate::dateOnly(day.addDays(row + 1)));
        EXPECT_EQ(rs->value(row, 5).toDateTime(), tb::JetDate::timeOnly(hour));
        EXPECT_EQ(rs->value(row, 6).toDateTime(), naive(day, hour));
        EXPECT_EQ(rs->value(row, 7), QVariant(qint64((row + 1) % 2 == 0 ? 1 : 0)));
    }
    for (int c = 1; c < 9; ++c)
        EXPECT_TRUE(rs->value(8, c).isNull()) << c;
    EXPECT_EQ(rs->value(9, 4).toDateTime(), tb::JetDate::dateOnly(day));
    EXPECT_EQ(rs->value(9, 5).toDateTime(), tb::JetDate::timeOnly(QTime(0, 0)));
    EXPECT_EQ(rs->value(9, 6).toDateTime(), tb::JetDate::dateOnly(day));
    EXPECT_EQ(rs->value(9, 8), QVariant(qint64(9007199254740993LL)));
    EXPECT_EQ(rs->value(10, 4).toDateTime(), tb::JetDate::dateOnly(day));
    EXPECT_EQ(rs->value(10, 5).toDateTime(), tb::JetDate::timeOnly(QTime(23, 59, 59, 999)));
    EXPECT_EQ(rs->value(10, 8), QVariant(2.5));

    // Stored as the file stores them: a whole number of days as a whole number, a time as a fraction.
    tb::Recordset::CellView cells[6];
    ASSERT_EQ(rs->cellViews(9, cells, 6), 6);
    EXPECT_EQ(cells[4].kind, tb::Recordset::CellView::Kind::Integer);
    EXPECT_EQ(cells[4].integer, qint64(tb::JetDate::fromDate(day)));
    EXPECT_EQ(cells[5].kind, tb::Recordset::CellView::Kind::Integer);
    EXPECT_EQ(cells[5].integer, 0);
    ASSERT_EQ(rs->cellViews(0, cells, 6), 6);
    EXPECT_EQ(cells[5].kind, tb::Recordset::CellView::Kind::Real);
    EXPECT_DOUBLE_EQ(cells[5].real, tb::JetDate::fromTime(hour));

    // A bound text is a value, never SQL.
    auto found = con->Execute("SELECT Name FROM tblAll WHERE Name = ?", {"O'Brien"});
    ASSERT_TRUE(found) << error();
    EXPECT_EQ(found->RecordCount(), 1);
}

// Dates and moments across the calendar read as the file keeps them: days from 30 December 1899, whole
// for a date, the fraction counting forward from a day before day 0 too. A date the file cannot hold (before
// the common era, infinity) stays the server's text.
TEST_F(ServerTest, DatesAcrossTheCalendarReadAsTheFileKeepsThem) {
    const struct {
        const char* literal;
        QVariant expected; // a whole or real number of days, or the text
    } cases[] = {
        {"DATE '1899-12-30'", qint64(0)},
        {"DATE '1899-12-29'", qint64(-1)},
        {"DATE '0001-01-01'", qint64(tb::JetDate::fromDate(QDate(1, 1, 1)))},
        {"DATE '1900-03-01'", qint64(tb::JetDate::fromDate(QDate(1900, 3, 1)))},
        {"DATE '2000-02-29'", qint64(tb::JetDate::fromDate(QDate(2000, 2, 29)))},
        {"DATE '2100-03-01'", qint64(tb::JetDate::fromDate(QDate(2100, 3, 1)))},
        {"DATE '9999-12-31'", qint64(tb::JetDate::fromDate(QDate(9999, 12, 31)))},
        {"DATE '0044-03-15 BC'", "0044-03-15 BC"},
        {"DATE 'infinity'", "infinity"},
        {"TIME '06:00'", 0.25},
        {"TIME '24:00'", tb::JetDate::fromTime(QTime(23, 59, 59, 999))},
        {"TIMESTAMP '1899-12-29 06:00'", -1.25},
        {"TIMESTAMP '2026-12-17 18:00:00.0005'",
         tb::JetDate::fromParts(QDate(2026, 12, 17), QTime(18, 0, 0, 1))},
        {"TIMESTAMP '0044-03-15 12:00 BC'", "0044-03-15 12:00:00 BC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        auto rs = con->Execute(QStringLiteral("SELECT %1 AS Value").arg(QLatin1String(c.literal)));
        ASSERT_TRUE(rs) << error();
        tb::Recordset::CellView cell;
        ASSERT_EQ(rs->cellViews(0, &cell, 1), 1);
        if (c.expected.metaType().id() == QMetaType::LongLong) {
            EXPECT_EQ(cell.kind, tb::Recordset::CellView::Kind::Integer);
            EXPECT_EQ(cell.integer, c.expected.toLongLong());
        } else if (c.expected.metaType().id() == QMetaType::Double) {
            EXPECT_EQ(cell.kind, tb::Recordset::CellView::Kind::Real);
            EXPECT_EQ(cell.real, c.expected.toDouble());
        } else {
            EXPECT_EQ(cell.kind, tb::Recordset::CellView::Kind::Text);
            EXPECT_EQ(QString::fromUtf8(cell.utf8, cell.bytes), c.expected.toString());
        }
    }
}

TEST_F(ServerTest, NowIsTheClocksMomentAndNowPlusOneIsADayLater) {
    MockClock clock(naive(QDate(2026, 12, 17), QTime(10, 30, 15, 500)));
    makeTable(*con);
    for (int offset : {-1, 0, 1, 2})
        ASSERT_EQ(con->ExecuteNonQuery("INSERT INTO tblAll (ID, Day) VALUES (?, ?)",
                                       {offset, tb::JetDate::dateOnly(QDate(2026, 12, 17).addDays(offset))}),
                  1)
            << error();
    auto now = con->Execute("SELECT Now()");
    ASSERT_TRUE(now) << error();
    EXPECT_EQ(now->fieldName(0), "Now()");
    EXPECT_TRUE(now->isDateTimeField(0));
    EXPECT_EQ(now->field(0).toDateTime(), naive(QDate(2026, 12, 17), QTime(10, 30, 15, 500)));
    // As on the file: tomorrow's date (midnight) is before this moment a day on.
    auto before = con->Execute("SELECT ID FROM tblAll WHERE Day < Now() + 1 ORDER BY ID");
    ASSERT_TRUE(before) << error();
    ASSERT_EQ(before->RecordCount(), 3);
    EXPECT_EQ(before->value(2, 0), QVariant(qint64(1)));
    clock.set(naive(QDate(2026, 12, 15), QTime(23, 0)));
    before = con->Execute("SELECT ID FROM tblAll WHERE Day < Now() + 1 ORDER BY ID");
    ASSERT_TRUE(before) << error();
    EXPECT_EQ(before->RecordCount(), 1);
}

TEST_F(ServerTest, RollbackDiscardsAndCommitKeeps) {
    makeTable(*con);
    ASSERT_TRUE(con->BeginTrans()) << error();
    EXPECT_TRUE(con->inTransaction());
    ASSERT_EQ(con->ExecuteNonQuery("INSERT INTO tblAll (ID) VALUES (1)"), 1) << error();
    ASSERT_TRUE(con->RollbackTrans()) << error();
    EXPECT_FALSE(con->inTransaction());
    ASSERT_TRUE(con->BeginWriteTrans()) << error();
    ASSERT_EQ(con->ExecuteNonQuery("INSERT INTO tblAll (ID) VALUES (2), (3)"), 2) << error();
    ASSERT_TRUE(con->CommitTrans()) << error();

    auto other = open();
    auto rs = other->Execute("SELECT ID FROM tblAll ORDER BY ID");
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->value(0, 0), QVariant(qint64(2)));

    // A statement that fails spoils its transaction: the commit says so, and nothing of it is kept.
    ASSERT_TRUE(con->BeginTrans());
    ASSERT_EQ(con->ExecuteNonQuery("INSERT INTO tblAll (ID) VALUES (4)"), 1);
    EXPECT_EQ(con->ExecuteNonQuery("INSERT INTO tblAll (Nowhere) VALUES (5)"), -1);
    EXPECT_TRUE(con->inTransaction());
    EXPECT_FALSE(con->CommitTrans());
    EXPECT_FALSE(con->inTransaction());
    EXPECT_EQ(other->Execute("SELECT ID FROM tblAll")->RecordCount(), 2);
    // Misuse is told apart from the server's errors.
    EXPECT_FALSE(con->CommitTrans());
    EXPECT_FALSE(con->lastErrorIsBusy());
    ASSERT_TRUE(con->BeginTrans());
    EXPECT_FALSE(con->BeginTrans());
    EXPECT_TRUE(con->RollbackTrans());
}

TEST_F(ServerTest, AReadTransactionSeesOneStateOfTheRegister) {
    makeTable(*con);
    ASSERT_TRUE(con->BeginTrans());
    ASSERT_EQ(con->Execute("SELECT count(*) FROM tblAll")->value(0, 0), QVariant(qint64(0)));
    auto writer = open();
    ASSERT_EQ(writer->ExecuteNonQuery("INSERT INTO tblAll (ID) VALUES (1)"), 1);
    EXPECT_EQ(con->Execute("SELECT count(*) FROM tblAll")->value(0, 0), QVariant(qint64(0)));
    ASSERT_TRUE(con->CommitTrans());
    EXPECT_EQ(con->Execute("SELECT count(*) FROM tblAll")->value(0, 0), QVariant(qint64(1)));
}

TEST_F(ServerTest, OneWriterAtATimeAndTheSecondIsToldToTryAgain) {
    ShortBusyTimeout shortWait(300);
    makeTable(*con);
    auto first = open();
    auto second = open();
    ASSERT_TRUE(first->BeginWriteTrans()) << first->lastError().description.toStdString();
    ASSERT_EQ(first->ExecuteNonQuery("INSERT INTO tblAll (ID) VALUES (1)"), 1);
    EXPECT_FALSE(second->BeginWriteTrans());
    EXPECT_TRUE(second->lastErrorIsBusy()) << second->lastError().description.toStdString();
    EXPECT_FALSE(second->inTransaction());
    ASSERT_TRUE(first->CommitTrans());
    // The next writer reads what the first committed.
    ASSERT_TRUE(second->BeginWriteTrans()) << second->lastError().description.toStdString();
    EXPECT_EQ(second->Execute("SELECT MAX(ID) AS [Top] FROM tblAll")->field("Top"), QVariant(qint64(1)));
    ASSERT_TRUE(second->CommitTrans());
}

TEST_F(ServerTest, NamesMadeSinceTheConnectionOpenedAreFound) {
    // con opened before the table was there; another program makes it.
    Connection other(g_server->connectionString(QStringLiteral("register")));
    ASSERT_TRUE(other.Open());
    ASSERT_GE(other.ExecuteNonQuery("CREATE TABLE test.\"tblLate\" (\"LateID\" bigint)"), 0);
    ASSERT_EQ(other.ExecuteNonQuery("INSERT INTO test.\"tblLate\" VALUES (5)"), 1);
    auto rs = con->Execute("SELECT LateID FROM tblLate");
    ASSERT_TRUE(rs) << error();
    EXPECT_EQ(rs->fieldName(0), "LateID");
    EXPECT_EQ(rs->value(0, 0), QVariant(qint64(5)));
}

TEST_F(ServerTest, PartsRunAtOnceWithTheSameResultsInOneStateOfTheRegister) {
    makeTable(*con);
    for (int id = 1; id <= 10; ++id)
        ASSERT_EQ(con->ExecuteNonQuery("INSERT INTO tblAll (ID, Name, Day) VALUES (?, ?, ?)",
                                       {id, id % 3 == 0 ? QVariant() : QVariant(QString("n%1").arg(id % 3)),
                                        tb::JetDate::dateOnly(QDate(2026, 1, id))}),
                  1);
    const QString sql = "SELECT ID, Day FROM tblAll WHERE ID BETWEEN ? AND ? ORDER BY ID";
    const QList<QVariantList> parts = {{1, 3}, {4, 7}, {8, 10}};
    EXPECT_FALSE(con->ExecuteParts(sql, parts)) << "a read in parts needs a transaction";
    ASSERT_TRUE(con->BeginTrans());
    ASSERT_TRUE(con->Execute("SELECT COUNT(*) FROM tblAll")) << error(); // the transaction's state is taken
    // A row committed by another desk after that is in no part: every part reads the same state.
    {
        auto other = open();
        ASSERT_EQ(other->ExecuteNonQuery("INSERT INTO tblAll (ID) VALUES (9)"), 1)
            << other->lastError().description.toStdString();
    }
    auto all = con->ExecuteParts(sql, parts);
    ASSERT_TRUE(all) << error();
    ASSERT_EQ(all->RecordCount(), 10);
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(all->value(row, 0), QVariant(qint64(row + 1)));
    EXPECT_TRUE(all->isDateTimeField(1));

    struct Sink : tb::RowSink {
        // Each part is on one thread only, so each has slots of its own and needs no lock.
        std::vector<std::vector<qint64>> ids;
        std::vector<int> ends;
        void beginParts(int n) override {
            ids.assign(std::size_t(n), {});
            ends.assign(std::size_t(n), 0);
        }
        void restartPart(int part) override { ids[std::size_t(part)].clear(); }
        void addRow(int part, const tb::Recordset::CellView* cells, int count) override {
            ASSERT_EQ(count, 2);
            ids[std::size_t(part)].push_back(cells[0].integer);
            EXPECT_EQ(cells[1].kind, tb::Recordset::CellView::Kind::Integer);
        }
        void endPart(int part) override { ++ends[std::size_t(part)]; }
    } sink;
    ASSERT_TRUE(con->ExecutePartsInto(sql, parts, sink)) << error();
    EXPECT_EQ(sink.ids, (std::vector<std::vector<qint64>>{{1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10}}));
    EXPECT_EQ(sink.ends, (std::vector<int>{1, 1, 1}));
    ASSERT_TRUE(con->CommitTrans());

    // The shaping step over the server's rows: groups by name, nulls first, each in the inner order.
    auto shaped =
        con->ExecuteShape("SHAPE {SELECT ID, Name FROM tblAll ORDER BY ID} AS c COMPUTE c BY 'Name'");
    ASSERT_TRUE(shaped) << error();
    ASSERT_EQ(shaped->RecordCount(), 3);
    EXPECT_TRUE(shaped->value(0, 0).isNull());
    EXPECT_EQ(shaped->value(1, 0), QVariant("n1"));
    ASSERT_TRUE(shaped->chapter(1, "c"));
    EXPECT_EQ(shaped->chapter(1, "c")->RecordCount(), 4);
}

// The cells of one row as stored (kinds included), for comparing two reads cell by cell.
QStringList cellsOf(const tb::Recordset::CellView* cells, int count) {
    QStringList text;
    for (int c = 0; c < count; ++c) {
        const tb::Recordset::CellView& cell = cells[c];
        switch (cell.kind) {
        case tb::Recordset::CellView::Kind::Null:
            text << "null";
            break;
        case tb::Recordset::CellView::Kind::Integer:
            text << "i:" + QString::number(cell.integer);
            break;
        case tb::Recordset::CellView::Kind::Real:
            text << "r:" + QString::number(cell.real, 'g', 17);
            break;
        case tb::Recordset::CellView::Kind::Text:
            text << "t:" + QString::fromUtf8(cell.utf8, cell.bytes);
            break;
        }
    }
    return text;
}

QList<QStringList> rowsOf(const tb::Recordset& rs) {
    QList<QStringList> rows;
    std::vector<tb::Recordset::CellView> cells(std::size_t(rs.fieldCount()));
    for (int row = 0; row < rs.RecordCount(); ++row) {
        rs.cellViews(row, cells.data(), rs.fieldCount());
        rows << cellsOf(cells.data(), rs.fieldCount());
    }
    return rows;
}

// The rows of each part as a sink receives them.
struct CollectingSink : tb::RowSink {
    std::vector<QList<QStringList>> parts;
    void beginParts(int n) override { parts.assign(std::size_t(n), {}); }
    void restartPart(int part) override { parts[std::size_t(part)].clear(); }
    void addRow(int part, const tb::Recordset::CellView* cells, int count) override {
        parts[std::size_t(part)] << cellsOf(cells, count);
    }
    QList<QStringList> all() const {
        QList<QStringList> rows;
        for (const auto& part : parts)
            rows += part;
        return rows;
    }
};

// Parts larger than the pieces a read in a read transaction comes in (2048 rows), one exactly a piece,
// and empty ones, with every kind of value: the same rows, cells and fields as one read of the whole.
TEST_F(ServerTest, AReadInPartsComesInPiecesAndReadsAsOneRead) {
    makeTable(*con);
    constexpr int kRows = 20000;
    ASSERT_GE(con->ExecuteNonQuery(
                  "INSERT INTO tblAll (ID, Whole, Real, Name, Day, Hour, Moment, Flag, Amount) "
                  "SELECT i, CASE WHEN i % 11 = 0 THEN NULL ELSE i % 7 - 3 END, i / 8.0, "
                  "CASE WHEN i % 5 = 0 THEN NULL WHEN i % 5 = 1 THEN '' ELSE 'Zoë ' || i || ' 王' END, "
                  "DATE '2026-01-01' + i % 900, TIME '00:00' + (i % 1440) * INTERVAL '61 seconds', "
                  "TIMESTAMP '2025-06-30 12:00' + i * INTERVAL '1 minute 0.25 seconds', i % 2 = 0, "
                  "CASE WHEN i % 3 = 0 THEN i * 1.5 ELSE i END "
                  "FROM generate_series(1, 20000) AS i"),
              0)
        << error();
    const QString sql = "SELECT * FROM tblAll WHERE ID BETWEEN ? AND ? ORDER BY ID";
    const qint64 lowest = std::numeric_limits<qint64>::min(), highest = std::numeric_limits<qint64>::max();
    const QList<QVariantList> parts = {{lowest, 0},  {1, 2048},     {2049, 2049},
                                       {9000, 8999}, {2050, 19999}, {20000, highest}};
    // Outside a transaction a read comes in one answer: the reference.
    auto whole = con->Execute(sql, {lowest, highest});
    ASSERT_TRUE(whole) << error();
    ASSERT_EQ(whole->RecordCount(), kRows);
    const QList<QStringList> expected = rowsOf(*whole);
    ASSERT_TRUE(con->BeginTrans());
    // In a read transaction the same read comes in pieces.
    auto inPieces = con->Execute(sql, {lowest, highest});
    ASSERT_TRUE(inPieces) << error();
    EXPECT_TRUE(rowsOf(*inPieces) == expected);
    auto inParts = con->ExecuteParts(sql, parts);
    ASSERT_TRUE(inParts) << error();
    for (const tb::Recordset* read : {inPieces.get(), inParts.get()}) {
        ASSERT_EQ(read->fieldCount(), whole->fieldCount());
        for (int c = 0; c < whole->fieldCount(); ++c) {
            EXPECT_EQ(read->fieldName(c), whole->fieldName(c));
            EXPECT_EQ(read->isDateTimeField(c), whole->isDateTimeField(c)) << c;
        }
    }
    EXPECT_TRUE(rowsOf(*inParts) == expected);
    EXPECT_EQ(inParts->AbsolutePosition(), 0);

    CollectingSink sink;
    ASSERT_TRUE(con->ExecutePartsInto(sql, parts, sink)) << error();
    ASSERT_EQ(sink.parts.size(), std::size_t(parts.size()));
    EXPECT_EQ(sink.parts[0].size(), 0);
    EXPECT_EQ(sink.parts[1].size(), 2048);
    EXPECT_EQ(sink.parts[3].size(), 0);
    EXPECT_TRUE(sink.all() == expected);

    // One part alone, and a part in a transaction that has read nothing before, read the same.
    CollectingSink one;
    ASSERT_TRUE(con->ExecutePartsInto(sql, {{lowest, highest}}, one)) << error();
    EXPECT_TRUE(one.all() == expected);
    ASSERT_TRUE(con->CommitTrans());
    ASSERT_TRUE(con->BeginTrans());
    auto fresh = con->ExecuteParts(sql, {{lowest, 10000}, {10001, highest}});
    ASSERT_TRUE(fresh) << error();
    EXPECT_TRUE(rowsOf(*fresh) == expected);
    ASSERT_TRUE(con->CommitTrans());
}

// A part whose own login fails after some of its pieces were read is read again here, as on the file;
// the read gives every row once, and the sink hears that the part starts again.
TEST_F(ServerTest, APartThatFailsMidwayOnItsLoginIsReadAgainHere) {
    makeTable(*con);
    ASSERT_GE(con->ExecuteNonQuery("INSERT INTO tblAll (ID) SELECT i FROM generate_series(1, 20000) AS i"), 0)
        << error();
    ASSERT_TRUE(con->BeginTrans());
    const auto pid = con->Execute("SELECT pg_backend_pid() AS Pid");
    ASSERT_TRUE(pid) << error();
    // Divides by zero past ID 15000 on any login but this one: in a later piece of the second part.
    const QString sql = "SELECT ID, 100 / (CASE WHEN pg_backend_pid() = ? OR ID < 15000 THEN 1 ELSE 0 END) "
                        "AS Share FROM tblAll WHERE ID BETWEEN ? AND ? ORDER BY ID";
    const QVariant here = pid->field(0);
    const QList<QVariantList> parts = {{here, 1, 10000}, {here, 10001, 20000}};
    auto rs = con->ExecuteParts(sql, parts);
    ASSERT_TRUE(rs) << error();
    EXPECT_EQ(rs->RecordCount(), 20000);
    EXPECT_EQ(rs->value(19999, 0).toLongLong(), 20000);
    CollectingSink sink;
    ASSERT_TRUE(con->ExecutePartsInto(sql, parts, sink)) << error();
    ASSERT_EQ(sink.parts.size(), 2u);
    EXPECT_EQ(sink.parts[1].size(), 10000) << "the rows of the failed login are forgotten";
    EXPECT_EQ(sink.parts[1].front().front(), "i:10001");
    EXPECT_TRUE(con->CommitTrans()) << error();
}

// A part that fails after some of its pieces were read, here and on a login of its own alike, fails the
// whole read with the server's error; nothing of it is given as a result.
TEST_F(ServerTest, APartThatFailsMidwayFailsTheRead) {
    makeTable(*con);
    ASSERT_GE(con->ExecuteNonQuery("INSERT INTO tblAll (ID) SELECT i FROM generate_series(1, 20000) AS i"), 0)
        << error();
    // Divides by zero at the row whose ID is the first value: in a later piece of its part (the rows
    // come in the order they were written, each worked out as it is fetched).
    const QString sql = "SELECT ID, 100 / (ID - ?) AS Share FROM tblAll WHERE ID BETWEEN ? AND ?";
    for (int failing : {0, 1}) {
        SCOPED_TRACE(failing);
        QList<QVariantList> parts = {{-1, 1, 10000}, {-1, 10001, 20000}};
        parts[failing][0] = failing == 0 ? 9500 : 19500;
        ASSERT_TRUE(con->BeginTrans());
        EXPECT_FALSE(con->ExecuteParts(sql, parts));
        EXPECT_TRUE(con->lastError().description.contains("22012")) << error();
        con->RollbackTrans();
        ASSERT_TRUE(con->BeginTrans());
        CollectingSink sink;
        EXPECT_FALSE(con->ExecutePartsInto(sql, parts, sink));
        EXPECT_TRUE(con->lastError().description.contains("22012")) << error();
        con->RollbackTrans();
    }
    // The connection reads on afterwards, its cursor gone with the failed transaction.
    ASSERT_TRUE(con->BeginTrans());
    auto rs = con->ExecuteParts(sql, {{-1, 1, 10000}, {-1, 10001, 20000}});
    ASSERT_TRUE(rs) << error();
    EXPECT_EQ(rs->RecordCount(), 20000);
    EXPECT_TRUE(con->CommitTrans());
}

TEST_F(ServerTest, MistakesGiveClearErrors) {
    makeTable(*con);
    EXPECT_FALSE(con->Execute("SELECT ID FROM tblAll WHERE ID = ?", {}));
    EXPECT_TRUE(con->lastError().description.contains("takes 1 value(s) but 0 were given"));
    EXPECT_FALSE(con->Execute("PRAGMA cache_size = -1000"));
    EXPECT_TRUE(con->lastError().description.contains("PRAGMA"));
    EXPECT_EQ(con->ExecuteNonQuery("SELECT 1; DELETE FROM tblAll"), -1);
    EXPECT_FALSE(con->Execute("SELECT Nowhere FROM tblAll"));
    EXPECT_TRUE(con->lastError().description.contains("42703")) << error();
    EXPECT_EQ(con->lastError().number, (((((4 * 36) + 2) * 36 + 7) * 36 + 0) * 36 + 3));
    EXPECT_FALSE(con->lastErrorIsBusy());
    EXPECT_FALSE(con->Open()) << "already open";
    Connection unknown("Engine=Oracle;Data Source=x");
    EXPECT_FALSE(unknown.Open());
    EXPECT_TRUE(unknown.lastError().description.contains("Oracle"));
}

TEST_F(ServerTest, ThePasswordIsInNoErrorText) {
    const QString password = g_server->password();
    const QString wrong = "Wr0ng-" + password.left(6) + "-Secret";
    std::vector<QString> texts;
    auto collect = [&](Connection& c) { texts.push_back(c.lastError().description); };
    {
        Connection c(g_server->connectionString("register", wrong));
        EXPECT_FALSE(c.Open());
        EXPECT_FALSE(c.lastErrorIsBusy());
        EXPECT_TRUE(c.lastError().description.contains("authentication failed"))
            << c.lastError().description.toStdString();
        collect(c);
        EXPECT_EQ(c.CheckFile(), Connection::FileState::NoAccess);
        collect(c);
    }
    {
        Connection c(g_server->connectionString("no_such_register"));
        EXPECT_FALSE(c.Open());
        collect(c);
        EXPECT_EQ(c.CheckFile(), Connection::FileState::Missing);
        collect(c);
    }
    {
        Connection c(g_server->connectionString("register")
                         .replace("Engine=PostgreSQL;", "Engine=PostgreSQL;SSLMode=sometimes;"));
        EXPECT_FALSE(c.Open());
        collect(c);
    }
    {
        Connection c(g_server->connectionString("register"));
        ASSERT_TRUE(c.Open());
        EXPECT_FALSE(c.Execute("SELECT ? FROM nowhere", {password}));
        collect(c);
        // The server quotes a value it cannot read in its message: here, the password.
        EXPECT_FALSE(c.Execute("SELECT ?::integer", {password}));
        EXPECT_TRUE(c.lastError().description.contains("invalid input syntax"))
            << c.lastError().description.toStdString();
        collect(c);
        EXPECT_EQ(c.ExecuteNonQuery("ALTER ROLE tb_admin PASSWORD ?", {password}), -1);
        collect(c);
    }
    for (const QString& text : texts) {
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(password)) << text.toStdString();
        EXPECT_FALSE(text.contains(wrong)) << text.toStdString();
    }
}

TEST_F(ServerTest, OverTcpTheSslModeIsTheClientLibrarys) {
    Connection::ServerSettings tcp;
    tcp.host = "127.0.0.1";
    tcp.port = g_server->port();
    tcp.database = "register";
    tcp.user = g_server->user();
    tcp.password = g_server->password();
    tcp.sslMode = "disable";
    Connection plain(Connection::serverConnectionString(tcp));
    EXPECT_TRUE(plain.Open()) << plain.lastError().description.toStdString();
    // This server has no certificate: a connection that requires encryption is refused, and said so.
    tcp.sslMode = "require";
    Connection secure(Connection::serverConnectionString(tcp));
    EXPECT_FALSE(secure.Open());
    EXPECT_TRUE(secure.lastError().description.contains("SSL"))
        << secure.lastError().description.toStdString();
    EXPECT_FALSE(secure.lastError().description.contains(g_server->password()));
    EXPECT_EQ(secure.CheckFile(), Connection::FileState::Unreachable);
}

TEST_F(ServerTest, CheckFileWantsTheTablesItIsGiven) {
    Connection c(g_server->connectionString("register"));
    const QStringList tables = {"tblVisitor", "tblConfig"};
    // The tables are made in the schema test, which this check does not look at: there are none.
    EXPECT_EQ(c.CheckFile(tables), Connection::FileState::Missing);
    EXPECT_TRUE(c.lastError().description.contains("tables")) << c.lastError().description.toStdString();
    EXPECT_FALSE(c.isOpen());
    EXPECT_EQ(c.CheckFile(), Connection::FileState::Sound) << "no tables asked for: the server answers";
    ASSERT_GE(con->ExecuteNonQuery("CREATE TABLE public.\"tblVisitor\" (\"ID\" bigint)"), 0) << error();
    EXPECT_EQ(c.CheckFile(tables), Connection::FileState::Missing) << "one of the two";
    ASSERT_GE(con->ExecuteNonQuery("CREATE TABLE public.\"tblConfig\" (\"Company\" text)"), 0) << error();
    EXPECT_EQ(c.CheckFile(tables), Connection::FileState::Sound) << c.lastError().description.toStdString();
    ASSERT_GE(con->ExecuteNonQuery("DROP TABLE public.\"tblVisitor\", public.\"tblConfig\""), 0) << error();
}

// Last: it stops the server (the fixture starts it again for any test after it).
TEST_F(ServerTest, AStoppedServerIsNamedAndAfterARestartOpenWorks) {
    makeTable(*con);
    ASSERT_EQ(con->ExecuteNonQuery("INSERT INTO tblAll (ID) VALUES (7)"), 1);
    ASSERT_TRUE(g_server->stop()) << g_server->error().toStdString();

    // The connection that was open has lost its server: worth trying again.
    EXPECT_FALSE(con->Execute("SELECT ID FROM tblAll"));
    EXPECT_TRUE(con->lastErrorIsBusy()) << error();
    con->Close();
    Connection fresh(connect());
    EXPECT_FALSE(fresh.Open());
    EXPECT_TRUE(fresh.lastError().description.contains("cannot be reached"))
        << fresh.lastError().description.toStdString();
    // The client library's hint ("Is the server running ...") comes after a tab: shown as a blank.
    EXPECT_FALSE(fresh.lastError().description.contains(QLatin1Char('\t')))
        << fresh.lastError().description.toStdString();
    EXPECT_FALSE(fresh.lastErrorIsBusy());
    EXPECT_EQ(fresh.CheckFile(), Connection::FileState::Unreachable);

    ASSERT_TRUE(g_server->start()) << g_server->error().toStdString();
    ASSERT_TRUE(fresh.Open()) << fresh.lastError().description.toStdString();
    auto rs = fresh.Execute("SELECT ID FROM tblAll");
    ASSERT_TRUE(rs) << fresh.lastError().description.toStdString();
    EXPECT_EQ(rs->value(0, 0), QVariant(qint64(7)));
}

} // namespace
