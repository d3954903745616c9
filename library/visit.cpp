#include "visit.h"

#include "ErrorLog.h"
#include "VisitorSchema.h"

#include "core/ErrorNumbers.h"
#include "core/InstallSettings.h"
#include "core/JetDate.h"
#include "core/ProgramFolder.h"
#include "core/Prompt.h"
#include "data/Transaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <functional>
#include <limits>
#include <new>

namespace {

const QString kTitle = QStringLiteral("Visitor");
const QString kInLibrary = QStringLiteral("In the Dynamic Link Library");
const QString kInModule = QStringLiteral("In the DLL code module");
const QString kEol = QStringLiteral("\r\n");

constexpr int kCheckInTexts = Visit::CheckInTextCount;
constexpr int kProfileTexts = 11;
// A list of all visits is read in parallel parts of at least this many IDs, one part per core up to this
// many.
constexpr qint64 kRowsPerReadPart = 50000;
constexpr int kMaxReadParts = 4;
// The page cache of the dated purge, in KiB.
constexpr int kPurgeCacheKiB = 128 * 1024;
// A write that finds the file busy (another program writing or reading a large list) is tried again until
// this much time has passed; every try itself waits a bounded time for the lock.
constexpr qint64 kWriteWaitMs = 5000;
// The register's dates: a year of four digits at most, and none before the year 100.
constexpr int kFirstYear = 100;
constexpr int kLastYear = 9999;

// Failures found by the library itself, before the engine is asked.
tb::DbError subscriptOutOfRange() {
    return {tb::ErrorNumber::kSubscriptOutOfRange, QStringLiteral("Subscript out of range")};
}

tb::DbError typeMismatch() {
    return {tb::ErrorNumber::kTypeMismatch,
            QStringLiteral("Type mismatch: a date or time value is not valid")};
}

tb::DbError noConnection() {
    return {tb::ErrorNumber::kNoObject,
            QStringLiteral("There is no connection to the database: the database password of this "
                           "installation could not be read")};
}

tb::DbError badVisitorId() {
    return {tb::ErrorNumber::kInvalidProcedureCall,
            QStringLiteral("Invalid procedure call or argument: a visitor identifier is \"V-\" and a "
                           "number above zero")};
}

// Why the setting gives no password: it is missing, this user cannot read it, or it holds none.
tb::DbError noPassword(const QString& folder) {
    switch (tb::InstallSettings::state(folder)) {
    case tb::InstallSettings::State::Missing:
        return {tb::ErrorNumber::kNotAValidPassword,
                QStringLiteral("Not a valid password: the installation setting is missing")};
    case tb::InstallSettings::State::Unreadable:
        return {tb::ErrorNumber::kNotAValidPassword,
                QStringLiteral("Not a valid password: the installation setting cannot be read by this user")};
    default:
        return {tb::ErrorNumber::kNotAValidPassword,
                QStringLiteral("Not a valid password: the installation setting holds no database password")};
    }
}

// A failure whose engine left no error still has to be reported as a failure.
tb::DbError errorOf(const tb::Connection& con) {
    tb::DbError error = con.lastError();
    if (!error.isError())
        error = {-1, QStringLiteral("The database reported a failure without a description")};
    return error;
}

QString stripTic(const QString& text) {
    QString copy = text;
    // Doubling every apostrophe of the text as passed, once: the inserted ones are never doubled again.
    copy.replace(QLatin1Char('\''), QLatin1String("''"));
    copy.remove(QChar(u'\0'));
    // Blanks only: a tab or other white space is part of what the clerk typed.
    qsizetype first = 0;
    qsizetype last = copy.size();
    while (first < last && copy.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && copy.at(last - 1) == QLatin1Char(' '))
        --last;
    return copy.mid(first, last - first);
}

// What is stored for a text: the escaped form with its apostrophe pairs turned back into the one
// apostrophe the clerk typed. The value is bound, so the pairs would otherwise be stored as pairs.
QString storedText(const QString& text) {
    return stripTic(text).replace(QLatin1String("''"), QLatin1String("'"));
}

QString maskPassword(QString connect) {
    // Any key that ends in "Password" (the file's "Database Password", its older "Jet OLEDB:Database
    // Password", the server's "Password"), at the start or after a separator, quoted or not.
    static const QRegularExpression password(
        QStringLiteral(R"(((?:^|;)[^;=]*Password *= *)(?:"(?:[^"]|"")*"|[^;]*))"),
        QRegularExpression::CaseInsensitiveOption);
    return connect.replace(password, QStringLiteral("\\1********"));
}

bool inRegisterRange(const QDate& date) {
    return date.isValid() && date.year() >= kFirstYear && date.year() <= kLastYear;
}

// Date/time values are bound as the register keeps them, days since the zero date, so they come back
// exactly as written. A value outside the register's years is refused like an invalid one.
bool bindDate(const QDateTime& value, QVariantList& params) {
    if (!value.isValid() || !inRegisterRange(value.date()))
        return false;
    params << tb::JetDate::fromDateTime(value);
    return true;
}

// "V-" followed by a number above zero, as the register makes them.
bool isVisitorId(const QString& id) {
    if (!id.startsWith(QLatin1String("V-")))
        return false;
    bool ok = false;
    const qint64 number = id.mid(2).toLongLong(&ok);
    return ok && number > 0 && id.mid(2) == QString::number(number);
}

} // namespace

struct Visit::Impl {
    std::unique_ptr<tb::Connection> con;
    QString function;
    QString connect; // masked: the password stays with the connection only

