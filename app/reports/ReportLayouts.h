#pragma once

#include "report/ReportDescription.h"

#include <QList>
#include <QString>

#include <cstddef>

namespace tb {
class Recordset;
}

struct ReportEntry;

// The five reports of the register, described for the report engine. What each one is (its name,
// statement, columns, settings) is its entry of the report table (ReportTable.h); its bands are built here.
namespace ReportLayouts {

enum class Id { CurrentVisitors, CheckedOut, Reason, InProfile, OutProfile };
// One entry of the report table for each.
inline constexpr std::size_t kReportCount = 5;

// One column of a list: its heading, the field it prints and the field's format.
struct ListColumn {
    QString heading;
    QString field;
    QString format;
    tb::report::Align align = tb::report::Align::Left;
};

// The report object's name, e.g. "rptCheckedOut".
QString Name(Id id);

// The layout with the company as the report title. Given the rows it will print, a list says in its
// page header how many visits it holds and the dates they span.
tb::report::ReportLayout Layout(Id id, const QString& company, const tb::Recordset* rows = nullptr);
// The same with the summary line of a list given (see ReportParts::ListSummary); empty: no such line.
tb::report::ReportLayout LayoutWithSummary(Id id, const QString& company, const QString& summary);

// The columns of a list report (empty for the profiles), in printed order.
QList<ListColumn> Columns(Id id);

// The column boundaries of a list report, in twips from the left margin.
QList<int> Boundaries(Id id);

// The bands of the three lists, each from its entry (the profiles: ProfileLayout.h).
tb::report::ReportLayout rptCurrentVisitors(const ReportEntry& report, const QString& company,
                                            const QString& summary);
tb::report::ReportLayout rptCheckedOut(const ReportEntry& report, const QString& company,
                                       const QString& summary);
tb::report::ReportLayout rptReason(const ReportEntry& report, const QString& company, const QString& summary);

} // namespace ReportLayouts
