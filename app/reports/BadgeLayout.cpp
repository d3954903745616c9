/*
 * Describes a visitor badge as a report layout with a single detail section as large as the paper.
 * rptBadge takes the paper, the badge size and the corner from the BadgeLabel, then lets tallBadge
 * or wideBadge place the items. Both work in millimetres from the badge's own corner; BadgeItems
 * adds the corner of the place and converts to twips, so neither needs to know about sheets.
 */
#include "reports/BadgeLayout.h"

using namespace tb::report;

namespace ReportLayouts {

namespace {

// A twip is 1/1440 inch and an inch is 25.4 mm, so 62 mm becomes 3515 after rounding.
int twips(qreal mm) {
    return qRound(mm * 1440 / 25.4);
}

// Adds items in millimetres from the badge's corner.
class BadgeItems {
public:
    // Keeps a reference to the section, which must outlive this object.
    BadgeItems(ReportSection& section, QPointF corner) : m_section(section), m_corner(corner) {}

    // The returned reference is for adjusting the item just added. Use it before adding another,
    // because the list may move its items as it grows.
    ReportItem& label(qreal x, qreal y, qreal w, qreal h, const QString& text, FontSpec font, Align align) {
        m_section.items << ReportItem::label(left(x), top(y), twips(w), twips(h), text, font, align);
        return m_section.items.last();
    }
    ReportItem& field(qreal x, qreal y, qreal w, qreal h, const char* name, FontSpec font, Align align,
                      const char* format = "") {
        m_section.items << ReportItem::field(left(x), top(y), twips(w), twips(h), QString::fromLatin1(name),
                                             font, align, QString::fromLatin1(format));
        return m_section.items.last();
    }
    void name(qreal x, qreal y, qreal w, qreal h, FontSpec font) {
        ReportItem& item = field(x, y, w, h, "FullName", font, Align::Center);
        item.wordWrap = true;
        item.shrinkToFit = true;
        item.maxLines = 2;
        // A name that needs only one line then sits in the middle of its box instead of at the
        // top.
        item.centerVertically = true;
    }
    // A line that shrinks rather than lose its end.
    void whole(ReportItem& item) {
        item.wordWrap = true;
        item.shrinkToFit = true;
        item.maxLines = 1;
    }
    void barcode(qreal x, qreal y, qreal w, qreal h) {
        m_section.items << ReportItem::barcode(left(x), top(y), twips(w), twips(h),
                                               QStringLiteral("VisitorID"));
    }
    void rule(qreal x, qreal y, qreal w) { m_section.items << ReportItem::hline(left(x), top(y), twips(w)); }

private:
    // The corner is added before converting, so a position is rounded once and not as two
    // separately rounded parts.
    int left(qreal x) const { return twips(m_corner.x() + x); }
    int top(qreal y) const { return twips(m_corner.y() + y); }

