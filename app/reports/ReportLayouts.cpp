/*
 * Builds the page description of a report from its entry in the report table. Layout works out the
 * summary line from the rows, while LayoutWithSummary takes a ready one; both then call the
 * function the entry points to and pass it the entry itself. The three list functions start from
 * ReportParts::Base and fill in the bands, taking the table's edges from the entry's boundaries
 * and setting the heights in twips here. No state is kept between calls.
 */
#include "reports/ReportLayouts.h"

#include "reports/ReportParts.h"
#include "reports/ReportTable.h"

using namespace tb::report;
using namespace ReportParts;

namespace ReportLayouts {

namespace {

// The line of the date has room at its left for what the list holds.
void addSummary(ReportSection& header, const QList<int>& boundaries, int top, const FontSpec& font,
                const QString& summary) {
    if (summary.isEmpty())
        return;
    // Half the table's width, which leaves the right half of the line to the date: with edges at
    // 144 and 11952 the summary gets 5904 twips.
    const int width = (boundaries.back() - boundaries.front()) / 2;
    header.items << ReportItem::label(boundaries.front(), top, width, LineHeight(font), summary, font);
}

} // namespace

QString Name(Id id) {
    return ReportTable::Entry(id).name;
}

QList<ListColumn> Columns(Id id) {
    return ReportTable::Entry(id).columns;
}

QList<int> Boundaries(Id id) {
    return ReportTable::Entry(id).boundaries;
}

ReportLayout Layout(Id id, const QString& company, const tb::Recordset* rows) {
    const ReportEntry& report = ReportTable::Entry(id);
    // A report without a date field, such as a profile, gets an empty summary and its rows are not
    // read. Null rows end in an empty summary too, because ListSummary returns one for them.
    const QString summary =
        report.dateField.isEmpty() ? QString() : ListSummary(rows, report.dateField, report.chapter);
    return report.layout(report, company, summary);
}

ReportLayout LayoutWithSummary(Id id, const QString& company, const QString& summary) {
    const ReportEntry& report = ReportTable::Entry(id);
    return report.layout(report, company, summary);
}

ReportLayout rptCurrentVisitors(const ReportEntry& report, const QString& company, const QString& summary) {
    const QList<int>& b = report.boundaries;
    ReportLayout layout = Base(report, company);
    layout.pageHeader.height = 2028;
    // The date ends at the table's right edge.
    AddTitles(layout.pageHeader, b.front(), b.back(), report.heading, 576, 1152, {8.25, true});
    addSummary(layout.pageHeader, b, 1152, {8.25, true}, summary);
    AddHeadings(layout.pageHeader, b, 1584, 2016, report.columns);
    // AddFields gets the same 500 and draws the row's lower rule at that height, so the two
    // numbers must change together to keep the rule on the band's edge.
    layout.detail.height = 500;
    AddFields(layout.detail, b, 500, report.columns);
    layout.pageFooter = PageFooter(b.front(), b.back(), true);
    return layout;
}

ReportLayout rptCheckedOut(const ReportEntry& report, const QString& company, const QString& summary) {
    const QList<int>& b = report.boundaries;
    ReportLayout layout = Base(report, company);
    layout.pageHeader.height = 2028;
    // A 9.75 point line is 244 twips high, so the date ends at 1396, clear of the headings' upper
    // rule at 1584.
    AddTitles(layout.pageHeader, b.front(), b.back(), report.heading, 576, 1152, {9.75, true});
    addSummary(layout.pageHeader, b, 1152, {9.75, true}, summary);
    AddHeadings(layout.pageHeader, b, 1584, 2016, report.columns);
    layout.detail.height = 504;
    AddFields(layout.detail, b, 504, report.columns);
    layout.pageFooter = PageFooter(b.front(), b.back(), true);
    return layout;
}

ReportLayout rptReason(const ReportEntry& report, const QString& company, const QString& summary) {
    const QList<int>& b = report.boundaries;
    ReportLayout layout = Base(report, company);
    // The visits sit in this chapter under one parent row per reason; the other two lists leave it
    // unset.
    layout.groupChapter = report.chapter;

    // The column headings go into the group header here, so the page header closes with a plain
    // rule instead of a ruled row.
    layout.pageHeader.height = 1845;
    AddTitles(layout.pageHeader, b.front(), b.back(), report.heading, 720, 1440, {8.25, true});
    addSummary(layout.pageHeader, b, 1440, {8.25, true}, summary);
    layout.pageHeader.items << ReportItem::hline(b.front(), 1728, b.back() - b.front());

    layout.groupHeader.height = 1170;
    const int nameHeight = LineHeight(kNameFont);
    layout.groupHeader.items << ReportItem::label(b.front(), 0, 1584, nameHeight, QStringLiteral("REASON:"),
                                                  kNameFont);
    // Begins where the label ends: 144 + 1584 = 1728.
    layout.groupHeader.items << ReportItem::field(1728, 0, b.back() - 1728, nameHeight, report.groupField,
                                                  kNameFont);
    AddHeadings(layout.groupHeader, b, 720, 1152, report.columns);
    // A group that goes on over a page is named again with its headings, marked as continued.
    layout.groupContinued = layout.groupHeader;
    // The copy has to be taken after AddHeadings, or a continued group would lack its column
    // headings. The group's name is the one Field among the items, so the suffix lands on it
    // alone.
    for (ReportItem& item : layout.groupContinued.items) {
        if (item.kind == ItemKind::Field)
            item.suffix = QStringLiteral(" (continued)");
    }

    layout.detail.height = 500;
    AddFields(layout.detail, b, 500, report.columns);

    layout.groupFooter.height = 445;
    const int lineTop = 110;
    const int lineHeight = LineHeight(kHeadingFont);
    layout.groupFooter.items << ReportItem::hline(b.front(), 0, b.back() - b.front());
    // Three items read as one sentence: the count from 144 to 1152, the words up to 2736, and the
    // reason from there to the right edge at 13824.
    layout.groupFooter.items << ReportItem::count(b.front(), lineTop, 1152 - b.front(), lineHeight,
                                                  report.countedField, kHeadingFont, QStringLiteral("#,##0"));
    layout.groupFooter.items << ReportItem::label(1152, lineTop, 1584, lineHeight,
                                                  QStringLiteral("Total Visits For"), kHeadingFont);
    layout.groupFooter.items << ReportItem::field(2736, lineTop, b.back() - 2736, lineHeight,
                                                  report.groupField, kHeadingFont);

    layout.pageFooter = PageFooter(b.front(), b.back(), true);
    return layout;
}

} // namespace ReportLayouts
