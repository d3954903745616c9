#pragma once

#include "data/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

struct sqlite3;

namespace tb {

// What one engine of the register does, behind Connection: one implementation for the encrypted file
// (SqlCipherEngine) and one for the PostgreSQL server (PgEngine). Connection owns one and does what is the
// same for both above it: the checks of misuse and their messages, reads in parts and their retry, the
// shaping step. So each method here is called only in the state its comment names; an engine checks
// nothing of that kind itself.
class Engine {
public:
    virtual ~Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine's name as connection strings and descriptions give it ("SQLCipher", "PostgreSQL").
    virtual QString name() const = 0;

    // Called when closed.
    virtual bool open() = 0;
    // Called when open; an open transaction is rolled back.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Called when open and outside a transaction. A write transaction holds the right to write from its
    // start: one writer at a time, waiting at most the busy timeout for another.
    virtual bool begin(bool write) = 0;
    // Called when open and inside a transaction.
    virtual bool commit() = 0;
    virtual bool rollback() = 0;
    virtual bool inTransaction() const = 0;

    // Called when open (see Connection for what they take and give).
    virtual std::unique_ptr<Recordset> execute(const QString& sql, const QVariantList& params) = 0;
    virtual bool executeInto(const QString& sql, const QVariantList& params, RowSink& sink, int part) = 0;
    virtual int executeNonQuery(const QString& sql, const QVariantList& params) = 0;

    // Opens, from any thread, another connection to the register with a read transaction in the state of
    // the transaction that made it; nullptr when none can be had (the part then runs on the first one).
    using PartOpener = std::function<std::unique_ptr<Engine>()>;
    // Called inside a transaction, before the other parts of a read in parts start: makes this
    // transaction's state of the register one that other connections can read too, and gives the opener
    // of such connections (their busy timeout `helperBusyTimeoutMs`). False, with the error, when the read
    // cannot go on; true with no opener when every part has to run here.
    virtual bool shareState(int helperBusyTimeoutMs, PartOpener* opener) = 0;

    // What state the register is in (see Connection::CheckFile); leaves the engine closed.
    virtual Connection::FileState check(const QStringList& tables) = 0;

    // The indexes of `table` with the statements that made them, in the order of their names, where the
    // engine keeps such statements (see keepsIndexStatements); none elsewhere. False on failure.
    virtual bool storedIndexes(const QString& table, QList<Connection::StoredIndex>* indexes) = 0;
    virtual bool keepsIndexStatements() const = 0;
    // A page cache of this size for this connection, where the engine keeps one per connection.
    virtual bool setCacheSize(int kibibytes) = 0;
    virtual bool hasFile() const = 0;
    virtual bool generatesIdsInInsert() const = 0;
    virtual QString dataSource() const { return {}; }
    virtual sqlite3* handle() const { return nullptr; }

    const DbError& error() const { return m_error; }
    virtual void fail(int number, const QString& description);
    virtual void clearErrors();
    virtual bool lastErrorIsBusy() const = 0;

protected:
    Engine() = default;
    // A statement given another number of values than it takes.
    void failValueCount(int expected, int given);
    DbError m_error;
};

} // namespace tb
