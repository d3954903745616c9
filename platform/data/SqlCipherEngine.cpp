#include "data/SqlCipherEngine.h"

#include "core/Clock.h"
#include "core/JetDate.h"
#include "core/ProgramFolder.h"
#include "data/KeyDerivation.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tb {

namespace {

// The settings of the file beside the key, as the engine's own shell must be given them too.
constexpr int kPageSize = 4096;
constexpr const char* kCipherSettings = "PRAGMA cipher_page_size = 4096;";
// A commit returns only when the journal's removal has reached the disk as well: with the engine's FULL,
// a power cut just after an acknowledged commit can still bring the journal back and roll the commit back.
constexpr const char* kDurability = "PRAGMA synchronous = EXTRA;";
// The name of the new file while an older file is rewritten in the engine's own key form.
constexpr const char* kMigratingSuffix = ".migrating";
// Marks the values of Now(), so that a plain "SELECT Now()" reads back as a date/time value.
constexpr unsigned int kDateSubtype = 'D';

using Statement = SqlCipherEngine::Statement;
using FileIdentity = SqlCipherEngine::FileIdentity;

void nowFunction(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_double(context, JetDate::fromDateTime(Clock::now()));
    sqlite3_result_subtype(context, kDateSubtype);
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

// The file's size and salt (its first bytes), read through the engine's own descriptor. Opening and
// closing a second descriptor of the file would drop every POSIX lock the process holds on it, the read
// lock of a read in parts included.
bool readHeader(sqlite3* db, QByteArray* salt, qint64* size) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    sqlite3_int64 bytes = 0;
    if (file->pMethods->xFileSize(file, &bytes) != SQLITE_OK)
        return false;
    *size = bytes;
    salt->clear();
    if (bytes < KeyDerivation::kSaltBytes)
        return true;
    QByteArray head(KeyDerivation::kSaltBytes, '\0');
    if (file->pMethods->xRead(file, head.data(), KeyDerivation::kSaltBytes, 0) != SQLITE_OK)
        return false;
    *salt = head;
    return true;
}

FileIdentity identityOf(const QString& file) {
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0)
        return {};
    return {info.st_dev, info.st_ino};
}

// Makes a rename in `folder` survive a power cut.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

std::function<void(const char*)>& migrationHook() {
    static std::function<void(const char*)> hook;
    return hook;
}

void migrationStage(const char* stage) {
    if (migrationHook())
        migrationHook()(stage);
}

// Runs one statement with bound texts on a raw handle; SQLITE_OK or the engine's code.
int runBound(sqlite3* db, const char* sql, const QList<QByteArray>& values) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Statement statement(raw);
    if (rc != SQLITE_OK)
        return rc;
    for (int i = 0; i < values.size(); ++i)
        sqlite3_bind_text(raw, i + 1, values.at(i).constData(), static_cast<int>(values.at(i).size()),
                          SQLITE_TRANSIENT);
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

qint64 singleNumber(sqlite3* db, const char* sql, bool* ok) {
    sqlite3_stmt* raw = nullptr;
    *ok = false;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        return 0;
    Statement statement(raw);
    if (sqlite3_step(raw) != SQLITE_ROW)
        return 0;
    *ok = true;
    return sqlite3_column_int64(raw, 0);
}

bool bind(sqlite3_stmt* statement, int index, const QVariant& value) {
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
        return sqlite3_bind_double(statement, index, JetDate::fromDateTime(value.toDateTime())) == SQLITE_OK;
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
} // namespace

namespace {

// Every table of the file with the number of its rows, in the order of their names: what a rewritten
// file must hold as the old one did.
bool tableRows(sqlite3* db, QList<QPair<QByteArray, qint64>>* rows) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;", -1, &raw,
                           nullptr) != SQLITE_OK)
        return false;
    Statement statement(raw);
    QList<QByteArray> names;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        names << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
    if (rc != SQLITE_DONE)
        return false;
    rows->clear();
    for (const QByteArray& name : names) {
        // The name comes from the file's own catalogue and is quoted as an identifier.
        const QByteArray sql = "SELECT count(*) FROM \"" + QByteArray(name).replace("\"", "\"\"") + "\";";
        bool ok = false;
        const qint64 count = singleNumber(db, sql.constData(), &ok);
        if (!ok)
            return false;
        rows->append({name, count});
    }
    return true;
}

} // namespace

