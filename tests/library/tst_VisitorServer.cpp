/*
 * Runs the register on a PostgreSQL server and compares it with the file-based one. A global
 * environment provides the server, and each register asked for gets a database of its own with
 * tables made by the schema functions, so tests share the server but no rows. One part checks the
 * schema itself, another writes the same visits to both engines and expects the same recordsets
 * from the same statements, and the last drives a Visit whose connection has been replaced by one
 * to the server. The visits have to be written in the same order on both sides, because statements
 * that select by ID rely on equal numbering.
 */
#include "LibraryTestSupport.h"
#include "MockClock.h"
#include "PrivateServerEnvironment.h"
#include "TempProgramFolder.h"
#include "VisitorSchema.h"
#include "core/InstallSettings.h"
#include "core/JetDate.h"
#include "data/Connection.h"
#include "data/PgTranslator.h"

#include <gtest/gtest.h>

#include <limits>

// Lets googletest print a QString as readable text when a comparison fails. It finds this function
// by the namespace of the argument, so it has to stand in the global namespace, where QString is,
// and not in the unnamed one below.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using tb::Connection;
using tb::JetDate::naive;

namespace {

// Registered while the program's static objects are set up, which is before the tests run, as
// googletest requires. Googletest takes ownership of the environment and deletes it, so nothing
// here may do so.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new PrivateServerEnvironment());

// Numbers the databases of this run (register1, register2 and so on), so that no two tests ask the
// server for the same name.
int g_databases = 0;

// A new database on the server, with the register's tables made by the schema function.
QString newServerRegister() {
    const QString name = QStringLiteral("register%1").arg(++g_databases);
    // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
    // function that returns a string. After a failure the connection string is still returned, and
    // the calling test goes on until its own check of the connection stops it.
    EXPECT_TRUE(g_server->createDatabase(name)) << g_server->error().toStdString();
    QString reason;
    EXPECT_TRUE(VisitorSchema::CreateOnServer(g_server->connectionString(name), &reason))
        << reason.toStdString();
    return g_server->connectionString(name);
}

class ServerRegisterTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so a server that did not start is
    // reported with its reason instead of being used through a null pointer. The test fails in
    // that case; it is not skipped.
    void SetUp() override {
        ASSERT_TRUE(g_server && g_serverFailure.isEmpty()) << g_serverFailure.toStdString();
    }
};

