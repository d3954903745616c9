// A closed server connection keeps its login for the next open of the same register in the process; a
// login the server ended meanwhile is never handed on.

#include "PrivateServerEnvironment.h"
#include "data/Connection.h"

#include <QThread>

#include <gtest/gtest.h>

using tb::Connection;

namespace {

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(
    new PrivateServerEnvironment({QStringLiteral("register"), QStringLiteral("other")}));

class KeptLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_server && g_serverFailure.isEmpty()) << g_serverFailure.toStdString();
    }

    static QString registerOf(const char* database) {
        return g_server->connectionString(QString::fromLatin1(database));
    }

    // The server process that serves the connection: the same number means the same login.
    static qint64 serverProcess(Connection& c) {
        auto rs = c.Execute(QStringLiteral("SELECT pg_backend_pid()"));
        EXPECT_TRUE(rs) << c.lastError().description.toStdString();
        return rs ? rs->value(0, 0).toLongLong() : -1;
    }

    // Opens, reads the server process in a transaction, closes.
    static qint64 oneOperation(const QString& connection) {
        Connection c(connection);
        if (!c.Open() || !c.BeginTrans()) {
            ADD_FAILURE() << c.lastError().description.toStdString();
            return -1;
        }
        const qint64 process = serverProcess(c);
        EXPECT_TRUE(c.CommitTrans()) << c.lastError().description.toStdString();
        c.Close();
        return process;
    }
};

TEST_F(KeptLoginTest, TheNextOpenOfTheSameRegisterTakesTheLoginTheLastCloseKept) {
    const qint64 first = oneOperation(registerOf("register"));
    ASSERT_GT(first, 0);
    EXPECT_EQ(oneOperation(registerOf("register")), first);
    // Another database, or other settings, never get it.
    EXPECT_NE(oneOperation(registerOf("other")), first);
    EXPECT_EQ(oneOperation(registerOf("register")), first);
}

TEST_F(KeptLoginTest, ALoginClosedWithItsTransactionOpenIsNotKept) {
    qint64 inTransaction = -1;
    {
        Connection c(registerOf("register"));
        ASSERT_TRUE(c.Open() && c.BeginWriteTrans()) << c.lastError().description.toStdString();
        inTransaction = serverProcess(c);
        c.Close(); // the server rolls the transaction back and ends the login
    }
    EXPECT_NE(oneOperation(registerOf("register")), inTransaction);
}

TEST_F(KeptLoginTest, ALoginTheServerEndedWhileKeptIsReplacedWithoutAnError) {
    // Ended just before the next open (the server may not have closed it yet: the first statement then
    // finds out), and ended a while before it.
    for (const int waitMs : {0, 300}) {
        SCOPED_TRACE(waitMs);
        const qint64 kept = oneOperation(registerOf("register"));
        ASSERT_GT(kept, 0);
        {
            Connection admin(registerOf("other"));
            ASSERT_TRUE(admin.Open()) << admin.lastError().description.toStdString();
            auto ended = admin.Execute(QStringLiteral("SELECT pg_terminate_backend(?)"), {kept});
            ASSERT_TRUE(ended) << admin.lastError().description.toStdString();
            // Closing the admin connection keeps its own login, which is of the other database.
        }
        QThread::msleep(static_cast<unsigned long>(waitMs));
        Connection c(registerOf("register"));
        ASSERT_TRUE(c.Open()) << c.lastError().description.toStdString();
        ASSERT_TRUE(c.BeginWriteTrans()) << c.lastError().description.toStdString();
        EXPECT_NE(serverProcess(c), kept);
        EXPECT_TRUE(c.CommitTrans()) << c.lastError().description.toStdString();
    }
}

TEST_F(KeptLoginTest, AfterARestartOfTheServerTheNextOperationLogsInAnew) {
    const qint64 kept = oneOperation(registerOf("register"));
    ASSERT_GT(kept, 0);
    ASSERT_TRUE(g_server->stop()) << g_server->error().toStdString();
    {
        Connection c(registerOf("register"));
        EXPECT_FALSE(c.Open() && c.BeginTrans());
    }
    ASSERT_TRUE(g_server->start()) << g_server->error().toStdString();
    const qint64 after = oneOperation(registerOf("register"));
    EXPECT_GT(after, 0);
    EXPECT_NE(after, kept);
}

} // namespace
