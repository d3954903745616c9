/*
 * Supplies the measurements, ruled rows, titles and footers from which the report layouts are put
 * together, and the text that sums up a list. The Add functions append items to a section the
 * caller owns and leave its height to the caller, whereas Base and PageFooter return new objects.
 * Headings and fields both draw their grid through AddRuledRow, so the lines of a heading row and
 * of the detail rows match when given the same boundaries. ListSummary gathers its numbers in a
 * ListFacts and then words them.
 */
#include "reports/ReportParts.h"

#include "common/AppInfo.h"
#include "reports/ReportTable.h"

#include "core/Formats.h"
#include "core/JetDate.h"
#include "data/Recordset.h"

#include <algorithm>
#include <vector>

#include <cmath>

using namespace tb::report;

namespace ReportParts {

namespace {
// Between a text and the rule at the right of its cell.
constexpr int kCellGap = 72;
// A heading keeps this much from the rules on either side.
constexpr int kHeadingPad = 36;
} // namespace

// A point is 20 twips, and a quarter is added for spacing: 8.25 points give 206.25, rounded to
// 206, and 14.25 points give 356.
int LineHeight(const FontSpec& font) {
    return int(std::lround(font.points * 20 * 1.25));
}

// Sets what holds for the report as a whole; the bands stay empty for the layout function to fill.
ReportLayout Base(const ReportEntry& report, const QString& company) {
    ReportLayout layout;
    layout.name = report.name;
    layout.caption = AppInfo::Title() + report.captionSuffix;
    layout.title = company;
    layout.width = report.width;
    layout.orientation = report.orientation;
    // The wide left margin leaves room to punch and file the pages; the top is the narrowest because the
    // page header already opens with white space above the company name.
    layout.margins.top = 400;
    layout.margins.bottom = 500;
    layout.margins.right = 500;
    layout.margins.left = 1000;
    return layout;
}

void AddTitles(ReportSection& section, int left, int right, const QString& reportName, int nameTop,
               int dateTop, const FontSpec& dateFont) {
    const int width = right - left;
    // The %i here and the %D below go into the layout as literal text; nothing is filled in at
    // this point.
    section.items << ReportItem::label(left, 0, width, LineHeight(kTitleFont), QStringLiteral("%i"),
                                       kTitleFont, Align::Center);
    section.items << ReportItem::label(left, nameTop, width, LineHeight(kNameFont), reportName, kNameFont,
                                       Align::Center);
    section.items << ReportItem::label(left, dateTop, width, LineHeight(dateFont), QStringLiteral("%D"),
                                       dateFont, Align::Right);
}

void AddRuledRow(ReportSection& section, const QList<int>& boundaries, int top, int bottom) {
    // The list of boundaries must not be empty, since its first and last values are the edges of
    // the row.
    const int left = boundaries.front();
    const int width = boundaries.back() - left;
    section.items << ReportItem::hline(left, top, width);
    section.items << ReportItem::hline(left, bottom, width);
    // The outer edges get a line as well, so seven boundaries enclose six cells.
    for (int x : boundaries)
        section.items << ReportItem::vline(x, top, bottom - top);
}

void AddHeadings(ReportSection& section, const QList<int>& boundaries, int top, int bottom,
                 const QList<ReportLayouts::ListColumn>& columns) {
    AddRuledRow(section, boundaries, top, bottom);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // Cell i lies between boundaries i and i + 1, so there must be one more boundary than
        // columns. A cell from 144 to 1440 gives a heading at 180 that is 1224 wide.
        const int left = boundaries[i] + kHeadingPad;
        const int width = boundaries[i + 1] - boundaries[i] - 2 * kHeadingPad;
        ReportItem heading = ReportItem::label(left, top, width, bottom - top, columns[i].heading,
                                               kHeadingFont, Align::Center);
        heading.centerVertically = true;
        section.items << heading;
    }
}

