#include "reports/ReportLayouts.h"

#include "reports/ProfileLayout.h"
#include "reports/ReportParts.h"

using namespace tb::report;
using namespace ReportParts;

namespace ReportLayouts {

namespace {
const QString kUsDate = QStringLiteral("MM/dd/yyyy");
const QString kTime12 = QStringLiteral("h:mm AMPM");

// The line of the date has room at its left for what the list holds.
void addSummary(ReportSection& header, const QList<int>& boundaries, int top, const FontSpec& font,
                const QString& summary) {
    if (summary.isEmpty())
        return;
    const int width = (boundaries.back() - boundaries.front()) / 2;
    header.items << ReportItem::label(boundaries.front(), top, width, LineHeight(font), summary, font);
}

ReportLayout currentVisitors(const QString& company, const QString& summary);
ReportLayout checkedOut(const QString& company, const QString& summary);
ReportLayout byReason(const QString& company, const QString& summary);
} // namespace

QString Name(Id id) {
    switch (id) {
    case Id::CurrentVisitors:
        return QStringLiteral("rptCurrentVisitors");
    case Id::CheckedOut:
        return QStringLiteral("rptCheckedOut");
    case Id::Reason:
        return QStringLiteral("rptReason");
    case Id::InProfile:
        return QStringLiteral("rptInProfile");
    case Id::OutProfile:
        break;
    }
    return QStringLiteral("rptOutProfile");
}

QList<ListColumn> Columns(Id id) {
    switch (id) {
    case Id::CurrentVisitors:
        return {{QStringLiteral("Badge #"), QStringLiteral("Badge"), {}},
                {QStringLiteral("Visitor Name"), QStringLiteral("FullName"), {}},
                {QStringLiteral("Visiting (Person / Dept)"), QStringLiteral("Visiting"), {}},
                {QStringLiteral("Date In"), QStringLiteral("CheckInDate"), kUsDate},
                {QStringLiteral("Time In"), QStringLiteral("CheckInTime"), kTime12},
                {QStringLiteral("Reason For Visit"), QStringLiteral("Reason"), {}}};
    case Id::CheckedOut:
        // The date and time out print in their default text form, centred.
        return {{QStringLiteral("Badge #"), QStringLiteral("Badge"), {}},
                {QStringLiteral("Visitor Name"), QStringLiteral("FullName"), {}},
                {QStringLiteral("Company"), QStringLiteral("Company"), {}},
                {QStringLiteral("Visiting (Person / Dept)"), QStringLiteral("Visiting"), {}},
                {QStringLiteral("Reason For Visit"), QStringLiteral("Reason"), {}},
                {QStringLiteral("Date Out"), QStringLiteral("CheckOutDate"), {}, Align::Center},
                {QStringLiteral("Time Out"), QStringLiteral("CheckOutTime"), {}, Align::Center}};
    case Id::Reason:
        return {{QStringLiteral("Visitor"), QStringLiteral("FullName"), {}},
                {QStringLiteral("Company"), QStringLiteral("Company"), {}},
                {QStringLiteral("Visited"), QStringLiteral("Visiting"), {}},
                {QStringLiteral("Date In"), QStringLiteral("CheckInDate"), kUsDate},
                {QStringLiteral("Time In"), QStringLiteral("CheckInTime"), kTime12},
                {QStringLiteral("Date Out"), QStringLiteral("CheckOutDate"), kUsDate},
                {QStringLiteral("Time Out"), QStringLiteral("CheckOutTime"), kTime12}};
    case Id::InProfile:
    case Id::OutProfile:
        break;
    }
    return {};
}

QList<int> Boundaries(Id id) {
    switch (id) {
    case Id::CurrentVisitors:
        return {144, 1440, 4320, 7200, 8496, 9792, 11952};
    case Id::CheckedOut:
        return {144, 1440, 4032, 6624, 9072, 11232, 12528, 13824};
    case Id::Reason:
        return {144, 2880, 5760, 8640, 9936, 11232, 12528, 13824};
    case Id::InProfile:
    case Id::OutProfile:
        break;
    }
    return {};
}

ReportLayout Layout(Id id, const QString& company, const tb::Recordset* rows) {
    switch (id) {
    case Id::CurrentVisitors:
        return rptCurrentVisitors(company, rows);
    case Id::CheckedOut:
        return rptCheckedOut(company, rows);
    case Id::Reason:
        return rptReason(company, rows);
    case Id::InProfile:
    case Id::OutProfile:
        break;
    }
    return rptProfile(id, company);
}

ReportLayout LayoutWithSummary(Id id, const QString& company, const QString& summary) {
    switch (id) {
    case Id::CurrentVisitors:
        return currentVisitors(company, summary);
    case Id::CheckedOut:
        return checkedOut(company, summary);
    case Id::Reason:
        return byReason(company, summary);
    case Id::InProfile:
    case Id::OutProfile:
        break;
    }
    return rptProfile(id, company);
}

ReportLayout rptCurrentVisitors(const QString& company, const tb::Recordset* rows) {
    return currentVisitors(company, ListSummary(rows, QStringLiteral("CheckInDate")));
}

ReportLayout rptCheckedOut(const QString& company, const tb::Recordset* rows) {
    return checkedOut(company, ListSummary(rows, QStringLiteral("CheckOutDate")));
}

ReportLayout rptReason(const QString& company, const tb::Recordset* rows) {
    return byReason(company, ListSummary(rows, QStringLiteral("CheckOutDate"), QStringLiteral("cmdReason")));
}

namespace {

ReportLayout currentVisitors(const QString& company, const QString& summary) {
    const QList<int> b = Boundaries(Id::CurrentVisitors);
    const QList<ListColumn> columns = Columns(Id::CurrentVisitors);
    ReportLayout layout = Base(Name(Id::CurrentVisitors), QStringLiteral(" - Current Visitors"), company,
                               13000, QPageLayout::Landscape);
    layout.pageHeader.height = 2028;
    // The date ends at the table's right edge.
    AddTitles(layout.pageHeader, b.front(), b.back(), QStringLiteral("Current Visitors Not Checked Out"), 576,
              1152, {8.25, true});
    addSummary(layout.pageHeader, b, 1152, {8.25, true}, summary);
    AddHeadings(layout.pageHeader, b, 1584, 2016, columns);
    layout.detail.height = 500;
    AddFields(layout.detail, b, 500, columns);
    layout.pageFooter = PageFooter(b.front(), b.back(), true);
    return layout;
}

ReportLayout checkedOut(const QString& company, const QString& summary) {
    const QList<int> b = Boundaries(Id::CheckedOut);
    const QList<ListColumn> columns = Columns(Id::CheckedOut);
    ReportLayout layout = Base(Name(Id::CheckedOut), QStringLiteral(" - Checkout Visitors Over Past Year"),
                               company, 14000, QPageLayout::Landscape);
    layout.pageHeader.height = 2028;
    AddTitles(layout.pageHeader, b.front(), b.back(),
              QStringLiteral("Visitors Checked Out Over Past 365 Days"), 576, 1152, {9.75, true});
    addSummary(layout.pageHeader, b, 1152, {9.75, true}, summary);
    AddHeadings(layout.pageHeader, b, 1584, 2016, columns);
    layout.detail.height = 504;
    AddFields(layout.detail, b, 504, columns);
    layout.pageFooter = PageFooter(b.front(), b.back(), true);
    return layout;
}

ReportLayout byReason(const QString& company, const QString& summary) {
    const QList<int> b = Boundaries(Id::Reason);
    const QList<ListColumn> columns = Columns(Id::Reason);
    ReportLayout layout = Base(Name(Id::Reason), QStringLiteral(" - Visitor By Reason For Visit"), company,
                               14000, QPageLayout::Landscape);
    layout.groupChapter = QStringLiteral("cmdReason");

    layout.pageHeader.height = 1845;
    AddTitles(layout.pageHeader, b.front(), b.back(), QStringLiteral("Visits By Reason For Visit"), 720, 1440,
              {8.25, true});
    addSummary(layout.pageHeader, b, 1440, {8.25, true}, summary);
    layout.pageHeader.items << ReportItem::hline(b.front(), 1728, b.back() - b.front());

    layout.groupHeader.height = 1170;
    const int nameHeight = LineHeight(kNameFont);
    layout.groupHeader.items << ReportItem::label(b.front(), 0, 1584, nameHeight, QStringLiteral("REASON:"),
                                                  kNameFont);
    layout.groupHeader.items << ReportItem::field(1728, 0, b.back() - 1728, nameHeight,
                                                  QStringLiteral("Reason"), kNameFont);
    AddHeadings(layout.groupHeader, b, 720, 1152, columns);
    // A group that goes on over a page is named again with its headings, marked as continued.
    layout.groupContinued = layout.groupHeader;
    for (ReportItem& item : layout.groupContinued.items) {
        if (item.kind == ItemKind::Field)
            item.suffix = QStringLiteral(" (continued)");
    }

    layout.detail.height = 500;
    AddFields(layout.detail, b, 500, columns);

    layout.groupFooter.height = 445;
    const int lineTop = 110;
    const int lineHeight = LineHeight(kHeadingFont);
    layout.groupFooter.items << ReportItem::hline(b.front(), 0, b.back() - b.front());
    layout.groupFooter.items << ReportItem::count(b.front(), lineTop, 1152 - b.front(), lineHeight,
                                                  QStringLiteral("FullName"), kHeadingFont,
                                                  QStringLiteral("#,##0"));
    layout.groupFooter.items << ReportItem::label(1152, lineTop, 1584, lineHeight,
                                                  QStringLiteral("Total Visits For"), kHeadingFont);
    layout.groupFooter.items << ReportItem::field(2736, lineTop, b.back() - 2736, lineHeight,
                                                  QStringLiteral("Reason"), kHeadingFont);

    layout.pageFooter = PageFooter(b.front(), b.back(), true);
    return layout;
}

} // namespace

} // namespace ReportLayouts
