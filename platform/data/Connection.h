#pragma once

#include "core/ServerSettings.h"
#include "data/Recordset.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

struct sqlite3;

namespace tb {

class Engine;

// Takes the rows of a read as the engine steps them, with no record set in between: what a long list
// reads when it keeps its own compact form of the few columns it shows. A read may run in parts at once
// (see Connection::ExecutePartsInto); each part's rows arrive in order on that part's thread.
class RowSink {
public:
    virtual ~RowSink() = default;
    // Before any row, on the calling thread: how many parts will deliver rows.
    virtual void beginParts(int parts) = 0;
    // A part is run again from its start: forget what it delivered so far.
    virtual void restartPart(int part) = 0;
    // One row of a part. Texts point into the engine's own buffer and are valid during the call only.
    virtual void addRow(int part, const Recordset::CellView* cells, int count) = 0;
    // The part has delivered its last row (called on its thread, so a sink can finish its share there).
    virtual void endPart(int part) { (void)part; }
};

// The error of the last failing step: the engine's number and a readable description. The description
// never holds the password. On the PostgreSQL server the number is the SQLSTATE read as a base-36 number
// (its five characters, 0-9 then A-Z), and the description ends with "(SQLSTATE xxxxx)".
struct DbError {
    int number = 0;
    QString description;
    bool isError() const { return number != 0; }
};

// A connection to the register: the encrypted file or a PostgreSQL server, each an Engine of its own
// (SqlCipherEngine, PgEngine) that the connection owns; what is the same for both (the checks of misuse,
// reads in parts and their retry, the shaping step) is written here once.
//
// The register file: the connection string is key=value pairs separated by semicolons (keys
// case-insensitive); the ones it reads are "Data Source" (the file) and "Database Password" (also
// "Jet OLEDB:Database Password"). The file is never created here: opening a missing file fails.
//
// The file is in the engine's own form: the key is the one the engine derives from the password and the
// salt in the file's first 16 bytes (see KeyDerivation), derived once per process for each file salt, and
// the file is opened with the derived key; so opening costs no key derivation after the first time. A file
// of the older key form is rewritten once in this form when it is first opened (see Open).
//
// Every connection commits durably: a commit that returned survives a power cut.
//
// Every connection has the SQL function Now(), the current moment from Clock as a date/time value
// (days since 30 December 1899), so "CheckOutDate < Now() + 1" means what it says.
//
// The register on a PostgreSQL server: a connection string with "Engine=PostgreSQL" and the keys Host (a
// name, an address, or the folder of the server's Unix socket), Port, Database, User, Password, SSLMode
// (as the server's client library takes it: disable, prefer, require, verify-ca, verify-full) and
// SSLRootCert (the file of the certificate authority for verify-ca/verify-full), ConnectTimeout
// (seconds, 10 when not given) and Schema (a plain name: the schema the register's tables are in, when
// not the user's default); quoted as above (see serverConnectionString). Every statement is written
// once, for the file: the connection translates it for the server (see PgTranslator), so callers do not
// change. On the server:
// - Dates and times are real date and time columns; values bound where the server expects a date or time
//   (a QDateTime, a QDate, a QTime, or a number of days) are sent in that form, and a date or time column
//   reads back as the file gives it: a date/time value, a time alone on 30 December 1899, a date alone at
//   midnight. Truth values read as 0 and 1.
// - BeginTrans reads one state of the register to its end (repeatable read). BeginWriteTrans waits, at
//   most busyTimeout(), for every other write transaction on the database to end, and then reads what
//   they committed: one writer at a time, as on the file. Plain statements outside a write transaction do
//   not wait for it.
// - ExecuteParts and ExecutePartsInto run each other part on a login of its own, in this transaction's
//   state of the register (its snapshot, exported to them). Each part reads through a cursor, a piece of
//   rows at a time, so the client never holds a part's whole answer. Execute inside a BeginTrans reads the
//   same way (a list or a report can be large); elsewhere it reads the whole answer at once.
// - lastErrorIsBusy() is true where trying again shortly makes sense: a serialization failure or a
//   deadlock (another transaction won), a lock not granted in time, a server starting, shutting down or
//   full, and an established connection lost. A server that cannot be reached at all is not busy.
// - CheckFile reports a server it cannot reach as Unreachable, a database or tables that are not there as
//   Missing, a refused login or read as NoAccess.
// - handle() is nullptr, dataSource() empty, and PRAGMA statements or the file's catalogue are refused:
//   what code needs of them is a method here (setCacheSize, storedIndexes), and what exists on one engine
//   only is asked as a capability (hasFile, keepsIndexStatements, generatesIdsInInsert).
class Connection {
public:
    // Where the register's server is (see above).
    using ServerSettings = tb::ServerSettings;

