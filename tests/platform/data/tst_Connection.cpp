/*
 * Runs Connection against encrypted register files in temporary folders, from the reading of the
 * connection string to what ends up on disk. The fixture takes the password from its folder's
 * settings and builds the connection string; open() hands back a ready connection, and a test that
 * needs a second view of the file opens another one. Result codes are often compared by their low
 * byte, because SQLite puts finer detail in the higher bits. Where a test damages or reads the raw
 * file, any connection it used has gone out of scope first.
 */
#include "MockClock.h"
#include "ShortBusyTimeout.h"
#include "TempProgramFolder.h"
#include "core/InstallSettings.h"
#include "core/JetDate.h"
#include "data/Connection.h"
#include "data/KeyDerivation.h"

#include <sqlcipher/sqlite3.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// Readable failure output for texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using tb::Connection;
using tb::JetDate::naive;

namespace {

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QString password() const { return tb::InstallSettings::databasePassword(folder.path()); }
    // The password goes in unquoted, so this form suits only one without a semicolon. Tests that
    // use open() also exercise the backslashes and the long Jet key names.
    QString connect(const QString& pw) const {
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.path() +
               "\\mdb\\visits.mdb;Jet OLEDB:Database Password=" + pw +
               ";User ID=;Persist Security Info=False;";
    }
    QString connect() const { return connect(password()); }

    // ASSERT cannot be used in a function that returns a value, so a failed open is only recorded
    // and the caller still gets a non-null but closed connection.
    std::unique_ptr<Connection> open() {
        auto c = std::make_unique<Connection>(connect());
        EXPECT_TRUE(c->Open()) << c->lastError().description.toStdString();
        return c;
    }

    // The ASSERT leaves only this helper; the calling test records the failure and goes on.
    // Without further arguments the visit is not checked out and its check-out date is null.
    void insertVisit(Connection& c, const QString& visitorId, const QString& fullName,
                     const QVariant& checkOutDate = QVariant(), const QString& checkedOut = "NO") {
        ASSERT_EQ(c.ExecuteNonQuery("INSERT INTO tblVisitor (VisitorID, FullName, CheckedOut, CheckOutDate) "
                                    "VALUES (?, ?, ?, ?)",
                                    {visitorId, fullName, checkedOut, checkOutDate}),
                  1)
            << c.lastError().description.toStdString();
    }

    TempProgramFolder folder;
};

TEST_F(ConnectionTest, ReportStyleConnectionStringFindsTheFileWhateverTheCase) {
    QDir::setCurrent(folder.path());
    Connection c("PROVIDER=MSDataShape;DATA PROVIDER=MICROSOFT.JET.OLEDB.4.0;Data Source=mdb\\Visits.mdb;"
                 "Persist Security Info=False;Jet OLEDB:Database Password=" +
                 password() + ";");
    EXPECT_EQ(c.dataSource(), folder.databaseFile());
    EXPECT_TRUE(c.Open()) << c.lastError().description.toStdString();
}

// Key names match in upper or lower case, blanks around the equals sign do not count, and both
// kinds of quotes are taken off the value.
TEST_F(ConnectionTest, QuotedValuesMayHoldSemicolons) {
    Connection c("data source=\"" + folder.databaseFile() + "\"; DATABASE PASSWORD = '" + password() + "'");
    EXPECT_TRUE(c.Open()) << c.lastError().description.toStdString();
}

struct OpenFailure {
    const char* name;
    std::function<void(const QString& file)> damage;
    int primaryCode;
};

class ConnectionOpenFailure : public ConnectionTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(ConnectionOpenFailure, GivesAClearErrorWithoutThePassword) {
    GetParam().damage(folder.databaseFile());
    Connection c(connect());
    EXPECT_FALSE(c.Open());
    EXPECT_FALSE(c.isOpen());
    // SQLite may return an extended code with the primary one in its low byte:
    // SQLITE_CANTOPEN_ISDIR is 526, and 526 & 0xff is 14, SQLITE_CANTOPEN.
    EXPECT_EQ(c.lastError().number & 0xff, GetParam().primaryCode) << c.lastError().number;
    EXPECT_FALSE(c.lastError().description.isEmpty());
    EXPECT_FALSE(c.lastError().description.contains(password()));
    EXPECT_EQ(c.Execute("SELECT 1"), nullptr); // and every later step fails cleanly
    EXPECT_EQ(c.lastError().number, SQLITE_MISUSE);
}