TEST_F(ServerRegisterTest, TheSchemaIsMadeOnlyWhereItIsMissingAndKeepsTheData) {
    const QString connect = newServerRegister();
    Connection con(connect);
    ASSERT_TRUE(con.Open()) << con.lastError().description.toStdString();
    ASSERT_EQ(con.ExecuteNonQuery("INSERT INTO tblVisitor (VisitorID, FullName, CheckInDate, CheckInTime) "
                                  "VALUES (?, ?, ?, ?)",
                                  {"V-1", "Ann Lee", tb::JetDate::fromDate(QDate(2026, 12, 17)),
                                   tb::JetDate::fromTime(QTime(9, 15))}),
              1)
        << con.lastError().description.toStdString();
    QString reason;
    // The second run, on a database that already has the tables and a visit. It has to succeed and
    // leave the row alone, so creating the schema can be repeated.
    ASSERT_TRUE(VisitorSchema::CreateOnServer(connect, &reason)) << reason.toStdString();
    auto rs = con.Execute("SELECT * FROM tblVisitor");
    ASSERT_TRUE(rs) << con.lastError().description.toStdString();
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->field("FullName"), QVariant("Ann Lee"));
    // The insert did not name CheckedOut, so this NO is the default of the column.
    EXPECT_EQ(rs->field("CheckedOut"), QVariant("NO"));
    EXPECT_EQ(rs->field("CheckInTime").toDateTime(), tb::JetDate::timeOnly(QTime(9, 15)));
    // The same fields, in the same order and spelling, as the file's.
    TempProgramFolder folder;
    // A register file beside the server's, read with the same statement. SELECT * returns the
    // columns in table order, which makes the comparison by position one of the two table
    // definitions.
    Connection file(Connection::connectionString(folder.databaseFile(),
                                                 tb::InstallSettings::databasePassword(folder.path())));
    ASSERT_TRUE(file.Open());
    auto fileFields = file.Execute("SELECT * FROM tblVisitor");
    ASSERT_TRUE(fileFields);
    // Asserted before the loop, which uses one index for both sets and would run past the shorter
    // one.
    ASSERT_EQ(rs->fieldCount(), fileFields->fieldCount());
    for (int c = 0; c < rs->fieldCount(); ++c) {
        EXPECT_EQ(rs->fieldName(c), fileFields->fieldName(c));
        EXPECT_EQ(rs->isDateTimeField(c), fileFields->isDateTimeField(c)) << c;
    }
    // Each ID from the sequence, never handed out twice; the database refuses a second VisitorID.
    EXPECT_EQ(con.ExecuteNonQuery("INSERT INTO tblVisitor (VisitorID) VALUES (?)", {"V-1"}), -1);
    // CheckedOut takes no text but its known values: the visit with MAYBE is turned away by the
    // database itself, whatever program sends it.
    EXPECT_EQ(
        con.ExecuteNonQuery("INSERT INTO tblVisitor (VisitorID, CheckedOut) VALUES (?, ?)", {"V-2", "MAYBE"}),
        -1);
    // Exactly one row is deleted, which also shows that neither refused insert left anything
    // behind.
    ASSERT_EQ(con.ExecuteNonQuery("DELETE FROM tblVisitor"), 1);
    ASSERT_EQ(con.ExecuteNonQuery("INSERT INTO tblVisitor (VisitorID) VALUES (?)", {"V-3"}), 1);
    auto ids = con.Execute("SELECT MAX(ID) AS [NewVisitorID] FROM tblVisitor");
    ASSERT_TRUE(ids);
    // The table was emptied before V-3 went in. Numbering that began again would give 1, so a
    // higher number shows that the sequence went on.
    EXPECT_GT(ids->field("NewVisitorID").toLongLong(), 1);
    // The statements are written in the server's own terms: the translation leaves them as they are.
    for (const QString& statement : VisitorSchema::ServerStatements())
        EXPECT_EQ(tb::PgTranslator::translate(statement, {}).sql, statement);
}

TEST_F(ServerRegisterTest, AnUnreachableOrEmptyServerIsNamedAtStartUp) {
    ASSERT_TRUE(g_server->createDatabase("empty")) << g_server->error().toStdString();
    // A database that can be reached but has no tables is Missing, and the same check finds it
    // Sound once the schema has been made.
    EXPECT_EQ(Connection(g_server->connectionString("empty")).CheckFile(VisitorSchema::Tables()),
              Connection::FileState::Missing);
    EXPECT_EQ(Connection(newServerRegister()).CheckFile(VisitorSchema::Tables()),
              Connection::FileState::Sound);
    QString reason;
    // The reason may be shown to a user, so the password from the connection string must not
    // appear in it.
    EXPECT_FALSE(
        VisitorSchema::CreateOnServer(g_server->connectionString("empty", "not-the-password"), &reason));
    EXPECT_FALSE(reason.contains("not-the-password")) << reason.toStdString();
    // A connection string for a file is refused too: CreateOnServer does not make its tables in a
    // file.
    EXPECT_FALSE(VisitorSchema::CreateOnServer(Connection::connectionString("/tmp/x.mdb", "pw"), &reason));
}

// The visits both registers get, written as the library writes them (dates as numbers of days).
struct VisitRow {
    const char* visitorId;
    // A QVariant and not a string, as are the two fields below, so that a row can hold a real
    // null. V-7 has no full name and V-3 no reason, and nulls are a point where two engines may
    // sort or group differently.
    QVariant fullName;
    QVariant lastName;
    QVariant reason;
    const char* checkedOut;
    // Counted back from kToday, so 30 is 17 November 2026. The time of day is given apart, as it
    // is stored apart.
    int checkInDaysAgo;
    QTime checkInTime;
    // Besides -1, the values -2 and -3 put the check-out one and two days after kToday. The clock
    // of the comparison stands at 11:00 on kToday, so Now() + 1 is the 18th at 11:00: V-6, out on
    // the 18th, falls before it and V-9, out on the 19th, does not.
    int checkOutDaysAgo; // -1: not checked out
};

