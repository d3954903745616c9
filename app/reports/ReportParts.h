#pragma once

#include "reports/ReportLayouts.h"

namespace tb {
class Recordset;
}

// Pieces the report layouts share.
namespace ReportParts {

inline constexpr tb::report::FontSpec kTitleFont{15.75, true};
inline constexpr tb::report::FontSpec kNameFont{14.25, true};
inline constexpr tb::report::FontSpec kHeadingFont{9.75, true};
inline constexpr tb::report::FontSpec kDataFont{8.25, false};

// The height of one line of a font, in twips, with room for accents and descenders.
int LineHeight(const tb::report::FontSpec& font);

// The settings every report applies when it is created: title, caption, width, orientation, margins.
tb::report::ReportLayout Base(const ReportEntry& report, const QString& company);

// "%i" centred at the top, the report name centred at nameTop and "%D" right-aligned at dateTop, all
// across [left, right).
void AddTitles(tb::report::ReportSection& section, int left, int right, const QString& reportName,
               int nameTop, int dateTop, const tb::report::FontSpec& dateFont);

// A row ruled above, below and between the columns.
void AddRuledRow(tb::report::ReportSection& section, const QList<int>& boundaries, int top, int bottom);

// The column headings, centred in their cells of a ruled row.
void AddHeadings(tb::report::ReportSection& section, const QList<int>& boundaries, int top, int bottom,
                 const QList<ReportLayouts::ListColumn>& columns);

// The fields of a detail row: left-aligned 144 inside their cells, or centred across them.
void AddFields(tb::report::ReportSection& section, const QList<int>& boundaries, int height,
               const QList<ReportLayouts::ListColumn>& columns);

// A rule along the top and the program's name centred below it; with numbered, "Page n of m" at the right.
tb::report::ReportSection PageFooter(int left, int right, bool numbered = false);

// What the summary line of a list says: how many visits, and the first and last day (whole days of the
// date/time form) of its date field when any row has one.
struct ListFacts {
    qint64 count = 0;
    bool dated = false;
    double first = 0;
    double last = 0;

    void add(bool hasDate, double dayValue);
};

// What a list holds, for the line its page header has room for: "41 visits from 12/01/2026 to 12/17/2026"
// (the dates of the given date field; of the chapter's rows in a grouped list); empty without rows.
QString ListSummary(const tb::Recordset* rows, const QString& dateField, const QString& chapter = QString());
QString ListSummary(const ListFacts& facts);

} // namespace ReportParts
