#pragma once

#include "data/Engine.h"

#include <QHash>

#include <sys/types.h>

struct sqlite3_stmt;

namespace tb {

// The register in an encrypted file (see Connection for the connection string's keys and what opening
// does). The file is in the engine's own form: the key is the one the engine derives from the password
// and the salt in the file's first 16 bytes (see KeyDerivation), derived once per process for each file
// salt; a file of the older key form is rewritten once in this form when it is first opened. Every
// connection commits durably and has the SQL function Now().
class SqlCipherEngine : public Engine {
public:
    // The settings are the connection string's pairs, keys in lower case.
    SqlCipherEngine(const QHash<QString, QString>& settings, int busyTimeoutMs);
    ~SqlCipherEngine() override;

    QString name() const override { return QStringLiteral("SQLCipher"); }
    bool open() override;
    void close() override;
    bool isOpen() const override { return m_db != nullptr; }
    bool begin(bool write) override;
    bool commit() override;
    bool rollback() override;
    bool inTransaction() const override;
    std::unique_ptr<Recordset> execute(const QString& sql, const QVariantList& params) override;
    bool executeInto(const QString& sql, const QVariantList& params, RowSink& sink, int part) override;
    int executeNonQuery(const QString& sql, const QVariantList& params) override;
    bool shareState(int helperBusyTimeoutMs, PartOpener* opener) override;
    Connection::FileState check(const QStringList& tables) override;
    bool storedIndexes(const QString& table, QList<Connection::StoredIndex>* indexes) override;
    bool keepsIndexStatements() const override { return true; }
    bool setCacheSize(int kibibytes) override;
    bool hasFile() const override { return true; }
    bool generatesIdsInInsert() const override { return false; }
    QString dataSource() const override { return m_dataSource; }
    sqlite3* handle() const override { return m_db; }
    bool lastErrorIsBusy() const override;

    // See Connection::createDatabase and Connection::setMigrationHook.
    static bool createDatabase(const QString& file, const QString& password, DbError* error);
    static void setMigrationHook(std::function<void(const char* stage)> hook);

    // A prepared statement, finalized when it goes.
    struct StatementDeleter {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
    // Which file a name stands for, so a file renamed in its place is told apart.
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const FileIdentity&) const = default;
    };

private:
    void failFromEngine(int fallback, const QString& context = QString());
    void closeHandle();
    Statement prepare(const QString& sql, const QVariantList& params);
    std::unique_ptr<Recordset> read(sqlite3_stmt* statement);
    bool readInto(sqlite3_stmt* statement, RowSink& sink, int part);
    int openKeyed(const QString& file, int scheme);
    bool migrate(const QString& file);
    bool exec(const char* sql);

    QString m_dataSource;
    QString m_password;
    int m_busyTimeoutMs;
    sqlite3* m_db = nullptr;
    FileIdentity m_opened; // the file as it was when m_db was opened
};

} // namespace tb