void SqlCipherEngine::StatementDeleter::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

void SqlCipherEngine::failFromEngine(int fallback, const QString& context) {
    const int code = m_db ? sqlite3_extended_errcode(m_db) : fallback;
    QString message = engineMessage(m_db, code ? code : fallback);
    // The engine's word for a damaged page says nothing of what to do about it.
    if (((code ? code : fallback) & 0xff) == SQLITE_CORRUPT)
        message += QStringLiteral(": the register is damaged; restore mdb/visits.mdb from a backup");
    fail(code ? code : fallback, context.isEmpty() ? message : context + QStringLiteral(": ") + message);
}

void SqlCipherEngine::closeHandle() {
    if (!m_db)
        return;
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

SqlCipherEngine::Statement SqlCipherEngine::prepare(const QString& sql, const QVariantList& params) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &raw, &tail);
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
        failValueCount(expected, static_cast<int>(params.size()));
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

std::unique_ptr<Recordset> SqlCipherEngine::read(sqlite3_stmt* statement) {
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
bool SqlCipherEngine::readInto(sqlite3_stmt* statement, RowSink& sink, int part) {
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

// Opens the file and applies the key of `scheme`, proven by a read. SQLITE_OK with the handle open;
// SQLITE_NOTADB when the key does not open the file; any other code for other failures. The error is
// set and the handle closed on failure.
int SqlCipherEngine::openKeyed(const QString& file, int scheme) {
    m_opened = identityOf(file);
    const QByteArray path = QFile::encodeName(file);
    // A connection belongs to one thread: without the engine's per-call mutex a million-row read saves
    // tens of millions of lock round trips.
    int rc = sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        failFromEngine(rc, QStringLiteral("The database file %1 cannot be opened").arg(file));
        closeHandle();
        return rc;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
    QByteArray salt;
    qint64 size = 0;
    if (!readHeader(m_db, &salt, &size)) {
        fail(SQLITE_IOERR_READ, QStringLiteral("The database file %1 cannot be read.").arg(file));
        closeHandle();
        return SQLITE_IOERR_READ;
    }
    // An empty or cut-off file would otherwise be taken for a new, empty database.
    if (salt.size() != KeyDerivation::kSaltBytes || size < kPageSize) {
        fail(SQLITE_NOTADB, QStringLiteral("The file %1 is not a complete database file.").arg(file));
        closeHandle();
        return SQLITE_CORRUPT;
    }
    const QByteArray key =
        KeyDerivation::cachedKey(m_password, salt, static_cast<KeyDerivation::Scheme>(scheme));
    if (key.isEmpty()) {
        fail(SQLITE_ERROR, QStringLiteral("The key of the database file %1 cannot be made.").arg(file));
        closeHandle();
        return SQLITE_ERROR;
    }
    QByteArray keyText = KeyDerivation::rawKeySpec(key, salt);
    rc = sqlite3_key(m_db, keyText.constData(), static_cast<int>(keyText.size()));
    keyText.fill('\0');
    if (rc != SQLITE_OK || sqlite3_exec(m_db, kCipherSettings, nullptr, nullptr, nullptr) != SQLITE_OK) {
        failFromEngine(SQLITE_ERROR,
                       QStringLiteral("The key of the database file %1 cannot be applied").arg(file));
        closeHandle();
        return SQLITE_ERROR;
    }
    // The key is only proven by reading: a wrong password shows as a file that is not a database.
    rc = sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(m_db);
        if ((code & 0xff) == SQLITE_NOTADB)
            fail(code, QStringLiteral("The database file %1 cannot be opened: the database password is "
                                      "wrong or the file is not a database of this program.")
                           .arg(file));
        else
            failFromEngine(rc, QStringLiteral("The database file %1 cannot be opened").arg(file));
        closeHandle();
        return (code & 0xff) == SQLITE_NOTADB ? SQLITE_NOTADB : (code ? code : rc);
    }
    return SQLITE_OK;
}

// Rewrites a file of the older key form (open with that key) in the engine's own form, in
// place: the new file is written beside it, proven, and then put in its place with one rename, so a
// kill at any moment leaves either the old file or the new one under the name. While it runs, this
// process holds the old file's write lock, so no other program can commit to it meanwhile. False, with
// the error set, when the file could not be rewritten; the old file is then untouched.
bool SqlCipherEngine::migrate(const QString& file) {
    const QString temp = file + QString::fromLatin1(kMigratingSuffix);
    auto failWith = [&](const QString& what) {
        fail(
            SQLITE_CANTOPEN,
            QStringLiteral("The database file %1 cannot be brought to the current form: %2").arg(file, what));
        return false;
    };
    // The write lock: other programs may still read, none may write until the new file is in place.
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failWith(engineMessage(m_db, SQLITE_BUSY));
    // Another program may have put the new file in place while this one waited for the lock.
    if (!(identityOf(file) == m_opened)) {
        sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
        return true;
    }
    migrationStage("locked");
    // What a killed earlier attempt left behind is never the register: the old file still is.
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-journal"));
    // The new file has the old one's mode from its first byte (owner-only for the register).
    struct stat info {};
    const mode_t mode =
        ::stat(QFile::encodeName(file).constData(), &info) == 0 ? (info.st_mode & 0777) : 0600;
    const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 || ::fchmod(fd, mode) != 0) {
        if (fd >= 0)
            ::close(fd);
        sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
        return failWith(QString::fromLocal8Bit(strerror(errno)));
    }
    ::close(fd);

    const QByteArray salt = KeyDerivation::randomSalt();
    const QByteArray key = salt.isEmpty() ? QByteArray() : KeyDerivation::derive(m_password, salt);
    if (key.isEmpty()) {
        sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
        return failWith(QStringLiteral("no key could be made"));
    }
    QByteArray keyText = KeyDerivation::rawKeySpec(key, salt);
    bool ok = false;
    QList<QPair<QByteArray, qint64>> rows;
    bool counted = tableRows(m_db, &rows);
    const qint64 version = singleNumber(m_db, "PRAGMA main.user_version;", &ok);
    counted = counted && ok;

    // The export runs on a second connection: this one keeps the write lock meanwhile, which an
    // attached file's own commit would release.
    sqlite3* exporter = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &exporter,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    QByteArray oldSalt;
    qint64 size = 0;
    if (rc == SQLITE_OK && readHeader(exporter, &oldSalt, &size)) {
        QByteArray oldKey = KeyDerivation::rawKeySpec(
            KeyDerivation::cachedKey(m_password, oldSalt, KeyDerivation::Scheme::Legacy), oldSalt);
        sqlite3_busy_timeout(exporter, Connection::busyTimeout());
        rc = sqlite3_key(exporter, oldKey.constData(), static_cast<int>(oldKey.size()));
        oldKey.fill('\0');
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(exporter, kCipherSettings, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = runBound(exporter, "ATTACH DATABASE ?1 AS migrated KEY ?2;",
                          {QFile::encodeName(temp), keyText});
        migrationStage("attached");
        if (rc == SQLITE_OK)
            rc =
                sqlite3_exec(exporter, "PRAGMA migrated.cipher_page_size = 4096;", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(exporter, "BEGIN; SELECT sqlcipher_export('migrated');", nullptr, nullptr,
                              nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(
                exporter,
                QByteArray("PRAGMA migrated.user_version = " + QByteArray::number(version) + "; COMMIT;")
                    .constData(),
                nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK && !sqlite3_get_autocommit(exporter))
            sqlite3_exec(exporter, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_exec(exporter, "DETACH DATABASE migrated;", nullptr, nullptr, nullptr);
    } else if (rc == SQLITE_OK) {
        rc = SQLITE_IOERR_READ;
    }
    const QString exportMessage = engineMessage(exporter, rc);
    sqlite3_close_v2(exporter);
    migrationStage("exported");

    // The new file must open with the new key and hold what the old one holds.
    bool proven = false;
    if (rc == SQLITE_OK && counted) {
        sqlite3* check = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(temp).constData(), &check, SQLITE_OPEN_READWRITE, nullptr) ==
                SQLITE_OK &&
            sqlite3_key(check, keyText.constData(), static_cast<int>(keyText.size())) == SQLITE_OK &&
            sqlite3_exec(check, kCipherSettings, nullptr, nullptr, nullptr) == SQLITE_OK) {
            sqlite3_stmt* raw = nullptr;
            bool intact = false;
            if (sqlite3_prepare_v2(check, "PRAGMA integrity_check;", -1, &raw, nullptr) == SQLITE_OK) {
                Statement statement(raw);
                intact = sqlite3_step(raw) == SQLITE_ROW &&
                         qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)), "ok") == 0;
            }
            QList<QPair<QByteArray, qint64>> newRows;
            bool read = false;
            proven = intact && tableRows(check, &newRows) && newRows == rows &&
                     singleNumber(check, "PRAGMA user_version;", &read) == version && read;
        }
        sqlite3_close_v2(check);
    }
    keyText.fill('\0');
    migrationStage("proven");
    if (!proven) {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
        sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
        return failWith(rc == SQLITE_OK ? QStringLiteral("the new file does not hold the same data")
                                        : exportMessage);
    }
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(file).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(strerror(errno));
        QFile::remove(temp);
        sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
        return failWith(reason);
    }
    migrationStage("renamed");
    syncFolder(QFileInfo(file).absolutePath());
    KeyDerivation::remember(m_password, salt, key);
    sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
    return true;
}

