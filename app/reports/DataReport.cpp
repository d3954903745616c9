#include "reports/DataReport.h"

#include "VisitorSchema.h"
#include "core/Clock.h"
#include "core/JetDate.h"
#include "core/ProgramFolder.h"
#include "visit.h"

#include <QDir>

namespace {

std::unique_ptr<DataReport>& instance() {
    static std::unique_ptr<DataReport> the;
    return the;
}

} // namespace

const QString DataReport::kCurrentVisitors = QStringLiteral(
    "SELECT Badge, Company, FullName, CheckInDate, Visiting, CheckInTime, Reason, CheckedOut FROM tblVisitor "
    "WHERE CheckedOut = 'NO' ORDER BY FullName");

// The list speaks of the past 365 days, so it stops there (the lower bound is bound as a date). Newest
// first by the row counter: VisitorID is text, and "V-9" would sort above "V-10".
const QString DataReport::kCheckedOut = QStringLiteral(
    "SELECT Badge, FullName, Company, Visiting, Reason, CheckOutDate, CheckoutTime, CheckedOut, VisitorID "
    "FROM tblVisitor WHERE CheckOutDate < Now() + 1 AND CheckOutDate >= ? AND CheckedOut = 'YES' "
    "ORDER BY ID DESC");

const QString DataReport::kProfile = QStringLiteral(
    "SELECT FullName, Company,Badge, Add1, City, State, Zip, Country, Email, Phone1, Reason, Visiting, "
    "CheckInDate, CheckInTime, VisitorID FROM tblVisitor WHERE VisitorID = ? AND CheckedOut = 'NO'");

const QString DataReport::kOutProfile = QStringLiteral(
    "SELECT FullName, Company,Badge, Add1, City, State, Zip, Country, Email, Phone1, Reason, Visiting, "
    "CheckInDate, CheckInTime, CheckOutDate, CheckOutTime, VisitorID FROM tblVisitor WHERE VisitorID = ? AND "
    "CheckedOut = 'YES'");

const QString DataReport::kReasonGrouping = QStringLiteral(
    " SHAPE {SELECT VisitorID, Reason, Visiting, FullName, Company, CheckInDate, CheckInTime, CheckOutDate, "
    "CheckOutTime FROM tblVisitor WHERE CheckedOut = 'YES' ORDER BY FullName}  AS cmdReason COMPUTE "
    "cmdReason "
    "BY 'Reason'");

DataReport& DataReport::Instance() {
    if (!instance())
        instance() = std::make_unique<DataReport>();
    return *instance();
}

void DataReport::Release() {
    instance().reset();
}

DataReport::DataReport() = default;

DataReport::~DataReport() {
    for (auto* set : {&rscmdCurrentVisitors, &rscmdCheckedOut, &rscmdReason_Grouping, &rscmdProfile,
                      &rscmdOutProfile, &rscmdBadge})
        CloseSet(*set);
    for (auto* list : {&lstCurrentVisitors, &lstCheckedOut, &lstReason_Grouping})
        list->reset();
}

void DataReport::CloseSet(std::shared_ptr<tb::Recordset>& set) {
    // A report window may still hold the rows; it keeps its own reference and goes on showing them.
    set.reset();
}

QString DataReport::DataSource() {
    return tb::ProgramFolder::databaseFileIn(QDir::currentPath());
}

QString DataReport::connectionString(bool masked) const {
    // The shaping step runs in the program, over the register the installation's setting names: the
    // file below the current directory (DataSource) with the setting's password, or the server. The
    // password is never shown.
    const QString registerString =
        Visit::ConnectionString(tb::ProgramFolder::path(), QDir::toNativeSeparators(DataSource()));
    const QString connect = QStringLiteral("PROVIDER=Tallowbrook.Shape;DATA PROVIDER=") +
                            tb::Connection::engineNameOf(registerString) +
                            QStringLiteral(";Persist Security Info=False;") + registerString;
    return masked ? Visit::MaskPassword(connect) : connect;
}

QString DataReport::ConnectionString() const {
    return connectionString(true);
}

bool DataReport::run(std::shared_ptr<tb::Recordset>& target, const QString& sql, const QVariantList& params,
                     bool shape) {
    CloseSet(target);
    m_lastError = {};
    conReport = std::make_unique<tb::Connection>(connectionString(false));
    if (!conReport->Open()) {
        m_lastError = conReport->lastError();
        conReport.reset();
        return false;
    }
    std::unique_ptr<tb::Recordset> rows =
        shape ? conReport->ExecuteShape(sql, params) : conReport->Execute(sql, params);
    if (!rows)
        m_lastError = conReport->lastError();
    // The rows are detached: the file is not held open while a report is looked at.
    conReport->Close();
    if (!rows)
        return false;
    target = std::move(rows);
    return true;
}

bool DataReport::cmdCurrentVisitors() {
    return run(rscmdCurrentVisitors, kCurrentVisitors, {}, false);
}

bool DataReport::cmdCheckedOut() {
    const QDate since = tb::Clock::today().addDays(-365);
    return run(rscmdCheckedOut, kCheckedOut, {tb::JetDate::dateOnly(since)}, false);
}

bool DataReport::cmdReason_Grouping() {
    return run(rscmdReason_Grouping, kReasonGrouping, {}, true);
}

bool DataReport::cmdProfile(const QString& VisID) {
    return run(rscmdProfile, kProfile, {VisID}, false);
}

