#pragma once

#include "reports/ListRows.h"
#include "reports/ReportLayouts.h"

#include "data/Connection.h"
#include "data/Recordset.h"

#include <QString>
#include <QVariantList>

#include <array>
#include <functional>
#include <memory>

// The report data: a connection of its own, conReport, to mdb/Visits.mdb below the current directory, and
// the five report commands. Running a command (re)opens its record set with fresh rows; the set stays
// open until it is closed. A report keeps the rows it shows alive as long as its window is open, even
// after the set here has been closed or released. What each command reads is its report's entry of the
// report table (ReportTable.h).
class DataReport {
public:
    // The one data environment of the program, created on first use.
    static DataReport& Instance();
    // Releases it (closing its record sets); the next use creates it afresh.
    static void Release();

    DataReport();
    ~DataReport();
    DataReport(const DataReport&) = delete;
    DataReport& operator=(const DataReport&) = delete;

    // The connection string of conReport with the password masked, as it may be shown.
    QString ConnectionString() const;
    // The database file the commands read: mdb/Visits.mdb below the current directory, found without
    // regard to case.
    static QString DataSource();

    // Runs the command of a report: closes its record set, runs its statement (a profile's for the
    // visitor given) and opens the set again; false (the set then stays closed) when the database cannot
    // be opened or read.
    bool Run(ReportLayouts::Id id, const QString& visitorId = QString());
    // The record set of a report's command.
    std::shared_ptr<tb::Recordset>& Records(ReportLayouts::Id id);
    // The statement of a report's command.
    static QString Statement(ReportLayouts::Id id);

    // The commands by their names.
    bool cmdCurrentVisitors();
    bool cmdCheckedOut();
    bool cmdReason_Grouping();
    bool cmdProfile(const QString& VisID);
    bool cmdOutProfile(const QString& VisID);
    // The badge's row: the profile's fields of a visit still in the building, in a set of its own so that a
    // badge never takes the rows from under an open profile.
    bool cmdBadge(const QString& VisID);

    std::shared_ptr<tb::Recordset> rscmdCurrentVisitors;
    std::shared_ptr<tb::Recordset> rscmdCheckedOut;
    std::shared_ptr<tb::Recordset> rscmdReason_Grouping;
    std::shared_ptr<tb::Recordset> rscmdProfile;
    std::shared_ptr<tb::Recordset> rscmdOutProfile;
    std::shared_ptr<tb::Recordset> rscmdBadge;

    static bool IsOpen(const std::shared_ptr<tb::Recordset>& set) { return set && set->isOpen(); }
    static void CloseSet(std::shared_ptr<tb::Recordset>& set);

    // The lists as their reports read them: the rows of the report's command in the same order, counted
    // when the list opens and read a page at a time when the pages are laid out (see ListRows). OpenList
    // (re)opens the list of a report; false (the list then stays closed) when the database cannot be
    // opened or read.
    bool OpenList(ReportLayouts::Id id);
    std::shared_ptr<ListRows>& List(ReportLayouts::Id id);
    // OpenList in two steps, so that the reading may run on another thread: the reader holds all it
    // needs and touches nothing of the environment; SetList then takes its result (nullptr: failed, with
    // the error) and returns whether there is a list.
    std::function<std::shared_ptr<ListRows>(tb::DbError*)> ListReader(ReportLayouts::Id id) const;
    bool SetList(ReportLayouts::Id id, std::shared_ptr<ListRows> list, const tb::DbError& error);
    // The statements of a report's list (the keys in report order, and the fields a row prints).
    static ListRows::Statement ListStatement(ReportLayouts::Id id);

    // The error of the last command that failed (never holding the password).
    const tb::DbError& LastError() const { return m_lastError; }

private:
    bool run(std::shared_ptr<tb::Recordset>& target, const QString& sql, const QVariantList& params,
             bool shape);
    QString connectionString(bool masked) const;

    std::unique_ptr<tb::Connection> conReport;
    // The record sets of the reports whose command has no named set, and the lists.
    std::array<std::shared_ptr<tb::Recordset>, ReportLayouts::kReportCount> m_records;
    std::array<std::shared_ptr<ListRows>, ReportLayouts::kReportCount> m_lists;
    tb::DbError m_lastError;
};
