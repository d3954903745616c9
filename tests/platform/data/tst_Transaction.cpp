// The scoped transaction: what it leaves behind on every way out of a scope, on the register file.
#include "ShortBusyTimeout.h"
#include "data/Connection.h"
#include "data/Transaction.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using tb::Connection;
using tb::Transaction;

namespace {

// Gives each test its own temporary folder with a new password-protected register holding one
// empty table, t. No rows carry over between tests, so the expected counts start from zero.
class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        tb::DbError error;
        ASSERT_TRUE(Connection::createDatabase(file(), "pw", &error)) << error.description.toStdString();
        Connection c(connect());
        ASSERT_TRUE(c.Open());
        // Creating a table changes no rows, so success is reported as 0.
        ASSERT_EQ(c.ExecuteNonQuery("CREATE TABLE t (n INTEGER)"), 0)
            << c.lastError().description.toStdString();
    }
    QString file() const { return dir.filePath("register.db"); }
    QString connect() const { return Connection::connectionString(file(), "pw"); }
    // Counts through a separate connection, which sees only what has been committed and does not
    // disturb the state of the one being tested. A failed open or query gives -1, so it cannot
    // pass for an empty table.
    int rows() {
        Connection c(connect());
        const auto rs = c.Open() ? c.Execute("SELECT COUNT(*) FROM t") : nullptr;
        return rs ? rs->field(0).toInt() : -1;
    }

    QTemporaryDir dir;
};

struct ScopeCase {
    const char* name;
    Transaction::Kind kind;
    bool openBefore; // the connection was open when the guard was made
    bool commit;
    int rowsAfter;
    bool openAfter;
};

// In each case rowsAfter follows commit (1 if committed, 0 if not) and openAfter equals
// openBefore. Neither depends on the kind of transaction: a Read guard also lets the insert
// through and commits it.
const ScopeCase kScopes[] = {
    {"ReadCommitted", Transaction::Kind::Read, false, true, 1, false},
    {"ReadLeftRollsBack", Transaction::Kind::Read, false, false, 0, false},
    {"WriteCommitted", Transaction::Kind::Write, false, true, 1, false},
    {"WriteLeftRollsBack", Transaction::Kind::Write, false, false, 0, false},
    {"OpenBeforeStaysOpen", Transaction::Kind::Write, true, true, 1, true},
    {"OpenBeforeRollsBackAndStaysOpen", Transaction::Kind::Read, true, false, 0, true},
};

class TransactionScope : public TransactionTest, public ::testing::WithParamInterface<ScopeCase> {};

TEST_P(TransactionScope, EndsWhatItBeganAndClosesWhatItOpened) {
    const ScopeCase& c = GetParam();
    Connection con(connect());
    if (c.openBefore) {
        ASSERT_TRUE(con.Open());
    }
    {
        // The guard lives in an inner block so that its destructor has run before the checks
        // below; without a commit, that is where the insert is undone.
        Transaction transaction(con, c.kind);
        ASSERT_TRUE(transaction.began()) << con.lastError().description.toStdString();
        EXPECT_TRUE(con.inTransaction());
        ASSERT_EQ(con.ExecuteNonQuery("INSERT INTO t (n) VALUES (1)"), 1);
        if (c.commit) {
            EXPECT_TRUE(transaction.commit()) << con.lastError().description.toStdString();
        }
    }
    EXPECT_FALSE(con.inTransaction());
    EXPECT_EQ(con.isOpen(), c.openAfter);
    EXPECT_EQ(rows(), c.rowsAfter);
}

// The case names become part of the test names, so they must be unique and contain only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Cases, TransactionScope, ::testing::ValuesIn(kScopes),
                         [](const auto& info) { return std::string(info.param.name); });

// A register that cannot be opened: nothing begins, and the error that says why is the one left.
TEST_F(TransactionTest, AFailedOpenLeavesItsError) {
    // This file was never created in the folder. The guard opens the connection itself, so the
    // failure shows up as began() being false, and the refused commit afterwards must not replace
    // the error from the open.
    Connection con(Connection::connectionString(dir.filePath("missing.db"), "pw"));
    Transaction transaction(con, Transaction::Kind::Write);
    EXPECT_FALSE(transaction.began());
    EXPECT_FALSE(transaction.commit());
    EXPECT_TRUE(con.lastError().description.contains("cannot be found"))
        << con.lastError().description.toStdString();
}

// A write guard holds the right to write until its scope ends: another writer is refused as busy
// meanwhile, and let in afterwards, the first one's write undone.
TEST_F(TransactionTest, AWriteGuardHoldsTheWriteLockToTheEndOfItsScope) {
    ShortBusyTimeout shortWait;
    Connection first(connect());
    Connection second(connect());
    {
        Transaction writing(first, Transaction::Kind::Write);
        ASSERT_TRUE(writing.began());
        ASSERT_EQ(first.ExecuteNonQuery("INSERT INTO t (n) VALUES (1)"), 1);
        // Both guards are alive at once here, on two connections to the same file. This one is
        // refused at its start, before any statement is run through it.
        Transaction waiting(second, Transaction::Kind::Write);
        EXPECT_FALSE(waiting.began());
        EXPECT_TRUE(second.lastErrorIsBusy()) << second.lastError().description.toStdString();
    }
    // Reuses the connection that was just refused, showing that a failed begin does not stop it
    // from starting a transaction later.
    Transaction after(second, Transaction::Kind::Write);
    EXPECT_TRUE(after.began()) << second.lastError().description.toStdString();
    EXPECT_TRUE(after.commit());
    // The first guard's insert was never committed and this one wrote nothing, so the table must
    // be empty.
    EXPECT_EQ(rows(), 0);
}

} // namespace