bool DataReport::cmdBadge(const QString& VisID) {
    return run(rscmdBadge, kProfile, {VisID}, false);
}

bool DataReport::cmdOutProfile(const QString& VisID) {
    return run(rscmdOutProfile, kOutProfile, {VisID}, false);
}

ListRows::Statement DataReport::ListStatement(ReportLayouts::Id id) {
    using ReportLayouts::Id;
    ListRows::Statement statement;
    statement.table = QStringLiteral("tblVisitor");
    switch (id) {
    case Id::CurrentVisitors:
        // As kCurrentVisitors; visitors of one name stay in the order they came.
        statement.keys = QStringLiteral(
            "SELECT ID, CheckInDate FROM tblVisitor WHERE CheckedOut = 'NO' ORDER BY FullName, ID");
        statement.columns = QStringLiteral(
            "Badge, Company, FullName, CheckInDate, Visiting, CheckInTime, Reason, CheckedOut");
        break;
    case Id::CheckedOut:
        // As kCheckedOut. The keys come from the index of the checked-out visits alone, in its order, and
        // are put newest first in memory: cheaper than having the engine sort them.
        statement.keys =
            QStringLiteral("SELECT ID, CheckOutDate FROM tblVisitor WHERE CheckOutDate < Now() + 1 "
                           "AND CheckOutDate >= ? AND CheckedOut = 'YES'");
        statement.params = {tb::JetDate::dateOnly(tb::Clock::today().addDays(-365))};
        statement.newestFirst = true;
        statement.columns = QStringLiteral(
            "Badge, FullName, Company, Visiting, Reason, CheckOutDate, CheckoutTime, CheckedOut, VisitorID");
        break;
    case Id::Reason:
    default:
        // As kReasonGrouping: the groups in the order of their reason, each group's visits by name. The
        // command reads the visits through the index of the checked-out ones, so visits of one name come
        // in the order of that index (date out, then VisitorID). The keys are read in the table's stored
        // order (nearly every visit is checked out; each page is decrypted once), in ranges of ID on a
        // core each, and put in that order in memory (GroupedKeys): the engine's own sort of a million
        // visits by reason and name took three seconds.
        statement.keys =
            QStringLiteral("SELECT ID, CheckOutDate, Reason, FullName, VisitorID FROM tblVisitor NOT INDEXED "
                           "WHERE CheckedOut = 'YES' AND ID BETWEEN ? AND ?");
        statement.columns = QStringLiteral("VisitorID, Reason, Visiting, FullName, Company, CheckInDate, "
                                           "CheckInTime, CheckOutDate, CheckOutTime");
        statement.groupField = QStringLiteral("Reason");
        statement.countedField = QStringLiteral("FullName");
        statement.chapter = QStringLiteral("cmdReason");
        // Where the register holds the index in the list's order (the file's engine, once it is made),
        // the groups are counted and the IDs read through it, nothing sorted; ID closes the order as it
        // closes the index.
        statement.indexed = [](tb::Connection& con) { return VisitorSchema::HoldsReasonListIndex(con); };
        statement.indexedGroups = QStringLiteral(
            "SELECT Reason, COUNT(*), COUNT(FullName) FROM tblVisitor INDEXED BY idxVisitorByReason "
            "WHERE CheckedOut = 'YES' GROUP BY Reason ORDER BY Reason");
        statement.indexedKeys =
            QStringLiteral("SELECT ID FROM tblVisitor INDEXED BY idxVisitorByReason WHERE CheckedOut = 'YES' "
                           "ORDER BY Reason, FullName, CheckOutDate, VisitorID, ID");
        // Through the index of the dates out: numbers sort before texts there, and no number reaches ''.
        statement.firstDate = QStringLiteral(
            "SELECT CheckOutDate FROM tblVisitor WHERE CheckedOut = 'YES' AND CheckOutDate IS NOT NULL "
            "ORDER BY CheckOutDate LIMIT 1");
        statement.lastDate = QStringLiteral(
            "SELECT CheckOutDate FROM tblVisitor WHERE CheckedOut = 'YES' AND CheckOutDate < '' "
            "ORDER BY CheckOutDate DESC LIMIT 1");
        break;
    }
    return statement;
}

std::shared_ptr<ListRows>& DataReport::List(ReportLayouts::Id id) {
    switch (id) {
    case ReportLayouts::Id::CurrentVisitors:
        return lstCurrentVisitors;
    case ReportLayouts::Id::CheckedOut:
        return lstCheckedOut;
    default:
        break;
    }
    return lstReason_Grouping;
}

std::function<std::shared_ptr<ListRows>(tb::DbError*)> DataReport::ListReader(ReportLayouts::Id id) const {
    return [connection = connectionString(false), statement = ListStatement(id)](tb::DbError* error) {
        return ListRows::Open(connection, statement, error);
    };
}

bool DataReport::SetList(ReportLayouts::Id id, std::shared_ptr<ListRows> list, const tb::DbError& error) {
    m_lastError = list ? tb::DbError{} : error;
    List(id) = std::move(list);
    return List(id) != nullptr;
}

bool DataReport::OpenList(ReportLayouts::Id id) {
    List(id).reset();
    tb::DbError error;
    std::shared_ptr<ListRows> list = ListReader(id)(&error);
    return SetList(id, std::move(list), error);
}
