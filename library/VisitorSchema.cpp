#include "VisitorSchema.h"

#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Transaction.h"

namespace VisitorSchema {

namespace {

// The page cache of the index build: enough for the index of a million checked-out visits.
constexpr int kBuildCacheKiB = 128 * 1024;

// Whether the register keeps an index of the list's name, and the statement it keeps for it.
bool storedReasonListIndex(tb::Connection& connection, QString* sql) {
    QList<tb::Connection::StoredIndex> indexes;
    if (!connection.storedIndexes(QString::fromLatin1(kVisitTable), &indexes))
        return false;
    for (const tb::Connection::StoredIndex& index : indexes) {
        if (index.name == QLatin1String(kReasonListIndex)) {
            *sql = index.statement;
            return true;
        }
    }
    return false;
}

} // namespace

QStringList AddedIndexStatements() {
    return {
        // The returning-visitor offer finds the visits of a typed last-name beginning through this index.
        // Only the last name: each index is rebuilt by a large dated purge, and a wider key (first name,
        // company) cost that purge 2 s more on a million visits.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idxVisitorReturning ON tblVisitor (LName)"),
    };
}

QString ReasonListIndexStatement() {
    // The checked-out visits in the order of the list by reason (reason, name, date out, VisitorID, ID),
    // so that the list reads its groups and its first page without sorting a register. CheckedOut is in
    // it so that the engine answers from the index alone; ID is named, not left implied, so that the
    // engine sees the whole order in the index.
    return QStringLiteral("CREATE INDEX IF NOT EXISTS ") + QLatin1String(kReasonListIndex) +
           QStringLiteral(" ON tblVisitor (Reason, FullName, CheckOutDate, VisitorID, ID, CheckedOut) "
                          "WHERE CheckedOut = 'YES'");
}

bool HoldsReasonListIndex(tb::Connection& connection) {
    QString stored;
    if (!storedReasonListIndex(connection, &stored))
        return false;
    // The file keeps the statement that made it without its IF NOT EXISTS.
    QString made = ReasonListIndexStatement();
    made.remove(QStringLiteral("IF NOT EXISTS "));
    return stored.simplified() == made.simplified();
}

QStringList Tables() {
    return {QString::fromLatin1(kVisitTable), QStringLiteral("tblConfig")};
}

QStringList Statements() {
    const QStringList tables = {
        // AUTOINCREMENT: an ID is never handed out twice, not even after the row with the highest ID was
        // purged, so ID only rises. VisitorID is built from MAX(ID) + 1 and so stays unique among the
        // rows present; the unique index makes the database refuse a duplicate all the same.
        QStringLiteral("CREATE TABLE tblVisitor ("
                       "ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "VisitorID TEXT, "
                       "Company TEXT, FName TEXT, MName TEXT, LName TEXT, Add1 TEXT, Add2 TEXT, City TEXT, "
                       "State TEXT, Zip TEXT, Country TEXT, Phone1 TEXT, Email TEXT, Miles INTEGER, "
                       "Reason TEXT, Badge TEXT, Visiting TEXT, "
                       "CheckInDate DATETIME, CheckInTime DATETIME, "
                       "FullName TEXT COLLATE NOCASE, "
                       "CheckedOut TEXT NOT NULL DEFAULT 'NO' CHECK (CheckedOut IN ('NO', 'YES')), "
                       "CheckOutDate DATETIME, CheckOutTime DATETIME)"),
        QStringLiteral("CREATE UNIQUE INDEX idxVisitorVisitorID ON tblVisitor (VisitorID)"),
        // No index on FullName: the lists ordered by name read the table in its stored order and sort
        // in memory, which decrypts each page once; an index on the name would be another copy of every
        // name to update on each check-in and each purge.
        // The visitors present are a small share of the register: this partial index finds their rows in
        // stored order without reading the pages of visits long gone.
        QStringLiteral("CREATE INDEX idxVisitorPresent ON tblVisitor (CheckedOut) WHERE CheckedOut = 'NO'"),
        // The identifiers of the visits checked out, for the checks before the purge form and the reports
        // open; partial, so it never competes with the index of the visitors present.
        // CheckedOut is in it so that the engine can answer from the index alone.
        QStringLiteral(
            "CREATE INDEX idxVisitorCheckedOut ON tblVisitor (CheckOutDate, VisitorID, CheckedOut) "
            "WHERE CheckedOut = 'YES'"),
        QStringLiteral("CREATE TABLE tblConfig ("
                       "Company TEXT, Add1 TEXT, Add2 TEXT, City TEXT, State TEXT, Zip TEXT, Country TEXT, "
                       "Phone1 TEXT, Phone2 TEXT, Email TEXT, URL TEXT)"),
    };
    // The indexes the library adds to older registers, made the same way in a new one.
    return tables + AddedIndexStatements() + QStringList{ReasonListIndexStatement()};
}

QStringList ServerStatements() {
    // Every text compares byte by byte in UTF-8, as in the file, whatever the database's own locale.
    const QString text = QStringLiteral(" text COLLATE \"C\"");
    QString visitorTexts;
    for (const char* name : {"VisitorID", "Company", "FName", "MName", "LName", "Add1", "Add2", "City",
                             "State", "Zip", "Country", "Phone1", "Email"})
        visitorTexts +=
            QLatin1Char('"') + QLatin1String(name) + QLatin1Char('"') + text + QStringLiteral(", ");
    QString configTexts;
    for (const char* name :
         {"Company", "Add1", "Add2", "City", "State", "Zip", "Country", "Phone1", "Phone2", "Email", "URL"})
        configTexts += (configTexts.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1Char('"') +
                       QLatin1String(name) + QLatin1Char('"') + text;
    return {
        // The order of the file's NOCASE is the data layer's; the collation only marks the column.
        QStringLiteral("CREATE COLLATION IF NOT EXISTS nocase FROM \"C\""),
        // Never hands out a number twice, as the file's AUTOINCREMENT.
        QStringLiteral("CREATE SEQUENCE IF NOT EXISTS \"seqVisitorID\" AS bigint"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"tblVisitor\" ("
                       "\"ID\" bigint PRIMARY KEY DEFAULT nextval('\"seqVisitorID\"'), ") +
            visitorTexts + QStringLiteral("\"Miles\" integer, \"Reason\"") + text +
            QStringLiteral(", \"Badge\"") + text + QStringLiteral(", \"Visiting\"") + text +
            QStringLiteral(", \"CheckInDate\" date, \"CheckInTime\" time, "
                           "\"FullName\" text COLLATE nocase, "
                           "\"CheckedOut\" text COLLATE \"C\" NOT NULL DEFAULT 'NO' "
                           "CHECK (\"CheckedOut\" IN ('NO', 'YES')), "
                           "\"CheckOutDate\" date, \"CheckOutTime\" time)"),
        QStringLiteral(
            "CREATE UNIQUE INDEX IF NOT EXISTS \"idxVisitorVisitorID\" ON \"tblVisitor\" (\"VisitorID\")"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"idxVisitorPresent\" ON \"tblVisitor\" (\"CheckedOut\") "
                       "WHERE \"CheckedOut\" = 'NO'"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"idxVisitorCheckedOut\" ON \"tblVisitor\" "
                       "(\"CheckOutDate\", \"VisitorID\", \"CheckedOut\") WHERE \"CheckedOut\" = 'YES'"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"idxVisitorReturning\" ON \"tblVisitor\" (\"LName\")"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"tblConfig\" (") + configTexts + QLatin1Char(')'),
    };
}

bool CreateOnServer(const QString& connectionString, QString* reason) {
    auto fail = [&](const QString& text) {
        if (reason)
            *reason = text;
        return false;
    };
    tb::Connection connection(connectionString);
    // A register file is made by Create.
    if (connection.hasFile())
        return fail(QStringLiteral("The connection string names no PostgreSQL server."));
    tb::Transaction transaction(connection, tb::Transaction::Kind::Write);
    if (!transaction.began())
        return fail(QStringLiteral("The register's server cannot be opened: %1")
                        .arg(connection.lastError().description));
    for (const QString& statement : ServerStatements()) {
        if (connection.ExecuteNonQuery(statement) < 0)
            return fail(QStringLiteral("The register's tables cannot be created on the server: %1")
                            .arg(connection.lastError().description));
    }
    if (!transaction.commit())
        return fail(QStringLiteral("The register's tables cannot be created on the server: %1")
                        .arg(connection.lastError().description));
    return true;
}

bool BuildReasonListIndex(const QString& connectionString, QString* reason) {
    auto fail = [&](const QString& text) {
        if (reason)
            *reason = text;
        return false;
    };
    tb::Connection connection(connectionString);
    if (!connection.Open())
        return fail(connection.lastError().description);
    // The server keeps no such index (only the file's indexes are the library's to make): its planner
    // orders the list by itself.
    if (!connection.keepsIndexStatements())
        return true;
    // Present already (or an index of its name made otherwise, which stays): nothing to write, no lock.
    QString stored;
    if (storedReasonListIndex(connection, &stored))
        return true;
    // The whole index stays in memory until it is written at once: were its pages spilled to the file on
    // the way, the lock that takes would keep every other reader out for the rest of the build.
    if (!connection.setCacheSize(kBuildCacheKiB))
        return fail(connection.lastError().description);
    tb::Transaction transaction(connection, tb::Transaction::Kind::Write);
    if (!transaction.began() || connection.ExecuteNonQuery(ReasonListIndexStatement()) < 0 ||
        !transaction.commit())
        return fail(connection.lastError().description);
    return true;
}

bool Create(const QString& file, const QString& password, QString* reason) {
    auto fail = [&](const QString& text) {
        if (reason)
            *reason = text;
        return false;
    };
    tb::Connection connection(tb::Connection::connectionString(file, password));
    tb::Transaction transaction(connection, tb::Transaction::Kind::Read);
    if (!transaction.began())
        return fail(QStringLiteral("The new database %1 cannot be opened: %2")
                        .arg(file, connection.lastError().description));
    for (const QString& statement : Statements()) {
        if (connection.ExecuteNonQuery(statement) < 0)
            return fail(QStringLiteral("The tables of %1 cannot be created: %2")
                            .arg(file, connection.lastError().description));
    }
    if (!transaction.commit())
        return fail(QStringLiteral("The tables of %1 cannot be created: %2")
                        .arg(file, connection.lastError().description));
    return true;
}

} // namespace VisitorSchema