void writeFile(const QString& file, const QByteArray& bytes) {
    QFile::remove(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Plain SQLite takes a zero-length file for a new database, so Empty checks that Open() refuses it
// instead of starting a blank register. The two cut sizes aim at different depths: 10 bytes end
// inside the 16-byte salt at the head of the file, 3000 inside the first page of 4096.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionOpenFailure,
    ::testing::Values(
        OpenFailure{"Missing", [](const QString& f) { QFile::remove(f); }, SQLITE_CANTOPEN},
        OpenFailure{"Folder",
                    [](const QString& f) {
                        QFile::remove(f);
                        QDir().mkpath(f);
                    },
                    SQLITE_CANTOPEN},
        OpenFailure{"Empty", [](const QString& f) { writeFile(f, {}); }, SQLITE_NOTADB},
        OpenFailure{"ShorterThanItsSalt", [](const QString& f) { QFile::resize(f, 10); }, SQLITE_NOTADB},
        OpenFailure{"CutInsideFirstPage", [](const QString& f) { QFile::resize(f, 3000); }, SQLITE_NOTADB},
        OpenFailure{"PlainText", [](const QString& f) { writeFile(f, QByteArray(8192, 'x')); },
                    SQLITE_NOTADB},
        OpenFailure{"FirstPageScrambled",
                    [](const QString& f) {
                        QFile file(f);
                        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                        // Offset 100 is past the salt, so the right key is still derived and it is
                        // the check of the page's contents that fails.
                        file.seek(100);
                        file.write(QByteArray(200, '\x5a'));
                    },
                    SQLITE_NOTADB}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectionTest, WrongPasswordIsRefusedAndNotRepeated) {
    // The upper-case variant is wrong only while the fixture's password holds a lower-case letter,
    // and the first one only while that password is not ab1234.
    for (const QString& wrong :
         {QStringLiteral("ab1234"), QString(), password() + "x", password().toUpper()}) {
        Connection c(connect(wrong));
        EXPECT_FALSE(c.Open()) << wrong.toStdString();
        EXPECT_EQ(c.lastError().number, SQLITE_NOTADB);
        EXPECT_TRUE(c.lastError().description.contains("password is wrong"));
        // contains() is true for an empty text, so the check would fail for the empty password
        // whatever the message said.
        if (!wrong.isEmpty()) {
            EXPECT_FALSE(c.lastError().description.contains(wrong));
        }
    }
}

TEST_F(ConnectionTest, CutFileFailsAtTheFirstReadNotWithACrash) {
    QFile::resize(folder.databaseFile(), 8192); // the first two pages are intact, the tables' pages gone
    Connection c(connect());
    // Whether the open succeeds depends on how much of the file Open() reads, so both outcomes are
    // allowed; each must end in a reported error.
    if (c.Open()) {
        EXPECT_EQ(c.Execute("SELECT * FROM tblVisitor;"), nullptr);
        EXPECT_TRUE(c.lastError().isError());
    } else {
        EXPECT_TRUE(c.lastError().isError());
    }
}

// A damaged page inside a register that opens: the statement that reaches it fails and says what to do.
TEST_F(ConnectionTest, ADamagedPageSaysTheRegisterMustBeRestored) {
    {
        // 3000 rows spread the table over many pages, so that the middle of the file falls among
        // them. The block closes the connection before the file is changed beneath it.
        auto c = open();
        ASSERT_EQ(c->ExecuteNonQuery(
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                      "INSERT INTO tblVisitor (VisitorID, FullName) SELECT 'V-' || i, 'NAME' || i FROM n;"),
                  3000);
    }
    QFile file(folder.databaseFile());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Integer division rounds the middle down to a page start, then the write goes 500 bytes in.
    // For a file of 101 pages, 413696 bytes: 206848 / 4096 is 50, times 4096 is 204800, plus 500
    // is 205300.
    file.seek(file.size() / 2 / 4096 * 4096 + 500);
    file.write(QByteArray(64, '\x5a'));
    file.close();
    // The first page is untouched, so the register still opens and the damage shows only when a
    // statement reads the spoiled page.
    auto c = open();
    EXPECT_EQ(c->Execute("SELECT * FROM tblVisitor;"), nullptr);
    EXPECT_TRUE(c->lastError().description.contains("restore mdb/visits.mdb from a backup"))
        << c->lastError().number << " " << c->lastError().description.toStdString();
    EXPECT_EQ(c->CheckFile(), Connection::FileState::Damaged);
}

TEST_F(ConnectionTest, TheKeyIsDerivedOncePerProcess) {
    auto first = open();
    first->Close();
    // The baseline is taken after the first open, which may itself have to derive a key. That
    // connection is already closed, so the derived key must be kept by the process and not by the
    // connection.
    const int derivations = tb::KeyDerivation::derivationCount();
    for (int i = 0; i < 5; ++i)
        open();
    EXPECT_EQ(tb::KeyDerivation::derivationCount(), derivations);
}

// An acknowledged commit survives a power cut: the engine syncs the folder after removing the journal
// (EXTRA), which FULL does not.
TEST_F(ConnectionTest, EveryConnectionCommitsDurably) {
    auto c = open();
    const auto sync = c->Execute("PRAGMA synchronous;");
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->field(0).toInt(), 3); // EXTRA
    const auto journal = c->Execute("PRAGMA journal_mode;");
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->field(0).toString(), "delete");
}