    enum class Outcome { Done, Declined, Failed };

    // Runs `body` inside one write transaction and commits it. When the file is busy (another program
    // writes, or holds a large read), the transaction is undone and tried again after a short pause,
    // until kWriteWaitMs have passed; then it fails with the busy error. Without `oneWriter` the body runs
    // in a plain transaction, beside other programs' writes: for a write that reads nothing it depends on.
    Outcome transact(const std::function<bool(tb::Connection&)>& body, tb::DbError& error,
                     bool oneWriter = true) {
        if (!con) {
            error = noConnection();
            return Outcome::Failed;
        }
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            con->clearErrors();
            bool busy = false;
            {
                tb::Transaction transaction(*con, oneWriter ? tb::Transaction::Kind::Write
                                                            : tb::Transaction::Kind::Read);
                if (transaction.began() && body(*con) && transaction.commit())
                    return Outcome::Done;
                error = errorOf(*con);
                busy = con->lastErrorIsBusy();
            }
            if (!busy || waited.elapsed() >= kWriteWaitMs)
                return Outcome::Failed;
            // A little randomness keeps two waiting programs from retrying in step.
            QThread::msleep(10 + QRandomGenerator::global()->bounded(40));
        }
    }

    // One statement in its own write transaction. `changed` receives the number of rows it changed.
    Outcome write(const QString& sql, const QVariantList& params, tb::DbError& error,
                  int* changed = nullptr) {
        int rows = 0;
        const Outcome outcome = transact(
            [&](tb::Connection& c) {
                rows = c.ExecuteNonQuery(sql, params);
                return rows >= 0;
            },
            error);
        if (outcome == Outcome::Done && changed)
            *changed = rows;
        return outcome;
    }

    // Reads never report: every step runs whatever the previous one did, and a failed statement gives
    // no record set.
    std::unique_ptr<tb::Recordset> read(const QString& sql, const QVariantList& params = {}) {
        if (!con)
            return nullptr;
        std::unique_ptr<tb::Recordset> rs;
        {
            tb::Transaction transaction(*con, tb::Transaction::Kind::Read);
            rs = con->Execute(sql, params);
            transaction.commit();
        }
        con->clearErrors();
        return rs;
    }

    // Ranges of ID that together cover every visit, one per core for a large register. The first range
    // starts below every ID and the last ends above, so no row is missed whatever the bounds read.
    QList<QVariantList> idRanges() {
        return con->IdRanges(QStringLiteral("SELECT MIN(ID), MAX(ID) FROM tblVisitor;"), kRowsPerReadPart,
                             kMaxReadParts);
    }

    // Every visit in stored order. A large register is read in ranges of ID, one per core, each on its
    // own connection, all inside this connection's transaction (see Connection::ExecuteParts), so the
    // parts together are one consistent read. Like read(), it never reports.
    std::unique_ptr<tb::Recordset> readInParts() {
        if (!con)
            return nullptr;
        std::unique_ptr<tb::Recordset> rs;
        {
            tb::Transaction transaction(*con, tb::Transaction::Kind::Read);
            if (transaction.began()) {
                const QList<QVariantList> ranges = idRanges();
                const QString sql =
                    QStringLiteral("SELECT * FROM tblVisitor WHERE ID BETWEEN ? AND ? ORDER BY ID;");
                if (!ranges.isEmpty())
                    rs = ranges.size() > 1 ? con->ExecuteParts(sql, ranges)
                                           : con->Execute(sql, ranges.first());
                transaction.commit();
            }
        }
        con->clearErrors();
        return rs;
    }

    // A read straight into a sink, in ID ranges when `inParts`; never reports.
    bool readInto(const QString& sql, bool inParts, tb::RowSink& sink) {
        if (!con)
            return false;
        bool ok = false;
        {
            tb::Transaction transaction(*con, tb::Transaction::Kind::Read);
            if (transaction.began()) {
                const QList<QVariantList> ranges = inParts ? idRanges() : QList<QVariantList>{QVariantList{}};
                ok = !ranges.isEmpty() && con->ExecutePartsInto(sql, ranges, sink);
                ok = transaction.commit() && ok;
            }
        }
        con->clearErrors();
        return ok;
    }

