#pragma once

#include "data/Recordset.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

struct sqlite3;

namespace tb {

// The error of the last failing step: the engine's number and a readable description. The description
// never holds the password.
struct DbError {
    int number = 0;
    QString description;
    bool isError() const { return number != 0; }
};

// A connection to the encrypted register file. Its connection string is key=value pairs separated by
// semicolons (keys case-insensitive); the ones it reads are "Data Source" (the file) and
// "Database Password" (also "Jet OLEDB:Database Password"). The file is never created here: opening a
// missing file fails.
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
class Connection {
public:
    explicit Connection(const QString& connectionString);
    // The connection string for a register file and its password:
    // "Data Source=<file>;Database Password=<password>;". A value that holds a semicolon or a quote, or
    // has blanks at an end, is quoted with its quotes doubled, so any file name and any password read
    // back exactly.
    static QString connectionString(const QString& file, const QString& password);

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
    enum class FileState { Sound, Missing, NoAccess, NotOpenable, Damaged, Busy, Failed };
    FileState CheckFile();

    // Runs one statement with bound values ("?" placeholders; QVariant null, integers, doubles,
    // QString, and QDateTime as a date/time value). A statement that yields columns gives a detached
    // record set; one that does not gives an empty set. nullptr on failure, with the error in lastError().
    std::unique_ptr<Recordset> Execute(const QString& sql, const QVariantList& params = {});

    // Runs one read statement once for each list of values and gives one record set: the rows of the
    // first run, then of the second, and so on. The first run goes on this connection; each other run on
    // a connection of its own to the same file, in a thread of its own, so a large read uses more than one
    // core. It must be called inside a transaction of this connection: its read lock is taken first and
    // kept to the end, so no write can be committed before every run has begun, and all runs read the
    // same state of the file. A run whose own connection cannot start (the file busy, say) runs here
    // instead. nullptr on failure, with the error in lastError().
    std::unique_ptr<Recordset> ExecuteParts(const QString& sql, const QList<QVariantList>& parts);

    // Runs a statement that yields no rows; the number of rows it changed, or -1 on failure.
    int ExecuteNonQuery(const QString& sql, const QVariantList& params = {});

    // " SHAPE {inner select} AS child COMPUTE child BY 'column'": runs the inner select and groups its rows
    // into one parent row per distinct value of the column (in ascending order of that value), each
    // carrying the column and the chapter `child` with its rows in the inner order.
    std::unique_ptr<Recordset> ExecuteShape(const QString& shapeCommand, const QVariantList& params = {});

    const DbError& lastError() const;
    // Whether the last failure was another connection holding the file (worth trying again shortly).
    bool lastErrorIsBusy() const;
    void clearErrors();

    QString dataSource() const; // the file this connection opens

    // For the setup tool only: creates a new encrypted file with a fresh salt. Fails when the file exists.
    static bool createDatabase(const QString& file, const QString& password, DbError* error);

    sqlite3* handle() const; // the raw handle, for benchmarks that compare against a bare connection

    // For tests of the rewrite of older files: called with the name of each step as it is reached
    // ("locked", "attached", "exported", "proven", "renamed"). Empty: none.
    static void setMigrationHook(std::function<void(const char* stage)> hook);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tb