bool SqlCipherEngine::exec(const char* sql) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        failFromEngine(SQLITE_ERROR);
        return false;
    }
    return true;
}

SqlCipherEngine::SqlCipherEngine(const QHash<QString, QString>& settings, int busyTimeoutMs)
    : m_dataSource(resolveDataSource(settings.value(QStringLiteral("data source")))),
      m_busyTimeoutMs(busyTimeoutMs) {
    for (const char* key : {"jet oledb:database password", "database password", "password"}) {
        const auto it = settings.constFind(QString::fromLatin1(key));
        if (it != settings.constEnd()) {
            m_password = it.value();
            break;
        }
    }
}

SqlCipherEngine::~SqlCipherEngine() {
    closeHandle();
}

bool SqlCipherEngine::open() {
    const QString file = m_dataSource;
    if (file.isEmpty()) {
        fail(SQLITE_CANTOPEN, QStringLiteral("The connection names no database file."));
        return false;
    }
    if (!QFileInfo(file).isFile()) {
        fail(SQLITE_CANTOPEN, QStringLiteral("The database file %1 cannot be found.").arg(file));
        return false;
    }
    int rc = openKeyed(file, int(KeyDerivation::Scheme::Engine));
    if (rc == SQLITE_NOTADB) {
        // Perhaps a file of the older key form: opened with that key, it is rewritten once in the engine's
        // own form and then opened as any other.
        const DbError wrongKey = m_error;
        if (openKeyed(file, int(KeyDerivation::Scheme::Legacy)) != SQLITE_OK) {
            m_error = wrongKey;
            return false;
        }
        const bool migrated = migrate(file);
        closeHandle();
        if (!migrated)
            return false;
        rc = openKeyed(file, int(KeyDerivation::Scheme::Engine));
    }
    if (rc != SQLITE_OK)
        return false;
    sqlite3_exec(m_db, kDurability, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(m_db, "Now", 0, SQLITE_UTF8, nullptr, nowFunction, nullptr, nullptr, nullptr);
    m_error = DbError();
    return true;
}

void SqlCipherEngine::close() {
    closeHandle();
}

Connection::FileState SqlCipherEngine::check(const QStringList&) {
    using FileState = Connection::FileState;
    const auto stateOf = [this](bool missing) {
        const int primary = m_error.number & 0xff;
        if (missing)
            return FileState::Missing;
        switch (primary) {
        case SQLITE_NOTADB:
            return FileState::NotOpenable;
        case SQLITE_CORRUPT:
            return FileState::Damaged;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return FileState::Busy;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_AUTH:
            return FileState::NoAccess;
        default:
            return FileState::Failed;
        }
    };
    if (!m_db && !open())
        return stateOf(!QFileInfo::exists(m_dataSource));
    // The engine's quick check reads and decrypts every page: a damaged page shows here, at start-up,
    // instead of at the first check-in that needs it.
    FileState state = FileState::Sound;
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "PRAGMA quick_check(1);", -1, &raw, nullptr);
    Statement statement(raw);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) {
        if (qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)), "ok") != 0) {
            fail(SQLITE_CORRUPT,
                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0))));
            state = FileState::Damaged;
        }
    } else {
        failFromEngine(rc);
        state = (m_error.number & 0xff) == SQLITE_NOTADB ? FileState::Damaged : stateOf(false);
    }
    statement.reset();
    closeHandle();
    return state;
}

