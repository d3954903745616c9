#include "data/Connection.h"

#include "core/Clock.h"
#include "core/JetDate.h"
#include "core/ProgramFolder.h"
#include "data/KeyDerivation.h"
#include "data/PgConnection.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tb {

namespace {

// A lock held by another connection makes an operation fail after this long instead of hanging.
// Tests may shorten it (setBusyTimeout).
std::atomic<int> g_busyTimeoutMs{2000};
// A helper of a read in parts gives up sooner: while a writer waits for the first part's read lock, the
// helper cannot take its own, and the part is read on the first connection instead.
constexpr int kHelperBusyTimeoutMs = 250;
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

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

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

} // namespace

struct Connection::Impl {
    QString dataSource;
    QString password;
    bool hasPassword = false;
    int busyTimeoutMs = g_busyTimeoutMs.load();
    sqlite3* db = nullptr;
    DbError error;
    FileIdentity opened;              // the file as it was when db was opened
    std::unique_ptr<PgConnection> pg; // the register on a server instead of a file
    QString unknownEngine;            // an Engine= this connection does not know

    void fail(int number, const QString& description) {
        if (pg) {
            pg->fail(number, description);
            return;
        }
        error.number = number;
        error.description = description;
    }

    void failFromEngine(int fallback, const QString& context = QString()) {
        const int code = db ? sqlite3_extended_errcode(db) : fallback;
        QString message = engineMessage(db, code ? code : fallback);
        // The engine's word for a damaged page says nothing of what to do about it.
        if (((code ? code : fallback) & 0xff) == SQLITE_CORRUPT)
            message += QStringLiteral(": the register is damaged; restore mdb/visits.mdb from a backup");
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

    // Opens the file and applies the key of `scheme`, proven by a read. SQLITE_OK with the handle in db;
    // SQLITE_NOTADB when the key does not open the file; any other code for other failures. The error is
    // set and the handle closed on failure.
    int openKeyed(const QString& file, KeyDerivation::Scheme scheme) {
        opened = identityOf(file);
        const QByteArray path = QFile::encodeName(file);
        // A connection belongs to one thread: without the engine's per-call mutex a million-row read saves
        // tens of millions of lock round trips.
        int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            failFromEngine(rc, QStringLiteral("The database file %1 cannot be opened").arg(file));
            closeHandle();
            return rc;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, busyTimeoutMs);
        QByteArray salt;
        qint64 size = 0;
        if (!readHeader(db, &salt, &size)) {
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
        const QByteArray key = KeyDerivation::cachedKey(password, salt, scheme);
        if (key.isEmpty()) {
            fail(SQLITE_ERROR, QStringLiteral("The key of the database file %1 cannot be made.").arg(file));
            closeHandle();
            return SQLITE_ERROR;
        }
        QByteArray keyText = KeyDerivation::rawKeySpec(key, salt);
        rc = sqlite3_key(db, keyText.constData(), static_cast<int>(keyText.size()));
        keyText.fill('\0');
        if (rc != SQLITE_OK || sqlite3_exec(db, kCipherSettings, nullptr, nullptr, nullptr) != SQLITE_OK) {
            failFromEngine(SQLITE_ERROR,
                           QStringLiteral("The key of the database file %1 cannot be applied").arg(file));
            closeHandle();
            return SQLITE_ERROR;
        }
        // The key is only proven by reading: a wrong password shows as a file that is not a database.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            const int code = sqlite3_extended_errcode(db);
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

    // Rewrites a file of the older key form (open in db with that key) in the engine's own form, in
    // place: the new file is written beside it, proven, and then put in its place with one rename, so a
    // kill at any moment leaves either the old file or the new one under the name. While it runs, this
    // process holds the old file's write lock, so no other program can commit to it meanwhile. False, with
    // the error set, when the file could not be rewritten; the old file is then untouched.
    bool migrate(const QString& file) {
        const QString temp = file + QString::fromLatin1(kMigratingSuffix);
        auto failWith = [&](const QString& what) {
            fail(SQLITE_CANTOPEN,
                 QStringLiteral("The database file %1 cannot be brought to the current form: %2")
                     .arg(file, what));
            return false;
        };
        // The write lock: other programs may still read, none may write until the new file is in place.
        if (sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK)
            return failWith(engineMessage(db, SQLITE_BUSY));
        // Another program may have put the new file in place while this one waited for the lock.
        if (!(identityOf(file) == opened)) {
            sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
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
        const int fd =
            ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 || ::fchmod(fd, mode) != 0) {
            if (fd >= 0)
                ::close(fd);
            sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
            return failWith(QString::fromLocal8Bit(strerror(errno)));
        }
        ::close(fd);

        const QByteArray salt = KeyDerivation::randomSalt();
        const QByteArray key = salt.isEmpty() ? QByteArray() : KeyDerivation::derive(password, salt);
        if (key.isEmpty()) {
            sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
            return failWith(QStringLiteral("no key could be made"));
        }
        QByteArray keyText = KeyDerivation::rawKeySpec(key, salt);
        bool ok = false;
        bool counted = true;
        const qint64 visits = singleNumber(db, "SELECT count(*) FROM tblVisitor;", &ok);
        counted = counted && ok;
        const qint64 profiles = singleNumber(db, "SELECT count(*) FROM tblConfig;", &ok);
        counted = counted && ok;
        const qint64 version = singleNumber(db, "PRAGMA main.user_version;", &ok);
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
                KeyDerivation::cachedKey(password, oldSalt, KeyDerivation::Scheme::Legacy), oldSalt);
            sqlite3_busy_timeout(exporter, g_busyTimeoutMs.load());
            rc = sqlite3_key(exporter, oldKey.constData(), static_cast<int>(oldKey.size()));
            oldKey.fill('\0');
            if (rc == SQLITE_OK)
                rc = sqlite3_exec(exporter, kCipherSettings, nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK)
                rc = runBound(exporter, "ATTACH DATABASE ?1 AS migrated KEY ?2;",
                              {QFile::encodeName(temp), keyText});
            migrationStage("attached");
            if (rc == SQLITE_OK)
                rc = sqlite3_exec(exporter, "PRAGMA migrated.cipher_page_size = 4096;", nullptr, nullptr,
                                  nullptr);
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
            if (sqlite3_open_v2(QFile::encodeName(temp).constData(), &check, SQLITE_OPEN_READWRITE,
                                nullptr) == SQLITE_OK &&
                sqlite3_key(check, keyText.constData(), static_cast<int>(keyText.size())) == SQLITE_OK &&
                sqlite3_exec(check, kCipherSettings, nullptr, nullptr, nullptr) == SQLITE_OK) {
                sqlite3_stmt* raw = nullptr;
                bool intact = false;
                if (sqlite3_prepare_v2(check, "PRAGMA integrity_check;", -1, &raw, nullptr) == SQLITE_OK) {
                    Statement statement(raw);
                    intact = sqlite3_step(raw) == SQLITE_ROW &&
                             qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)), "ok") == 0;
                }
                bool a = false, b = false, c = false;
                proven = intact && singleNumber(check, "SELECT count(*) FROM tblVisitor;", &a) == visits &&
                         a && singleNumber(check, "SELECT count(*) FROM tblConfig;", &b) == profiles && b &&
                         singleNumber(check, "PRAGMA user_version;", &c) == version && c;
            }
            sqlite3_close_v2(check);
        }
        keyText.fill('\0');
        migrationStage("proven");
        if (!proven) {
            QFile::remove(temp);
            QFile::remove(temp + QStringLiteral("-journal"));
            sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
            return failWith(rc == SQLITE_OK ? QStringLiteral("the new file does not hold the same data")
                                            : exportMessage);
        }
        if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(file).constData()) != 0) {
            const QString reason = QString::fromLocal8Bit(strerror(errno));
            QFile::remove(temp);
            sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
            return failWith(reason);
        }
        migrationStage("renamed");
        syncFolder(QFileInfo(file).absolutePath());
        KeyDerivation::remember(password, salt, key);
        sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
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
    const QString engine = pairs.value(QStringLiteral("engine"));
    if (engine.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0) {
        d->pg = std::make_unique<PgConnection>(pairs, g_busyTimeoutMs.load());
        return;
    }
    if (!engine.isEmpty() && engine.compare(QLatin1String("SQLCipher"), Qt::CaseInsensitive) != 0)
        d->unknownEngine = engine;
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
    if (d->pg)
        return d->pg->open();
    if (!d->unknownEngine.isEmpty()) {
        d->fail(SQLITE_MISUSE, QStringLiteral("The database engine %1 is not known; it is SQLCipher or "
                                              "PostgreSQL.")
                                   .arg(d->unknownEngine));
        return false;
    }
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
    int rc = d->openKeyed(file, KeyDerivation::Scheme::Engine);
    if (rc == SQLITE_NOTADB) {
        // Perhaps a file of the older key form: opened with that key, it is rewritten once in the engine's
        // own form and then opened as any other.
        const DbError wrongKey = d->error;
        if (d->openKeyed(file, KeyDerivation::Scheme::Legacy) != SQLITE_OK) {
            d->error = wrongKey;
            return false;
        }
        const bool migrated = d->migrate(file);
        d->closeHandle();
        if (!migrated)
            return false;
        rc = d->openKeyed(file, KeyDerivation::Scheme::Engine);
    }
    if (rc != SQLITE_OK)
        return false;
    sqlite3* db = d->db;
    sqlite3_exec(db, kDurability, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "Now", 0, SQLITE_UTF8, nullptr, nowFunction, nullptr, nullptr, nullptr);
    d->error = DbError();
    return true;
}