    // The operation error message, after the transaction has been undone and the connection closed.
    void report(const QString& name, const QString& location, const tb::DbError& error) {
        function = name;
        tb::PromptOk(QStringLiteral("ERROR # ") + QString::number(error.number) + kEol + kEol +
                         error.description + kEol + location + kEol + QStringLiteral("Function: ") + name,
                     tb::PromptIcon::Critical, kTitle);
        if (con)
            con->clearErrors();
    }
};

namespace {

// The connection string of the register the installation in the folder names.
QString registerConnection(const QString& folder) {
    const QString connect = Visit::ConnectionString(folder);
    return QStringLiteral("Provider=") + tb::Connection::engineNameOf(connect) + QLatin1Char(';') + connect +
           QStringLiteral("User ID=;Persist Security Info=False;");
}

} // namespace

Visit::Visit() : d(std::make_unique<Impl>()) {
    const QString folder = tb::ProgramFolder::path();
    const QString database = QDir::cleanPath(tb::ProgramFolder::databaseFileIn(folder));
    const QString password = tb::InstallSettings::databasePassword(folder);
    const QString connect = registerConnection(folder);
    d->connect = maskPassword(connect);

    // The database itself is not opened here, so a missing file shows nothing now; the start-up checks
    // for it on its own. A file that is there but cannot be unlocked, because the installation setting
    // holds no password, can never be reached by any operation: that is a failed creation. (A server may
    // let a user in without a password.)
    tb::DbError error;
    try {
        d->con = std::make_unique<tb::Connection>(connect);
        d->con->clearErrors();
        if (d->con->hasFile() && password.isEmpty() && QFileInfo::exists(database))
            error = noPassword(folder);
    } catch (const std::bad_alloc&) {
        error = {tb::ErrorNumber::kOutOfMemory, QStringLiteral("Out of memory")};
    }
    if (!error.isError())
        return;

    if (d->con) {
        d->con->clearErrors();
        d->con.reset();
    }
    tb::PromptOk(QStringLiteral("The database cannot be found!  If the database has been ") + kEol +
                     QStringLiteral("moved or renamed it must be moved back to the original folder! "),
                 tb::PromptIcon::Critical, kTitle);
    ErrorLog::write(ErrorLog::Event::Initialize, error.number, error.description);
}

QString Visit::ConnectionString(const QString& programFolder, const QString& databaseFile) {
    return tb::Connection::installationString(programFolder, databaseFile);
}

QString Visit::MaskPassword(const QString& connect) {
    return maskPassword(connect);
}

Visit::RegisterState Visit::CheckSetting() {
    const QString folder = tb::ProgramFolder::path();
    const tb::InstallSettings::State setting = tb::InstallSettings::state(folder);
    // A register file that is not there is said first; an engine that is not known names no file.
    if (setting != tb::InstallSettings::State::UnknownEngine &&
        tb::Connection(ConnectionString(folder)).hasFile()) {
        const QString database = QDir::cleanPath(tb::ProgramFolder::databaseFileIn(folder));
        if (!QFileInfo::exists(database))
            return RegisterState::DatabaseMissing;
    }
    switch (setting) {
    case tb::InstallSettings::State::Missing:
        return RegisterState::SettingMissing;
    case tb::InstallSettings::State::Unreadable:
        return RegisterState::SettingUnreadable;
    case tb::InstallSettings::State::NoPassword:
        return RegisterState::NoPassword;
    case tb::InstallSettings::State::UnknownEngine:
        return RegisterState::UnknownEngine;
    case tb::InstallSettings::State::NoServer:
        return RegisterState::NoServer;
    case tb::InstallSettings::State::Good:
        break;
    }
    return RegisterState::Sound;
}

Visit::RegisterState Visit::CheckRegister() {
    const RegisterState setting = CheckSetting();
    if (setting != RegisterState::Sound)
        return setting;
    tb::Connection con(ConnectionString(tb::ProgramFolder::path()));
    const bool file = con.hasFile();
    switch (con.CheckFile(VisitorSchema::Tables())) {
    case tb::Connection::FileState::Sound:
        return RegisterState::Sound;
    case tb::Connection::FileState::Missing:
        return file ? RegisterState::DatabaseMissing : RegisterState::ServerRegisterMissing;
    case tb::Connection::FileState::NoAccess:
        return file ? RegisterState::DatabaseNoAccess : RegisterState::ServerNoAccess;
    case tb::Connection::FileState::NotOpenable:
        return RegisterState::NotOpenable;
    case tb::Connection::FileState::Damaged:
        return RegisterState::Damaged;
    case tb::Connection::FileState::Unreachable:
        return RegisterState::ServerUnreachable;
    case tb::Connection::FileState::Busy:
    case tb::Connection::FileState::Failed:
        break;
    }
    return RegisterState::Unknown;
}

Visit::~Visit() {
    if (d->con)
        d->con->clearErrors();
}

tb::Connection* Visit::conDataBase() const {
    return d->con.get();
}

void Visit::setConDataBase(std::unique_ptr<tb::Connection> connection) {
    d->con = std::move(connection);
}