// CheckedOut and the check-out columns are left out, so a visit starts as present by the default
// of the table. The twenty placeholders are filled by position, and the parameter list in
// writeVisits has to keep this order of columns.
const QString kInsert =
    QStringLiteral("INSERT INTO tblVisitor "
                   "(VisitorID,Company,FName,MName,LName,Add1,Add2,City,State,Zip,Country,Phone1,Email,"
                   "Miles,Reason,Badge,Visiting,CheckInDate,CheckInTime,FullName) VALUES "
                   "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");

// The fixed day of the visits, the limits and the clock. If they did not share it, the visits
// meant to lie around Now() + 1 would shift.
const QDate kToday(2026, 12, 17);

// Writes the same rows in the same order to whichever register it is given, so that on a new one
// the IDs run alike on both engines. A failed ASSERT in here leaves only this function: the
// calling test carries on with the rows written so far.
void writeVisits(Connection& con) {
    // The names mix upper and lower case, accents, an apostrophe and several scripts, because
    // sorting and comparing text is where the engines are most likely to part. "Meeting" and
    // "meeting" do the same for the grouping by reason.
    const VisitRow visits[] = {
        {"V-1", "anna Smith", "SMITH", "Meeting", "YES", 30, QTime(9, 0), 30},
        {"V-2", "Bob O'Hara", "O'HARA", "Delivery", "NO", 0, QTime(10, 15, 30, 250), -1},
        {"V-3", "Émile Zola", "ZOLA", QVariant(), "YES", 400, QTime(0, 0), 399},
        {"V-4", "zoë Ångström", "ÅNGSTRÖM", "Meeting", "YES", 2, QTime(23, 59, 59, 999), 1},
        {"V-5", "王小明", "王", "Interview", "NO", 0, QTime(8, 0), -1},
        {"V-6", "김민준", "김", "Meeting", "YES", 0, QTime(7, 45), -1 - 1},
        {"V-7", QVariant(), "SMITHERS", "Delivery", "YES", 10, QTime(12, 0), 9},
        {"V-8", "ANNA Smithson", "SMITHSON", "Meeting", "NO", 1, QTime(13, 30), -1},
        {"V-9", "محمد الأحمد", "الأحمد", "meeting", "YES", 5, QTime(14, 0), -3},
        {"V-10", "Bo", "BO", "Delivery", "YES", 0, QTime(6, 0), 0},
        // Before "Bob O'Hara" in the file's NOCASE order, after it byte by byte.
        {"V-11", "bill Jones", "JONES", "Meeting", "NO", 0, QTime(9, 30), -1},
    };
    for (const VisitRow& v : visits) {
        QVariantList params = {v.visitorId,
                               "Acme",
                               "First",
                               "",
                               v.lastName,
                               "1 Road",
                               "",
                               "Town",
                               "ST",
                               "12345",
                               "Land",
                               "555",
                               "a@b.c",
                               12,
                               v.reason,
                               "B1",
                               "Host",
                               tb::JetDate::fromDate(kToday.addDays(-v.checkInDaysAgo)),
                               tb::JetDate::fromTime(v.checkInTime),
                               v.fullName};
        ASSERT_EQ(con.ExecuteNonQuery(kInsert, params), 1) << con.lastError().description.toStdString();
        // A visit with -1 stays as inserted. For the others the check-out is written by a second
        // statement, as the library does it, and one changed row is expected.
        if (v.checkOutDaysAgo != -1) {
            // -2 and -3: checked out "in the future", to tell Now() + 1 apart.
            const int ago = v.checkOutDaysAgo == -2 ? -1 : v.checkOutDaysAgo == -3 ? -2 : v.checkOutDaysAgo;
            ASSERT_EQ(con.ExecuteNonQuery("UPDATE tblVisitor SET CheckedOut = 'YES',CheckOutTime = ?,"
                                          "CheckOutdate = ? WHERE VisitorID = ?;",
                                          {tb::JetDate::fromTime(QTime(17, 5)),
                                           tb::JetDate::fromDate(kToday.addDays(-ago)), v.visitorId}),
                      1)
                << con.lastError().description.toStdString();
        }
    }
    // One profile row, so that the read of tblConfig has something to compare. Add2 is null and
    // Phone2 is empty: the two have to stay different on both engines.
    ASSERT_EQ(
        con.ExecuteNonQuery("INSERT INTO tblConfig (Company,Add1,Add2,City,State,Zip,Country,Phone1,Phone2,"
                            "Email,URL) VALUES (?,?,?,?,?,?,?,?,?,?,?);",
                            {"Marrowfen Ltd", "1 Mill Lane", QVariant(), "Tallow", "MF", "MF1 2AB", "UK",
                             "01234", "", "desk@example.com", "https://example.com"}),
        1);
}

