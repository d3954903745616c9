/*
 * Puts one connection class in front of two database engines: the constructor picks the engine
 * from the connection string, and the public calls check the state of the connection before
 * handing their work to it. Faults of the caller are recorded on the engine through fail(), so
 * lastError() tells of them in the same place as the engine's own errors. Reads in parts go
 * through Impl::readParts(), which spreads the parts over threads, while a PartReader decides
 * where the rows go. Connection strings are both built and parsed here, so connectionValue() and
 * parseConnectionString() must agree on quoting.
 */
#include "data/Connection.h"

#include "core/InstallSettings.h"
#include "core/ProgramFolder.h"
#include "data/PgEngine.h"
#include "data/SqlCipherEngine.h"

#include <QDir>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <vector>

namespace tb {

namespace {

// A lock held by another connection makes an operation fail after this long instead of hanging.
// Tests may shorten it (setBusyTimeout).
std::atomic<int> g_busyTimeoutMs{2000};
// The other connections of a read in parts give up sooner: while a writer waits for the first part's
// read lock on the file, a helper cannot take its own, and the part is read on the first connection
// instead.
constexpr int kHelperBusyTimeoutMs = 250;

// The numbers the file engine gives these faults of the caller; given on either engine.
constexpr int kError = 1;   // SQLITE_ERROR
constexpr int kMisuse = 21; // SQLITE_MISUSE

// Splits "key=value;key=value" with keys compared without regard to case. A value may stand between
// double or single quotes (a doubled quote inside stands for one), so it can hold a semicolon.
QHash<QString, QString> parseConnectionString(const QString& text) {
    QHash<QString, QString> pairs;
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n) {
        const int eq = static_cast<int>(text.indexOf(QLatin1Char('='), i));
        const int semi = static_cast<int>(text.indexOf(QLatin1Char(';'), i));
        // In "abc;Host=x" the semicolon comes before the first "=", so "abc" is skipped and
        // reading goes on at "Host". A last piece without "=" ends the loop.
        if (eq < 0 || (semi >= 0 && semi < eq)) { // a piece without "=": skip it
            if (semi < 0)
                break;
            i = semi + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        int j = eq + 1;
        // Skips blanks before looking for a quote, so that a quoted value may stand apart from its
        // "=".
        while (j < n && text.at(j) == QLatin1Char(' '))
            ++j;
        QString value;
        if (j < n && (text.at(j) == QLatin1Char('"') || text.at(j) == QLatin1Char('\''))) {
            const QChar quote = text.at(j++);
            while (j < n) {
                if (text.at(j) == quote) {
                    // A doubled quote adds one quote and reading goes on; a single one ends the
                    // value. So "a""b;c" in double quotes yields a"b;c. A quote that is never
                    // closed takes in the rest of the text.
                    if (j + 1 < n && text.at(j + 1) == quote) {
                        value += quote;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text.at(j++);
            }
            // Whatever stands between the closing quote and the next semicolon is ignored.
            const int end = static_cast<int>(text.indexOf(QLatin1Char(';'), j));
            i = end < 0 ? n : end + 1;
        } else {
            const int end = static_cast<int>(text.indexOf(QLatin1Char(';'), j));
            value = text.mid(j, end < 0 ? -1 : end - j).trimmed();
            i = end < 0 ? n : end + 1;
        }
        // A pair with an empty key is dropped. When a key comes twice the later value wins,
        // because insert() replaces the earlier one.
        if (!key.isEmpty())
            pairs.insert(key, value);
    }
    return pairs;
}

// One read in parts as the connection runs it on either engine: what a part reads, and where its rows go.
class PartReader {
public:
    virtual ~PartReader() = default;
    // Called once, before any part is read and before a helper thread starts, so storage for all
    // parts can be laid out here. read() may then run for different parts on different threads at
    // once, so an implementation must keep the data of the parts separate. restart() is called
    // only after the helpers have ended.
    virtual void begin(int parts) = 0;
    // Runs part `part` on `engine`; false on failure, with the engine's error.
    virtual bool read(Engine& engine, int part) = 0;
    // The part is read again from its start: what it gave so far is forgotten.
    virtual void restart(int part) = 0;
};

} // namespace

struct Connection::Impl {
    std::unique_ptr<Engine> engine;
    QString unknownEngine; // an Engine= this connection does not know

    // The gate of the calls that need an open connection: it records the error itself, so the
    // caller only has to return its own failure value.
    bool requireOpen() {
        if (engine->isOpen())
            return true;
        engine->fail(kMisuse, QStringLiteral("The connection to the database is not open."));
        return false;
    }

    // The first part runs here and each other part at the same time on a connection of its own (see
    // Engine::shareState); a part whose connection could not be had, or that failed on it, runs here
    // again after the first.
    bool readParts(const QList<QVariantList>& parts, PartReader& reader) {
        if (!requireOpen())
            return false;
        if (parts.isEmpty()) {
            engine->fail(kMisuse, QStringLiteral("A read in parts needs at least one list of values."));
            return false;
        }
        Engine::PartOpener opener;
        // A single part needs neither a transaction nor helpers, and `opener` stays empty. Several
        // parts need the open transaction because the helpers are to read under the state that
        // shareState() passes on from it.
        if (parts.size() > 1) {
            if (!engine->inTransaction()) {
                engine->fail(kMisuse, QStringLiteral("A read in parts needs an open transaction."));
                return false;
            }
            // Takes the shorter of the two timeouts: with the usual 2000 ms a helper waits 250 ms,
            // but if the general one was set to 100 ms, it waits 100 ms too.
            if (!engine->shareState(std::min(kHelperBusyTimeoutMs, g_busyTimeoutMs.load()), &opener))
                return false;
        }
        const int count = static_cast<int>(parts.size());
        reader.begin(count);
        // One char for each part, not vector<bool>: the threads set different elements at the same
        // time, and packed bits would share a byte and make that a data race.
        std::vector<char> done(static_cast<std::size_t>(count), 0);
        std::vector<std::thread> helpers;
        // With an empty opener no thread is started, and the loop at the end reads the parts one
        // after another on this connection.
        if (opener) {
            for (int part = 1; part < count; ++part) {
                // `part` is captured by value because the loop variable moves on; the references
                // stay valid because every helper is joined before this function returns.
                helpers.emplace_back([&opener, &reader, &done, part] {
                    const std::unique_ptr<Engine> other = opener();
                    if (!other)
                        return;
                    // A part counts as done only when its commit has succeeded as well. After a
                    // failure an open transaction is rolled back, and the mark stays 0, which
                    // sends the part to the second attempt below. The helper's error is not passed
                    // on.
                    if (reader.read(*other, part) && other->commit())
                        done[static_cast<std::size_t>(part)] = 1;
                    else if (other->inTransaction())
                        other->rollback();
                    other->close();
                });
            }
        }
        // The result is kept until the helpers have been joined. Returning at once on a failure
        // would destroy threads that are still joinable, which ends the program through
        // std::terminate.
        const bool first = reader.read(*engine, 0);
        for (std::thread& helper : helpers)
            helper.join();
        if (!first)
            return false;
        for (int part = 1; part < count; ++part) {
            if (done[static_cast<std::size_t>(part)])
                continue;
            // Rows that a failed helper already delivered must be dropped first, or they would
            // appear twice. A failure of this second attempt fails the whole read, with the error
            // on this connection's engine.
            reader.restart(part);
            if (!reader.read(*engine, part))
                return false;
        }
        return true;
    }
};

// The engine gets the busy timeout as a plain number here, so a later setBusyTimeout() does not
// change the number this connection was built with.
Connection::Connection(const QString& connectionString) : d(std::make_unique<Impl>()) {
    const QHash<QString, QString> pairs = parseConnectionString(connectionString);
    const QString engine = pairs.value(QStringLiteral("engine"));
    if (engine.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0) {
        d->engine = std::make_unique<PgEngine>(pairs, g_busyTimeoutMs.load());
        return;
    }
    // An unknown name still gets a SqlCipherEngine below, so d->engine is never null and can carry
    // the error message. Open() tests unknownEngine before anything else and refuses.
    if (!engine.isEmpty() && engine.compare(QLatin1String("SQLCipher"), Qt::CaseInsensitive) != 0)
        d->unknownEngine = engine;
    d->engine = std::make_unique<SqlCipherEngine>(pairs, g_busyTimeoutMs.load());
}

// Defined here, where Impl is a complete type, as the unique_ptr that holds it needs for deleting
// it.
Connection::~Connection() = default;

bool Connection::Open() {
    // Has to come first: the engine behind an unknown name is the file engine, which must not be
    // opened in place of the one that was asked for.
    if (!d->unknownEngine.isEmpty()) {
        d->engine->fail(kMisuse, QStringLiteral("The database engine %1 is not known; it is SQLCipher or "
                                                "PostgreSQL.")
                                     .arg(d->unknownEngine));
        return false;
    }
    if (d->engine->isOpen()) {
        d->engine->fail(kMisuse, QStringLiteral("The connection to the database is already open."));
        return false;
    }
    return d->engine->open();
}

Connection::FileState Connection::CheckFile(const QStringList& tables) {
    if (!d->unknownEngine.isEmpty()) {
        // Called only for the error it records; with an unknown engine it cannot succeed.
        Open();
        return FileState::Failed;
    }
    return d->engine->check(tables);
}

bool Connection::Close() {
    // Closing a closed connection returns false but records no error, unlike the calls that go
    // through requireOpen().
    if (!d->engine->isOpen())
        return false;
    d->engine->close();
    return true;
}

bool Connection::isOpen() const {
    return d->engine->isOpen();
}

bool Connection::BeginTrans() {
    if (!d->requireOpen())
        return false;
    // Transactions do not nest: a second begin is refused here and the open one is left as it is.
    // BeginWriteTrans() keeps the same rule and differs only in the flag it gives the engine.
    if (d->engine->inTransaction()) {
        d->engine->fail(kError, QStringLiteral("A transaction is already open on this connection."));
        return false;
    }
    return d->engine->begin(false);
}

bool Connection::BeginWriteTrans() {
    if (!d->requireOpen())
        return false;
    if (d->engine->inTransaction()) {
        d->engine->fail(kError, QStringLiteral("A transaction is already open on this connection."));
        return false;
    }
    return d->engine->begin(true);
}

bool Connection::CommitTrans() {
    if (!d->requireOpen())
        return false;
    if (!d->engine->inTransaction()) {
        d->engine->fail(kError, QStringLiteral("There is no open transaction to commit."));
        return false;
    }
    return d->engine->commit();
}

bool Connection::RollbackTrans() {
    if (!d->requireOpen())
        return false;
    if (!d->engine->inTransaction()) {
        d->engine->fail(kError, QStringLiteral("There is no open transaction to roll back."));
        return false;
    }
    return d->engine->rollback();
}

bool Connection::inTransaction() const {
    // The engine is asked about a transaction only while it is open; a closed connection simply
    // answers false and records nothing.
    return d->engine->isOpen() && d->engine->inTransaction();
}

std::unique_ptr<Recordset> Connection::Execute(const QString& sql, const QVariantList& params) {
    if (!d->requireOpen())
        return nullptr;
    return d->engine->execute(sql, params);
}

int Connection::ExecuteNonQuery(const QString& sql, const QVariantList& params) {
    if (!d->requireOpen())
        return -1;
    return d->engine->executeNonQuery(sql, params);
}

std::unique_ptr<Recordset> Connection::ExecuteParts(const QString& sql, const QList<QVariantList>& parts) {
    // Each part into a set of its own; the sets are then joined in the order of the parts.
    class SetReader : public PartReader {
    public:
        SetReader(const QString& sql, const QList<QVariantList>& parts) : m_sql(sql), m_parts(parts) {}
        // Gives each part its own slot in advance. The threads then write to different elements
        // and need no lock, which holds only as long as the vector is not resized during the read.
        void begin(int parts) override { sets.resize(static_cast<std::size_t>(parts)); }
        bool read(Engine& engine, int part) override {
            auto& set = sets[static_cast<std::size_t>(part)];
            set = engine.execute(m_sql, m_parts.at(part));
            return set != nullptr;
        }
        void restart(int part) override { sets[static_cast<std::size_t>(part)].reset(); }
        std::vector<std::unique_ptr<Recordset>> sets;

    private:
        const QString& m_sql;
        const QList<QVariantList>& m_parts;
    };
    SetReader reader(sql, parts);
    if (!d->readParts(parts, reader))
        return nullptr;
    // front() exists because readParts() refuses an empty list of parts. The first part's set
    // becomes the result and the others are added to it, so the order of the rows follows the
    // order of `parts`, not the order in which the threads finished.
    std::unique_ptr<Recordset> result = std::move(reader.sets.front());
    for (std::size_t i = 1; i < reader.sets.size(); ++i) {
        if (!result->takeRows(*reader.sets[i])) {
            d->engine->fail(kError, QStringLiteral("The parts of a read do not have the same fields."));
            return nullptr;
        }
        // Released as soon as it has been joined, so that the sets do not all stay in memory until
        // the end.
        reader.sets[i].reset();
    }
    // Puts the result on its first row for the caller, wherever the joining left its position.
    result->MoveFirst();
    return result;
}

bool Connection::ExecutePartsInto(const QString& sql, const QList<QVariantList>& parts, RowSink& sink) {
    class SinkReader : public PartReader {
    public:
        SinkReader(const QString& sql, const QList<QVariantList>& parts, RowSink& sink)
            : m_sql(sql), m_parts(parts), m_sink(sink) {}
        void begin(int parts) override { m_sink.beginParts(parts); }
        // Runs on several threads at once with the same sink; the part number is what lets the
        // sink keep their rows apart.
        bool read(Engine& engine, int part) override {
            return engine.executeInto(m_sql, m_parts.at(part), m_sink, part);
        }
        void restart(int part) override { m_sink.restartPart(part); }

    private:
        const QString& m_sql;
        const QList<QVariantList>& m_parts;
        RowSink& m_sink;
    };
    SinkReader reader(sql, parts, sink);
    // On false the sink may already hold rows of some parts, so the caller must not use its
    // contents.
    return d->readParts(parts, reader);
}

// `boundsSql` must yield the lowest id as its first field and the highest as its second. Example:
// ids 1 to 1000000 with 250000 rows a part, and at least four threads allowed, give four ranges:
// up to 250000, 250001 to 500000, 500001 to 750000, and from 750001 on.
QList<QVariantList> Connection::IdRanges(const QString& boundsSql, qint64 rowsPerPart, int maxParts,
                                         qint64* spanOut) {
    const std::unique_ptr<Recordset> bounds = Execute(boundsSql);
    // An empty list means that the bounds could not be read; passed on to a read in parts, it is
    // refused there.
    if (!bounds || bounds->Eof())
        return {};
    const qint64 first = bounds->field(0).toLongLong();
    const qint64 last = bounds->field(1).toLongLong();
    // Null bounds, as an empty table gives for its lowest and highest id, read as 0 and 0. The
    // span is then 1 and a single part covers everything.
    const qint64 span = std::max<qint64>(last - first + 1, 1);
    if (spanOut)
        *spanOut = span;
    // At least 1 even when `maxParts` is 0 or less, because the clamp below needs an upper limit
    // that is not under its lower one.
    const int cores = std::max(1, std::min(QThread::idealThreadCount(), maxParts));
    // The span counts ids, not rows, so gaps between ids make the parts smaller than
    // `rowsPerPart`. A span shorter than one part divides to 0 and is raised to 1.
    const qint64 parts = std::clamp<qint64>(span / std::max<qint64>(rowsPerPart, 1), 1, cores);
    QList<QVariantList> ranges;
    for (qint64 i = 0; i < parts; ++i) {
        // The outer ends are left open, so an id outside the bounds still falls into the first or
        // the last part. Inside, each range ends one below the start of the next, so no id is read
        // twice or left out.
        const QVariant from =
            i == 0 ? QVariant(std::numeric_limits<qint64>::min()) : QVariant(first + span * i / parts);
        const QVariant to = i == parts - 1 ? QVariant(std::numeric_limits<qint64>::max())
                                           : QVariant(first + span * (i + 1) / parts - 1);
        ranges << QVariantList{from, to};
    }
    return ranges;
}

std::unique_ptr<Recordset> Connection::ExecuteShape(const QString& shapeCommand, const QVariantList& params) {
    // Group 1 is the select, which may run over several lines; groups 2 and 3 are the name after
    // AS and the name after COMPUTE. The column lands in group 4, 5 or 6, depending on whether it
    // is written in quotes, in brackets or bare.
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(^\s*SHAPE\s*\{(.*)\}\s*AS\s+(\w+)\s+COMPUTE\s+(\w+)\s+BY\s+(?:'([^']+)'|\[([^\]]+)\]|(\w+))\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(shapeCommand);
    if (!match.hasMatch()) {
        d->engine->fail(kError, QStringLiteral("The shape command cannot be read; it must read "
                                               "SHAPE {select} AS name COMPUTE name BY 'column'."));
        return nullptr;
    }
    const QString child = match.captured(2);
    if (child.compare(match.captured(3), Qt::CaseInsensitive) != 0) {
        d->engine->fail(kError, QStringLiteral("The shape command computes %1, but its select is named %2.")
                                    .arg(match.captured(3), child));
        return nullptr;
    }
    // Only one of the three forms can have matched and the other groups are empty, so the first
    // one with text is the column.
    QString column = match.captured(4);
    if (column.isEmpty())
        column = match.captured(5);
    if (column.isEmpty())
        column = match.captured(6);

    // The engine sees only the inner select; the grouping is done afterwards on its rows, in the
    // same way for either engine.
    std::unique_ptr<Recordset> inner = Execute(match.captured(1), params);
    if (!inner)
        return nullptr;
    const int index = inner->fieldIndex(column.trimmed());
    if (index < 0) {
        d->engine->fail(
            kError,
            QStringLiteral("The shape command groups by %1, which its select does not yield.").arg(column));
        return nullptr;
    }
    return Recordset::groupBy(*inner, index, child);
}

const DbError& Connection::lastError() const {
    return d->engine->error();
}

bool Connection::lastErrorIsBusy() const {
    return d->engine->lastErrorIsBusy();
}

void Connection::clearErrors() {
    d->engine->clearErrors();
}

void Connection::setMigrationHook(std::function<void(const char*)> hook) {
    SqlCipherEngine::setMigrationHook(std::move(hook));
}

QString Connection::engineName() const {
    return d->engine->name();
}

// Builds a connection without opening it, so the choice of engine stays in the constructor alone.
// A name that is not known answers with the name of the file engine.
QString Connection::engineNameOf(const QString& connectionString) {
    return Connection(connectionString).engineName();
}

bool Connection::hasFile() const {
    return d->engine->hasFile();
}

bool Connection::generatesIdsInInsert() const {
    return d->engine->generatesIdsInInsert();
}

bool Connection::keepsIndexStatements() const {
    return d->engine->keepsIndexStatements();
}

bool Connection::storedIndexes(const QString& table, QList<StoredIndex>* indexes) {
    // On a closed connection the && stops before the engine is called: the error is recorded and
    // `indexes` is left untouched.
    return d->requireOpen() && d->engine->storedIndexes(table, indexes);
}

bool Connection::setCacheSize(int kibibytes) {
    return d->requireOpen() && d->engine->setCacheSize(kibibytes);
}

namespace {
QString connectionValue(const QString& value) {
    // Quotes only what the parser would otherwise cut or change: a semicolon, a double quote, a
    // leading single quote, or blanks at either end. The value a;b"c is written as "a;b""c" and
    // read back unchanged. An "=" needs no quotes, since the parser splits at the first one after
    // the key.
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) &&
        !value.startsWith(QLatin1Char('\'')) && value == value.trimmed())
        return value;
    return QLatin1Char('"') + QString(value).replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}
} // namespace

int Connection::setBusyTimeout(int milliseconds) {
    // Returns the earlier value in the same step, so that a caller can put it back later; a
    // negative number becomes 0.
    return g_busyTimeoutMs.exchange(std::max(milliseconds, 0));
}

int Connection::busyTimeout() {
    return g_busyTimeoutMs.load();
}

QString Connection::connectionString(const QString& file, const QString& password) {
    return QStringLiteral("Data Source=") + connectionValue(file) + QStringLiteral(";Database Password=") +
           connectionValue(password) + QLatin1Char(';');
}

QString Connection::serverConnectionString(const ServerSettings& server) {
    // Host, database, user and password are written even when they are empty. The other keys are
    // added only when they say something, so that an absent key leaves the choice to the engine.
    QString text = QStringLiteral("Engine=PostgreSQL;Host=") + connectionValue(server.host);
    if (server.port > 0)
        text += QStringLiteral(";Port=") + QString::number(server.port);
    text += QStringLiteral(";Database=") + connectionValue(server.database) + QStringLiteral(";User=") +
            connectionValue(server.user) + QStringLiteral(";Password=") + connectionValue(server.password);
    if (!server.sslMode.isEmpty())
        text += QStringLiteral(";SSLMode=") + connectionValue(server.sslMode);
    if (!server.sslRootCert.isEmpty())
        text += QStringLiteral(";SSLRootCert=") + connectionValue(server.sslRootCert);
    if (!server.schema.isEmpty())
        text += QStringLiteral(";Schema=") + connectionValue(server.schema);
    if (server.connectTimeout > 0)
        text += QStringLiteral(";ConnectTimeout=") + QString::number(server.connectTimeout);
    return text + QLatin1Char(';');
}

QString Connection::installationString(const QString& programFolder, const QString& databaseFile) {
    // Reads the setting anew on each call. `databaseFile` matters for the file engine only and is
    // ignored for the others.
    switch (InstallSettings::engine(programFolder)) {
    case InstallSettings::Engine::SQLCipher:
        break;
    case InstallSettings::Engine::PostgreSQL: {
        ServerSettings server = InstallSettings::server(programFolder);
        // A port or timeout that is no number is a broken setting, told at start-up; here it means none.
        server.port = std::max(server.port, 0);
        server.connectTimeout = std::max(server.connectTimeout, 0);
        return serverConnectionString(server);
    }
    case InstallSettings::Engine::Unknown: {
        // The connection refuses an engine it does not know, naming it; the name cannot add keys.
        QString name = InstallSettings::engineName(programFolder);
        // Example: the value Foo;Host=x becomes FooHostx, one unknown name instead of a name and a
        // host.
        name.remove(QLatin1Char(';')).remove(QLatin1Char('"')).remove(QLatin1Char('='));
        return QStringLiteral("Engine=") + name + QLatin1Char(';');
    }
    }
    // An empty `databaseFile` stands for the installation's own register file below the program
    // folder.
    const QString file =
        databaseFile.isEmpty() ? QDir::cleanPath(ProgramFolder::databaseFileIn(programFolder)) : databaseFile;
    return connectionString(file, InstallSettings::databasePassword(programFolder));
}

QString Connection::dataSource() const {
    return d->engine->dataSource();
}

bool Connection::createDatabase(const QString& file, const QString& password, DbError* error) {
    return SqlCipherEngine::createDatabase(file, password, error);
}

sqlite3* Connection::handle() const {
    return d->engine->handle();
}

} // namespace tb