TEST_F(ConnectionTest, AWriteLockedByAnotherConnectionFailsInsteadOfHanging) {
    ShortBusyTimeout shortWait;
    auto holder = open();
    ASSERT_TRUE(holder->BeginTrans());
    insertVisit(*holder, "V-1", "HOLDER, Hal");

    auto other = open(); // reading is still allowed
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(other->ExecuteNonQuery("INSERT INTO tblVisitor (VisitorID) VALUES (?)", {"V-2"}), -1);
    EXPECT_EQ(other->lastError().number & 0xff, SQLITE_BUSY);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_FALSE(other->lastError().description.isEmpty());

    ASSERT_TRUE(holder->CommitTrans());
    EXPECT_EQ(other->ExecuteNonQuery("INSERT INTO tblVisitor (VisitorID) VALUES (?)", {"V-2"}), 1);
}

TEST(BusyTimeout, TheWaitForALockCanBeSetAndComesBack) {
    const int program = Connection::busyTimeout();
    EXPECT_EQ(program, 2000);
    {
        ShortBusyTimeout shortWait(25);
        EXPECT_EQ(Connection::busyTimeout(), 25);
    }
    EXPECT_EQ(Connection::busyTimeout(), program);
}

TEST_F(ConnectionTest, AnExclusiveLockMakesOpeningFail) {
    ShortBusyTimeout shortWait;
    auto holder = open();
    // With a rollback journal an exclusive lock also shuts out readers, and Open() has to read the
    // file to check the password. RollbackTrans() ends this transaction although a plain statement
    // began it, and the same Connection object can then be opened after its failure.
    ASSERT_EQ(holder->ExecuteNonQuery("BEGIN EXCLUSIVE"), 0);
    Connection other(connect());
    EXPECT_FALSE(other.Open());
    EXPECT_EQ(other.lastError().number & 0xff, SQLITE_BUSY);
    ASSERT_TRUE(holder->RollbackTrans());
    EXPECT_TRUE(other.Open());
}

