#include "data/PgEngine.h"

#include "core/Clock.h"
#include "core/JetDate.h"

#include <libpq-fe.h>

#include <QDateTime>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <charconv>
#include <chrono>

#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <thread>

namespace tb {

namespace {

// The server's type numbers the translation of values and rows needs (pg_type.oid; fixed in every server).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184,
              kTimeTz = 1266, kNumeric = 1700;

// The number the file engine gives the same fault of the caller, so a caller reads them alike.
constexpr int kMisuse = 21; // SQLITE_MISUSE

// One writer at a time, as in the register file: every write transaction takes this lock of the database
// first ("tbwriter" in ASCII).
constexpr const char* kWriterLock = "SELECT pg_advisory_xact_lock(8386396789396497778)";

// Failures after which the same work, tried again a moment later, may well succeed: another transaction
// won a conflict (serialization, deadlock), a lock was not granted in time, the server is starting or
// full, or an established connection was lost (the retry connects anew). A server that cannot be reached
// at all (08001) is not among them: the clerk hears of it at once.
bool isRetryable(const QByteArray& state) {
    static const char* const states[] = {"40001", "40P01", "55P03", "57P01", "57P02",
                                         "57P03", "53300", "08000", "08003", "08006"};
    for (const char* s : states) {
        if (state == s)
            return true;
    }
    return false;
}

bool isDateType(Oid type) {
    return type == kDate || type == kTime || type == kTimestamp || type == kTimestampTz || type == kTimeTz;
}

QByteArray dateText(const QDate& date) {
    return QByteArray::number(date.year()).rightJustified(4, '0') + '-' +
           QByteArray::number(date.month()).rightJustified(2, '0') + '-' +
           QByteArray::number(date.day()).rightJustified(2, '0');
}

QByteArray timeText(const QTime& time) {
    return QByteArray::number(time.hour()).rightJustified(2, '0') + ':' +
           QByteArray::number(time.minute()).rightJustified(2, '0') + ':' +
           QByteArray::number(time.second()).rightJustified(2, '0') + '.' +
           QByteArray::number(time.msec()).rightJustified(3, '0');
}

// A value bound where the server expects a date, a time or a moment, whatever form the caller gave it
// in: a date/time value, a date, a time, or a number of days since 30 December 1899 (as the file engine
// keeps them). A time alone sits on that zero date; a date alone at midnight.
bool dateValue(const QVariant& value, Oid type, QByteArray* text) {
    QDateTime moment;
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        moment = JetDate::naive(value.toDateTime().date(), value.toDateTime().time());
        break;
    case QMetaType::QDate:
        moment = JetDate::dateOnly(value.toDate());
        break;
    case QMetaType::QTime:
        moment = JetDate::timeOnly(value.toTime());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        moment = JetDate::toDateTime(value.toDouble());
        break;
    default:
        return false; // a text: the server reads it
    }
    if (!moment.isValid())
        return false;
    if (type == kDate)
        *text = dateText(moment.date());
    else if (type == kTime || type == kTimeTz)
        *text = timeText(moment.time());
    else
        *text = dateText(moment.date()) + ' ' + timeText(moment.time());
    return true;
}

// The text form of one value for a parameter of the given type; false for null.
bool valueText(const QVariant& value, Oid type, QByteArray* text) {
    if (!value.isValid() || value.isNull())
        return false;
    if (isDateType(type) && dateValue(value, type, text))
        return true;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        *text = type == kBool ? (value.toBool() ? "t" : "f") : (value.toBool() ? "1" : "0");
        return true;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        *text = QByteArray::number(value.toLongLong());
        return true;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        *text = QByteArray::number(value.toULongLong());
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        *text = QByteArray::number(value.toDouble(), 'g', 17);
        return true;
    // A date/time value where the server expects no date: the number the file engine would store.
    case QMetaType::QDateTime:
        *text = QByteArray::number(JetDate::fromDateTime(value.toDateTime()), 'g', 17);
        return true;
    case QMetaType::QDate:
        *text = QByteArray::number(JetDate::fromDate(value.toDate()), 'g', 17);
        return true;
    case QMetaType::QTime:
        *text = QByteArray::number(JetDate::fromTime(value.toTime()), 'g', 17);
        return true;
    case QMetaType::QByteArray:
        *text = type == kBytea ? QByteArray("\\x") + value.toByteArray().toHex() : value.toByteArray();
        return true;
    default:
        *text = value.toString().toUtf8();
        return true;
    }
}

enum class Column { Integer, Real, Numeric, Bool, Date, Time, Timestamp, Bytes, Text };

Column columnOf(Oid type) {
    switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return Column::Integer;
    case kFloat4:
    case kFloat8:
        return Column::Real;
    case kNumeric:
        return Column::Numeric;
    case kBool:
        return Column::Bool;
    case kDate:
        return Column::Date;
    case kTime:
    case kTimeTz:
        return Column::Time;
    case kTimestamp:
    case kTimestampTz:
        return Column::Timestamp;
    case kBytea:
        return Column::Bytes;
    default:
        return Column::Text;
    }
}