struct Read {
    const char* name;
    QString sql;
    QVariantList params;
    bool ordered = true; // false: the statement names no order, so the rows are compared as a set
    // True for a statement that has to go through ExecuteShape, which gives parent rows with a
    // chapter of child rows each, so the chapters are compared as well.
    bool shape = false;
};

// The reads of the library (visit.cpp), the reports (DataReport) and the report lists (ListRows), each
// as they are written there.
QList<Read> reads() {
    // The two limits are passed in different forms on purpose of coverage: this one through
    // fromDate, the next through dateOnly as a date-time. Before 14 December lie the check-outs of
    // V-1, V-3 and V-7; the limit of a year ago, 17 December 2025, leaves out V-3, which left 399
    // days before kToday.
    const QVariant cutOff = tb::JetDate::fromDate(kToday.addDays(-3));
    const QVariant yearAgo = tb::JetDate::dateOnly(kToday.addDays(-365));
    // The parameters are chosen to find rows among the eleven visits. "newest visits" takes IDs
    // above 11 - 4 = 7, which are 8 to 11. "last names beginning" sets its upper limit at SMITH
    // followed by the highest code point, so SMITH, SMITHERS and SMITHSON lie inside. "list
    // fields" has a condition that is never true and returns columns without rows.
    return {
        {"all in ID ranges",
         "SELECT * FROM tblVisitor WHERE ID BETWEEN ? AND ? ORDER BY ID;",
         {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}},
        {"ID bounds", "SELECT MIN(ID), MAX(ID) FROM tblVisitor;", {}},
        {"present, for the pick list",
         "SELECT VisitorID, Badge, FullName, Company, CheckInDate, CheckInTime FROM tblVisitor WHERE "
         "CheckedOut = "
         "'NO' ORDER BY ID;",
         {}},
        {"checked out before tomorrow",
         "SELECT VisitorID FROM tblVisitor WHERE CheckedOut = 'YES' AND CheckOutDate < Now() + 1;",
         {},
         false},
        {"present", "SELECT VisitorID FROM tblVisitor WHERE CheckedOut = 'NO';", {}, false},
        {"exists", "SELECT 1 FROM tblVisitor WHERE VisitorID = ? LIMIT 1;", {"V-4"}},
        {"count before",
         "SELECT COUNT(*) AS [Visits] FROM tblVisitor WHERE CheckedOut = 'YES' AND CheckOutDate < ?;",
         {cutOff}},
        {"purge counts",
         "SELECT (SELECT COUNT(*) FROM tblVisitor WHERE CheckedOut = 'YES' AND CheckOutDate < ?), COUNT(*) "
         "FROM "
         "tblVisitor;",
         {cutOff}},
        {"newest visits",
         "SELECT ID, LName, FName, Company FROM tblVisitor WHERE ID > (SELECT COALESCE(MAX(ID), 0) FROM "
         "tblVisitor) "
         "- ? ORDER BY ID DESC;",
         {qint64(4)}},
        {"last names beginning",
         "SELECT ID, LName, FName, Company FROM tblVisitor WHERE ID IN (SELECT ID FROM tblVisitor WHERE "
         "LName >= ? "
         "AND LName < ? AND +ID < ? ORDER BY +ID DESC LIMIT ?) ORDER BY ID DESC;",
         {"SMITH", QStringLiteral("SMITH") + QString::fromUcs4(U"\U0010FFFF", 1),
          std::numeric_limits<qint64>::max(), qint64(256)}},
        {"visits by ID",
         "SELECT * FROM tblVisitor WHERE ID IN (NULL,?,?) ORDER BY ID DESC;",
         {qint64(2), qint64(7)}},
        {"profile", "SELECT * FROM tblConfig;", {}},
        {"report: current visitors",
         "SELECT Badge, Company, FullName, CheckInDate, Visiting, CheckInTime, Reason, CheckedOut FROM "
         "tblVisitor "
         "WHERE CheckedOut = 'NO' ORDER BY FullName",
         {}},
        {"report: checked out",
         "SELECT Badge, FullName, Company, Visiting, Reason, CheckOutDate, CheckoutTime, CheckedOut, "
         "VisitorID "
         "FROM tblVisitor WHERE CheckOutDate < Now() + 1 AND CheckOutDate >= ? AND CheckedOut = 'YES' "
         "ORDER BY ID DESC",
         {yearAgo}},
        {"report: out profile",
         "SELECT FullName, Company,Badge, Add1, City, State, Zip, Country, Email, Phone1, Reason, Visiting, "
         "CheckInDate, CheckInTime, CheckOutDate, CheckOutTime, VisitorID FROM tblVisitor WHERE VisitorID = "
         "? AND "
         "CheckedOut = 'YES'",
         {"V-4"}},
        {"report: reasons",
         " SHAPE {SELECT VisitorID, Reason, Visiting, FullName, Company, CheckInDate, CheckInTime, "
         "CheckOutDate, "
         "CheckOutTime FROM tblVisitor WHERE CheckedOut = 'YES' ORDER BY FullName}  AS cmdReason COMPUTE "
         "cmdReason BY 'Reason'",
         {},
         true,
         true},
        {"list keys: current visitors",
         "SELECT ID, CheckInDate FROM tblVisitor WHERE CheckedOut = 'NO' ORDER BY FullName, ID",
         {}},
        {"list keys: checked out",
         "SELECT ID, CheckOutDate FROM tblVisitor WHERE CheckOutDate < Now() + 1 AND CheckOutDate >= ? AND "
         "CheckedOut = 'YES'",
         {yearAgo},
         false},
        {"list keys: reasons, a range of ID",
         "SELECT ID, CheckOutDate, Reason, FullName, VisitorID FROM tblVisitor NOT INDEXED WHERE CheckedOut "
         "= "
         "'YES' AND ID BETWEEN ? AND ?",
         {qint64(2), qint64(9)},
         false},
        {"list window",
         "SELECT ID, Badge, FullName FROM tblVisitor WHERE ID IN (?,?,?)",
         {qint64(3), qint64(1), qint64(9)},
         false},
        {"list fields", "SELECT VisitorID, Reason, CheckOutTime FROM tblVisitor WHERE 0", {}},
    };
}