TEST_F(ConnectionTest, NowComparesWithStoredDates) {
    MockClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 30)));
    struct Case {
        const char* id;
        QVariant checkOut;
        bool selected;
    };
    // Now() + 1 is the clock plus one day in JetDate's day count: 17 December 2026 10:30 is
    // 46373.4375, so the limit is 46374.4375. A date alone on the 18th is 46374.0 and falls below
    // it, while V-3 equals it and the strict comparison leaves it out.
    const Case cases[] = {
        {"V-1", naive(QDate(2026, 12, 16), QTime(10, 30)), true},
        {"V-2", naive(QDate(2026, 12, 18), QTime(10, 29)), true},
        {"V-3", naive(QDate(2026, 12, 18), QTime(10, 30)), false}, // exactly this time tomorrow
        {"V-4", naive(QDate(2026, 12, 18), QTime(11, 0)), false},
        {"V-5", QDate(2026, 12, 18), true}, // a date alone is midnight
        {"V-6", QDate(2026, 12, 19), false},
        {"V-7", QDate(1899, 12, 1), true},
        {"V-8", QVariant(), false}, // never checked out
    };
    auto c = open();
    for (const Case& k : cases)
        insertVisit(*c, k.id, k.id, k.checkOut, "YES");

    auto rs =
        c->Execute("SELECT VisitorID FROM tblVisitor WHERE CheckedOut = 'YES' AND CheckOutDate < Now() + 1;");
    ASSERT_TRUE(rs) << c->lastError().description.toStdString();
    QStringList got;
    for (; !rs->Eof(); rs->MoveNext())
        got << rs->field("VisitorID").toString();
    QStringList want;
    for (const Case& k : cases) {
        if (k.selected)
            want << k.id;
    }
    got.sort(); // the statement asks for no order
    EXPECT_EQ(got, want);

    clock.advance(24 * 3600 * 1000); // a day later every dated visit counts
    // The limit is now 19 December 10:30, past V-6 at midnight of that day. V-8 stays out, since a
    // comparison with null is not true, which leaves 7 of 8.
    rs = c->Execute("SELECT COUNT(*) AS n FROM tblVisitor WHERE CheckOutDate < Now() + 1");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->field("n").toLongLong(), 7);
}

TEST_F(ConnectionTest, NowReadsBackAsADateTime) {
    MockClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 30, 15, 250)));
    auto c = open();
    // No date column is involved here, so the value must be known as a date from the Now() call
    // itself, in either spelling and with or without an alias.
    for (const char* sql : {"SELECT Now()", "SELECT now() AS Stamp"}) {
        auto rs = c->Execute(sql);
        ASSERT_TRUE(rs) << sql;
        EXPECT_EQ(rs->field(0), QVariant(naive(QDate(2026, 12, 17), QTime(10, 30, 15, 250)))) << sql;
    }
}

TEST_F(ConnectionTest, ValuesRoundTripThroughBinding) {
    auto c = open();
    // Each of these characters takes two bytes in UTF-8, so the text is 20000 bytes long and a
    // mix-up of characters and bytes would cut or pad it.
    const QString long10k(10000, QChar(0x00D1));
    struct Case {
        const char* name;
        QVariant bound;
        QVariant expected;
    };
    const Case cases[] = {
        {"Umlaut", QString::fromUtf8("Müller"), QString::fromUtf8("Müller")},
        {"Enye", QString::fromUtf8("Ñandú"), QString::fromUtf8("Ñandú")},
        {"Han", QString::fromUtf8("李"), QString::fromUtf8("李")},
        {"Apostrophe", QStringLiteral("O'Neil"), QStringLiteral("O'Neil")},
        {"Emoji", QString::fromUtf8("😀 visitor"), QString::fromUtf8("😀 visitor")},
        {"NulInside", QString::fromUtf8("a\0b", 3), QString::fromUtf8("a\0b", 3)},
        {"Long", long10k, long10k},
        {"Empty", QString(""), QString("")},
        {"Injection", QStringLiteral("x'); DROP TABLE tblConfig; --"),
         QStringLiteral("x'); DROP TABLE tblConfig; --")},
        {"Null", QVariant(), QVariant()},
        {"Integer", 32767, qint64(32767)},
        {"Negative", -32768, qint64(-32768)},
        {"Big", qint64(1) << 40, qint64(1) << 40},
        {"Bool", true, qint64(1)},
        {"Double", 2.5, 2.5},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(c->ExecuteNonQuery("INSERT INTO tblConfig (Company) VALUES (?)", {k.bound}), 1) << k.name;
        auto rs = c->Execute("SELECT Company FROM tblConfig");
        ASSERT_TRUE(rs) << k.name;
        EXPECT_EQ(rs->field("Company"), k.expected) << k.name;
        // Checked apart from the value so that an empty text cannot pass for a null, or a null for
        // an empty text.
        EXPECT_EQ(rs->field("Company").isNull(), k.expected.isNull()) << k.name;
        ASSERT_EQ(c->ExecuteNonQuery("DELETE FROM tblConfig"), 1);
    }
    EXPECT_TRUE(c->Execute("SELECT * FROM tblConfig")); // still there
}