// A whole number of days is kept as a whole number, as the file engine keeps it in a date/time column.
void setDays(double days, Recordset::CellView* cell) {
    if (days == static_cast<double>(static_cast<qint64>(days))) {
        cell->kind = Recordset::CellView::Kind::Integer;
        cell->integer = static_cast<qint64>(days);
    } else {
        cell->kind = Recordset::CellView::Kind::Real;
        cell->real = days;
    }
}

// One cell of a result as the file engine would give it. A text points into the result, or into
// `scratch` for decoded bytes.
void cellAt(PGresult* result, int row, int column, Column kind, Recordset::CellView* cell,
            QByteArray* scratch) {
    using Kind = Recordset::CellView::Kind;
    *cell = Recordset::CellView();
    // Only an empty value can be a null: most cells need no second look.
    const int bytes = PQgetlength(result, row, column);
    if (bytes == 0 && PQgetisnull(result, row, column))
        return;
    const char* text = PQgetvalue(result, row, column);
    auto asText = [&] {
        cell->kind = Kind::Text;
        cell->utf8 = text;
        cell->bytes = bytes;
    };
    switch (kind) {
    case Column::Integer: {
        cell->kind = Kind::Integer;
        const auto [end, fault] = std::from_chars(text, text + bytes, cell->integer);
        if (fault != std::errc() || end != text + bytes)
            cell->integer = std::strtoll(text, nullptr, 10);
        return;
    }
    case Column::Real:
        cell->kind = Kind::Real;
        cell->real = std::strtod(text, nullptr);
        return;
    case Column::Numeric: {
        char* end = nullptr;
        errno = 0;
        const long long whole = std::strtoll(text, &end, 10);
        if (end && *end == '\0' && errno == 0) {
            cell->kind = Kind::Integer;
            cell->integer = whole;
        } else {
            cell->kind = Kind::Real;
            cell->real = std::strtod(text, nullptr);
        }
        return;
    }
    case Column::Bool:
        cell->kind = Kind::Integer;
        cell->integer = text[0] == 't' ? 1 : 0;
        return;
    case Column::Date: {
        qint64 days = 0;
        if (bytes != 10 || !JetDate::dayOfIso(text, bytes, &days))
            return asText();
        cell->kind = Kind::Integer;
        cell->integer = days;
        return;
    }
    case Column::Time: {
        qint64 ms = 0;
        if (!JetDate::msOfIsoTime(text, bytes, &ms))
            return asText();
        setDays(JetDate::fromDayAndMs(0, ms), cell);
        return;
    }
    case Column::Timestamp: {
        qint64 days = 0;
        qint64 ms = 0;
        if (bytes <= 11 || !JetDate::msOfIsoTime(text + 11, bytes - 11, &ms) ||
            !JetDate::dayOfIso(text, bytes, &days))
            return asText();
        cell->kind = Kind::Real;
        cell->real = JetDate::fromDayAndMs(days, ms);
        return;
    }
    case Column::Bytes: {
        size_t length = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
        if (!raw)
            return asText();
        *scratch = QByteArray(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(length));
        PQfreemem(raw);
        cell->kind = Kind::Text;
        cell->utf8 = scratch->constData();
        cell->bytes = static_cast<int>(scratch->size());
        return;
    }
    case Column::Text:
        return asText();
    }
}

void ignoreNotice(void*, const char*) {}

// The catalogues read, by server, database, user and schema: the library opens a connection for every
// operation, and a new server process answers a query of the catalogue slowly (its caches are cold). A
// connection reads it again where a name is not found, and after it changes the schema itself.
QMutex g_cataloguesLock;
QHash<QString, PgTranslator::Catalogue>& catalogues() {
    static QHash<QString, PgTranslator::Catalogue> known;
    return known;
}

// Logins kept for the next open of the same register. Made once and never destroyed: a connection closed
// while the process ends must find it still there.
QMutex g_idleLock;
std::vector<std::pair<QByteArray, void*>>& idleLogins() {
    static auto* idle = new std::vector<std::pair<QByteArray, void*>>();
    return *idle;
}

// A kept login serves the next open only while it is fresh: one that waited longer may have been dropped
// on the way (a router forgetting an idle link would otherwise hang the next statement), and a desk that
// was quiet that long can afford a new login.
constexpr qint64 kIdleLifetimeMs = 30000;
// More kept logins of one register than a program uses at once only hold server processes.
constexpr int kIdlePerRegister = 4;

qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// A read inside a transaction comes through a cursor, this many rows at a time: the client library then
// holds at most two pieces of the answer (the one being converted and the next one arriving) instead of
// the whole answer beside the rows made of it, and the server makes the next piece meanwhile. Pieces of
// 1,024 to 2,048 rows took the fewest page faults and the least time (bench/README.md, "Figures behind
// the code's choices"); a piece costs the server one more FETCH.
constexpr int kPieceRows = 2048;
// While a piece is converted, what has arrived of the next one is taken off the socket every so many
// rows, so that the server is not held up by a full socket.
constexpr int kSliceRows = 1024;

