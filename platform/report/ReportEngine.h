#pragma once

#include "report/ReportDescription.h"

#include <QFont>
#include <QPageSize>
#include <QRectF>
#include <QString>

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
};

// One item of a page as it is painted: its cell in twips from the top-left corner of the margins, and for
// texts the text that fits the cell.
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

// Lays a report out on pages and paints it. The engine reads its rows from a record set that the caller
// keeps alive; a grouped report reads its groups from the set and the detail rows from each group's
// chapter. Page headers repeat on every page, a group header is never left alone at the foot of a page,
// and no band is split across pages.
class ReportEngine {
public:
    explicit ReportEngine(ReportLayout layout);

    const ReportLayout& layout() const { return m_layout; }
    void setData(const tb::Recordset* data) { m_data = data; }
    const tb::Recordset* data() const { return m_data; }

    // Pages for a paintable height (twips).
    std::vector<ReportPage> paginate(int pageHeight) const;

    // What a page holds, as painted; texts are clipped to their cells.
    std::vector<PlacedItem> placeItems(const ReportPage& page) const;

    // "%i" is the title, "%D" today's date in the system's long form, "%%" a percent sign.
    QString expandCodes(const QString& caption) const;

    // Sets the device's orientation and margins (keeping its paper), then paints every page. The report
    // is shrunk to fit when the paper is narrower than the report. The number of pages painted; 0 when
    // the device cannot be painted on.
    int render(QPagedPaintDevice* device) const;

    // A PDF file of the report on the paper of the system's region.
    bool renderPdf(const QString& fileName, int* pages = nullptr) const;

    // Letter where the system measures in inches, A4 elsewhere.
    static QPageSize defaultPageSize();

    // Arial at the given size; "Arial" is substituted by a metric-compatible face where it is missing.
    static QFont font(const FontSpec& style);

    // The longest leading part of text (whole characters) no wider than width with the font.
    static QString fitText(const QString& text, const QFont& font, qreal width);

private:
    static QString fitText(const QString& text, const QFontMetricsF& metrics, qreal width);
    static QString fitCell(const QString& text, const FontSpec& font, qreal width);
    void paintPage(QPainter& painter, const ReportPage& page) const;
    QString bandText(const ReportItem& item, const PlacedBand& band) const;
    const tb::Recordset* rowSet(const PlacedBand& band, int* row) const;

    ReportLayout m_layout;
    const tb::Recordset* m_data = nullptr;
};

} // namespace tb::report