QString Visit::strFunction() const {
    return d->function;
}

void Visit::setStrFunction(const QString& name) {
    d->function = name;
}

QString Visit::strConnect() const {
    return d->connect;
}

void Visit::setStrConnect(const QString& connect) {
    d->connect = maskPassword(connect);
}

bool Visit::CheckOutVisitor(const QString& strText, const QDateTime& timTime, const QDateTime& datDate) {
    const QString name = QStringLiteral("CheckOutVisitor");
    tb::DbError error;
    QVariantList params;
    if (!bindDate(timTime, params) || !bindDate(datDate, params)) {
        error = typeMismatch();
    } else {
        params << strText;
        // Only a visit still present is checked out: with several desks on one register, a visit another
        // desk checked out since this desk's list was filled keeps the date and time it was given there.
        // An identifier that matches no visit at all changes nothing and still counts as done.
        bool already = false;
        if (d->transact(
                [&](tb::Connection& c) {
                    const int changed = c.ExecuteNonQuery(
                        QStringLiteral("UPDATE tblVisitor SET CheckedOut = 'YES',CheckOutTime = ?,"
                                       "CheckOutdate = ? WHERE VisitorID = ? AND CheckedOut = 'NO';"),
                        params);
                    if (changed != 0)
                        return changed > 0;
                    const std::unique_ptr<tb::Recordset> out = c.Execute(
                        QStringLiteral(
                            "SELECT 1 FROM tblVisitor WHERE VisitorID = ? AND CheckedOut = 'YES' LIMIT 1;"),
                        {strText});
                    already = out && !out->Eof();
                    return out != nullptr;
                },
                error) == Impl::Outcome::Done) {
            if (!already)
                return true;
            tb::PromptOk(QStringLiteral("This visitor was already checked out. "),
                         tb::PromptIcon::Exclamation, kTitle);
            return false;
        }
    }
    d->report(name, kInLibrary, error);
    return false;
}

namespace {

const QString kInsertVisit =
    QStringLiteral("INSERT INTO tblVisitor (VisitorID,Company,FName,MName,LName,Add1,Add2,"
                   "City,State,Zip,Country,Phone1,Email,Miles,Reason,Badge,"
                   "Visiting,CheckInDate,CheckInTime,FullName) VALUES "
                   "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");

// The twenty values of the insert, in its column order, with `visitorId` first. False, with the error,
// when a date is not a date of the register.
bool checkInParams(const QStringList& strText, const QString& visitorId, qint16 intMiles,
                   const QDateTime& datDate, const QDateTime& timTime, QVariantList& params,
                   tb::DbError& error) {
    QStringList t;
    for (int i = 0; i < Visit::FullName + 1; ++i)
        t << storedText(strText.at(i));
    params = {visitorId,
              t[Visit::Company],
              t[Visit::FName],
              t[Visit::MName],
              t[Visit::LName],
              t[Visit::Add1],
              t[Visit::Add2],
              t[Visit::City],
              t[Visit::State].toUpper(),
              t[Visit::Zip].toUpper(),
              t[Visit::Country],
              t[Visit::Phone1],
              t[Visit::Email].toLower(),
              int(intMiles),
              t[Visit::Reason],
              t[Visit::Badge].toUpper(),
              t[Visit::Visiting]};
    if (!bindDate(datDate, params) || !bindDate(timTime, params)) {
        error = typeMismatch();
        return false;
    }
    params << t[Visit::FullName];
    return true;
}

} // namespace

bool Visit::CheckInVisitor(const QStringList& strText, qint16 intMiles, const QDateTime& datDate,
                           const QDateTime& timTime) {
    const QString name = QStringLiteral("CheckInVisitor");
    tb::DbError error;
    QVariantList params;
    if (strText.size() < kCheckInTexts) {
        error = subscriptOutOfRange();
    } else if (!isVisitorId(storedText(strText.at(VisitorID)))) {
        error = badVisitorId();
    } else if (checkInParams(strText, storedText(strText.at(VisitorID)), intMiles, datDate, timTime, params,
                             error) &&
               d->write(kInsertVisit, params, error) == Impl::Outcome::Done) {
        return true;
    }
    d->report(name, kInLibrary, error);
    return false;
}