// The fields of a set read from the server: the statement's own spelling of each name where the
// translation knows it, and which columns hold dates or times.
void setFieldsOf(PGresult* result, const QStringList& fullNames, Recordset& set) {
    const int columns = PQnfields(result);
    QStringList names;
    std::vector<bool> dates(static_cast<std::size_t>(columns), false);
    for (int c = 0; c < columns; ++c) {
        const bool named = fullNames.size() == columns && !fullNames.at(c).isEmpty();
        names << (named ? fullNames.at(c) : QString::fromUtf8(PQfname(result, c)));
        dates[static_cast<std::size_t>(c)] = isDateType(PQftype(result, c));
    }
    set.setFields(names, dates);
}

std::vector<Column> columnsOf(PGresult* result) {
    std::vector<Column> kinds(static_cast<std::size_t>(PQnfields(result)));
    for (std::size_t c = 0; c < kinds.size(); ++c)
        kinds[c] = columnOf(PQftype(result, static_cast<int>(c)));
    return kinds;
}

// Rows [first, end) of a result added to a set.
void addRows(PGresult* result, int first, int end, const std::vector<Column>& kinds, Recordset& set,
             QByteArray* scratch) {
    const int columns = static_cast<int>(kinds.size());
    Recordset::CellView cell;
    for (int row = first; row < end; ++row) {
        set.beginRow();
        for (int c = 0; c < columns; ++c) {
            cellAt(result, row, c, kinds[static_cast<std::size_t>(c)], &cell, scratch);
            switch (cell.kind) {
            case Recordset::CellView::Kind::Null:
                set.addNull();
                break;
            case Recordset::CellView::Kind::Integer:
                set.addInteger(cell.integer);
                break;
            case Recordset::CellView::Kind::Real:
                set.addReal(cell.real);
                break;
            case Recordset::CellView::Kind::Text:
                set.addText(cell.utf8, cell.bytes);
                break;
            }
        }
        set.endRow();
    }
}

} // namespace

PgEngine::PgEngine(const QHash<QString, QString>& settings, int busyTimeoutMs)
    : m_settings(settings), m_busyTimeoutMs(busyTimeoutMs) {}

PgEngine::~PgEngine() {
    close();
}

int PgEngine::errorNumber(const QByteArray& state) {
    int number = 0;
    for (char c : state.left(5)) {
        const int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'Z') ? c - 'A' + 10 : 0;
        number = number * 36 + digit;
    }
    return number;
}

QString PgEngine::describe() const {
    const QString host = m_settings.value(QStringLiteral("host"), QStringLiteral("localhost"));
    const QString port = m_settings.value(QStringLiteral("port"), QStringLiteral("5432"));
    return QStringLiteral("the database %1 on %2:%3")
        .arg(m_settings.value(QStringLiteral("database")), host, port);
}

void PgEngine::failWith(const QByteArray& state, const QString& message) {
    m_state = state;
    QString text = message.trimmed();
    // The server's and the client library's words never carry the password; this makes sure of it.
    const QString password = m_settings.value(QStringLiteral("password"));
    if (!password.isEmpty())
        text.replace(password, QStringLiteral("********"));
    // The client library starts its hints with a tab, which a message box shows as a wide gap.
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    m_error.number = errorNumber(state);
    m_error.description =
        text + QStringLiteral(" (SQLSTATE ") + QString::fromLatin1(state) + QLatin1Char(')');
}

void PgEngine::fail(int number, const QString& description) {
    m_state.clear();
    Engine::fail(number, description);
}

void PgEngine::failFromResult(PGresult* result) {
    QByteArray state = result ? QByteArray(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QByteArray();
    QString message;
    if (result && PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY))
        message = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
    else
        message = QString::fromUtf8(PQerrorMessage(m_conn));
    // The client library's own failures carry no SQLSTATE; the one that matters is a lost connection.
    if (state.isEmpty())
        state = PQstatus(m_conn) == CONNECTION_BAD || PQsocket(m_conn) < 0 ||
                        message.contains(QLatin1String("closed the connection")) ||
                        message.contains(QLatin1String("no connection to the server"))
                    ? QByteArray("08006")
                    : QByteArray("XX000");
    failWith(state, message);
}

// libpq gives a failed connection no SQLSTATE; its message says what went wrong.
void PgEngine::failToConnect() {
    const QString message = QString::fromUtf8(PQerrorMessage(m_conn));
    QByteArray state = "08001";
    if (message.contains(QLatin1String("role")) && message.contains(QLatin1String("does not exist")))
        state = "28000";
    else if (message.contains(QLatin1String("database")) && message.contains(QLatin1String("does not exist")))
        state = "3D000";
    else if (message.contains(QLatin1String("authentication failed")) ||
             message.contains(QLatin1String("pg_hba.conf")) ||
             message.contains(QLatin1String("no password supplied")) ||
             message.contains(QLatin1String("permission denied")))
        state = "28P01";
    else if (message.contains(QLatin1String("starting up")) ||
             message.contains(QLatin1String("shutting down")) ||
             message.contains(QLatin1String("in recovery")))
        state = "57P03";
    else if (message.contains(QLatin1String("too many clients")) ||
             message.contains(QLatin1String("connection slots")))
        state = "53300";
    failWith(state,
             QStringLiteral("The PostgreSQL server cannot be reached for %1: %2").arg(describe(), message));
}