TEST_F(ConnectionTest, DateColumnsReadBackAsNaiveDateTimes) {
    auto c = open();
    struct Case {
        const char* name;
        QVariant bound;
        QDateTime expected;
    };
    // Dates are kept as wall-clock time. The local 23:59:59 on 1 July must come back as the same
    // figures, where a conversion to UTC could move it by hours and into another day. A date alone
    // gains midnight, a time alone the zero date.
    const Case cases[] = {
        {"DateTime", naive(QDate(2026, 12, 17), QTime(9, 15)), naive(QDate(2026, 12, 17), QTime(9, 15))},
        {"LocalDateTime", QDateTime(QDate(2026, 7, 1), QTime(23, 59, 59)),
         naive(QDate(2026, 7, 1), QTime(23, 59, 59))},
        {"DateAlone", QDate(2026, 2, 28), tb::JetDate::dateOnly(QDate(2026, 2, 28))},
        {"TimeAlone", QTime(14, 5, 30), tb::JetDate::timeOnly(QTime(14, 5, 30))},
        {"Before1899", QDate(1850, 6, 15), tb::JetDate::dateOnly(QDate(1850, 6, 15))},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(c->ExecuteNonQuery("INSERT INTO tblVisitor (VisitorID, CheckInDate) VALUES ('V-1', ?)",
                                     {k.bound}),
                  1);
        auto rs = c->Execute("SELECT CheckInDate, VisitorID FROM tblVisitor");
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->field("CheckInDate"), QVariant(k.expected)) << k.name;
        EXPECT_EQ(rs->field("VisitorID"), QVariant(QStringLiteral("V-1"))) << k.name;
        ASSERT_EQ(c->ExecuteNonQuery("DELETE FROM tblVisitor"), 1);
    }
}

TEST_F(ConnectionTest, BadStatementsFailWithAnError) {
    auto c = open();
    struct Case {
        const char* name;
        QString sql;
        QVariantList params;
        int code;
    };
    // Empty and blank texts are errors here, although SQLite itself prepares them to nothing
    // without complaint. A text with two statements is refused, and a wrong number of values gives
    // SQLITE_RANGE whether there are too few or too many.
    const Case cases[] = {
        {"Empty", "", {}, SQLITE_ERROR},
        {"Blank", "  ;", {}, SQLITE_ERROR},
        {"Syntax", "SELEC * FROM tblVisitor", {}, SQLITE_ERROR},
        {"NoTable", "SELECT * FROM tblNothing", {}, SQLITE_ERROR},
        {"TwoStatements", "SELECT 1; DELETE FROM tblConfig", {}, SQLITE_ERROR},
        {"TooFewValues", "SELECT * FROM tblVisitor WHERE VisitorID = ?", {}, SQLITE_RANGE},
        {"TooManyValues", "SELECT 1", {1}, SQLITE_RANGE},
        {"BadCheckedOut",
         "INSERT INTO tblVisitor (VisitorID, CheckedOut) VALUES ('V-1', 'MAYBE')",
         {},
         SQLITE_CONSTRAINT},
    };
    for (const Case& k : cases) {
        c->clearErrors();
        EXPECT_EQ(c->Execute(k.sql, k.params), nullptr) << k.name;
        EXPECT_EQ(c->lastError().number & 0xff, k.code)
            << k.name << ": " << c->lastError().description.toStdString();
        EXPECT_EQ(c->ExecuteNonQuery(k.sql, k.params), -1) << k.name;
    }
    EXPECT_TRUE(c->Execute("SELECT 1;")); // a trailing semicolon is fine
}