bool SqlCipherEngine::begin(bool write) {
    return exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
}

bool SqlCipherEngine::commit() {
    return exec("COMMIT");
}

bool SqlCipherEngine::rollback() {
    return exec("ROLLBACK");
}

bool SqlCipherEngine::inTransaction() const {
    return m_db && !sqlite3_get_autocommit(m_db);
}

std::unique_ptr<Recordset> SqlCipherEngine::execute(const QString& sql, const QVariantList& params) {
    Statement statement = prepare(sql, params);
    if (!statement)
        return nullptr;
    return read(statement.get());
}

bool SqlCipherEngine::executeInto(const QString& sql, const QVariantList& params, RowSink& sink, int part) {
    Statement statement = prepare(sql, params);
    return statement && readInto(statement.get(), sink, part);
}

int SqlCipherEngine::executeNonQuery(const QString& sql, const QVariantList& params) {
    Statement statement = prepare(sql, params);
    if (!statement)
        return -1;
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        failFromEngine(rc);
        return -1;
    }
    return sqlite3_stmt_readonly(statement.get()) ? 0 : sqlite3_changes(m_db);
}

// The other parts read on connections of their own to the same file, each in a read transaction begun
// while this one holds its read lock: no write can be committed before every part has begun, so all
// read the same state of the file.
bool SqlCipherEngine::shareState(int helperBusyTimeoutMs, PartOpener* opener) {
    // The read lock of this transaction, taken now if no read has taken it yet.
    if (!exec("SELECT count(*) FROM sqlite_master;"))
        return false;
    QHash<QString, QString> settings;
    settings.insert(QStringLiteral("password"), m_password);
    const QString file = m_dataSource;
    *opener = [settings, file, helperBusyTimeoutMs]() -> std::unique_ptr<Engine> {
        auto other = std::make_unique<SqlCipherEngine>(settings, helperBusyTimeoutMs);
        other->m_dataSource = file;
        if (!other->open() || !other->begin(false))
            return nullptr;
        return other;
    };
    return true;
}