void AddFields(ReportSection& section, const QList<int>& boundaries, int height,
               const QList<ReportLayouts::ListColumn>& columns) {
    AddRuledRow(section, boundaries, 0, height);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const ReportLayouts::ListColumn& column = columns[i];
        const int cell = boundaries[i + 1] - boundaries[i];
        // In a cell from 144 to 1440 the text starts at 288 and is 1080 wide, ending at 1368,
        // which is 72 before the rule.
        int left = boundaries[i] + 144;
        int width = cell - 144 - kCellGap;
        if (column.align == Align::Center) {
            // Centred text needs equal gaps on both sides, or it would sit off the middle of the
            // cell.
            left = boundaries[i] + kCellGap;
            width = cell - 2 * kCellGap;
        }
        ReportItem field =
            ReportItem::field(left, 0, width, height, column.field, kDataFont, column.align, column.format);
        field.centerVertically = true;
        section.items << field;
    }
}

ReportSection PageFooter(int left, int right, bool numbered) {
    ReportSection footer;
    footer.height = 360;
    footer.items << ReportItem::hline(left, 0, right - left);
    footer.items << ReportItem::label(left, 90, right - left, LineHeight(kDataFont), AppInfo::Title(),
                                      kDataFont, Align::Center);
    if (numbered) {
        // The page number shares its line with the centred program name, so it is kept to the
        // right third: for edges 144 and 11952 it starts at 8016.
        const int width = (right - left) / 3;
        footer.items << ReportItem::label(right - width, 90, width, LineHeight(kDataFont),
                                          QStringLiteral("Page %p of %P"), kDataFont, Align::Right);
    }
    return footer;
}

void ListFacts::add(bool hasDate, double dayValue) {
    // Counted before the date is looked at, so a visit without a date is still part of the total.
    ++count;
    if (!hasDate)
        return;
    // The fraction is the time of day; dropping it makes 46000.25 and 46000.75 the same day.
    const double day = std::floor(dayValue);
    // The first dated row sets both ends. Comparing it with the initial 0 would leave the earliest
    // day stuck at 0.
    first = dated ? std::min(first, day) : day;
    last = dated ? std::max(last, day) : day;
    dated = true;
}

QString ListSummary(const tb::Recordset* rows, const QString& dateField, const QString& chapter) {
    if (!rows || !rows->isOpen())
        return {};
    ListFacts facts;
    std::vector<tb::Recordset::CellView> cells;
    // The cells are read as stored: a list of a million visits is counted in a blink.
    auto scan = [&](const tb::Recordset& set) {
        // Looked up anew for each record set, as the scan may run over several chapters. A
        // negative result means the field is absent, and the rows are then counted without dates.
        const int column = set.fieldIndex(dateField);
        cells.resize(std::size_t(std::max(0, column + 1)));
        for (int r = 0, n = set.RecordCount(); r < n; ++r) {
            // The test for a missing column comes first because the buffer is then empty. A row
            // that yields too few cells to reach the date is counted as undated.
            if (column < 0 || set.cellViews(r, cells.data(), column + 1) <= column) {
                facts.add(false, 0);
                continue;
            }
            const tb::Recordset::CellView& cell = cells[std::size_t(column)];
            const bool isReal = cell.kind == tb::Recordset::CellView::Kind::Real;
            const bool isNumber = isReal || cell.kind == tb::Recordset::CellView::Kind::Integer;
            // For a cell that is neither kind of number the second argument has no effect, as add
            // returns before using it.
            facts.add(isNumber, isReal ? cell.real : double(cell.integer));
        }
    };
    if (chapter.isEmpty()) {
        scan(*rows);
    } else {
        // In a grouped list the outer rows are the groups, so the visits are counted in their
        // children; a group with no child set adds nothing.
        for (int g = 0, groups = rows->RecordCount(); g < groups; ++g) {
            if (const tb::Recordset* children = rows->chapter(g, chapter))
                scan(*children);
        }
    }
    return ListSummary(facts);
}

QString ListSummary(const ListFacts& facts) {
    const qint64 count = facts.count;
    QString text = count == 1 ? QStringLiteral("1 visit")
                              : QStringLiteral("%1 visits").arg(tb::Formats::thousands(count));
    if (!facts.dated)
        return text;
    const QString from = tb::Formats::usDate(tb::JetDate::toDateTime(facts.first).date());
    const QString to = tb::Formats::usDate(tb::JetDate::toDateTime(facts.last).date());
    // The days are compared as printed, so a list within one day reads like "3 visits on
    // 12/17/2026" and not as a range.
    return from == to ? text + QStringLiteral(" on ") + from
                      : text + QStringLiteral(" from %1 to %2").arg(from, to);
}

} // namespace ReportParts