bool PgEngine::lastErrorIsBusy() const {
    return m_error.isError() && isRetryable(m_state);
}

void PgEngine::clearErrors() {
    Engine::clearErrors();
    m_state.clear();
}

bool PgEngine::isOpen() const {
    return m_conn != nullptr;
}

// Everything a login is made with: a kept login serves only an open with the same settings.
QByteArray PgEngine::loginKey() const {
    QStringList keys = m_settings.keys();
    keys.sort();
    QByteArray key = QByteArray::number(m_busyTimeoutMs);
    for (const QString& name : keys)
        key += '\0' + name.toUtf8() + '=' + m_settings.value(name).toUtf8();
    return key;
}

// The library opens and closes the register for every operation, and a login (a new server process, the
// password exchange) costs far more than the operation itself; so a close keeps its login, with the
// statements prepared on it, for the next open of the same register in this process. Only a login with no
// transaction open and its settings untouched is kept.
bool PgEngine::takeIdle() {
    const QByteArray key = loginKey();
    for (;;) {
        Idle* idle = nullptr;
        {
            QMutexLocker lock(&g_idleLock);
            auto& logins = idleLogins();
            for (auto it = logins.end(); it != logins.begin();) {
                --it;
                if (it->first == key) {
                    idle = static_cast<Idle*>(it->second);
                    logins.erase(it);
                    break;
                }
            }
        }
        if (!idle)
            return false;
        std::unique_ptr<Idle> owned(idle);
        // An idle login hears nothing from its server; anything to read (a last message before the server
        // ended the login, the closed socket itself) means it is gone or changed: not worth keeping.
        pollfd socket{PQsocket(owned->conn), POLLIN, 0};
        if (steadyMs() - owned->parkedAt > kIdleLifetimeMs || PQstatus(owned->conn) != CONNECTION_OK ||
            PQtransactionStatus(owned->conn) != PQTRANS_IDLE || socket.fd < 0 || ::poll(&socket, 1, 0) != 0) {
            PQfinish(owned->conn);
            continue;
        }
        m_conn = owned->conn;
        m_prepared = std::move(owned->prepared);
        m_nextName = owned->nextName;
        return true;
    }
}

bool PgEngine::parkIdle() {
    if (!m_conn || m_ownSearchPath || PQstatus(m_conn) != CONNECTION_OK ||
        PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        return false;
    auto idle = std::make_unique<Idle>();
    idle->conn = m_conn;
    idle->prepared = std::move(m_prepared);
    idle->nextName = m_nextName;
    idle->parkedAt = steadyMs();
    const QByteArray key = loginKey();
    std::vector<Idle*> surplus;
    {
        QMutexLocker lock(&g_idleLock);
        auto& logins = idleLogins();
        logins.emplace_back(key, idle.release());
        int same = 0;
        for (auto it = logins.end(); it != logins.begin();) {
            --it;
            if (it->first == key && ++same > kIdlePerRegister) {
                surplus.push_back(static_cast<Idle*>(it->second));
                it = logins.erase(it);
            }
        }
    }
    for (Idle* extra : surplus) {
        PQfinish(extra->conn);
        delete extra;
    }
    m_conn = nullptr;
    return true;
}

bool PgEngine::open() {
    if (m_settings.value(QStringLiteral("database")).isEmpty()) {
        fail(kMisuse, QStringLiteral("The connection names no database on the PostgreSQL server."));
        return false;
    }
    if (takeIdle()) {
        m_reused = true;
        return finishOpen();
    }
    return login();
}

bool PgEngine::login() {
    m_reused = false;
    // Dates in ISO form, and in no zone: the register's times are wall-clock times. A lock another
    // connection holds is waited for as long as on the register file. A read through a cursor is always
    // read to its end (see readPieces), so its plan is the one that gives all rows soonest, as for a plain
    // read; the server's default plans a cursor for its first tenth (the visitors present, say, through
    // every visit in ID order instead of their own index).
    QByteArray options = "-c DateStyle=ISO,YMD -c TimeZone=UTC -c extra_float_digits=3 "
                         "-c cursor_tuple_fraction=1 -c lock_timeout=" +
                         QByteArray::number(m_busyTimeoutMs);
    const QString schema = m_settings.value(QStringLiteral("schema"));
    if (!schema.isEmpty()) {
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (!plainName.match(schema).hasMatch()) {
            fail(kMisuse,
                 QStringLiteral("The schema name %1 is not a plain name (letters, digits, _).").arg(schema));
            return false;
        }
        options += " -c search_path=" + schema.toLatin1();
    }
    const struct {
        const char* keyword;
        const char* setting;
    } map[] = {{"host", "host"},
               {"port", "port"},
               {"dbname", "database"},
               {"user", "user"},
               {"password", "password"},
               {"sslmode", "sslmode"},
               {"sslrootcert", "sslrootcert"},
               {"connect_timeout", "connecttimeout"}};
    std::vector<QByteArray> storage;
    std::vector<const char*> keywords, values;
    storage.reserve(16);
    for (const auto& entry : map) {
        const QString value = m_settings.value(QString::fromLatin1(entry.setting));
        if (value.isEmpty())
            continue;
        storage.push_back(value.toUtf8());
        keywords.push_back(entry.keyword);
        values.push_back(storage.back().constData());
    }
    if (m_settings.value(QStringLiteral("connecttimeout")).isEmpty()) {
        keywords.push_back("connect_timeout");
        values.push_back("10");
    }
    keywords.push_back("application_name");
    values.push_back("tallowbrook");
    keywords.push_back("client_encoding");
    values.push_back("UTF8");
    keywords.push_back("options");
    values.push_back(options.constData());
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    m_conn = PQconnectdbParams(keywords.data(), values.data(), 0);
    for (QByteArray& value : storage)
        value.fill('\0');
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        if (m_conn)
            failToConnect();
        else
            failWith("08001", QStringLiteral("No connection to the PostgreSQL server can be made."));
        close();
        return false;
    }
    PQsetNoticeProcessor(m_conn, ignoreNotice, nullptr);
    return finishOpen();
}

