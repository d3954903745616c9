#pragma once

#include "data/Engine.h"
#include "data/PgTranslator.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <functional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace tb {

// The register on a PostgreSQL server, through libpq (see Connection for the connection string's keys
// and what differs on the server). Statements are translated (PgTranslator), prepared once per
// connection, and run with their values sent as text in the form the server expects for each one (a date
// where it wants a date, whatever the caller bound). Rows come back as the file engine gives them: date
// and time columns as date/time values (days since 30 December 1899), truth values as 0 and 1.
class PgEngine : public Engine {
public:
    // The settings are the connection string's pairs, keys in lower case.
    PgEngine(const QHash<QString, QString>& settings, int busyTimeoutMs);
    ~PgEngine() override;

    QString name() const override { return QStringLiteral("PostgreSQL"); }
    bool open() override;
    void close() override;
    bool isOpen() const override;
    bool begin(bool write) override;
    bool commit() override;
    bool rollback() override;
    bool inTransaction() const override;
    std::unique_ptr<Recordset> execute(const QString& sql, const QVariantList& params) override;
    // Inside a transaction the rows come through a cursor, a piece at a time (see readPieces); outside
    // one, in one answer.
    bool executeInto(const QString& sql, const QVariantList& params, RowSink& sink, int part) override;
    int executeNonQuery(const QString& sql, const QVariantList& params) override;
    bool shareState(int helperBusyTimeoutMs, PartOpener* opener) override;
    Connection::FileState check(const QStringList& tables) override;
    // The server's indexes are made by the setup with its tables and kept up to date by the server.
    bool storedIndexes(const QString&, QList<Connection::StoredIndex>* indexes) override {
        indexes->clear();
        return true;
    }
    bool keepsIndexStatements() const override { return false; }
    bool setCacheSize(int) override { return true; } // the server keeps its own
    bool hasFile() const override { return false; }
    bool generatesIdsInInsert() const override { return true; }
    void fail(int number, const QString& description) override;
    void clearErrors() override;
    bool lastErrorIsBusy() const override;

    // Where the server is, for messages: "database on host:port"; never the password.
    QString describe() const;

    // The number DbError carries for an SQLSTATE: its five characters read as a base-36 number.
    static int errorNumber(const QByteArray& state);

private:
    struct Prepared {
        QByteArray name;
        PgTranslator::Result translation;
        std::vector<unsigned int> types; // the type the server expects for each value
        bool changesSchema = false;
        QByteArray declareName; // the same read opening a cursor (see readPieces), once it was needed
    };
    // Takes rows [first, end) of one answer (a piece or the whole).
    using TakeRows = std::function<void(pg_result*, int first, int end)>;

    // A login kept after close(), with the statements prepared on it (see takeIdle).
    struct Idle {
        pg_conn* conn = nullptr;
        QHash<QString, Prepared> prepared;
        int nextName = 0;
        qint64 parkedAt = 0; // steady clock, ms
    };
    QByteArray loginKey() const;
    bool takeIdle();
    bool parkIdle();
    bool finishOpen();
    bool login();

    const Prepared* prepare(const QString& sql, const QVariantList& params, bool retried = false);
    pg_result* run(const Prepared& statement, const QVariantList& params);
    pg_result* runNamed(const QByteArray& name, const Prepared& statement, const QVariantList& params);
    static bool isSelect(const Prepared& statement);
    // The rows of a read added to `into`, whose fields are set from the read when it has none yet; as
    // executeInto, a piece at a time inside a transaction.
    bool executeSet(const QString& sql, const QVariantList& params, Recordset& into);
    bool read(const QString& sql, const QVariantList& params, const TakeRows& take);
    bool readPieces(const QString& sql, const Prepared& statement, const QVariantList& params,
                    const TakeRows& take);
    pg_result* nextResult();
    bool exec(const char* sql);
    bool loadCatalogue();
    QString catalogueKey() const;
    void failWith(const QByteArray& state, const QString& message);
    void failFromResult(pg_result* result);
    void failToConnect();

    QHash<QString, QString> m_settings;
    int m_busyTimeoutMs;
    pg_conn* m_conn = nullptr;
    QByteArray m_state; // the SQLSTATE of the last failure
    PgTranslator::Catalogue m_catalogue;
    QHash<QString, Prepared> m_prepared;
    int m_nextName = 0;
    bool m_ownSearchPath = false;   // a SET ran: the shared catalogue may not fit this connection
    bool m_reused = false;          // opened on a kept login, not yet proven by a statement
    bool m_readTransaction = false; // the open transaction (if any) was begun to read
    QSet<QByteArray> m_openCursors; // declared in the open transaction (see readPieces)
};

} // namespace tb