// A row as its cells are stored, kinds included, so that "reads the same" means the same to a list that
// reads the cells.
QString rowText(const tb::Recordset& rs, int row) {
    QString text;
    // One view for each field, filled by the call below. The views are read at once and turned
    // into text, so nothing here keeps them after the row is done.
    std::vector<tb::Recordset::CellView> cells(std::size_t(rs.fieldCount()));
    rs.cellViews(row, cells.data(), rs.fieldCount());
    for (const auto& cell : cells) {
        // The prefix keeps the kinds apart: the number 12 becomes "i:12" and the text 12 becomes
        // "t:12", a null becomes "null" and an empty text "t:". Without it, such pairs would look
        // equal.
        switch (cell.kind) {
        case tb::Recordset::CellView::Kind::Null:
            text += "null";
            break;
        case tb::Recordset::CellView::Kind::Integer:
            text += "i:" + QString::number(cell.integer);
            break;
        case tb::Recordset::CellView::Kind::Real:
            // Seventeen significant digits are enough to tell any two doubles apart, so a date or
            // time stored a trifle off shows up instead of being rounded away.
            text += "r:" + QString::number(cell.real, 'g', 17);
            break;
        case tb::Recordset::CellView::Kind::Text:
            // The length comes from the cell and not from a terminating zero, so the text is taken
            // whole.
            text += "t:" + QString::fromUtf8(cell.utf8, cell.bytes);
            break;
        }
        text += " | ";
    }
    return text;
}