// The names of the schema in use, from what this process has read of it already or from the server.
bool PgEngine::finishOpen() {
    {
        QMutexLocker lock(&g_cataloguesLock);
        const auto it = catalogues().constFind(catalogueKey());
        if (it != catalogues().constEnd()) {
            m_catalogue = it.value();
            clearErrors();
            return true;
        }
    }
    if (!loadCatalogue()) {
        const DbError error = m_error;
        const QByteArray state = m_state;
        close();
        m_error = error;
        m_state = state;
        return false;
    }
    clearErrors();
    return true;
}

void PgEngine::close() {
    if (!m_conn)
        return;
    if (!parkIdle())
        PQfinish(m_conn); // the server rolls back an open transaction
    m_conn = nullptr;
    m_reused = false;
    m_prepared.clear();
    m_catalogue = {};
    m_ownSearchPath = false;
}

// The tables and columns of the schema in use, with their spelling, and the columns of the nocase
// collation (see PgTranslator).
bool PgEngine::loadCatalogue() {
    Result result(PQexec(m_conn, "SELECT c.relname, a.attname, coll.collname "
                                 "FROM pg_catalog.pg_class c "
                                 "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                 "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid "
                                 "LEFT JOIN pg_catalog.pg_collation coll ON coll.oid = a.attcollation "
                                 "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'v', 'p', 'm') "
                                 "AND a.attnum > 0 AND NOT a.attisdropped"));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        failFromResult(result.get());
        return false;
    }
    PgTranslator::Catalogue catalogue;
    QSet<QString> ambiguous;
    auto addName = [&](const QString& name) {
        const QString key = name.toLower();
        const auto it = catalogue.names.constFind(key);
        if (it != catalogue.names.constEnd() && it.value() != name)
            ambiguous.insert(key); // two spellings of one name: left to the server's own rule
        catalogue.names.insert(key, name);
    };
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        addName(QString::fromUtf8(PQgetvalue(result.get(), row, 0)));
        const QString column = QString::fromUtf8(PQgetvalue(result.get(), row, 1));
        addName(column);
        if (qstricmp(PQgetvalue(result.get(), row, 2), "nocase") == 0)
            catalogue.noCase.insert(column.toLower());
    }
    for (const QString& key : ambiguous)
        catalogue.names.remove(key);
    m_catalogue = std::move(catalogue);
    if (!m_ownSearchPath) {
        QMutexLocker lock(&g_cataloguesLock);
        catalogues().insert(catalogueKey(), m_catalogue);
    }
    return true;
}

QString PgEngine::catalogueKey() const {
    QString key;
    for (const char* setting : {"host", "port", "database", "user", "schema"})
        key += m_settings.value(QString::fromLatin1(setting)) + QChar(0);
    return key;
}

// The other parts read on logins of their own, each in this transaction's state of the register: its
// snapshot, handed to them by its name. Without one (a server that refuses it), every part runs here, one
// after another, in this transaction.
bool PgEngine::shareState(int helperBusyTimeoutMs, PartOpener* opener) {
    QByteArray snapshot;
    {
        Result result(PQexec(m_conn, "SELECT pg_export_snapshot()"));
        if (PQresultStatus(result.get()) == PGRES_TUPLES_OK && PQntuples(result.get()) == 1)
            snapshot = QByteArray(PQgetvalue(result.get(), 0, 0));
    }
    static const QRegularExpression snapshotName(QStringLiteral("^[0-9A-Fa-f-]+$"));
    if (snapshot.isEmpty() || !snapshotName.match(QString::fromLatin1(snapshot)).hasMatch())
        return true;
    const QByteArray setSnapshot = "SET TRANSACTION SNAPSHOT '" + snapshot + "'";
    const QHash<QString, QString> settings = m_settings;
    *opener = [settings, helperBusyTimeoutMs, setSnapshot]() -> std::unique_ptr<Engine> {
        auto other = std::make_unique<PgEngine>(settings, helperBusyTimeoutMs);
        if (!other->open())
            return nullptr;
        if (!other->begin(false) || !other->exec(setSnapshot.constData())) {
            if (other->inTransaction())
                other->rollback();
            other->close();
            return nullptr;
        }
        return other;
    };
    return true;
}