Connection::FileState Connection::CheckFile() {
    if (d->pg)
        return d->pg->checkServer();
    const auto stateOf = [this](bool missing) {
        const int primary = d->error.number & 0xff;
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
    if (!d->db && !Open())
        return stateOf(!QFileInfo::exists(d->dataSource));
    // The engine's quick check reads and decrypts every page: a damaged page shows here, at start-up,
    // instead of at the first check-in that needs it.
    FileState state = FileState::Sound;
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(d->db, "PRAGMA quick_check(1);", -1, &raw, nullptr);
    Statement statement(raw);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) {
        if (qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)), "ok") != 0) {
            d->fail(SQLITE_CORRUPT,
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0))));
            state = FileState::Damaged;
        }
    } else {
        d->failFromEngine(rc);
        state = (d->error.number & 0xff) == SQLITE_NOTADB ? FileState::Damaged : stateOf(false);
    }
    statement.reset();
    d->closeHandle();
    return state;
}

bool Connection::Close() {
    if (d->pg)
        return d->pg->close();
    if (!d->db)
        return false;
    d->closeHandle();
    return true;
}

bool Connection::isOpen() const {
    if (d->pg)
        return d->pg->isOpen();
    return d->db != nullptr;
}

bool Connection::BeginTrans() {
    if (d->pg)
        return d->pg->begin(false);
    if (inTransaction()) {
        d->fail(SQLITE_ERROR, QStringLiteral("A transaction is already open on this connection."));
        return false;
    }
    return d->exec("BEGIN");
}

