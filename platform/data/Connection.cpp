#include "data/Connection.h"

#include "core/Clock.h"
#include "core/JetDate.h"
#include "core/ProgramFolder.h"
#include "data/KeyDerivation.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <thread>
#include <vector>

namespace tb {

namespace {

// A lock held by another connection makes an operation fail after this long instead of hanging.
constexpr int kBusyTimeoutMs = 2000;
constexpr int kPageSize = 4096;
// Marks the values of Now(), so that a plain "SELECT Now()" reads back as a date/time value.
constexpr unsigned int kDateSubtype = 'D';

void nowFunction(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_double(context, JetDate::fromDateTime(Clock::now()));
    sqlite3_result_subtype(context, kDateSubtype);
}

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Splits "key=value;key=value" with keys compared without regard to case. A value may stand between
// double or single quotes (a doubled quote inside stands for one), so it can hold a semicolon.
QHash<QString, QString> parseConnectionString(const QString& text) {
    QHash<QString, QString> pairs;
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n) {
        const int eq = static_cast<int>(text.indexOf(QLatin1Char('='), i));
        const int semi = static_cast<int>(text.indexOf(QLatin1Char(';'), i));
        if (eq < 0 || (semi >= 0 && semi < eq)) { // a piece without "=": skip it
            if (semi < 0)
                break;
            i = semi + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        int j = eq + 1;
        while (j < n && text.at(j) == QLatin1Char(' '))
            ++j;
        QString value;
        if (j < n && (text.at(j) == QLatin1Char('"') || text.at(j) == QLatin1Char('\''))) {
            const QChar quote = text.at(j++);
            while (j < n) {
                if (text.at(j) == quote) {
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
            const int end = static_cast<int>(text.indexOf(QLatin1Char(';'), j));
            i = end < 0 ? n : end + 1;
        } else {
            const int end = static_cast<int>(text.indexOf(QLatin1Char(';'), j));
            value = text.mid(j, end < 0 ? -1 : end - j).trimmed();
            i = end < 0 ? n : end + 1;
        }
        if (!key.isEmpty())
            pairs.insert(key, value);
    }
    return pairs;
}

// The file a data source names: either kind of slash, relative to the current directory, and found
// without regard to case, as the register's connection strings were written for a file system that
// ignores it ("mdb\Visits.mdb" is mdb/visits.mdb).
QString resolveDataSource(const QString& source) {
    QString path = source;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty())
        return {};
    if (QFileInfo::exists(path))
        return QFileInfo(path).absoluteFilePath();
    const bool absolute = QDir::isAbsolutePath(path);
    const QString base = absolute ? QStringLiteral("/") : QDir::currentPath();
    return QDir::cleanPath(ProgramFolder::resolveIn(base, absolute ? path.mid(1) : path));
}

bool isDateTimeDecl(const char* decl) {
    return decl &&
           (qstricmp(decl, "DATETIME") == 0 || qstricmp(decl, "DATE") == 0 || qstricmp(decl, "TIME") == 0);
}

QString engineMessage(sqlite3* db, int code) {
    if (db)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(code));
}

} // namespace

struct Connection::Impl {
    QString dataSource;
    QString password;
    bool hasPassword = false;
    sqlite3* db = nullptr;
    DbError error;

    void fail(int number, const QString& description) {
        error.number = number;
        error.description = description;
    }

    void failFromEngine(int fallback, const QString& context = QString()) {
        const int code = db ? sqlite3_extended_errcode(db) : fallback;
        const QString message = engineMessage(db, code ? code : fallback);
        fail(code ? code : fallback, context.isEmpty() ? message : context + QStringLiteral(": ") + message);
    }

    bool requireOpen() {
        if (db)
            return true;
        fail(SQLITE_MISUSE, QStringLiteral("The connection to the database is not open."));
        return false;
    }

    void closeHandle() {
        if (!db)
            return;
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        db = nullptr;
    }