bool PgEngine::exec(const char* sql) {
    Result result(PQexec(m_conn, sql));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        failFromResult(result.get());
        return false;
    }
    return true;
}

bool PgEngine::inTransaction() const {
    if (!m_conn)
        return false;
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

bool PgEngine::begin(bool write) {
    // A read sees one state of the register from its first statement to its end, as on the file. A write
    // transaction waits (a bounded time) for the other writers, so what it reads cannot change before it
    // commits; it reads what they committed, hence READ COMMITTED after the lock.
    const char* beginSql =
        write ? "BEGIN ISOLATION LEVEL READ COMMITTED" : "BEGIN ISOLATION LEVEL REPEATABLE READ";
    if (!exec(beginSql)) {
        // A kept login the server ended while it waited (a restart) shows only now: log in anew, once;
        // nothing has been done on it.
        if (!m_reused || PQstatus(m_conn) != CONNECTION_BAD)
            return false;
        PQfinish(m_conn);
        m_conn = nullptr;
        m_prepared.clear();
        if (!login() || !exec(beginSql))
            return false;
    }
    m_reused = false;
    m_readTransaction = !write;
    m_openCursors.clear(); // the last transaction's ended with it
    if (!write)
        return true;
    if (exec(kWriterLock))
        return true;
    const DbError error = m_error;
    const QByteArray state = m_state;
    exec("ROLLBACK");
    m_error = error;
    m_state = state;
    return false;
}

bool PgEngine::commit() {
    if (PQtransactionStatus(m_conn) == PQTRANS_INERROR) {
        exec("ROLLBACK");
        if (!m_error.isError())
            failWith("25P02",
                     QStringLiteral("A statement of the transaction failed, so it was rolled back."));
        return false;
    }
    Result result(PQexec(m_conn, "COMMIT"));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        failFromResult(result.get());
        return false;
    }
    if (qstrcmp(PQcmdStatus(result.get()), "COMMIT") != 0) {
        failWith("40001", QStringLiteral("The server rolled the transaction back instead of committing it."));
        return false;
    }
    return true;
}

bool PgEngine::rollback() {
    return exec("ROLLBACK");
}

const PgEngine::Prepared* PgEngine::prepare(const QString& sql, const QVariantList& params, bool retried) {
    auto it = m_prepared.constFind(sql);
    if (it == m_prepared.constEnd()) {
        Prepared statement;
        statement.translation = PgTranslator::translate(sql, m_catalogue);
        if (!statement.translation.ok()) {
            fail(1, statement.translation.error);
            return nullptr;
        }
        const QString head = statement.translation.sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
        statement.changesSchema = head == QLatin1String("CREATE") || head == QLatin1String("DROP") ||
                                  head == QLatin1String("ALTER") || head == QLatin1String("SET");
        // A SET may point the names elsewhere (search_path): this connection's catalogue is its own then.
        if (head == QLatin1String("SET"))
            m_ownSearchPath = true;
        statement.name = "tb" + QByteArray::number(++m_nextName);
        const QByteArray text = statement.translation.sql.toUtf8();
        const bool inTransactionBefore = inTransaction();
        Result prepared(PQprepare(m_conn, statement.name.constData(), text.constData(), 0, nullptr));
        if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
            failFromResult(prepared.get());
            // A table or column made by another connection since this one read the catalogue: read it
            // again and try once more. Inside a transaction the failure has ended it, so it stays failed.
            if (!inTransactionBefore && !retried && (m_state == "42P01" || m_state == "42703")) {
                const DbError error = m_error;
                const QByteArray state = m_state;
                if (loadCatalogue()) {
                    const Prepared* again = prepare(sql, params, true);
                    if (again)
                        return again;
                } else {
                    m_error = error;
                    m_state = state;
                }
            }
            return nullptr;
        }
        Result described(PQdescribePrepared(m_conn, statement.name.constData()));
        if (PQresultStatus(described.get()) != PGRES_COMMAND_OK) {
            failFromResult(described.get());
            return nullptr;
        }
        for (int i = 0; i < PQnparams(described.get()); ++i)
            statement.types.push_back(PQparamtype(described.get(), i));
        it = m_prepared.insert(sql, std::move(statement));
    }
    if (it->translation.placeholders != params.size()) {
        failValueCount(it->translation.placeholders, static_cast<int>(params.size()));
        return nullptr;
    }
    return &it.value();
}

PGresult* PgEngine::run(const Prepared& statement, const QVariantList& params) {
    return runNamed(statement.name, statement, params);
}