bool SqlCipherEngine::storedIndexes(const QString& table, QList<Connection::StoredIndex>* indexes) {
    const std::unique_ptr<Recordset> stored =
        execute(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                               "AND sql IS NOT NULL ORDER BY name;"),
                {table});
    if (!stored)
        return false;
    indexes->clear();
    for (int row = 0; row < stored->RecordCount(); ++row)
        indexes->append({stored->value(row, 0).toString(), stored->value(row, 1).toString()});
    return true;
}

bool SqlCipherEngine::setCacheSize(int kibibytes) {
    return exec(QByteArray("PRAGMA cache_size = -" + QByteArray::number(kibibytes) + ";").constData());
}

bool SqlCipherEngine::lastErrorIsBusy() const {
    const int primary = m_error.number & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

void SqlCipherEngine::setMigrationHook(std::function<void(const char*)> hook) {
    migrationHook() = std::move(hook);
}

bool SqlCipherEngine::createDatabase(const QString& file, const QString& password, DbError* error) {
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
    // The file is made here, owner-only whatever the umask, and only if it is not there yet; the engine
    // then opens the empty file (and makes its journal with the same mode).
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int reason = errno;
        return fail(
            SQLITE_CANTOPEN,
            reason == EEXIST
                ? QStringLiteral("The database file %1 exists already and is kept as it is.").arg(file)
                : QStringLiteral("The database file %1 cannot be created: %2")
                      .arg(file, QString::fromLocal8Bit(strerror(reason))));
    }
    const bool owned = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!owned) {
        QFile::remove(file);
        return fail(SQLITE_CANTOPEN,
                    QStringLiteral("The database file %1 cannot be made owner-only.").arg(file));
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    auto engineFail = [&](const QString& what) {
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        const QString message = engineMessage(db, code);
        sqlite3_close_v2(db);
        // A half-made file would pass for an existing database the next time: take it back.
        QFile::remove(file);
        return fail(code ? code : SQLITE_ERROR, QStringLiteral("%1 %2: %3").arg(what, file, message));
    };
    if (rc != SQLITE_OK)
        return engineFail(QStringLiteral("The database file cannot be created:"));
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

} // namespace tb