    Statement prepare(const QString& sql, const QVariantList& params) {
        if (!requireOpen())
            return nullptr;
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &raw, &tail);
        Statement statement(raw);
        if (rc != SQLITE_OK) {
            failFromEngine(rc);
            return nullptr;
        }
        if (!statement) {
            fail(SQLITE_ERROR, QStringLiteral("The command text holds no statement."));
            return nullptr;
        }
        // One statement per call: anything but blanks and semicolons after it is refused, so a value can
        // never smuggle in a second statement.
        for (const char* p = tail; p && *p; ++p) {
            if (*p != ';' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
                fail(SQLITE_ERROR, QStringLiteral("The command text holds more than one statement."));
                return nullptr;
            }
        }
        const int expected = sqlite3_bind_parameter_count(statement.get());
        if (expected != params.size()) {
            fail(SQLITE_RANGE, QStringLiteral("The statement takes %1 value(s) but %2 were given.")
                                   .arg(expected)
                                   .arg(params.size()));
            return nullptr;
        }
        for (int i = 0; i < expected; ++i) {
            if (!bind(statement.get(), i + 1, params.at(i))) {
                failFromEngine(SQLITE_ERROR);
                return nullptr;
            }
        }
        return statement;
    }

    static bool bind(sqlite3_stmt* statement, int index, const QVariant& value) {
        if (!value.isValid() || value.isNull())
            return sqlite3_bind_null(statement, index) == SQLITE_OK;
        switch (value.metaType().id()) {
        case QMetaType::Bool:
            return sqlite3_bind_int(statement, index, value.toBool() ? 1 : 0) == SQLITE_OK;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            return sqlite3_bind_int64(statement, index, value.toLongLong()) == SQLITE_OK;
        case QMetaType::Double:
        case QMetaType::Float:
            return sqlite3_bind_double(statement, index, value.toDouble()) == SQLITE_OK;
        case QMetaType::QDateTime:
            return sqlite3_bind_double(statement, index, JetDate::fromDateTime(value.toDateTime())) ==
                   SQLITE_OK;
        case QMetaType::QDate:
            return sqlite3_bind_double(statement, index, JetDate::fromDate(value.toDate())) == SQLITE_OK;
        case QMetaType::QTime:
            return sqlite3_bind_double(statement, index, JetDate::fromTime(value.toTime())) == SQLITE_OK;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            return sqlite3_bind_blob(statement, index, bytes.constData(), static_cast<int>(bytes.size()),
                                     SQLITE_TRANSIENT) == SQLITE_OK;
        }
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            return sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()),
                                     SQLITE_TRANSIENT) == SQLITE_OK;
        }
        }
    }

    std::unique_ptr<Recordset> read(sqlite3_stmt* statement) {
        auto set = std::make_unique<Recordset>();
        const int columns = sqlite3_column_count(statement);
        QStringList names;
        std::vector<bool> dates(static_cast<std::size_t>(columns), false);
        for (int c = 0; c < columns; ++c) {
            names << QString::fromUtf8(sqlite3_column_name(statement, c));
            dates[static_cast<std::size_t>(c)] = isDateTimeDecl(sqlite3_column_decltype(statement, c));
        }
        int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            // An expression has no declared type; a value of Now() still says it is a date/time value.
            for (int c = 0; c < columns; ++c) {
                if (!dates[static_cast<std::size_t>(c)] &&
                    sqlite3_value_subtype(sqlite3_column_value(statement, c)) == kDateSubtype)
                    dates[static_cast<std::size_t>(c)] = true;
            }
        }
        set->setFields(names, dates);
        while (rc == SQLITE_ROW) {
            set->beginRow();
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(statement, c)) {
                case SQLITE_INTEGER:
                    set->addInteger(sqlite3_column_int64(statement, c));
                    break;
                case SQLITE_FLOAT:
                    set->addReal(sqlite3_column_double(statement, c));
                    break;
                case SQLITE_TEXT: {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                    set->addText(text, sqlite3_column_bytes(statement, c));
                    break;
                }
                case SQLITE_BLOB: {
                    const auto* blob = static_cast<const char*>(sqlite3_column_blob(statement, c));
                    set->addText(blob, sqlite3_column_bytes(statement, c));
                    break;
                }
                default:
                    set->addNull();
                    break;
                }
            }
            set->endRow();
            rc = sqlite3_step(statement);
        }
        if (rc != SQLITE_DONE) {
            failFromEngine(rc);
            return nullptr;
        }
        set->MoveFirst();
        return set;
    }

    // Steps a statement and hands each row to `sink` as views of the engine's own values.
    bool readInto(sqlite3_stmt* statement, RowSink& sink, int part) {
        const int columns = sqlite3_column_count(statement);
        std::vector<Recordset::CellView> cells(static_cast<std::size_t>(std::max(columns, 1)));
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                Recordset::CellView& cell = cells[static_cast<std::size_t>(c)];
                cell = Recordset::CellView();
                switch (sqlite3_column_type(statement, c)) {
                case SQLITE_INTEGER:
                    cell.kind = Recordset::CellView::Kind::Integer;
                    cell.integer = sqlite3_column_int64(statement, c);
                    break;
                case SQLITE_FLOAT:
                    cell.kind = Recordset::CellView::Kind::Real;
                    cell.real = sqlite3_column_double(statement, c);
                    break;
                case SQLITE_TEXT:
                    cell.kind = Recordset::CellView::Kind::Text;
                    cell.utf8 = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                    cell.bytes = sqlite3_column_bytes(statement, c);
                    break;
                case SQLITE_BLOB:
                    cell.kind = Recordset::CellView::Kind::Text;
                    cell.utf8 = static_cast<const char*>(sqlite3_column_blob(statement, c));
                    cell.bytes = sqlite3_column_bytes(statement, c);
                    break;
                default:
                    break;
                }
            }
            sink.addRow(part, cells.data(), columns);
        }
        if (rc != SQLITE_DONE) {
            failFromEngine(rc);
            return false;
        }
        sink.endPart(part);
        return true;
    }

    bool exec(const char* sql) {
        if (!requireOpen())
            return false;
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            failFromEngine(SQLITE_ERROR);
            return false;
        }
        return true;
    }
};