PGresult* PgEngine::runNamed(const QByteArray& name, const Prepared& statement, const QVariantList& params) {
    const int count = static_cast<int>(statement.types.size());
    std::vector<QByteArray> texts(static_cast<std::size_t>(count));
    std::vector<const char*> values(static_cast<std::size_t>(count), nullptr);
    std::vector<int> lengths(static_cast<std::size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        QVariant value;
        if (i + 1 == statement.translation.nowParameter)
            value = Clock::now();
        else if (i < params.size())
            value = params.at(i);
        if (valueText(value, statement.types[at], &texts[at])) {
            values[at] = texts[at].constData();
            lengths[at] = static_cast<int>(texts[at].size());
        }
    }
    return PQexecPrepared(m_conn, name.constData(), count, values.data(), lengths.data(), nullptr, 0);
}

std::unique_ptr<Recordset> PgEngine::execute(const QString& sql, const QVariantList& params) {
    const Prepared* statement = prepare(sql, params);
    if (!statement)
        return nullptr;
    // The lists and reports read in read transactions, a large answer as often as not: such a read comes
    // in pieces, as a read in parts does. A write transaction's reads are few and small, one answer each.
    if (m_readTransaction && inTransaction() && isSelect(*statement)) {
        auto set = std::make_unique<Recordset>();
        if (!executeSet(sql, params, *set))
            return nullptr;
        set->MoveFirst();
        return set;
    }
    const bool changesSchema = statement->changesSchema;
    Result result(run(*statement, params));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        failFromResult(result.get());
        return nullptr;
    }
    auto set = std::make_unique<Recordset>();
    setFieldsOf(result.get(), statement->translation.fieldNames, *set);
    QByteArray scratch;
    addRows(result.get(), 0, PQntuples(result.get()), columnsOf(result.get()), *set, &scratch);
    set->MoveFirst();
    if (changesSchema && PQtransactionStatus(m_conn) != PQTRANS_INERROR) {
        m_prepared.clear();
        loadCatalogue();
    }
    return set;
}

bool PgEngine::executeInto(const QString& sql, const QVariantList& params, RowSink& sink, int part) {
    std::vector<Column> kinds;
    std::vector<Recordset::CellView> cells;
    std::vector<QByteArray> scratch;
    bool started = false;
    const bool ok = read(sql, params, [&](PGresult* result, int first, int end) {
        if (!started) {
            started = true;
            kinds = columnsOf(result);
            cells.resize(std::max<std::size_t>(kinds.size(), 1));
            scratch.resize(cells.size());
        }
        const int columns = static_cast<int>(kinds.size());
        for (int row = first; row < end; ++row) {
            for (int c = 0; c < columns; ++c) {
                const std::size_t at = static_cast<std::size_t>(c);
                cellAt(result, row, c, kinds[at], &cells[at], &scratch[at]);
            }
            sink.addRow(part, cells.data(), columns);
        }
    });
    if (!ok)
        return false;
    sink.endPart(part);
    return true;
}

bool PgEngine::executeSet(const QString& sql, const QVariantList& params, Recordset& into) {
    std::vector<Column> kinds;
    QByteArray scratch;
    bool started = false;
    return read(sql, params, [&](PGresult* result, int first, int end) {
        if (!started) {
            started = true;
            kinds = columnsOf(result);
            if (into.fieldCount() == 0)
                setFieldsOf(result, m_prepared.value(sql).translation.fieldNames, into);
        }
        addRows(result, first, end, kinds, into, &scratch);
    });
}

// Whether a statement is a read a cursor can run.
bool PgEngine::isSelect(const Prepared& statement) {
    static const QRegularExpression select(QStringLiteral("^\\s*SELECT\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return select.match(statement.translation.sql).hasMatch();
}

// A read's rows, handed to `take` as they come: through a cursor inside a transaction, else the whole
// answer at once (a cursor lives only as long as its transaction).
bool PgEngine::read(const QString& sql, const QVariantList& params, const TakeRows& take) {
    const Prepared* statement = prepare(sql, params);
    if (!statement)
        return false;
    if (inTransaction() && isSelect(*statement))
        return readPieces(sql, *statement, params, take);
    Result result(run(*statement, params));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        failFromResult(result.get());
        return false;
    }
    take(result.get(), 0, PQntuples(result.get()));
    return true;
}

// The one result of a command sent with PQsendQuery, after its end was read.
PGresult* PgEngine::nextResult() {
    PGresult* result = PQgetResult(m_conn);
    while (PGresult* extra = PQgetResult(m_conn)) {
        // None is expected; a failure among them is the one that counts.
        const ExecStatusType status = PQresultStatus(extra);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            PQclear(result);
            result = extra;
        } else {
            PQclear(extra);
        }
    }
    return result;
}