bool Connection::BeginWriteTrans() {
    if (d->pg)
        return d->pg->begin(true);
    if (inTransaction()) {
        d->fail(SQLITE_ERROR, QStringLiteral("A transaction is already open on this connection."));
        return false;
    }
    return d->exec("BEGIN IMMEDIATE");
}

bool Connection::CommitTrans() {
    if (d->pg)
        return d->pg->commit();
    if (d->db && !inTransaction()) {
        d->fail(SQLITE_ERROR, QStringLiteral("There is no open transaction to commit."));
        return false;
    }
    return d->exec("COMMIT");
}

bool Connection::RollbackTrans() {
    if (d->pg)
        return d->pg->rollback();
    if (d->db && !inTransaction()) {
        d->fail(SQLITE_ERROR, QStringLiteral("There is no open transaction to roll back."));
        return false;
    }
    return d->exec("ROLLBACK");
}

bool Connection::inTransaction() const {
    if (d->pg)
        return d->pg->inTransaction();
    return d->db && !sqlite3_get_autocommit(d->db);
}

std::unique_ptr<Recordset> Connection::Execute(const QString& sql, const QVariantList& params) {
    if (d->pg)
        return d->pg->execute(sql, params);
    Statement statement = d->prepare(sql, params);
    if (!statement)
        return nullptr;
    return d->read(statement.get());
}