namespace {

// The server's check-in: the number comes from the register's sequence inside the insert itself, taken
// once and used for both the ID and the VisitorID, and the row tells what it stored. Another desk
// inserting at the same moment takes another number without waiting for this one.
const QString kInsertVisitFromSequence =
    QStringLiteral("WITH \"next\" AS (SELECT nextval('\"seqVisitorID\"') AS \"number\") "
                   "INSERT INTO tblVisitor (ID,VisitorID,Company,FName,MName,LName,Add1,Add2,"
                   "City,State,Zip,Country,Phone1,Email,Miles,Reason,Badge,"
                   "Visiting,CheckInDate,CheckInTime,FullName) VALUES "
                   "((SELECT \"number\" FROM \"next\"),'V-' || (SELECT \"number\" FROM \"next\"),"
                   "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) RETURNING ID, VisitorID;");

// The file's check-in: one more than the largest ID, read and inserted under one write lock, so no other
// program can take the same number in between.
bool insertAfterLargest(tb::Connection& c, QVariantList& params, QString& id) {
    const std::unique_ptr<tb::Recordset> rs =
        c.Execute(QStringLiteral("SELECT MAX(ID) AS [NewVisitorID] FROM tblVisitor;"));
    if (!rs || rs->Eof())
        return false;
    const QVariant largest = rs->field(0);
    const qint64 number = largest.isNull() ? 1 : std::max<qint64>(largest.toLongLong() + 1, 1);
    id = QStringLiteral("V-") + QString::number(number);
    params[0] = id;
    return c.ExecuteNonQuery(kInsertVisit, params) >= 0;
}

bool insertFromSequence(tb::Connection& c, const QVariantList& params, QString& id) {
    const std::unique_ptr<tb::Recordset> rs = c.Execute(kInsertVisitFromSequence, params.mid(1));
    if (!rs || rs->Eof())
        return false;
    id = rs->field(1).toString();
    return !id.isEmpty();
}

} // namespace

bool Visit::CheckInNewVisitor(const QStringList& strText, qint16 intMiles, const QDateTime& datDate,
                              const QDateTime& timTime, QString* visitorId) {
    tb::DbError error;
    QVariantList params;
    QString id;
    if (strText.size() < kCheckInTexts - 1) {
        error = subscriptOutOfRange();
    } else if (checkInParams(strText, QString(), intMiles, datDate, timTime, params, error) &&
               d->transact(
                   [&](tb::Connection& c) {
                       return c.generatesIdsInInsert() ? insertFromSequence(c, params, id)
                                                       : insertAfterLargest(c, params, id);
                   },
                   // The server's sequence never gives a number twice, so desks check in side by side;
                   // the file's next number is read, and only one writer may read it at a time.
                   error, !(d->con && d->con->generatesIdsInInsert())) == Impl::Outcome::Done) {
        if (visitorId)
            *visitorId = id;
        return true;
    }
    d->report(QStringLiteral("CheckInVisitor"), kInLibrary, error);
    return false;
}

// Both lists mean "SELECT * ... ORDER BY FullName". The rows are read in their stored order (ID is the
// row's own key, so that order costs nothing) and put in FullName order in memory, with the column's own
// NOCASE comparison and equal names in ID order: the same rows in the same order as the engine's sort,
// but each page of the encrypted file is read and decrypted once, instead of once per row through a
// name index or into the engine's sorter on top of the list.
namespace {

std::unique_ptr<tb::Recordset> sortedByName(std::unique_ptr<tb::Recordset> rs) {
    if (rs)
        rs->sortBy(rs->fieldIndex(QStringLiteral("FullName")), tb::Recordset::TextOrder::NoCase);
    return rs;
}

} // namespace

std::unique_ptr<tb::Recordset> Visit::LoadVisitors() {
    return sortedByName(d->readInParts());
}

std::unique_ptr<tb::Recordset> Visit::LoadCurrentVisitors() {
    return sortedByName(
        d->read(QStringLiteral("SELECT * FROM tblVisitor WHERE CheckedOut = 'NO' ORDER BY ID;")));
}

bool Visit::LoadListRows(ListRows which, tb::RowSink& sink) {
    if (which == ListRows::Present)
        return d->readInto(
            QStringLiteral("SELECT VisitorID, Badge, FullName, Company, CheckInDate, CheckInTime "
                           "FROM tblVisitor WHERE CheckedOut = 'NO' ORDER BY ID;"),
            false, sink);
    return d->readInto(
        QStringLiteral("SELECT VisitorID, Badge, FullName, Company, CheckOutDate, CheckOutTime "
                       "FROM tblVisitor WHERE ID BETWEEN ? AND ? ORDER BY ID;"),
        true, sink);
}

bool Visit::PurgeVisitors(const QString& strText) {
    tb::DbError error;
    if (!d->con) {
        d->report(QStringLiteral("PurgeVisitors"), kInLibrary, noConnection());
        return false;
    }
    // The question comes first and the deletion after it in a short transaction of its own: no lock on
    // the file is held while the clerk reads, so other programs on the same file keep working.
    if (tb::Prompt(QStringLiteral("Delete this Visitor Record?") + kEol + kEol +
                       QStringLiteral("Once deleted it can't be recovered!"),
                   tb::PromptButtons::YesNo, tb::PromptIcon::Question, QStringLiteral("** WARNING **"),
                   tb::PromptAnswer::No) != tb::PromptAnswer::Yes)
        return false;
    if (d->write(QStringLiteral("DELETE FROM tblVisitor WHERE VisitorID = ?;"), {strText}, error) ==
        Impl::Outcome::Done)
        return true;
    d->report(QStringLiteral("PurgeVisitors"), kInLibrary, error);
    return false;
}