// The rows of a read through a cursor, a piece at a time. The next piece is asked for before this one is
// converted, so the server makes it meanwhile; each piece is handed to `take` in slices, and between them
// what has arrived of the next piece is read off the socket. A failure of any piece fails the read.
bool PgEngine::readPieces(const QString& sql, const Prepared& statement, const QVariantList& params,
                          const TakeRows& take) {
    // Each statement has a cursor of its own name. A cursor read to its end is left to the end of its
    // transaction, which closes it: a CLOSE would cost every read one more exchange with the server. Only
    // the same statement read again in the same transaction closes it first.
    const QByteArray cursor = "tb_" + statement.name;
    if (m_openCursors.contains(cursor)) {
        if (!exec(("CLOSE " + cursor).constData()))
            return false;
        m_openCursors.remove(cursor);
    }
    QByteArray declareName = statement.declareName;
    if (declareName.isEmpty()) {
        declareName = statement.name + 'c';
        const QByteArray text =
            "DECLARE " + cursor + " NO SCROLL CURSOR FOR " + statement.translation.sql.toUtf8();
        Result prepared(PQprepare(m_conn, declareName.constData(), text.constData(),
                                  static_cast<int>(statement.types.size()), statement.types.data()));
        if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
            failFromResult(prepared.get());
            return false;
        }
        m_prepared[sql].declareName = declareName;
    }
    {
        Result declared(runNamed(declareName, statement, params));
        if (PQresultStatus(declared.get()) != PGRES_COMMAND_OK) {
            failFromResult(declared.get());
            return false;
        }
        m_openCursors.insert(cursor);
    }
    const QByteArray fetch = "FETCH FORWARD " + QByteArray::number(kPieceRows) + " FROM " + cursor;
    if (!PQsendQuery(m_conn, fetch.constData())) {
        failFromResult(nullptr);
        return false;
    }
    // A piece is freed only once the next one is in: freed first, its memory would go back to the system
    // and be faulted in again for the next piece, page by page.
    Result converted;
    for (bool more = true; more;) {
        Result piece(nextResult());
        if (PQresultStatus(piece.get()) != PGRES_TUPLES_OK) {
            failFromResult(piece.get());
            return false;
        }
        const int rows = PQntuples(piece.get());
        more = rows == kPieceRows;
        if (more && !PQsendQuery(m_conn, fetch.constData())) {
            failFromResult(nullptr);
            return false;
        }
        int first = 0;
        do {
            const int end = std::min(rows, first + kSliceRows);
            take(piece.get(), first, end);
            if (more)
                PQconsumeInput(m_conn);
            first = end;
        } while (first < rows);
        converted = std::move(piece);
    }
    return true;
}

int PgEngine::executeNonQuery(const QString& sql, const QVariantList& params) {
    const Prepared* statement = prepare(sql, params);
    if (!statement)
        return -1;
    const bool changesSchema = statement->changesSchema;
    Result result(run(*statement, params));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status == PGRES_TUPLES_OK)
        return 0; // a read changes nothing
    if (status != PGRES_COMMAND_OK) {
        failFromResult(result.get());
        return -1;
    }
    if (changesSchema && PQtransactionStatus(m_conn) != PQTRANS_INERROR) {
        m_prepared.clear();
        loadCatalogue();
    }
    return std::atoi(PQcmdTuples(result.get()));
}

Connection::FileState PgEngine::check(const QStringList& tables) {
    using State = Connection::FileState;
    if (!m_conn && !open()) {
        if (m_state == "3D000")
            return State::Missing;
        if (m_state.startsWith("28"))
            return State::NoAccess;
        if (m_state == "57P03" || m_state == "53300")
            return State::Busy;
        if (m_state.startsWith("08"))
            return State::Unreachable;
        return State::Failed;
    }
    State state = State::Sound;
    // The register is there when its tables are, and this user may read them.
    QByteArray names = "{";
    for (const QString& table : tables) {
        QByteArray name = table.toUtf8();
        name.replace("\\", "\\\\").replace("\"", "\\\"");
        if (names.size() > 1)
            names += ',';
        names += '"' + name + '"';
    }
    names += '}';
    const char* values[] = {names.constData()};
    Result found(PQexecParams(m_conn,
                              "SELECT count(DISTINCT tablename) FROM pg_catalog.pg_tables "
                              "WHERE schemaname = current_schema() AND tablename = ANY($1::text[])",
                              1, nullptr, values, nullptr, nullptr, 0));
    if (PQresultStatus(found.get()) != PGRES_TUPLES_OK) {
        failFromResult(found.get());
        state = State::Failed;
    } else if (std::atoi(PQgetvalue(found.get(), 0, 0)) != tables.size()) {
        failWith("42P01", QStringLiteral("The register's tables are not in %1.").arg(describe()));
        state = State::Missing;
    } else if (!tables.isEmpty()) {
        const QByteArray first = tables.first().toUtf8();
        char* quoted = PQescapeIdentifier(m_conn, first.constData(), static_cast<size_t>(first.size()));
        const QByteArray sql = "SELECT 1 FROM " + QByteArray(quoted ? quoted : "") + " LIMIT 1";
        PQfreemem(quoted);
        Result read(PQexec(m_conn, sql.constData()));
        if (PQresultStatus(read.get()) != PGRES_TUPLES_OK) {
            failFromResult(read.get());
            state = m_state == "42501" ? State::NoAccess : State::Failed;
        }
    }
    const DbError error = m_error;
    const QByteArray lastState = m_state;
    close();
    m_error = error;
    m_state = lastState;
    return state;
}

} // namespace tb