TEST_F(ConnectionTest, DuplicateVisitorIdIsRefused) {
    auto c = open();
    insertVisit(*c, "V-1", "ONE");
    EXPECT_EQ(c->ExecuteNonQuery("INSERT INTO tblVisitor (VisitorID) VALUES ('V-1')"), -1);
    EXPECT_EQ(c->lastError().number & 0xff, SQLITE_CONSTRAINT);
}

TEST_F(ConnectionTest, ANewVisitIsNotCheckedOutAndIdsOnlyRise) {
    auto c = open();
    for (int i = 1; i <= 3; ++i)
        insertVisit(*c, QString("V-%1").arg(i), "X");
    // Takes away the highest ID. The three inserts got 1, 2 and 3, so MAX(ID) falls back to 2
    // while the next row still gets 4: the number in a VisitorID can come round again, the ID
    // cannot.
    ASSERT_EQ(c->ExecuteNonQuery("DELETE FROM tblVisitor WHERE VisitorID = 'V-3'"), 1);
    auto max = c->Execute("SELECT MAX(ID) AS [NewVisitorID] FROM tblVisitor");
    ASSERT_TRUE(max);
    EXPECT_EQ(max->field("NewVisitorID").toLongLong(), 2); // so the next visit is V-3 again
    insertVisit(*c, "V-3", "Y");
    auto rs = c->Execute("SELECT ID, CheckedOut FROM tblVisitor WHERE VisitorID = 'V-3'");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->field("ID").toLongLong(), 4); // the purged ID is not handed out again
    EXPECT_EQ(rs->field("CheckedOut").toString(), "NO");

    ASSERT_EQ(c->ExecuteNonQuery("DELETE FROM tblVisitor"), 3);
    max = c->Execute("SELECT MAX(ID) AS [NewVisitorID] FROM tblVisitor");
    ASSERT_TRUE(max);
    // An aggregate over an empty table still gives one row, holding null, so code that derives the
    // next number from it must test for null and not for an empty set.
    ASSERT_EQ(max->RecordCount(), 1);
    EXPECT_TRUE(max->field("NewVisitorID").isNull());
}

TEST_F(ConnectionTest, TransactionsCommitRollBackAndNeverOutliveTheConnection) {
    struct Case {
        const char* name;
        std::function<void(Connection&)> end;
        int rowsAfter;
    };
    // Each entry ends the transaction in its own way. Destroy does nothing, so the destructor of
    // the connection has to drop the open transaction. Only the explicit commit may leave the row
    // behind.
    const Case cases[] = {
        {"Commit", [](Connection& c) { EXPECT_TRUE(c.CommitTrans()); }, 1},
        {"Rollback", [](Connection& c) { EXPECT_TRUE(c.RollbackTrans()); }, 0},
        {"Close", [](Connection& c) { EXPECT_TRUE(c.Close()); }, 0},
        {"Destroy", [](Connection&) {}, 0},
    };
    for (const Case& k : cases) {
        {
            auto c = open();
            ASSERT_TRUE(c->BeginTrans());
            EXPECT_TRUE(c->inTransaction());
            EXPECT_FALSE(c->BeginTrans()) << k.name; // no nesting
            insertVisit(*c, "V-1", "T");
            k.end(*c);
        }
        auto check = open();
        auto rs = check->Execute("SELECT * FROM tblVisitor");
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->RecordCount(), k.rowsAfter) << k.name;
        // Empties the table for the next case, which inserts V-1 again and would otherwise be
        // refused as a duplicate.
        check->ExecuteNonQuery("DELETE FROM tblVisitor");
    }
    auto c = open();
    EXPECT_FALSE(c->CommitTrans());
    EXPECT_FALSE(c->RollbackTrans());
    EXPECT_TRUE(c->Close());
    EXPECT_FALSE(c->Close());
    EXPECT_FALSE(c->BeginTrans());
    EXPECT_EQ(c->lastError().number, SQLITE_MISUSE);
}

