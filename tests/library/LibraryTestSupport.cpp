#include "LibraryTestSupport.h"
#include "PrivateServerEnvironment.h"
#include "ProgramFolderSetup.h"

#include "core/JetDate.h"

#include <QFile>

namespace {

// The database of the private server that holds the register of every test on the server, one after
// another: its tables are made afresh for each test, which costs a fraction of a new database.
const QString kServerDatabase = QStringLiteral("library");

// The libpq connection setting of that database, as an administrator gives it to the setup tool.
QString serverConnInfo() {
    return QStringLiteral("host='%1' port=%2 dbname=%3 user=%4 password=%5 sslmode=disable")
        .arg(g_server->socketFolder())
        .arg(g_server->port())
        .arg(kServerDatabase, g_server->user(), g_server->password());
}

// Runs `sql` on the server's register as its administrator.
void onServer(const QString& sql) {
    tb::Connection admin(g_server->connectionString(kServerDatabase));
    ASSERT_TRUE(admin.Open()) << admin.lastError().description.toStdString();
    ASSERT_GE(admin.ExecuteNonQuery(sql), 0)
        << sql.toStdString() << ": " << admin.lastError().description.toStdString();
}

} // namespace

std::string engineName(Engine engine) {
    return engine == Engine::File ? "File" : "PostgreSQL";
}

void LibraryTest::makeRegister(Engine onEngine) {
    engine = onEngine;
    ASSERT_TRUE(folder.isValid());
    if (engine == Engine::File) {
        QString message;
        ASSERT_TRUE(ProgramFolderSetup::CreateDatabase(folder.path(), &message)) << message.toStdString();
        return;
    }
    // A server that is not there fails the test, as every server test does: never a silent skip.
    ASSERT_TRUE(g_server && g_serverFailure.isEmpty())
        << "no private PostgreSQL server: " << g_serverFailure.toStdString();
    ASSERT_TRUE(g_server->isRunning() || g_server->start()) << g_server->error().toStdString();
    // What the test before left (rows, triggers, the sequence's numbers) goes with its tables. The nocase
    // collation stays: the statements kept prepared on the logins the data layer keeps from one test to
    // the next name it in their result, and the server refuses to run them once it is made anew.
    onServer(QStringLiteral("DROP TABLE IF EXISTS \"tblVisitor\", \"tblConfig\""));
    onServer(QStringLiteral("DROP SEQUENCE IF EXISTS \"seqVisitorID\""));
    onServer(QStringLiteral("DROP FUNCTION IF EXISTS refuse_visit()"));
    QStringList messages;
    ASSERT_TRUE(ProgramFolderSetup::LayDownForServer(folder.path(), QString(), serverConnInfo(), &messages))
        << messages.join('\n').toStdString();
}

void LibraryTest::loseRegister() {
    if (engine == Engine::File)
        ASSERT_TRUE(QFile::remove(folder.databaseFile()));
    else
        onServer(QStringLiteral("DROP TABLE \"tblVisitor\", \"tblConfig\""));
}

void LibraryTest::refuseVisit(const char* event, const QString& visitorId, const QString& reason) {
    // The values are the test's own plain words, written into the statement as text.
    const QString when = QStringLiteral("'%1'").arg(visitorId);
    const QString row =
        QLatin1String(event) == QLatin1String("DELETE") ? QStringLiteral("OLD") : QStringLiteral("NEW");
    if (engine == Engine::File) {
        TestDatabase db(folder.path());
        ASSERT_GE(
            db.exec(QStringLiteral("CREATE TRIGGER trgRefuse BEFORE %1 ON tblVisitor WHEN %2.VisitorID = %3 "
                                   "BEGIN SELECT RAISE(ABORT, '%4'); END")
                        .arg(QLatin1String(event), row, when, reason)),
            0)
            << db.lastError().toStdString();
        return;
    }
    onServer(QStringLiteral("CREATE FUNCTION refuse_visit() RETURNS trigger LANGUAGE plpgsql AS "
                            "$$BEGIN RAISE EXCEPTION '%1'; END$$")
                 .arg(reason));
    onServer(QStringLiteral("CREATE TRIGGER \"trgRefuse\" BEFORE %1 ON \"tblVisitor\" FOR EACH ROW "
                            "WHEN (%2.\"VisitorID\" = %3) EXECUTE FUNCTION refuse_visit()")
                 .arg(QLatin1String(event), row, when));
}

QStringList visitTexts(const QString& visitorId, const QString& lastName) {
    return {QStringLiteral("Harbour Freight Ltd"),  // 0 Company
            QStringLiteral("Anne"),                 // 1 FName
            QStringLiteral("K"),                    // 2 MName
            lastName,                               // 3 LName
            QStringLiteral("12 Mill Road"),         // 4 Add1
            QStringLiteral("Unit 4"),               // 5 Add2
            QStringLiteral("Kingston"),             // 6 City
            QStringLiteral("ON"),                   // 7 State
            QStringLiteral("K7L 3N6"),              // 8 Zip
            QStringLiteral("CANADA"),               // 9 Country
            QStringLiteral("613-555-0142"),         // 10 Phone1
            QStringLiteral("anne@harbour.example"), // 11 Email
            QStringLiteral("Meeting"),              // 12 Reason
            QStringLiteral("Accounts"),             // 13 Visiting
            QStringLiteral("B-7"),                  // 14 Badge
            lastName + QStringLiteral(", Anne K"),  // 15 FullName
            visitorId};                             // 16 VisitorID
}

QStringList profileTexts(const QString& company) {
    return {company,
            QStringLiteral("1 Marsh Lane"),
            QStringLiteral("PO Box 9"),
            QStringLiteral("Tallowbrook"),
            QStringLiteral("VT"),
            QStringLiteral("05401"),
            QStringLiteral("USA"),
            QStringLiteral("802-555-0100"),
            QStringLiteral("802-555-0101"),
            QStringLiteral("office@marsh.example"),
            QStringLiteral("www.marsh.example")};
}

void LibraryTest::checkIn(Visit& visit, const QString& visitorId, const QString& lastName) {
    ASSERT_TRUE(visit.CheckInVisitor(visitTexts(visitorId, lastName), 5,
                                     tb::JetDate::dateOnly(QDate(2026, 12, 17)),
                                     tb::JetDate::timeOnly(QTime(9, 15, 0))));
}

void LibraryTest::checkOut(Visit& visit, const QString& visitorId, const QDate& date) {
    ASSERT_TRUE(visit.CheckOutVisitor(visitorId, tb::JetDate::timeOnly(QTime(16, 45, 0)),
                                      tb::JetDate::dateOnly(date)));
}