// Compares fields, number of rows and cells. The asserts on the two sizes come before the loops
// that use one index for both sets, and a failed one ends only this function, not the test that
// called it.
void expectSameSets(const tb::Recordset& file, const tb::Recordset& server, bool ordered) {
    ASSERT_EQ(server.fieldCount(), file.fieldCount());
    for (int c = 0; c < file.fieldCount(); ++c) {
        EXPECT_EQ(server.fieldName(c), file.fieldName(c));
        EXPECT_EQ(server.isDateTimeField(c), file.isDateTimeField(c)) << file.fieldName(c).toStdString();
    }
    ASSERT_EQ(server.RecordCount(), file.RecordCount());
    QStringList fileRows, serverRows;
    for (int row = 0; row < file.RecordCount(); ++row) {
        fileRows << rowText(file, row);
        serverRows << rowText(server, row);
        for (int c = 0; c < file.fieldCount(); ++c) {
            // Comparing by position is meaningful only when the statement fixes the order.
            // Otherwise row 0 of each side may be a different visit.
            if (ordered) {
                EXPECT_EQ(server.value(row, c), file.value(row, c))
                    << "row " << row << ", " << file.fieldName(c).toStdString();
            }
        }
    }
    // Without an order the rows are sorted as texts on both sides. Equal lists then mean the same
    // rows, each as often as on the other side.
    if (!ordered) {
        fileRows.sort();
        serverRows.sort();
    }
    EXPECT_EQ(serverRows, fileRows);
}

TEST_F(ServerRegisterTest, TheLibrarysAndReportsReadsGiveTheSameRecordsetsOnBothEngines) {
    // Holds the time at 11:00 on kToday, so Now() + 1 means the same moment in both runs of a
    // statement, however long lies between them.
    MockClock clock(naive(kToday, QTime(11, 0)));
    TempProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    Connection file(Connection::connectionString(folder.databaseFile(),
                                                 tb::InstallSettings::databasePassword(folder.path())));
    Connection server(newServerRegister());
    ASSERT_TRUE(file.Open()) << file.lastError().description.toStdString();
    ASSERT_TRUE(server.Open()) << server.lastError().description.toStdString();
    // Both registers are new and get the same rows in turn, so V-1 has the same ID in each.
    // Statements that ask for IDs 2 and 7, or 2 to 9, depend on it.
    writeVisits(file);
    writeVisits(server);

    for (const Read& read : reads()) {
        // Adds the name of the read to failures reported from inside expectSameSets, which would
        // otherwise not tell which statement they belong to.
        SCOPED_TRACE(read.name);
        std::unique_ptr<tb::Recordset> a, b;
        // The sets belong to this pass of the loop and are released before the next statement
        // runs.
        if (read.shape) {
            a = file.ExecuteShape(read.sql, read.params);
            b = server.ExecuteShape(read.sql, read.params);
        } else {
            a = file.Execute(read.sql, read.params);
            b = server.Execute(read.sql, read.params);
        }
        ASSERT_TRUE(a) << file.lastError().description.toStdString();
        ASSERT_TRUE(b) << server.lastError().description.toStdString();
        expectSameSets(*a, *b, read.ordered);
        if (read.shape) {
            // The parent rows have already been compared in order, so the same row number is the
            // same reason on both sides. Its chapter is compared in order too, because the inner
            // statement sorts by FullName.
            for (int row = 0; row < a->RecordCount(); ++row) {
                const tb::Recordset* fileChapter = a->chapter(row, "cmdReason");
                const tb::Recordset* serverChapter = b->chapter(row, "cmdReason");
                ASSERT_TRUE(fileChapter && serverChapter);
                expectSameSets(*fileChapter, *serverChapter, true);
            }
        }
        // Not a read that finds nothing on both: each one finds something but the last.
        if (QString(read.name) != "list fields") {
            // Two empty sets would be equal as well, so without this check a read that both
            // engines answer with nothing would pass unnoticed.
            EXPECT_GT(a->RecordCount(), 0);
        }
    }
}

// The library as it is, given a connection to the server: what works with the data layer alone.
class LibraryOnServerTest : public LibraryTest {
protected:
    // The base SetUp has to be called by hand, since this override replaces it, and it comes first
    // so that what the library tests rely on is in place before the server is checked.
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_TRUE(g_server && g_serverFailure.isEmpty()) << g_serverFailure.toStdString();
    }
};