namespace {

bool profileParams(const QStringList& strText, QVariantList& params) {
    if (strText.size() < kProfileTexts)
        return false;
    for (int i = 0; i < kProfileTexts; ++i) {
        QString value = storedText(strText.at(i));
        if (i == 4 || i == 5)
            value = value.toUpper();
        else if (i == 9 || i == 10)
            value = value.toLower();
        params << value;
    }
    return true;
}

} // namespace

bool Visit::AddConfig(const QStringList& strText) {
    tb::DbError error;
    QVariantList params;
    if (!profileParams(strText, params)) {
        error = subscriptOutOfRange();
    } else if (d->write(
                   QStringLiteral("INSERT INTO tblConfig (Company,Add1,Add2,City,State,"
                                  "Zip,Country,Phone1,Phone2,Email,URL) VALUES (?,?,?,?,?,?,?,?,?,?,?);"),
                   params, error) == Impl::Outcome::Done) {
        return true;
    }
    ErrorLog::write(ErrorLog::Event::AddConfig, error.number, error.description);
    d->report(QStringLiteral("AddConfig"), kInLibrary, error);
    return false;
}

bool Visit::UpdateConfig(const QStringList& strText) {
    tb::DbError error;
    QVariantList params;
    if (!profileParams(strText, params)) {
        error = subscriptOutOfRange();
    } else if (d->write(QStringLiteral("UPDATE tblConfig SET Company = ?,Add1 = ?,Add2 = ?,City = ?,"
                                       "State = ?,Zip = ?,Country = ?,Phone1 = ?,Phone2 = ?,Email = ?,"
                                       "URL = ?;"),
                        params, error) == Impl::Outcome::Done) {
        return true;
    }
    ErrorLog::write(ErrorLog::Event::UpdateConfig, error.number, error.description);
    d->report(QStringLiteral("Update Config"), kInModule, error);
    return false;
}

std::unique_ptr<tb::Recordset> Visit::LoadConfig() {
    return d->read(QStringLiteral("SELECT * FROM tblConfig;"));
}

namespace {

// RefreshFiles' read of a kind of visit; empty for any other number.
QString refreshStatement(quint8 bytType) {
    QString condition;
    switch (bytType) {
    case Visit::Present:
        condition = QStringLiteral("CheckedOut = 'NO'");
        break;
    case Visit::CheckedOut:
        condition = QStringLiteral("CheckedOut = 'YES'");
        break;
    case Visit::CheckedOutBeforeTomorrow:
        condition = QStringLiteral("CheckedOut = 'YES' AND CheckOutDate < Now() + 1");
        break;
    default:
        return {};
    }
    return QStringLiteral("SELECT VisitorID FROM tblVisitor WHERE ") + condition;
}

} // namespace

std::unique_ptr<tb::Recordset> Visit::RefreshFiles(quint8 bytType) {
    const QString sql = refreshStatement(bytType);
    // No kind of visit asked for: nothing is sent, and the caller finds no record set.
    if (sql.isEmpty())
        return nullptr;
    return d->read(sql + QLatin1Char(';'));
}

bool Visit::AnyVisits(quint8 bytType) {
    const QString sql = refreshStatement(bytType);
    if (sql.isEmpty())
        return false;
    const std::unique_ptr<tb::Recordset> rs = d->read(sql + QStringLiteral(" LIMIT 1;"));
    return rs && rs->RecordCount() > 0;
}

bool Visit::VisitorExists(const QString& visitorId, bool* ok) {
    const std::unique_ptr<tb::Recordset> rs =
        d->read(QStringLiteral("SELECT 1 FROM tblVisitor WHERE VisitorID = ? LIMIT 1;"), {visitorId});
    if (ok)
        *ok = rs != nullptr;
    return rs && rs->RecordCount() > 0;
}

std::unique_ptr<tb::Recordset> Visit::FetchVisitorID() {
    tb::DbError error;
    std::unique_ptr<tb::Recordset> rs;
    if (!d->con) {
        error = noConnection();
    } else {
        tb::Connection& con = *d->con;
        con.clearErrors();
        tb::Transaction transaction(con, tb::Transaction::Kind::Read);
        if (transaction.began() &&
            (rs = con.Execute(QStringLiteral("SELECT MAX(ID) AS [NewVisitorID] FROM tblVisitor"))) &&
            transaction.commit())
            return rs;
        error = errorOf(con);
    }
    d->report(QStringLiteral("FetchVisitorID"), kInLibrary, error);
    return rs;
}

QString Visit::StripSpaces(const QString& strText) const {
    QString copy = strText;
    return copy.remove(QLatin1Char(' '));
}

QString Visit::StripTic(const QString& strText) const {
    return stripTic(strText);
}

