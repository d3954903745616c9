#include "reports/DataReport.h"

#include "reports/ReportTable.h"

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

using ReportLayouts::Id;

// What the "?" of a report's statement stands for.
QVariantList parameters(const ReportEntry& report, const QString& visitorId) {
    switch (report.parameter) {
    case ReportEntry::Parameter::PastYear:
        return {tb::JetDate::dateOnly(tb::Clock::today().addDays(-365))};
    case ReportEntry::Parameter::VisitorId:
        return {visitorId};
    case ReportEntry::Parameter::None:
        break;
    }
    return {};
}

QString select(const ReportEntry& report) {
    QString sql = QStringLiteral("SELECT ") + report.fields + QStringLiteral(" FROM ") + report.table +
                  QStringLiteral(" WHERE ") + report.where;
    if (report.newestFirst)
        sql += QStringLiteral(" ORDER BY ID DESC");
    else if (!report.orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + report.orderBy;
    return sql;
}

} // namespace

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
    for (const ReportEntry& report : ReportTable::All())
        CloseSet(Records(report.id));
    CloseSet(rscmdBadge);
    for (std::shared_ptr<ListRows>& list : m_lists)
        list.reset();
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

QString DataReport::Statement(Id id) {
    const ReportEntry& report = ReportTable::Entry(id);
    if (!report.grouped())
        return select(report);
    return QStringLiteral(" SHAPE {") + select(report) + QStringLiteral("}  AS ") + report.chapter +
           QStringLiteral(" COMPUTE ") + report.chapter + QStringLiteral(" BY '") + report.groupField +
           QLatin1Char('\'');
}

std::shared_ptr<tb::Recordset>& DataReport::Records(Id id) {
    const ReportEntry& report = ReportTable::Entry(id);
    return report.records ? this->*report.records : m_records.at(std::size_t(id));
}

bool DataReport::Run(Id id, const QString& visitorId) {
    const ReportEntry& report = ReportTable::Entry(id);
    return run(Records(id), Statement(id), parameters(report, visitorId), report.grouped());
}

bool DataReport::cmdCurrentVisitors() {
    return Run(Id::CurrentVisitors);
}

bool DataReport::cmdCheckedOut() {
    return Run(Id::CheckedOut);
}

bool DataReport::cmdReason_Grouping() {
    return Run(Id::Reason);
}

bool DataReport::cmdProfile(const QString& VisID) {
    return Run(Id::InProfile, VisID);
}

bool DataReport::cmdBadge(const QString& VisID) {
    // A badge prints what the visitor's profile reads, into a set of its own, so that a badge never
    // takes the rows from under an open profile.
    const ReportEntry& profile = ReportTable::Entry(Id::InProfile);
    return run(rscmdBadge, Statement(Id::InProfile), parameters(profile, VisID), false);
}

bool DataReport::cmdOutProfile(const QString& VisID) {
    return Run(Id::OutProfile, VisID);
}

ListRows::Statement DataReport::ListStatement(Id id) {
    const ReportEntry& report = ReportTable::Entry(id);
    const QString from = QStringLiteral(" FROM ") + report.table;
    const QString where = QStringLiteral(" WHERE ") + report.where;
    ListRows::Statement statement;
    statement.table = report.table;
    statement.columns = report.fields;
    statement.params = parameters(report, QString());
    if (!report.grouped()) {
        // The command's visits in its order; visitors of one name stay in the order they came. Newest
        // first, the keys are put in order in memory: cheaper than having the engine sort them.
        statement.keys = QStringLiteral("SELECT ID, ") + report.dateField + from + where;
        statement.newestFirst = report.newestFirst;
        if (!report.newestFirst && !report.orderBy.isEmpty())
            statement.keys += QStringLiteral(" ORDER BY ") + report.orderBy + QStringLiteral(", ID");
        return statement;
    }
    // The groups in the order of their value, each group's visits by the counted name, visits of one name
    // by the date and the tie field. The keys are read in the table's stored order (nearly every visit
    // is in the list; each page is decrypted once), in ranges of ID on a core each, and put in that
    // order in memory (GroupedKeys): the engine's own sort of a million visits by reason and name took
    // three seconds.
    const QString group = report.groupField, named = report.countedField, date = report.dateField;
    statement.keys = QStringLiteral("SELECT ID, ") + date + QStringLiteral(", ") + group +
                     QStringLiteral(", ") + named + QStringLiteral(", ") + report.tieField + from +
                     QStringLiteral(" NOT INDEXED") + where + QStringLiteral(" AND ID BETWEEN ? AND ?");
    statement.groupField = group;
    statement.countedField = named;
    statement.chapter = report.chapter;
    if (report.listIndex.isEmpty())
        return statement;
    // Where the register holds the index in the list's order (the file's engine, once it is made), the
    // groups are counted and the IDs read through it, nothing sorted; ID closes the order as it closes
    // the index.
    statement.indexed = report.holdsListIndex;
    const QString indexed = from + QStringLiteral(" INDEXED BY ") + report.listIndex + where;
    statement.indexedGroups = QStringLiteral("SELECT ") + group + QStringLiteral(", COUNT(*), COUNT(") +
                              named + QStringLiteral(")") + indexed + QStringLiteral(" GROUP BY ") + group +
                              QStringLiteral(" ORDER BY ") + group;
    statement.indexedKeys = QStringLiteral("SELECT ID") + indexed + QStringLiteral(" ORDER BY ") + group +
                            QStringLiteral(", ") + named + QStringLiteral(", ") + date +
                            QStringLiteral(", ") + report.tieField + QStringLiteral(", ID");
    // Through the index of the dates: numbers sort before texts there, and no number reaches ''.
    statement.firstDate = QStringLiteral("SELECT ") + date + from + where + QStringLiteral(" AND ") + date +
                          QStringLiteral(" IS NOT NULL ORDER BY ") + date + QStringLiteral(" LIMIT 1");
    statement.lastDate = QStringLiteral("SELECT ") + date + from + where + QStringLiteral(" AND ") + date +
                         QStringLiteral(" < '' ORDER BY ") + date + QStringLiteral(" DESC LIMIT 1");
    return statement;
}

std::shared_ptr<ListRows>& DataReport::List(Id id) {
    return m_lists.at(std::size_t(id));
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