Connection::Connection(const QString& connectionString) : d(std::make_unique<Impl>()) {
    const QHash<QString, QString> pairs = parseConnectionString(connectionString);
    d->dataSource = resolveDataSource(pairs.value(QStringLiteral("data source")));
    for (const char* key : {"jet oledb:database password", "database password", "password"}) {
        const auto it = pairs.constFind(QString::fromLatin1(key));
        if (it != pairs.constEnd()) {
            d->password = it.value();
            d->hasPassword = true;
            break;
        }
    }
}

Connection::~Connection() {
    d->closeHandle();
}

bool Connection::Open() {
    if (d->db) {
        d->fail(SQLITE_MISUSE, QStringLiteral("The connection to the database is already open."));
        return false;
    }
    const QString file = d->dataSource;
    if (file.isEmpty()) {
        d->fail(SQLITE_CANTOPEN, QStringLiteral("The connection names no database file."));
        return false;
    }
    if (!QFileInfo(file).isFile()) {
        d->fail(SQLITE_CANTOPEN, QStringLiteral("The database file %1 cannot be found.").arg(file));
        return false;
    }
    QFile header(file);
    if (!header.open(QIODevice::ReadOnly)) {
        d->fail(SQLITE_CANTOPEN,
                QStringLiteral("The database file %1 cannot be read: %2").arg(file, header.errorString()));
        return false;
    }
    const QByteArray salt = header.read(KeyDerivation::kSaltBytes);
    const qint64 size = header.size();
    header.close();
    // An empty or cut-off file would otherwise be taken for a new, empty database.
    if (salt.size() != KeyDerivation::kSaltBytes || size < kPageSize) {
        d->fail(SQLITE_NOTADB, QStringLiteral("The file %1 is not a complete database file.").arg(file));
        return false;
    }

    const QByteArray key = KeyDerivation::cachedKey(d->password, salt);
    if (key.isEmpty()) {
        d->fail(SQLITE_ERROR, QStringLiteral("The key of the database file %1 cannot be made.").arg(file));
        return false;
    }

    const QByteArray path = QFile::encodeName(file);
    sqlite3* db = nullptr;
    // A connection belongs to one thread: without the engine's per-call mutex a million-row read saves
    // tens of millions of lock round trips.
    int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    d->db = db;
    if (rc != SQLITE_OK) {
        d->failFromEngine(rc, QStringLiteral("The database file %1 cannot be opened").arg(file));
        d->closeHandle();
        return false;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    QByteArray keyText = KeyDerivation::rawKeySpec(key, salt);
    rc = sqlite3_key(db, keyText.constData(), static_cast<int>(keyText.size()));
    keyText.fill('\0');
    if (rc != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA cipher_page_size = 4096;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        d->failFromEngine(SQLITE_ERROR,
                          QStringLiteral("The key of the database file %1 cannot be applied").arg(file));
        d->closeHandle();
        return false;
    }
    // The key is only proven by reading: a wrong password shows as a file that is not a database.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(db);
        if ((code & 0xff) == SQLITE_NOTADB)
            d->fail(code,
                    QStringLiteral("The database file %1 cannot be opened: the database password is wrong "
                                   "or the file is not a database of this program.")
                        .arg(file));
        else
            d->failFromEngine(rc, QStringLiteral("The database file %1 cannot be opened").arg(file));
        d->closeHandle();
        return false;
    }
    sqlite3_create_function_v2(db, "Now", 0, SQLITE_UTF8, nullptr, nowFunction, nullptr, nullptr, nullptr);
    d->error = DbError();
    return true;
}