int Visit::CountCheckedOutBefore(const QDate& before) {
    if (!inRegisterRange(before))
        return -1;
    const std::unique_ptr<tb::Recordset> rs =
        d->read(QStringLiteral("SELECT COUNT(*) AS [Visits] FROM tblVisitor "
                               "WHERE CheckedOut = 'YES' AND CheckOutDate < ?;"),
                {tb::JetDate::fromDate(before)});
    if (!rs || rs->Eof())
        return -1;
    bool ok = false;
    const int count = rs->field(0).toInt(&ok);
    return ok ? count : -1;
}

namespace {

// When at least this share of the register goes, the purge drops the visit table's indexes and makes them
// again afterwards: one sorted build of what stays costs far less than removing each row from each index
// in an order that is random for the index.
constexpr int kRebuildShareDivisor = 5; // a fifth

// Deletes the visits checked out before the cut-off inside the open transaction; the number deleted, or
// -1 with the error left on the connection. A failure anywhere leaves the rollback to the caller, which
// undoes the deletion, the dropped indexes and the remade ones together.
int deleteCheckedOutBefore(tb::Connection& con, const QVariantList& cutOff) {
    const QString where = QStringLiteral(" FROM tblVisitor WHERE CheckedOut = 'YES' AND CheckOutDate < ?;");
    const std::unique_ptr<tb::Recordset> counts =
        con.Execute(QStringLiteral("SELECT (SELECT COUNT(*)") + where.chopped(1) +
                        QStringLiteral("), COUNT(*) FROM tblVisitor;"),
                    cutOff);
    if (!counts || counts->Eof())
        return -1;
    const qint64 going = counts->field(0).toLongLong();
    const qint64 all = counts->field(1).toLongLong();
    QStringList remake;
    if (going > 0 && going * kRebuildShareDivisor >= all) {
        // The statements that made them, as the register keeps them, so an index of an older schema is
        // remade as it was. The server keeps none (only the file does, see keepsIndexStatements): it
        // keeps its indexes up to date by itself at any size of deletion.
        QList<tb::Connection::StoredIndex> indexes;
        if (!con.storedIndexes(QString::fromLatin1(VisitorSchema::kVisitTable), &indexes))
            return -1;
        for (const tb::Connection::StoredIndex& index : indexes) {
            // The name comes from the register's own catalogue and is quoted as an identifier.
            QString name = index.name;
            const bool later = name == QLatin1String(VisitorSchema::kReasonListIndex);
            name.replace(QLatin1Char('"'), QLatin1String("\"\""));
            if (con.ExecuteNonQuery(QStringLiteral("DROP INDEX \"") + name + QStringLiteral("\";")) < 0)
                return -1;
            // The list by reason's index (every checked-out name sorted under NOCASE) would cost the clerk
            // as much again: it is made after the purge, off the clerk's wait (BuildReasonListIndex).
            if (!later)
                remake << index.statement;
        }
    }
    const int deleted = con.ExecuteNonQuery(QStringLiteral("DELETE") + where, cutOff);
    if (deleted < 0)
        return -1;
    for (const QString& statement : remake) {
        if (con.ExecuteNonQuery(statement) < 0)
            return -1;
    }
    return deleted;
}

} // namespace

int Visit::PurgeCheckedOutBefore(const QDate& before) {
    tb::DbError error;
    if (!inRegisterRange(before)) {
        error = typeMismatch();
    } else if (!d->con) {
        error = noConnection();
    } else {
        tb::Connection& con = *d->con;
        con.clearErrors();
        tb::Transaction transaction(con, tb::Transaction::Kind::Write);
        // A larger page cache keeps the pages of what is deleted or rebuilt from being decrypted and
        // encrypted more than once.
        if (transaction.began() && con.setCacheSize(kPurgeCacheKiB)) {
            const int deleted = deleteCheckedOutBefore(con, {tb::JetDate::fromDate(before)});
            if (deleted >= 0 && transaction.commit())
                return deleted;
        }
        error = errorOf(con);
    }
    d->report(QStringLiteral("PurgeCheckedOutBefore"), kInLibrary, error);
    return -1;
}

namespace {

// The code point above every other: a last name beginning with the prefix sorts below the prefix
// followed by it, byte by byte in UTF-8 as in UTF-16.
QString rangeEnd(const QString& prefix) {
    const char32_t highest = 0x10FFFF;
    return prefix + QString::fromUcs4(&highest, 1);
}

} // namespace

namespace {

// The newest visits looked at first. A beginning shared by many people finds the newest of them among
// these at once; one that is rare among them is rare in the index too, where the search goes on.
constexpr qint64 kRecentVisits = 4000;
// The first batch of visits read through the index when the newest visits were not enough.
constexpr qint64 kFirstBatch = 256;

// The persons of the returning-visitor offer, newest first: their last visit's ID, at most `limit`.
class PersonCollector {
public:
    PersonCollector(const QString& last, const QString& first, const QString& company, int limit)
        : m_last(last), m_first(first), m_company(company), m_limit(limit) {}

