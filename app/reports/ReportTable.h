#pragma once

#include "reports/ReportLayouts.h"

#include <QList>
#include <QPageLayout>
#include <QString>

#include <memory>
#include <span>

namespace tb {
class Connection;
class Recordset;
} // namespace tb

class DataReport;

// One report of the register, all of it in one place: what its command reads, how it is laid out, how it
// is offered and shown. The data environment, the layouts, the menu commands and the CSV export all take
// a report from here, so a new report is a new entry and a layout function.
struct ReportEntry {
    ReportLayouts::Id id;

    // The report object ("rptCheckedOut"; also its preview's object name) and its command
    // ("cmdCheckedOut").
    QString name{};
    QString command{};

    // What the command reads: the fields a row prints, from `table`, of the visits `where` chooses, in
    // the order of `orderBy` (empty: the engine's), or newest first by the row counter (VisitorID is text,
    // and "V-9" would sort above "V-10"). A grouped report's command is the shaping statement over that
    // select, its rows in `chapter`, one parent row per value of `groupField`.
    QString fields{};
    QString table{};
    QString where{};
    QString orderBy{};
    bool newestFirst = false;
    // What the one "?" of `where` stands for.
    enum class Parameter { None, PastYear, VisitorId };
    Parameter parameter = Parameter::None;
    QString groupField{};
    QString chapter{};
    // The field a group footer counts (a list by groups counts it when it opens), and the text field that
    // orders visits of one name where the command's engine leaves them in its index's order: by the
    // summary's date, then this field.
    QString countedField{};
    QString tieField{};
    // The register's index in the order of a grouped list, where it holds one (see ListRows).
    QString listIndex{};
    bool (*holdsListIndex)(tb::Connection& connection) = nullptr;
    // The date field the summary line of a list spans ("41 visits from … to …"); empty: no such line.
    QString dateField{};

    // The settings the report applies when it is created, and the name it prints under the company.
    QString captionSuffix{};
    int width = 0;
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    QString heading{};
    // A list's columns in printed order and their boundaries in twips from the left margin (one more
    // than the columns).
    QList<ReportLayouts::ListColumn> columns{};
    QList<int> boundaries{};
    // The bands, built from this entry with the company as the report title and the list's summary line.
    tb::report::ReportLayout (*layout)(const ReportEntry& report, const QString& company,
                                       const QString& summary) = nullptr;

    // How it is shown. A list opens from the Reports menu after the check for rows (`check` of
    // RefreshFiles; `emptyMessage` when there are none), its rows read a page at a time and savable as
    // CSV. A page for paper is shown over its command's record set, and only where a printer is reached.
    enum class Preview { List, Paper };
    Preview preview = Preview::List;
    quint8 check = 0;
    QString emptyMessage{};
    // The file name a saved PDF or CSV is offered under: this, the visitor of a profile and the day.
    QString fileTitle{};

    // The data environment's record set of the command, where it has a name of its own (nullptr: the
    // data environment keeps it by the report's id).
    std::shared_ptr<tb::Recordset> DataReport::*records = nullptr;

    bool grouped() const { return !groupField.isEmpty(); }
};

namespace ReportTable {

// Every report, in the order of ReportLayouts::Id.
std::span<const ReportEntry> All();
const ReportEntry& Entry(ReportLayouts::Id id);

} // namespace ReportTable