    ReportSection& m_section;
    QPointF m_corner;
};

const QString kVisitor = QStringLiteral("VISITOR");

// y runs down the badge: "y += step" inside a call moves to the next line, and a plain y stays on
// the same one. The steps are fixed except for the name, which takes a fifth of the height, and
// the barcode, which takes what is left. On 62 x 100 mm the name is 20 mm high and the "In" line
// starts at 52.5.
void tallBadge(BadgeItems& add, QSizeF size, const QString& company) {
    const qreal m = 3;
    const qreal w = size.width() - 2 * m;
    qreal y = m;
    add.label(m, y, w, 5, company, {9, true}, Align::Center);
    add.label(m, y += 5.5, w, 8.5, kVisitor, {20, true}, Align::Center);
    add.rule(m, y += 9.5, w);
    const qreal nameHeight = size.height() * 0.2;
    add.name(m, y += 1.5, w, nameHeight, {22, true});
    add.whole(add.field(m, y += nameHeight + 1, w, 5.5, "Company", {11, false}, Align::Center));
    add.label(m, y += 6.5, 14, 5, QStringLiteral("Visiting"), {9, false}, Align::Left);
    add.whole(add.field(m + 14, y, w - 14, 5, "Visiting", {10, true}, Align::Left));
    add.label(m, y += 5.5, 14, 5, QStringLiteral("In"), {9, false}, Align::Left);
    add.field(m + 14, y, 22, 5, "CheckInDate", {10, false}, Align::Left, "MM/dd/yyyy");
    // Starts at 37 because the caption takes 14 mm and the date 22, with 1 mm between date and
    // time. On a 62 mm label that leaves the time 19 mm.
    add.whole(add.field(m + 37, y, w - 37, 5, "CheckInTime", {10, false}, Align::Left, "h:mm AMPM"));
    const qreal idHeight = 5.5;
    const qreal codeTop = y + 7;
    // Fills the space down to the ID line. On 62 x 100 mm it starts at 59.5 and is 100 - 3 - 5.5 -
    // 59.5 = 32 mm high. Any step added above shortens it.
    add.barcode(m, codeTop, w, size.height() - m - idHeight - codeTop);
    add.whole(add.field(m, size.height() - m - idHeight + 0.5, w, idHeight, "VisitorID", {11, true},
                        Align::Center));
}

// Uses the same running y as tallBadge, with smaller steps and two columns that meet at half the
// inner width. The VisitorID goes beside the check-in time instead of under the barcode, which
// leaves the bars more height.
void wideBadge(BadgeItems& add, QSizeF size, const QString& company) {
    const qreal m = 2;
    const qreal w = size.width() - 2 * m;
    const qreal half = w / 2;
    qreal y = m;
    add.label(m, y, w * 0.62, 5, company, {8, true}, Align::Left);
    add.label(m + w * 0.62, y, w * 0.38, 5, kVisitor, {13, true}, Align::Right);
    const qreal nameHeight = size.height() * 0.26;
    add.name(m, y += 5.5, w, nameHeight, {16, true});
    // One millimetre less than the column keeps the left text from touching the right-aligned one
    // beside it.
    add.whole(add.field(m, y += nameHeight + 0.5, half - 1, 3.5, "Company", {7.5, false}, Align::Left));
    add.whole(add.field(m + half, y, half, 3.5, "Visiting", {7.5, true}, Align::Right));
    add.field(m, y += 3.7, 17, 3.5, "CheckInDate", {7.5, false}, Align::Left, "MM/dd/yyyy");
    add.whole(add.field(m + 17, y, half - 17, 3.5, "CheckInTime", {7.5, false}, Align::Left, "h:mm AMPM"));
    add.whole(add.field(m + half, y, half, 3.5, "VisitorID", {8, true}, Align::Right));
    const qreal codeTop = y + 4;
    // Reaches down to the bottom margin. At 89 x 36 mm it starts near 25.1 and is about 8.9 mm
    // high; at 86 x 54 mm it gets about 22.3 mm.
    add.barcode(m, codeTop, w, size.height() - m - codeTop);
}

} // namespace

ReportLayout rptBadge(const BadgeLabel& label, const QString& company, int place) {
    ReportLayout layout;
    layout.name = QStringLiteral("rptBadge");
    layout.caption = QStringLiteral("Visitor Badge");
    layout.title = company;
    layout.paper = label.paper();
    const QSizeF paper = label.paper().size(QPageSize::Millimeter);
    // The paper's width, not the badge's, since places on a sheet are measured from the paper's
    // corner.
    layout.width = twips(paper.width());
    // The whole label is the badge's; a printer that cannot print to the edge shrinks it to its own margins.
    layout.margins = PageMargins{};
    layout.detail.height = twips(paper.height()) - 20; // a point to spare for rounding
    // For a one-badge label placeOf returns (0, 0) whatever place is given.
    BadgeItems add(layout.detail, label.placeOf(place));
    // The 86 x 54 mm badges of the A4 and Letter sheets are wide too, so they share the layout of
    // the 89x36mm label.
    if (label.isWide())
        wideBadge(add, label.badgeSize(), company);
    else
        tallBadge(add, label.badgeSize(), company);
    return layout;
}

} // namespace ReportLayouts
