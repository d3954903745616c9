#pragma once

#include "report/ReportDescription.h"
#include "report/ReportRows.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QFontMetricsF;
class QPagedPaintDevice;
class QPainter;

namespace tb {
class Recordset;
}

namespace tb::report {

// One band of a page: which section prints, where its top lies (twips below the top margin) and which
// row it prints (the group's row, and for a detail of a grouped report the row within the group).
struct PlacedBand {
    BandKind kind = BandKind::Detail;
    int top = 0;
    int row = -1;
    int childRow = -1;
};

struct ReportPage {
    std::vector<PlacedBand> bands;
    int number = 0; // 1-based; 0 when not known
    int count = 0;  // pages of the report
};

// A place in the flow of a report's bands: the band that comes next and the rows it prints. A page is
// known by the place where it begins.
struct FlowCursor {
    enum class Step : unsigned char { ReportHeader, GroupHeader, Detail, GroupFooter, ReportFooter, Done };
    Step step = Step::ReportHeader;
    int row = 0;   // the row of a list, or the group of a grouped report
    int child = 0; // the row within the group
};

// Where each page of a report begins, found by arithmetic on the fixed band heights without painting.
class Pagination {
public:
    int pageCount() const { return int(m_starts.size()); }
    int pageHeight() const { return m_pageHeight; }
    const FlowCursor& pageStart(int page) const { return m_starts.at(std::size_t(page)); }

private:
    friend class ReportEngine;
    std::vector<FlowCursor> m_starts;
    int m_pageHeight = 0;
};

// How a report sits on a sheet of paper: the page layout to give the device (orientation and margins on
// the device's paper), the factor the report is shrunk by when the paper is narrower than the report,
// and the height (twips of the report) the bands may fill.
struct PageSetup {
    QPageLayout pageLayout;
    qreal fit = 1.0;
    int pageHeight = 0;
};

// One item of a page as it is painted: its cell in twips from the top-left corner of the margins, and for
// texts the text that fits the cell (cut with "…"; a box of several lines has its lines joined by "\n").
struct PlacedItem {
    ItemKind kind = ItemKind::Label;
    BandKind band = BandKind::Detail;
    QRectF rect;
    QString text;
    FontSpec font;
    Align align = Align::Left;
    bool wordWrap = false;
    bool centerVertically = false;
};

// Lays a report out on pages and paints it. The engine counts its pages from the number of rows (and of
// each group's rows) alone, and reads the rows of a page when that page is laid out, from a source the
// caller keeps alive: a record set in hand, or a source that reads the database a page at a time.
// Page headers repeat on every page, a group header is never left alone at the foot of a page, and no
// band is split across pages.
class ReportEngine {
public:
    explicit ReportEngine(ReportLayout layout);

    const ReportLayout& layout() const { return m_layout; }
    // Rows in a record set the caller keeps alive; a grouped report reads its groups from the set and the
    // detail rows from each group's chapter.
    void setData(const tb::Recordset* data);
    // The record set given to setData; nullptr when the rows come from another source.
    const tb::Recordset* data() const { return m_data; }
    // Rows from any source the caller keeps alive.
    void setRows(const ReportRows* rows);
    const ReportRows* rows() const { return m_rows; }

    // Where every page begins, for a paintable height (twips). Costs a step per page and per group, not
    // per row.
    Pagination paginateIndex(int pageHeight) const;
    // The bands of one page.
    ReportPage page(const Pagination& pages, int index) const;
    // Every page with its bands (for small reports and for tests).
    std::vector<ReportPage> paginate(int pageHeight) const;

    // What a page holds, as painted; texts are fitted to their cells.
    std::vector<PlacedItem> placeItems(const ReportPage& page) const;

    // Paints one page; the painter's unit is the twip, its origin the top-left corner of the margins.
    void paintPage(QPainter& painter, const ReportPage& page) const;

    // "%i" is the title, "%D" today's date in the system's long form, "%p" the page's number and "%P" the
    // number of pages (given the page), "%%" a percent sign.
    QString expandCodes(const QString& caption, const ReportPage* page = nullptr) const;

    // The report's orientation and margins on the paper of the given layout.
    QPageLayout pageLayoutOn(const QPageLayout& paper) const;
    // The fit and page height for a page layout as the device accepted it.
    PageSetup pageSetup(const QPageLayout& accepted) const;

    // Sets the device's orientation and margins (keeping its paper), then paints every page. The report
    // is shrunk to fit when the paper is narrower than the report. The number of pages painted; 0 when
    // the device cannot be painted on.
    int render(QPagedPaintDevice* device) const;

    // A PDF file of the report on the paper of the system's region. The file appears under its name only
    // when it is complete.
    bool renderPdf(const QString& fileName, int* pages = nullptr) const;

    // Letter where the system measures in inches, A4 elsewhere.
    static QPageSize defaultPageSize();

    // Arial at the given size; "Arial" is substituted by a metric-compatible face where it is missing.
    static QFont font(const FontSpec& style);

    // The longest leading part of text (whole characters) no wider than width with the font.
    static QString fitText(const QString& text, const QFont& font, qreal width);
    // The text when it fits; otherwise its longest leading part that fits with "…" after it, so that a cut
    // is never taken for the whole.
    static QString elideText(const QString& text, const QFont& font, qreal width);
    // The text broken into lines no wider than width, between words where it can be and anywhere in a
    // word longer than a line; at most maxLines, the last one cut with "…" when text is left over.
    static QStringList wrapText(const QString& text, const QFont& font, qreal width, int maxLines);

private:
    static QString fitText(const QString& text, const QFontMetricsF& metrics, qreal width);
    static QString elideText(const QString& text, const QFontMetricsF& metrics, qreal width);
    // The same for a text already known to be wider than width (its whole width is not measured again).
    static QString fitPrefix(const QString& text, const QFontMetricsF& metrics, qreal width);
    static QString elideTooWide(const QString& text, const QFontMetricsF& metrics, qreal width,
                                qreal ellipsisWidth);
    static QString fitCell(const QString& text, const FontSpec& font, qreal width);
    static QString fitBox(const QString& text, const FontSpec& font, qreal width, qreal height,
                          int maxLines = 0);
    // The lines a box holds with the font (at most maxLines when that is set).
    static int boxLines(const FontSpec& font, qreal height, int maxLines);
    // The largest font, from the given one down, with which the whole text fits the box.
    static FontSpec shrunkFont(const QString& text, const FontSpec& font, qreal width, qreal height,
                               int maxLines);
    // Places bands from `from` down one page; `sink` (when given) receives each band. Returns where the
    // next page begins (Step::Done when the report ends on this page).
    FlowCursor fillPage(const FlowCursor& from, int pageHeight,
                        const std::function<void(const PlacedBand&)>& sink) const;
    int rowCount() const;
    int childCount(int group) const;
    QString bandText(const ReportItem& item, const PlacedBand& band, const ReportPage& page,
                     const RowRef& row) const;

    ReportLayout m_layout;
    const tb::Recordset* m_data = nullptr;
    std::shared_ptr<const ReportRows> m_ownRows; // the source made for setData
    const ReportRows* m_rows = nullptr;
};

} // namespace tb::report