TEST_F(ConnectionTest, ReadsAreDetachedFromTheConnection) {
    std::unique_ptr<tb::Recordset> rs;
    {
        auto c = open();
        insertVisit(*c, "V-1", "ALDER, Ann");
        insertVisit(*c, "V-2", "birch, Bo");
        insertVisit(*c, "V-3", "Cedar, Cy");
        rs = c->Execute("SELECT * FROM tblVisitor ORDER BY FullName;");
        ASSERT_TRUE(rs);
        // The rows are deleted and the connection is destroyed while rs is held, so whatever is
        // read below must have been copied out by Execute().
        c->ExecuteNonQuery("DELETE FROM tblVisitor");
    }
    ASSERT_EQ(rs->RecordCount(), 3); // sees no later change and outlives its connection
    EXPECT_EQ(rs->fieldCount(), 24);
    QStringList names;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        names << rs->field("FullName").toString();
    // In byte order birch would come last, as lower-case b (0x62) is above upper-case C (0x43).
    EXPECT_EQ(names, QStringList({"ALDER, Ann", "birch, Bo", "Cedar, Cy"})); // ordered without regard to case
}

TEST_F(ConnectionTest, StatementWithoutColumnsGivesAnEmptySet) {
    auto c = open();
    auto rs = c->Execute("INSERT INTO tblVisitor (VisitorID) VALUES (?)", {"V-1"});
    ASSERT_TRUE(rs);
    EXPECT_TRUE(rs->Eof() && rs->Bof());
    // Zero rows changed is a success and distinct from -1, the sign of an error.
    EXPECT_EQ(c->ExecuteNonQuery("UPDATE tblVisitor SET CheckedOut = 'YES' WHERE VisitorID = ?", {"V-9"}), 0);
    EXPECT_EQ(c->ExecuteNonQuery("SELECT * FROM tblVisitor"), 0);
}

TEST_F(ConnectionTest, ShapeGroupsTheInnerSelect) {
    auto c = open();
    const struct {
        const char* id;
        const char* name;
        const char* reason;
        const char* out;
    } visits[] = {{"V-1", "DAVIS, Dee", "Meeting", "YES"},
                  {"V-2", "ADAMS, Al", "Interview", "YES"},
                  {"V-3", "BAKER, Bea", "Meeting", "YES"},
                  {"V-4", "CLARK, Cy", "Meeting", "NO"},
                  {"V-5", "EVANS, Eve", nullptr, "YES"}};
    for (const auto& v : visits) {
        ASSERT_EQ(c->ExecuteNonQuery(
                      "INSERT INTO tblVisitor (VisitorID, FullName, Reason, CheckedOut) VALUES (?,?,?,?)",
                      {v.id, v.name, v.reason ? QVariant(v.reason) : QVariant(), v.out}),
                  1);
    }
    const QString inner =
        "{SELECT VisitorID, Reason, Visiting, FullName, Company, CheckInDate, CheckInTime, "
        "CheckOutDate, CheckOutTime FROM tblVisitor WHERE CheckedOut = 'YES' ORDER BY FullName}";
    // The grouping field may be quoted, bracketed or bare; keywords may be in either case, and a
    // line break or a missing blank before the brace does no harm.
    const QString commands[] = {" SHAPE " + inner + "  AS cmdReason COMPUTE cmdReason BY 'Reason'",
                                "shape" + inner + " as cmdReason\ncompute cmdReason by [Reason];",
                                "SHAPE " + inner + " AS cmdReason COMPUTE cmdReason BY Reason"};
    for (const QString& command : commands) {
        auto rs = c->ExecuteShape(command);
        ASSERT_TRUE(rs) << command.toStdString() << c->lastError().description.toStdString();
        // V-4 is filtered out by the inner SELECT. In name order the rest have the reasons
        // Interview, Meeting, Meeting and null, yet the groups come out as null, Interview,
        // Meeting: they are ordered by key, not by first appearance. Inside a group the inner
        // order is kept, BAKER before DAVIS.
        ASSERT_EQ(rs->RecordCount(), 3);
        EXPECT_TRUE(rs->value(0, 0).isNull());
        EXPECT_EQ(rs->value(1, 0).toString(), "Interview");
        EXPECT_EQ(rs->value(2, 0).toString(), "Meeting");
        const tb::Recordset* meeting = rs->chapter(2, "cmdReason");
        ASSERT_TRUE(meeting);
        EXPECT_EQ(meeting->fieldCount(), 9);
        ASSERT_EQ(meeting->RecordCount(), 2);
        EXPECT_EQ(meeting->value(0, meeting->fieldIndex("FullName")).toString(), "BAKER, Bea");
        EXPECT_EQ(meeting->value(1, meeting->fieldIndex("FullName")).toString(), "DAVIS, Dee");
    }
    // In turn: no SHAPE at all, a COMPUTE name that does not match the alias, a field the inner
    // SELECT lacks, and an inner statement the engine rejects.
    const QString bad[] = {"SELECT * FROM tblVisitor", "SHAPE " + inner + " AS a COMPUTE b BY 'Reason'",
                           "SHAPE " + inner + " AS a COMPUTE a BY 'Nope'",
                           "SHAPE {SELEC} AS a COMPUTE a BY 'x'"};
    for (const QString& command : bad) {
        c->clearErrors();
        EXPECT_EQ(c->ExecuteShape(command), nullptr) << command.toStdString();
        EXPECT_TRUE(c->lastError().isError());
    }
}