bool Connection::Close() {
    if (!d->db)
        return false;
    d->closeHandle();
    return true;
}

bool Connection::isOpen() const {
    return d->db != nullptr;
}

bool Connection::BeginTrans() {
    if (inTransaction()) {
        d->fail(SQLITE_ERROR, QStringLiteral("A transaction is already open on this connection."));
        return false;
    }
    return d->exec("BEGIN");
}

bool Connection::CommitTrans() {
    if (d->db && !inTransaction()) {
        d->fail(SQLITE_ERROR, QStringLiteral("There is no open transaction to commit."));
        return false;
    }
    return d->exec("COMMIT");
}

bool Connection::RollbackTrans() {
    if (d->db && !inTransaction()) {
        d->fail(SQLITE_ERROR, QStringLiteral("There is no open transaction to roll back."));
        return false;
    }
    return d->exec("ROLLBACK");
}

bool Connection::inTransaction() const {
    return d->db && !sqlite3_get_autocommit(d->db);
}

std::unique_ptr<Recordset> Connection::Execute(const QString& sql, const QVariantList& params) {
    Statement statement = d->prepare(sql, params);
    if (!statement)
        return nullptr;
    return d->read(statement.get());
}

std::unique_ptr<Recordset> Connection::ExecuteParts(const QString& sql, const QList<QVariantList>& parts) {
    if (!d->requireOpen())
        return nullptr;
    if (!inTransaction()) {
        d->fail(SQLITE_MISUSE, QStringLiteral("A read in parts needs an open transaction."));
        return nullptr;
    }
    if (parts.isEmpty()) {
        d->fail(SQLITE_MISUSE, QStringLiteral("A read in parts needs at least one list of values."));
        return nullptr;
    }
    // The read lock of this transaction, taken now if no read has taken it yet.
    if (!d->exec("SELECT count(*) FROM sqlite_master;"))
        return nullptr;

    struct Helper {
        std::unique_ptr<Recordset> rows;
        std::thread thread;
    };
    std::vector<Helper> helpers(static_cast<std::size_t>(parts.size() - 1));
    for (std::size_t i = 0; i < helpers.size(); ++i) {
        const QVariantList params = parts.at(static_cast<qsizetype>(i + 1));
        const QString file = d->dataSource;
        const QString password = d->password;
        Helper& helper = helpers[i];
        helper.thread = std::thread([&helper, sql, params, file, password] {
            Connection other{QString()};
            other.d->dataSource = file;
            other.d->password = password;
            other.d->hasPassword = true;
            if (!other.Open() || !other.BeginTrans())
                return;
            std::unique_ptr<Recordset> rs = other.Execute(sql, params);
            if (other.CommitTrans())
                helper.rows = std::move(rs);
        });
    }
    std::unique_ptr<Recordset> result = Execute(sql, parts.first());
    for (Helper& helper : helpers)
        helper.thread.join();
    if (!result)
        return nullptr;
    for (std::size_t i = 0; i < helpers.size(); ++i) {
        std::unique_ptr<Recordset> rows = std::move(helpers[i].rows);
        if (!rows && !(rows = Execute(sql, parts.at(static_cast<qsizetype>(i + 1)))))
            return nullptr;
        if (!result->takeRows(*rows)) {
            d->fail(SQLITE_ERROR, QStringLiteral("The parts of a read do not have the same fields."));
            return nullptr;
        }
    }
    result->MoveFirst();
    return result;
}