    explicit Connection(const QString& connectionString);
    // The connection string for a register file and its password:
    // "Data Source=<file>;Database Password=<password>;". A value that holds a semicolon or a quote, or
    // has blanks at an end, is quoted with its quotes doubled, so any file name and any password read
    // back exactly.
    static QString connectionString(const QString& file, const QString& password);
    // "Engine=PostgreSQL;Host=...;Port=...;Database=...;User=...;Password=...;" and the other keys when
    // set, each value quoted as in connectionString.
    static QString serverConnectionString(const ServerSettings& server);

    // The connection string of the register that the installation setting in `programFolder` names (see
    // InstallSettings): the file (`databaseFile`, or the one below the folder) with the setting's password,
    // or the server. An engine the setting names that is not known gives "Engine=<name>;", which Open
    // refuses by name.
    static QString installationString(const QString& programFolder, const QString& databaseFile = QString());

    // The engine's name as connection strings give it: "SQLCipher" (also for a name Open refuses) or
    // "PostgreSQL"; for a connection, and for a connection string without making one.
    QString engineName() const;
    static QString engineNameOf(const QString& connectionString);

    // What exists on one engine only.
    // The register is a file on this computer (dataSource): true on the file, false on the server.
    bool hasFile() const;
    // A statement can take the next number from a sequence inside its insert, without waiting for other
    // writers: the server. The file has no sequences: its next number is read under the write lock.
    bool generatesIdsInInsert() const;
    // The register keeps the statement that made each index (see storedIndexes), so an index can be
    // dropped and made again as it was, and indexes of the library's own making added to an older
    // register: the file. On the server the setup makes every index with the tables, and the server keeps
    // them up to date and picks among them by itself.
    bool keepsIndexStatements() const;

    // How long an operation waits for a lock held by another connection before it fails (2 s), for the
    // connections opened from then on. Tests that hold a lock on purpose shorten it. Returns the old one.
    static int setBusyTimeout(int milliseconds);
    static int busyTimeout();
    ~Connection(); // closes, rolling back an open transaction
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file and proves the key by a read. A file of the older key form is rewritten in place in
    // the engine's own form first, with a new salt: the new file is written beside it, proven to hold the
    // same data, and renamed over it, so a kill at any moment leaves a register that opens.
    bool Open();
    bool Close(); // false when it was not open
    bool isOpen() const;

    bool BeginTrans();
    // A transaction that holds the right to write from its first statement on: what is read inside it
    // cannot be changed by another program before it commits (the next number of a check-in, say). It
    // waits a bounded time for another writer to finish, then fails with a busy error.
    bool BeginWriteTrans();
    bool CommitTrans();
    bool RollbackTrans();
    bool inTransaction() const;

    // What state the file is in, for the start-up to say what is wrong: it opens the file (rewriting a
    // file of the older key form once) and has the engine check every page. Leaves the connection closed.
    // On the server: Unreachable when it does not answer (see above).
    // On the server `tables` are the tables a register holds: a database without all of them is Missing,
    // and the first one is read to prove that the user may.
    enum class FileState { Sound, Missing, NoAccess, NotOpenable, Damaged, Busy, Failed, Unreachable };
    FileState CheckFile(const QStringList& tables = {});