TEST_F(ConnectionTest, TheFileHoldsNoVisitorInTheClear) {
    const QByteArray name = "QUIXOTEFLANAGAN";
    {
        auto c = open();
        ASSERT_TRUE(c->BeginTrans());
        for (int i = 0; i < 500; ++i)
            insertVisit(*c, QString("V-%1").arg(i), QString::fromLatin1(name) + ", Zed");
        ASSERT_TRUE(c->CommitTrans());
    }
    QFile file(folder.databaseFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Guards against an empty pass: 500 names of 20 characters need at least 10000 bytes, so the
    // searches below really have data to look through.
    EXPECT_GT(bytes.size(), 500 * 20);
    EXPECT_FALSE(bytes.contains(name));
    EXPECT_FALSE(bytes.contains("tblVisitor"));
    EXPECT_FALSE(bytes.contains("SQLite format 3"));
}

} // namespace

namespace {

TEST(CreateDatabaseFile, RefusesWhatItMustNotMake) {
    QTemporaryDir dir;
    const QString existing = dir.filePath("existing.mdb");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    struct Case {
        const char* name;
        QString file;
    };
    // filePath with an empty name gives the folder itself, so the second case asks for a database
    // where a folder stands.
    const Case cases[] = {{"Existing", existing},
                          {"EmptyExisting", dir.filePath("")},
                          {"NoFolder", dir.filePath("missing/visits.mdb")}};
    for (const Case& k : cases) {
        tb::DbError error;
        EXPECT_FALSE(Connection::createDatabase(k.file, "pw", &error)) << k.name;
        EXPECT_TRUE(error.isError()) << k.name;
        EXPECT_FALSE(error.description.isEmpty()) << k.name;
    }
    // A refusal must leave no trace: the old contents are intact, and no file appears at the path
    // in the missing folder.
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "keep me");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing/visits.mdb")));
}

TEST(CreateDatabaseFile, MakesAFileThatOpensOnlyWithItsPassword) {
    QTemporaryDir dir;
    const QString file = dir.filePath("new.mdb");
    tb::DbError error;
    ASSERT_TRUE(Connection::createDatabase(file, QString::fromUtf8("pässwörd;1"), &error))
        << error.description.toStdString();
    // The password holds a semicolon, which ends an unquoted value, so it has to be quoted here.
    // The second connection uses just the part before the semicolon, which is what a parser that
    // ignored the quotes would pass on, and must be refused.
    Connection right("Data Source=" + file + ";Database Password=\"" + QString::fromUtf8("pässwörd;1") +
                     "\"");
    EXPECT_TRUE(right.Open()) << right.lastError().description.toStdString();
    Connection wrong("Data Source=" + file + ";Database Password=pässwörd");
    EXPECT_FALSE(wrong.Open());
}

} // namespace