bool Connection::ExecutePartsInto(const QString& sql, const QList<QVariantList>& parts, RowSink& sink) {
    if (!d->requireOpen())
        return false;
    if (parts.isEmpty()) {
        d->fail(SQLITE_MISUSE, QStringLiteral("A read in parts needs at least one list of values."));
        return false;
    }
    if (parts.size() > 1) {
        if (!inTransaction()) {
            d->fail(SQLITE_MISUSE, QStringLiteral("A read in parts needs an open transaction."));
            return false;
        }
        // The read lock of this transaction, taken now if no read has taken it yet.
        if (!d->exec("SELECT count(*) FROM sqlite_master;"))
            return false;
    }
    sink.beginParts(static_cast<int>(parts.size()));

    struct Helper {
        bool done = false;
        std::thread thread;
    };
    std::vector<Helper> helpers(static_cast<std::size_t>(parts.size() - 1));
    for (std::size_t i = 0; i < helpers.size(); ++i) {
        const QVariantList params = parts.at(static_cast<qsizetype>(i + 1));
        const QString file = d->dataSource;
        const QString password = d->password;
        const int part = static_cast<int>(i + 1);
        Helper& helper = helpers[i];
        helper.thread = std::thread([&helper, &sink, sql, params, file, password, part] {
            Connection other{QString()};
            other.d->dataSource = file;
            other.d->password = password;
            other.d->hasPassword = true;
            if (!other.Open() || !other.BeginTrans())
                return;
            Statement statement = other.d->prepare(sql, params);
            if (statement && other.d->readInto(statement.get(), sink, part) && other.CommitTrans())
                helper.done = true;
        });
    }
    bool ok = false;
    if (Statement statement = d->prepare(sql, parts.first()))
        ok = d->readInto(statement.get(), sink, 0);
    for (Helper& helper : helpers)
        helper.thread.join();
    if (!ok)
        return false;
    // A part whose own connection could not start or failed on the way runs again here.
    for (std::size_t i = 0; i < helpers.size(); ++i) {
        if (helpers[i].done)
            continue;
        const int part = static_cast<int>(i + 1);
        sink.restartPart(part);
        Statement statement = d->prepare(sql, parts.at(part));
        if (!statement || !d->readInto(statement.get(), sink, part))
            return false;
    }
    return true;
}

int Connection::ExecuteNonQuery(const QString& sql, const QVariantList& params) {
    Statement statement = d->prepare(sql, params);
    if (!statement)
        return -1;
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        d->failFromEngine(rc);
        return -1;
    }
    return sqlite3_stmt_readonly(statement.get()) ? 0 : sqlite3_changes(d->db);
}