    // Runs one statement with bound values ("?" placeholders; QVariant null, integers, doubles,
    // QString, and QDateTime as a date/time value). A statement that yields columns gives a detached
    // record set; one that does not gives an empty set. nullptr on failure, with the error in lastError().
    std::unique_ptr<Recordset> Execute(const QString& sql, const QVariantList& params = {});

    // Runs one read statement once for each list of values and gives one record set: the rows of the
    // first run, then of the second, and so on. The first run goes on this connection; each other run on
    // a connection of its own to the same register, in a thread of its own, so a large read uses more
    // than one core. With more than one list it must be called inside a transaction of this connection,
    // whose state of the register every run reads (on the file its read lock is taken first and kept to
    // the end, so no write can be committed before every run has begun). The other connections wait for a
    // lock a shorter time than this one. A run whose own connection cannot start (the file busy, say) or
    // fails on the way runs here again after the first. nullptr on failure, with the error in lastError().
    std::unique_ptr<Recordset> ExecuteParts(const QString& sql, const QList<QVariantList>& parts);

    // The same read as ExecuteParts (one run per list of values, the others on connections and threads
    // of their own, the same transaction rule), but each run hands its rows to `sink` as part i instead of
    // building a record set; a part run again here is first restarted in the sink. False on failure, with
    // the error in lastError(); the sink's rows then mean nothing.
    bool ExecutePartsInto(const QString& sql, const QList<QVariantList>& parts, RowSink& sink);

    // The values of a read in parts over a table's ID: ranges of ID, one per core (at most maxParts), none
    // smaller than rowsPerPart, each as the two values of "ID BETWEEN ? AND ?". `boundsSql` yields the
    // lowest and the highest ID; the first range starts below every ID and the last ends above, so no row
    // is missed whatever the bounds read. Empty when the bounds cannot be read. `span` (when given) receives
    // how many IDs lie between the bounds.
    QList<QVariantList> IdRanges(const QString& boundsSql, qint64 rowsPerPart, int maxParts,
                                 qint64* span = nullptr);

    // Runs a statement that yields no rows; the number of rows it changed, or -1 on failure.
    int ExecuteNonQuery(const QString& sql, const QVariantList& params = {});

    // " SHAPE {inner select} AS child COMPUTE child BY 'column'": runs the inner select and groups its rows
    // into one parent row per distinct value of the column (in ascending order of that value), each
    // carrying the column and the chapter `child` with its rows in the inner order.
    std::unique_ptr<Recordset> ExecuteShape(const QString& shapeCommand, const QVariantList& params = {});

    // An index of a table and the statement that made it.
    struct StoredIndex {
        QString name;
        QString statement;
    };
    // The indexes of `table` that the register keeps the statements of, in the order of their names
    // (none where it keeps none, see keepsIndexStatements). False on failure.
    bool storedIndexes(const QString& table, QList<StoredIndex>* indexes);
    // A page cache of this many KiB for this connection, taken only as pages are read and given back when
    // it closes (the file; the server keeps its own cache, and this does nothing there).
    bool setCacheSize(int kibibytes);

    const DbError& lastError() const;
    // Whether the last failure was another connection holding the file (worth trying again shortly).
    bool lastErrorIsBusy() const;
    void clearErrors();

    QString dataSource() const; // the file this connection opens

    // For the setup tool only: creates a new encrypted file with a fresh salt. Fails when the file exists.
    static bool createDatabase(const QString& file, const QString& password, DbError* error);

    // The raw handle of the file, for benchmarks that compare against a bare connection; nullptr on the
    // server.
    sqlite3* handle() const;

    // For tests of the rewrite of older files: called with the name of each step as it is reached
    // ("locked", "attached", "exported", "proven", "renamed"). Empty: none.
    static void setMigrationHook(std::function<void(const char* stage)> hook);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tb