    // One visit (or one person's last visit); false once the offer is full.
    bool add(const QVariant& id, const QString& last, const QString& first, const QString& company) {
        // The last name as stored begins with the typed letters, compared as stored (the index's own
        // order); first and company names are stored as typed, so their case is ignored, with the full
        // Unicode case rules.
        if (!last.startsWith(m_last) || !first.startsWith(m_first, Qt::CaseInsensitive) ||
            !company.startsWith(m_company, Qt::CaseInsensitive))
            return !full();
        const QString person = last + QChar(0) + first + QChar(0) + company;
        if (!m_seen.contains(person)) {
            m_seen.insert(person);
            m_ids << id;
        }
        return !full();
    }
    bool full() const { return m_ids.size() >= m_limit; }
    const QVariantList& ids() const { return m_ids; }
    void clear() {
        m_ids.clear();
        m_seen.clear();
    }

private:
    QString m_last, m_first, m_company;
    int m_limit;
    QVariantList m_ids;
    QSet<QString> m_seen;
};

} // namespace

std::unique_ptr<tb::Recordset> Visit::LoadReturningVisitors(const QString& lastName, const QString& firstName,
                                                            const QString& company, int limit) {
    const QString last = lastName.toUpper();
    if (!d->con || last.isEmpty() || limit <= 0)
        return nullptr;
    tb::Connection& con = *d->con;
    PersonCollector persons(last, firstName, company, limit);
    std::unique_ptr<tb::Recordset> rs;
    {
        tb::Transaction transaction(con, tb::Transaction::Kind::Read);
        if (transaction.began()) {
            bool readable = false;
            // The newest visits, newest first: the first persons met are the ones whose last visits are
            // newest.
            const std::unique_ptr<tb::Recordset> recent = con.Execute(
                QStringLiteral("SELECT ID, LName, FName, Company FROM tblVisitor WHERE ID > "
                               "(SELECT COALESCE(MAX(ID), 0) FROM tblVisitor) - ? ORDER BY ID DESC;"),
                {kRecentVisits});
            if (recent) {
                readable = true;
                for (int row = 0; row < recent->RecordCount(); ++row) {
                    if (!persons.add(recent->value(row, 0), recent->text(row, 1), recent->text(row, 2),
                                     recent->text(row, 3)))
                        break;
                }
            }
            if (readable && !persons.full()) {
                // Too few among them: the visits with that beginning, newest first, in growing batches found
                // through the last-name index (only their IDs are sorted; only each batch's rows are read),
                // until the offer is full or no visit is left.
                persons.clear();
                QVariant below = std::numeric_limits<qint64>::max();
                for (qint64 batch = kFirstBatch; readable && !persons.full(); batch *= 4) {
                    // "+ID" keeps the engine from walking the whole table in ID order instead of the index.
                    const std::unique_ptr<tb::Recordset> rows = con.Execute(
                        QStringLiteral(
                            "SELECT ID, LName, FName, Company FROM tblVisitor WHERE ID IN (SELECT ID FROM "
                            "tblVisitor WHERE LName >= ? AND LName < ? AND +ID < ? ORDER BY +ID DESC "
                            "LIMIT ?) ORDER BY ID DESC;"),
                        {last, rangeEnd(last), below, batch});
                    readable = rows != nullptr;
                    for (int row = 0; rows && row < rows->RecordCount(); ++row) {
                        below = rows->value(row, 0);
                        if (!persons.add(below, rows->text(row, 1), rows->text(row, 2), rows->text(row, 3)))
                            break;
                    }
                    if (!rows || rows->RecordCount() < batch)
                        break;
                }
            }
            if (readable) {
                const QVariantList& ids = persons.ids();
                QString sql = QStringLiteral("SELECT * FROM tblVisitor WHERE ID IN (NULL");
                for (qsizetype i = 0; i < ids.size(); ++i)
                    sql += QStringLiteral(",?");
                sql += QStringLiteral(") ORDER BY ID DESC;");
                rs = con.Execute(sql, ids);
            }
            transaction.commit();
        }
    }
    con.clearErrors();
    return rs;
}

bool Visit::BuildReasonListIndex(const QString& programFolder) {
    return VisitorSchema::BuildReasonListIndex(
        registerConnection(programFolder.isEmpty() ? tb::ProgramFolder::path() : programFolder));
}

bool Visit::AddMissingIndexes() {
    if (!d->con)
        return false;
    tb::Connection& con = *d->con;
    // Only a register file of an earlier setup lacks indexes: on a server the setup makes every index
    // with the tables.
    if (!con.keepsIndexStatements())
        return true;
    bool done = false;
    {
        tb::Transaction transaction(con, tb::Transaction::Kind::Read);
        done = transaction.began();
        for (const QString& statement : VisitorSchema::AddedIndexStatements()) {
            if (done)
                done = con.ExecuteNonQuery(statement) >= 0;
        }
        done = done && transaction.commit();
    }
    con.clearErrors();
    return done;
}