std::unique_ptr<Recordset> Connection::ExecuteShape(const QString& shapeCommand, const QVariantList& params) {
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(^\s*SHAPE\s*\{(.*)\}\s*AS\s+(\w+)\s+COMPUTE\s+(\w+)\s+BY\s+(?:'([^']+)'|\[([^\]]+)\]|(\w+))\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(shapeCommand);
    if (!match.hasMatch()) {
        d->fail(SQLITE_ERROR, QStringLiteral("The shape command cannot be read; it must read "
                                             "SHAPE {select} AS name COMPUTE name BY 'column'."));
        return nullptr;
    }
    const QString child = match.captured(2);
    if (child.compare(match.captured(3), Qt::CaseInsensitive) != 0) {
        d->fail(SQLITE_ERROR, QStringLiteral("The shape command computes %1, but its select is named %2.")
                                  .arg(match.captured(3), child));
        return nullptr;
    }
    QString column = match.captured(4);
    if (column.isEmpty())
        column = match.captured(5);
    if (column.isEmpty())
        column = match.captured(6);

    std::unique_ptr<Recordset> inner = Execute(match.captured(1), params);
    if (!inner)
        return nullptr;
    const int index = inner->fieldIndex(column.trimmed());
    if (index < 0) {
        d->fail(
            SQLITE_ERROR,
            QStringLiteral("The shape command groups by %1, which its select does not yield.").arg(column));
        return nullptr;
    }
    return Recordset::groupBy(*inner, index, child);
}

const DbError& Connection::lastError() const {
    return d->error;
}

void Connection::clearErrors() {
    d->error = DbError();
}

QString Connection::dataSource() const {
    return d->dataSource;
}

bool Connection::createDatabase(const QString& file, const QString& password, DbError* error) {
    auto fail = [error](int number, const QString& description) {
        if (error) {
            error->number = number;
            error->description = description;
        }
        return false;
    };
    if (QFileInfo::exists(file))
        return fail(SQLITE_CANTOPEN,
                    QStringLiteral("The database file %1 exists already and is kept as it is.").arg(file));
    const QByteArray salt = KeyDerivation::randomSalt();
    if (salt.isEmpty())
        return fail(SQLITE_ERROR, QStringLiteral("No random salt could be made for %1.").arg(file));
    const QByteArray key = KeyDerivation::derive(password, salt);
    if (key.isEmpty())
        return fail(SQLITE_ERROR,
                    QStringLiteral("The key of the database file %1 cannot be made.").arg(file));

    const QByteArray path = QFile::encodeName(file);
    sqlite3* db = nullptr;
    // SQLITE_OPEN_EXCLUSIVE is not honoured by the engine, so a file appearing between the test above and
    // this open is caught by the size test below instead.
    int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const bool madeFile = rc == SQLITE_OK && QFileInfo(file).size() == 0;
    auto engineFail = [&](const QString& what) {
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        const QString message = engineMessage(db, code);
        sqlite3_close_v2(db);
        // A half-made file would pass for an existing database the next time: take it back.
        if (madeFile)
            QFile::remove(file);
        return fail(code ? code : SQLITE_ERROR, QStringLiteral("%1 %2: %3").arg(what, file, message));
    };
    if (rc != SQLITE_OK)
        return engineFail(QStringLiteral("The database file cannot be created:"));
    if (!madeFile) {
        sqlite3_close_v2(db);
        return fail(SQLITE_CANTOPEN,
                    QStringLiteral("The database file %1 exists already and is kept as it is.").arg(file));
    }
    QByteArray keyText = KeyDerivation::rawKeySpec(key, salt);
    rc = sqlite3_key(db, keyText.constData(), static_cast<int>(keyText.size()));
    keyText.fill('\0');
    if (rc != SQLITE_OK)
        return engineFail(QStringLiteral("The key cannot be applied to"));
    if (sqlite3_exec(db, "PRAGMA cipher_page_size = 4096;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return engineFail(QStringLiteral("The page size cannot be set on"));
    // Writing the schema cookie makes the engine write the first page, with the salt in front.
    if (sqlite3_exec(db, "PRAGMA user_version = 1;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return engineFail(QStringLiteral("The database file cannot be written:"));
    if (sqlite3_close(db) != SQLITE_OK) {
        sqlite3_close_v2(db);
        QFile::remove(file);
        return fail(SQLITE_IOERR, QStringLiteral("The database file %1 cannot be completed.").arg(file));
    }
    KeyDerivation::remember(password, salt, key);
    return true;
}

sqlite3* Connection::handle() const {
    return d->db;
}

} // namespace tb