TEST_F(LibraryOnServerTest, CheckInListCheckOutAndProfileRunOnTheServer) {
    Visit visit;
    // The Visit takes over the connection through the unique_ptr. It has to be handed over before
    // the first operation, or that operation would not run on the server.
    visit.setConDataBase(std::make_unique<Connection>(newServerRegister()));
    const QDateTime today = tb::JetDate::dateOnly(QDate(2026, 12, 17));
    QString id;
    // No identifier is passed: the call picks it and writes it to id. On an empty register that is
    // V-1.
    ASSERT_TRUE(visit.CheckInNewVisitor(visitTexts(QString(), "SMITH"), 5, today,
                                        tb::JetDate::timeOnly(QTime(9, 15)), &id));
    EXPECT_EQ(id, "V-1");
    // Here the caller names the visit itself. V-50 leaves a gap, so V-2 has to be reported as
    // missing.
    ASSERT_TRUE(
        visit.CheckInVisitor(visitTexts("V-50", "jones"), 7, today, tb::JetDate::timeOnly(QTime(9, 40))));
    EXPECT_TRUE(visit.VisitorExists("V-1"));
    EXPECT_FALSE(visit.VisitorExists("V-2"));

    auto present = visit.LoadCurrentVisitors();
    ASSERT_TRUE(present);
    ASSERT_EQ(present->RecordCount(), 2);
    // The file's NOCASE order: "jones" before "SMITH".
    EXPECT_EQ(present->value(0, present->fieldIndex("VisitorID")), QVariant("V-50"));
    // Row 1 is SMITH, checked in first but second by name, and her 09:15 has to come back from the
    // time column as a plain time.
    EXPECT_EQ(present->value(1, present->fieldIndex("CheckInTime")).toDateTime(),
              tb::JetDate::timeOnly(QTime(9, 15)));

    ASSERT_TRUE(visit.CheckOutVisitor("V-1", tb::JetDate::timeOnly(QTime(16, 45)), today));
    // V-1 was checked out on the 17th, so it is in this list only if the clock and the server's
    // comparison agree on what lies before tomorrow.
    auto out = visit.RefreshFiles(Visit::CheckedOutBeforeTomorrow);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->RecordCount(), 1);
    EXPECT_EQ(out->field("VisitorID"), QVariant("V-1"));
    // The limit is a midnight and excludes itself: a check-out dated the 17th counts as before the
    // 18th but not as before the 17th.
    EXPECT_EQ(visit.CountCheckedOutBefore(QDate(2026, 12, 18)), 1);
    EXPECT_EQ(visit.CountCheckedOutBefore(QDate(2026, 12, 17)), 0);

    // Only the beginning of a last name is given. "SMI" finds SMITH, who has already left, and not
    // jones.
    auto returning = visit.LoadReturningVisitors("SMI", QString(), QString(), 5);
    ASSERT_TRUE(returning);
    EXPECT_EQ(returning->RecordCount(), 1);
    EXPECT_EQ(visit.LoadVisitors()->RecordCount(), 2);
    // Collects the first cell of each row. The text is copied out of the cell at once, as the
    // cells are passed as a bare pointer. When a part starts again, the identifiers collected so
    // far are dropped, so that rows sent a second time are not listed twice.
    struct Sink : tb::RowSink {
        QStringList ids;
        void beginParts(int) override {}
        void restartPart(int) override { ids.clear(); }
        void addRow(int, const tb::Recordset::CellView* cells, int) override {
            ids << QString::fromUtf8(cells[0].utf8, cells[0].bytes);
        }
    } rows;
    ASSERT_TRUE(visit.LoadListRows(Visit::ListRows::All, rows));
    // The order is that of check-in and not that of the names, by which V-50 (jones) would come
    // first.
    EXPECT_EQ(rows.ids, QStringList({"V-1", "V-50"}));

    ASSERT_TRUE(visit.AddConfig(profileTexts()));
    // The update has to replace the profile just added, so the read afterwards gives the new
    // company name.
    ASSERT_TRUE(visit.UpdateConfig(profileTexts("Fen Road School")));
    auto profile = visit.LoadConfig();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->field("Company"), QVariant("Fen Road School"));

    // Set before the purge, which asks while it runs. V-50 has to be gone afterwards, as seen by
    // the same check that found V-1 earlier.
    prompt.answer(tb::PromptAnswer::Yes);
    EXPECT_TRUE(visit.PurgeVisitors("V-50"));
    EXPECT_FALSE(visit.VisitorExists("V-50"));
    // The purge question was the only box: no operation reported an error.
    EXPECT_EQ(prompt.requests().size(), 1);
}

} // namespace