std::unique_ptr<Recordset> Connection::ExecuteParts(const QString& sql, const QList<QVariantList>& parts) {
    if (d->pg) {
        // On the server, in this transaction's one state.
        if (!d->pg->isOpen()) {
            d->pg->fail(SQLITE_MISUSE, QStringLiteral("The connection to the database is not open."));
            return nullptr;
        }
        if (!d->pg->inTransaction()) {
            d->pg->fail(SQLITE_MISUSE, QStringLiteral("A read in parts needs an open transaction."));
            return nullptr;
        }
        if (parts.isEmpty()) {
            d->pg->fail(SQLITE_MISUSE, QStringLiteral("A read in parts needs at least one list of values."));
            return nullptr;
        }
        // Each part into a set of its own, at once on logins of their own in this transaction's state of the
        // register (as ExecutePartsInto), each through a cursor a piece at a time so that no part's whole
        // answer is held beside its rows; the sets are then joined in the order of the parts.
        const int count = static_cast<int>(parts.size());
        std::vector<std::unique_ptr<Recordset>> sets(static_cast<std::size_t>(count));
        const bool ok = d->pg->runParts(count, [&](PgConnection& on, int part) {
            auto& set = sets[static_cast<std::size_t>(part)];
            set = std::make_unique<Recordset>();
            return on.executeSet(sql, parts.at(part), *set);
        });
        if (!ok)
            return nullptr;
        std::unique_ptr<Recordset> result = std::move(sets.front());
        for (std::size_t i = 1; i < sets.size(); ++i) {
            if (!result->takeRows(*sets[i])) {
                d->pg->fail(SQLITE_ERROR, QStringLiteral("The parts of a read do not have the same fields."));
                return nullptr;
            }
            sets[i].reset();
        }
        result->MoveFirst();
        return result;
    }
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
            other.d->busyTimeoutMs = std::min(kHelperBusyTimeoutMs, g_busyTimeoutMs.load());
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

QList<QVariantList> Connection::IdRanges(const QString& boundsSql, qint64 rowsPerPart, int maxParts,
                                         qint64* spanOut) {
    const std::unique_ptr<Recordset> bounds = Execute(boundsSql);
    if (!bounds || bounds->Eof())
        return {};
    const qint64 first = bounds->field(0).toLongLong();
    const qint64 last = bounds->field(1).toLongLong();
    const qint64 span = std::max<qint64>(last - first + 1, 1);
    if (spanOut)
        *spanOut = span;
    const int cores = std::max(1, std::min(QThread::idealThreadCount(), maxParts));
    const qint64 parts = std::clamp<qint64>(span / std::max<qint64>(rowsPerPart, 1), 1, cores);
    QList<QVariantList> ranges;
    for (qint64 i = 0; i < parts; ++i) {
        const QVariant from =
            i == 0 ? QVariant(std::numeric_limits<qint64>::min()) : QVariant(first + span * i / parts);
        const QVariant to = i == parts - 1 ? QVariant(std::numeric_limits<qint64>::max())
                                           : QVariant(first + span * (i + 1) / parts - 1);
        ranges << QVariantList{from, to};
    }
    return ranges;
}

bool Connection::ExecutePartsInto(const QString& sql, const QList<QVariantList>& parts, RowSink& sink) {
    if (d->pg) {
        if (!d->pg->isOpen()) {
            d->pg->fail(SQLITE_MISUSE, QStringLiteral("The connection to the database is not open."));
            return false;
        }
        if (parts.isEmpty()) {
            d->pg->fail(SQLITE_MISUSE, QStringLiteral("A read in parts needs at least one list of values."));
            return false;
        }
        if (parts.size() > 1 && !d->pg->inTransaction()) {
            d->pg->fail(SQLITE_MISUSE, QStringLiteral("A read in parts needs an open transaction."));
            return false;
        }
        sink.beginParts(static_cast<int>(parts.size()));
        return d->pg->runParts(static_cast<int>(parts.size()), [&](PgConnection& on, int part) {
            return on.executeInto(sql, parts.at(part), sink, part);
        });
    }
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
            other.d->busyTimeoutMs = kHelperBusyTimeoutMs;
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
    if (d->pg)
        return d->pg->executeNonQuery(sql, params);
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
    if (d->pg)
        return d->pg->error();
    return d->error;
}

bool Connection::lastErrorIsBusy() const {
    if (d->pg)
        return d->pg->lastErrorIsBusy();
    const int primary = d->error.number & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

void Connection::setMigrationHook(std::function<void(const char*)> hook) {
    migrationHook() = std::move(hook);
}

void Connection::clearErrors() {
    if (d->pg)
        d->pg->clearErrors();
    d->error = DbError();
}

namespace {
QString connectionValue(const QString& value) {
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) &&
        !value.startsWith(QLatin1Char('\'')) && value == value.trimmed())
        return value;
    return QLatin1Char('"') + QString(value).replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}
} // namespace

int Connection::setBusyTimeout(int milliseconds) {
    return g_busyTimeoutMs.exchange(std::max(milliseconds, 0));
}

int Connection::busyTimeout() {
    return g_busyTimeoutMs.load();
}

QString Connection::connectionString(const QString& file, const QString& password) {
    return QStringLiteral("Data Source=") + connectionValue(file) + QStringLiteral(";Database Password=") +
           connectionValue(password) + QLatin1Char(';');
}

Connection::Engine Connection::engine() const {
    return d->pg ? Engine::PostgreSQL : Engine::SQLCipher;
}

QString Connection::serverConnectionString(const ServerSettings& server) {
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

sqlite3* Connection::handle() const {
    return d->db;
}

} // namespace tb
