/*
 * Lays out a report described in twips, breaks it into pages and draws them. One walk over the
 * bands, fillPage, does all the page breaking: paginateIndex runs it without a sink to note where
 * each page starts, and page runs it again from such a start to collect that page's bands.
 * placeItems then reads the rows and fits their texts to the cells, and paintPage draws the
 * result. The rows must be set before paginating and stay the same until the last page is drawn,
 * since the second walk relies on the cursors of the first. Text is measured through one font
 * cache shared by all engines.
 */
#include "report/ReportEngine.h"

#include "report/Barcode.h"
#include "report/RecordsetRows.h"
#include "report/ReportPrintJob.h"

#include "core/Clock.h"
#include "core/Formats.h"
#include "data/Recordset.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tb::report {

namespace {

constexpr qreal kRuleWidth = 10.0; // half a point: thin, but still printed by every printer

// Reports are drawn in Arial. Where the system has no Arial, a face with the same widths takes its
// place so that columns hold what they hold on the desk's printer.
void substituteArial() {
    // The initialiser of a static runs once, so the substitution is added a single time however
    // many engines and fonts ask for it.
    static const bool done = [] {
        if (!QFont::substitutes(QStringLiteral("Arial")).contains(QStringLiteral("Liberation Sans")))
            QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        return true;
    }();
    (void)done;
}

// A cell shows one line: line breaks and tabs inside a value become blanks.
QString oneLine(QString text) {
    // Characters are replaced one for one, so a carriage return with a line feed leaves two
    // blanks.
    for (QChar& c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    return text;
}

// A format is used only where the value suits it: the date and time patterns need a QDateTime, and
// "#,##0" needs a value that converts to a number, which is rounded first, so 1234.6 is passed on
// as 1235. Other pairs of value and format fall through to the default text. A null value gives an
// empty text whatever the format.
QString formatValue(const QVariant& value, const QString& format) {
    if (!value.isValid() || value.isNull())
        return {};
    const bool isDateTime = value.metaType().id() == QMetaType::QDateTime;
    if (format == QLatin1String("MM/dd/yyyy") && isDateTime)
        return Formats::usDate(value.toDateTime().date());
    if (format == QLatin1String("h:mm AMPM") && isDateTime)
        return Formats::shortTime12(value.toDateTime().time());
    if (format == QLatin1String("#,##0")) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (ok)
            return Formats::thousands(qint64(std::llround(number)));
    }
    return Formats::defaultText(value);
}

// Keeps fonts, their metrics and texts already measured or cut, by font style. The metrics are
// heap objects owned here, so a reference from metricsOf stays good when the table grows; a
// reference from font() points into the table itself.
struct FontCache {
    QHash<int, QFont> fonts;
    QHash<int, QFontMetricsF*> metrics;
    ~FontCache() { qDeleteAll(metrics); }

    // Twice the size in twips, plus one for bold: 8.25 points gives 165 * 2 = 330, and 331 in
    // bold. Sizes that round to the same twip share an entry, which is right because
    // ReportEngine::font rounds the same way.
    static int key(const FontSpec& style) {
        return int(std::lround(style.points * 20)) * 2 + (style.bold ? 1 : 0);
    }

    const QFont& font(const FontSpec& style) {
        const int k = key(style);
        auto it = fonts.find(k);
        if (it == fonts.end())
            it = fonts.insert(k, ReportEngine::font(style));
        return *it;
    }
    // Lists repeat the same dates, times and reasons on every row: their widths are measured once.
    qreal widthOf(const FontSpec& style, const QString& text) {
        QHash<QString, qreal>& known = widths[key(style)];
        const auto it = known.constFind(text);
        if (it != known.constEnd())
            return *it;
        const qreal width = metricsOf(style).horizontalAdvance(text);
        // The table of a font is emptied whole once it has passed 50000 texts, which bounds its
        // memory; the price is measuring some texts again.
        if (known.size() > 50000)
            known.clear();
        known.insert(text, width);
        return width;
    }
    QHash<int, QHash<QString, qreal>> widths;

    qreal ellipsisWidth(const FontSpec& style) {
        const int k = key(style);
        auto it = ellipsisWidths.find(k);
        if (it == ellipsisWidths.end())
            it = ellipsisWidths.insert(k, metricsOf(style).horizontalAdvance(QString(QChar(0x2026))));
        return *it;
    }
    QHash<int, qreal> ellipsisWidths;

    // Texts cut to a cell, by font and cell width.
    static qint64 cellKey(const FontSpec& style, qreal width) {
        // The font key goes into the upper 32 bits and the width, in 64ths of a twip, into the
        // lower ones: a cell 1440 wide adds 92160. Without the width, a text cut for a narrow
        // column would turn up in a wide one.
        return (qint64(key(style)) << 32) + qint64(std::llround(width * 64));
    }
    QHash<qint64, QHash<QString, QString>> elided;

    const QFontMetricsF& metricsOf(const FontSpec& style) {
        const int k = key(style);
        auto it = metrics.find(k);
        if (it == metrics.end())
            it = metrics.insert(k, new QFontMetricsF(font(style)));
        return **it;
    }
};

FontCache& fontCache() {
    // It outlives the engines, so the next report in the same fonts finds its widths measured.
    static FontCache cache;
    return cache;
}

bool isText(ItemKind kind) {
    return kind == ItemKind::Label || kind == ItemKind::Field || kind == ItemKind::Count;
}

} // namespace

ReportItem ReportItem::label(int left, int top, int width, int height, const QString& caption, FontSpec font,
                             Align align) {
    // What is not set here keeps its default: one line, hanging from the top, not shrunk. A box
    // needs those flags set on the item returned.
    ReportItem item;
    item.kind = ItemKind::Label;
    item.left = left;
    item.top = top;
    item.width = width;
    item.height = height;
    item.text = caption;
    item.font = font;
    item.align = align;
    return item;
}

ReportItem ReportItem::field(int left, int top, int width, int height, const QString& name, FontSpec font,
                             Align align, const QString& format) {
    // Starts as a label for the sake of the shared geometry; once the kind is changed, text holds
    // a field name instead of a caption.
    ReportItem item = label(left, top, width, height, name, font, align);
    item.kind = ItemKind::Field;
    item.format = format;
    return item;
}

ReportItem ReportItem::barcode(int left, int top, int width, int height, const QString& name) {
    // The default font has no bearing on the symbol: paintPage gives Barcode::paint only the cell
    // and the text.
    ReportItem item = label(left, top, width, height, name, {}, Align::Left);
    item.kind = ItemKind::Barcode;
    return item;
}

ReportItem ReportItem::count(int left, int top, int width, int height, const QString& name, FontSpec font,
                             const QString& format) {
    ReportItem item = field(left, top, width, height, name, font, Align::Left, format);
    item.kind = ItemKind::Count;
    return item;
}

ReportItem ReportItem::hline(int left, int top, int width) {
    ReportItem item;
    item.kind = ItemKind::HLine;
    item.left = left;
    item.top = top;
    item.width = width;
    return item;
}

ReportItem ReportItem::vline(int left, int top, int height) {
    ReportItem item;
    item.kind = ItemKind::VLine;
    item.left = left;
    item.top = top;
    item.height = height;
    return item;
}

const ReportSection& ReportLayout::section(BandKind kind) const {
    switch (kind) {
    case BandKind::ReportHeader:
        return reportHeader;
    case BandKind::PageHeader:
        return pageHeader;
    case BandKind::GroupHeader:
        return groupHeader;
    case BandKind::GroupContinued:
        return groupContinued;
    case BandKind::Detail:
        return detail;
    case BandKind::GroupFooter:
        return groupFooter;
    case BandKind::PageFooter:
        return pageFooter;
    // Breaks out instead of returning, so that the return after the switch serves this kind and
    // every path gives back a section.
    case BandKind::ReportFooter:
        break;
    }
    return reportFooter;
}

ReportEngine::ReportEngine(ReportLayout layout) : m_layout(std::move(layout)) {
    substituteArial();
}

QFont ReportEngine::font(const FontSpec& style) {
    // Needed here as well as in the constructor, because this method is static and can be called
    // before an engine exists.
    substituteArial();
    QFont f(QStringLiteral("Arial"));
    // The engine measures in twips: a point is 20 of them.
    f.setPixelSize(std::max(1, int(std::lround(style.points * 20))));
    // The pixel size set above makes 165 of 8.25 points, and never falls below 1, as Qt does not
    // accept a pixel size of zero.
    f.setBold(style.bold);
    // Hinting would fit letter widths to the pixels of one device, and a text that was measured to
    // fit its cell could then come out wider on another.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

QString ReportEngine::fitText(const QString& text, const QFont& font, qreal width) {
    return fitText(text, QFontMetricsF(font), width);
}

// The whole text is measured first, so the search for a cut runs only for a text that is too wide.
QString ReportEngine::fitText(const QString& text, const QFontMetricsF& fm, qreal width) {
    if (fm.horizontalAdvance(text) <= width)
        return text;
    return fitPrefix(text, fm, width);
}

// A binary search over the places where the text may be cut, which relies on a longer prefix being
// no narrower than a shorter one. The result is empty when not even the first character fits.
QString ReportEngine::fitPrefix(const QString& text, const QFontMetricsF& fm, qreal width) {
    // Cut between whole characters (a letter with its accents stays together).
    std::vector<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // toNextBoundary gives -1 once the end is passed, and that stops the loop.
    for (qsizetype pos = finder.toNextBoundary(); pos > 0; pos = finder.toNextBoundary())
        ends.push_back(pos);
    std::size_t lo = 0, hi = ends.size(); // answer: number of graphemes that fit
    while (lo < hi) {
        // Rounded up so that mid is above lo: with lo 2 and hi 3 it tries 3, while rounding down
        // would try 2 again and again.
        const std::size_t mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(text.left(ends[mid - 1])) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo == 0 ? QString() : text.left(ends[lo - 1]);
}

QString ReportEngine::elideText(const QString& text, const QFont& font, qreal width) {
    return elideText(text, QFontMetricsF(font), width);
}

QString ReportEngine::elideText(const QString& text, const QFontMetricsF& fm, qreal width) {
    if (fm.horizontalAdvance(text) <= width)
        return text;
    return elideTooWide(text, fm, width, fm.horizontalAdvance(QString(QChar(0x2026))));
}

// The text must already be known to be wider than the cell, as an ellipsis is added without
// measuring again. With a cell of 1000 and an ellipsis of 165, the text gets 835. The ellipsis
// width is passed in so that fitCell can take it from the cache.
QString ReportEngine::elideTooWide(const QString& text, const QFontMetricsF& fm, qreal width,
                                   qreal ellipsisWidth) {
    const qreal room = width - ellipsisWidth;
    // A cell narrower than the ellipsis itself shows the characters that fit, without one.
    if (room < 0)
        return fitPrefix(text, fm, width);
    QString kept = fitPrefix(text, fm, room);
    // Blanks before the cut go, so that the ellipsis follows the last word directly.
    while (!kept.isEmpty() && kept.back().isSpace())
        kept.chop(1);
    return kept + QChar(0x2026);
}

namespace {

// Breaks text into lines of a width; false when more than maxLines are needed, the last line given
// then holding all that is left.
bool breakLines(const QString& flow, const QFont& font, qreal width, int maxLines, QTextOption::WrapMode mode,
                QStringList* lines) {
    QTextLayout layout(flow, font);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    // wrapText may come back with the same list for a second try, and the lines of the first must
    // not stay in it.
    lines->clear();
    bool whole = true;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The last line allowed takes all the text that is left, not just what fits, so that
        // wrapText can see it is too wide and end it with an ellipsis. With maxLines 3 this
        // happens when two lines are stored.
        if (int(lines->size()) == maxLines - 1) {
            QString rest = flow.mid(line.textStart());
            // The text is whole if it ends within this very line, so a text that just fills its
            // lines does not count as too long.
            whole = line.textStart() + line.textLength() >= flow.size();
            // The rest is shown as one line, so forced breaks inside it turn into blanks.
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            *lines << rest.trimmed();
            break;
        }
        QString shown = flow.mid(line.textStart(), line.textLength());
        // The separator that ended the line counts in its length and would otherwise be measured
        // and drawn with it.
        shown.remove(QChar::LineSeparator);
        *lines << shown.trimmed();
    }
    layout.endLayout();
    return whole;
}

} // namespace

QStringList ReportEngine::wrapText(const QString& text, const QFont& font, qreal width, int maxLines) {
    QString flow = text;
    // QTextLayout takes a line separator as a forced break. Carriage returns are dropped first, so
    // that one paired with a line feed makes a single break.
    flow.remove(QLatin1Char('\r'));
    flow.replace(QLatin1Char('\n'), QChar::LineSeparator);
    flow.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // breakLines stops at line maxLines - 1, a number that no line would have for 0, and the limit
    // would be lost.
    maxLines = std::max(1, maxLines);
    // Nothing to break would leave the list empty, and lines.back() below needs at least one line.
    if (flow.isEmpty())
        return {};
    QStringList lines;
    // Between words where the box holds it all; otherwise every line filled, so that as much as can be
    // is shown (an e-mail address has no words to break between).
    if (!breakLines(flow, font, width, maxLines, QTextOption::WrapAtWordBoundaryOrAnywhere, &lines))
        breakLines(flow, font, width, maxLines, QTextOption::WrapAnywhere, &lines);
    // Only the last line can hold more than was broken to the width, so it is the only one to cut.
    lines.back() = elideText(lines.back(), QFontMetricsF(font), width);
    return lines;
}

// Gives the same cut as elideText, but takes the widths and the finished cut from the cache.
QString ReportEngine::fitCell(const QString& text, const FontSpec& font, qreal width) {
    FontCache& cache = fontCache();
    if (cache.widthOf(font, text) <= width)
        return text;
    // Lists repeat their long companies and reasons: each is cut once for a cell of its width.
    QHash<QString, QString>& known = cache.elided[FontCache::cellKey(font, width)];
    const auto it = known.constFind(text);
    if (it != known.constEnd())
        return *it;
    // These calls add to other tables of the cache and not to elided, so the reference known still
    // holds after them.
    const QString cut = elideTooWide(text, cache.metricsOf(font), width, cache.ellipsisWidth(font));
    if (known.size() > 50000)
        known.clear();
    known.insert(text, cut);
    return cut;
}

// With a line spacing of 190 and a descent of 35, a height of 345 gives (345 + 35) / 190 = 2
// lines. A box too low for one line still gets one, and maxLines can only lower the number.
int ReportEngine::boxLines(const FontSpec& font, qreal height, int maxLines) {
    const QFontMetricsF& fm = fontCache().metricsOf(font);
    // A box holds as many lines as start inside it; the last one's descenders may reach below it.
    const int lines = std::max(1, int((height + fm.descent()) / fm.lineSpacing()));
    return maxLines > 0 ? std::min(lines, maxLines) : lines;
}

// The lines are joined with line feeds for paintPage to split again. That is unambiguous because
// wrapText has turned the text's own line feeds into breaks.
QString ReportEngine::fitBox(const QString& text, const FontSpec& font, qreal width, qreal height,
                             int maxLines) {
    return wrapText(text, fontCache().font(font), width, boxLines(font, height, maxLines))
        .join(QLatin1Char('\n'));
}

FontSpec ReportEngine::shrunkFont(const QString& text, const FontSpec& font, qreal width, qreal height,
                                  int maxLines) {
    // Below this a name is no longer read from a step away; a text that needs less is a text of thousands of
    // characters, and is cut there.
    constexpr double kSmallest = 4.0;
    FontSpec tried = font;
    // From 9 points the sizes tried are 9, 8.5 and so on down to 4.5; if none of them holds the
    // text, 4 is returned untried and fitBox cuts the text at that size. A font that starts at 4
    // or less comes back unchanged.
    for (; tried.points > kSmallest; tried.points -= 0.5) {
        // Counted again for each size, as a smaller font may get more lines into the same height.
        const int lines = boxLines(tried, height, maxLines);
        // One line more than the box holds is allowed, so that too long a text shows in the count:
        // for a box of two lines, a third line means the size is still too big.
        const QStringList wrapped = wrapText(text, fontCache().font(tried), width, lines + 1);
        if (wrapped.size() <= lines)
            break;
    }
    return tried;
}

QPageSize ReportEngine::defaultPageSize() {
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize(QPageSize::Letter)
                                                                              : QPageSize(QPageSize::A4);
}

// Goes through the caption once, so percent signs inside the inserted title are printed as they
// are. The page number and page count need a page that has them; without one their codes stay in
// the text.
QString ReportEngine::expandCodes(const QString& caption, const ReportPage* page) const {
    if (!caption.contains(QLatin1Char('%')))
        return caption;
    QString out;
    out.reserve(caption.size() + 32);
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        // A percent sign at the very end has no code after it and is kept.
        if (c != QLatin1Char('%') || i + 1 == caption.size()) {
            out += c;
            continue;
        }
        const QChar code = caption.at(i + 1);
        if (code == QLatin1Char('i'))
            out += m_layout.title;
        else if (code == QLatin1Char('D'))
            out += QLocale::system().toString(Clock::today(), QLocale::LongFormat);
        else if (code == QLatin1Char('p') && page && page->number > 0)
            out += QLocale::system().toString(page->number);
        else if (code == QLatin1Char('P') && page && page->count > 0)
            out += QLocale::system().toString(page->count);
        else if (code == QLatin1Char('%'))
            out += QLatin1Char('%');
        else {
            // Only the percent sign is copied here and the next turn copies the character after
            // it, so "50%x" comes out unchanged.
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

// The set is wrapped, not copied, so the caller keeps it alive for as long as the engine reads
// from it.
void ReportEngine::setData(const tb::Recordset* data) {
    m_data = data;
    m_ownRows = data ? std::make_shared<RecordsetRows>(data, m_layout.groupChapter) : nullptr;
    m_rows = m_ownRows.get();
}

// Takes the place of a set given to setData. The rows stay the caller's, who keeps them alive.
void ReportEngine::setRows(const ReportRows* rows) {
    m_data = nullptr;
    m_ownRows.reset();
    m_rows = rows;
}

int ReportEngine::rowCount() const {
    return m_rows ? m_rows->rowCount() : 0;
}

int ReportEngine::childCount(int group) const {
    return m_rows && !m_layout.groupChapter.isEmpty() ? m_rows->childCount(group) : 0;
}

// Fills one page from the given cursor and returns the cursor at which the next page begins, with
// step Done when the report has ended. The sink, if there is one, gets each band in order from the
// top; it has no part in the decisions, so counting pages and drawing them break at the same
// places. The page footer is only allowed for here, and page() adds its band.
FlowCursor ReportEngine::fillPage(const FlowCursor& from, int pageHeight,
                                  const std::function<void(const PlacedBand&)>& sink) const {
    using Step = FlowCursor::Step;
    const int headerHeight = m_layout.pageHeader.height;
    // Never above the end of the page header: a page of 300 with a header and a footer of 200 each
    // has its footer at 200, not at 100.
    const int footerTop = std::max(headerHeight, pageHeight - m_layout.pageFooter.height);
    const bool grouped = !m_layout.groupChapter.isEmpty();
    int y = headerHeight;
    if (sink)
        sink({BandKind::PageHeader, 0, -1, -1});
    // A section with items but no height is not empty: its items are printed without moving what
    // follows.
    auto isEmpty = [](const ReportSection& section) {
        return section.height == 0 && section.items.isEmpty();
    };
    // A group that goes on from the page before is named again, with its headings, above its rows.
    const bool continues =
        grouped && (from.step == FlowCursor::Step::Detail || from.step == FlowCursor::Step::GroupFooter);
    if (continues && !isEmpty(m_layout.groupContinued)) {
        if (sink)
            sink({BandKind::GroupContinued, y, from.row, -1});
        y += m_layout.groupContinued.height;
    }
    // Taken below the continued heading, so a page with nothing but headings still counts as
    // unused. That lets a band too tall for the page be placed, and without it the same cursor
    // would be returned for ever.
    const int pageTop = y;
    // A band that does not fit below what the page holds opens the next page; one taller than a whole page
    // is printed at the top of its own page and cut at the page footer.
    auto place = [&](BandKind kind, int row, int child, int keepWith) {
        const ReportSection& section = m_layout.section(kind);
        // An empty section counts as placed, so the walk moves on to the next step.
        if (isEmpty(section))
            return true;
        // keepWith is room that must be left below the band. With the footer at 1000 and y at 700,
        // a group header of 200 would fit, but with 150 to keep it needs 1050 and goes to the next
        // page.
        if (y + section.height + keepWith > footerTop && y != pageTop)
            return false;
        if (sink)
            sink({kind, y, row, child});
        y += section.height;
        return true;
    };

    FlowCursor at = from;
    for (;;) {
        switch (at.step) {
        case Step::ReportHeader:
            // The cursor still names the band that found no room, so the next page begins with it.
            if (!place(BandKind::ReportHeader, -1, -1, 0))
                return at;
            at = {grouped ? Step::GroupHeader : Step::Detail, 0, 0};
            break;
        case Step::GroupHeader: {
            // Reached after the last group, and at once when there are no groups at all.
            if (at.row >= rowCount()) {
                at = {Step::ReportFooter, 0, 0};
                break;
            }
            // The group header stays with the first line under it (and with the footer too when that line
            // is the group's only one).
            const int children = childCount(at.row);
            // With rows of 240 and a group footer of 300, an empty group asks for 300, a group of
            // one row for 540 and a larger one for 240.
            const int keep = children == 0   ? m_layout.groupFooter.height
                             : children == 1 ? m_layout.detail.height + m_layout.groupFooter.height
                                             : m_layout.detail.height;
            if (!place(BandKind::GroupHeader, at.row, -1, keep))
                return at;
            at = {Step::Detail, at.row, 0};
            break;
        }
        case Step::Detail: {
            const int rows = grouped ? childCount(at.row) : rowCount();
            // The position that moves on: the child within its group, or the row itself in a list.
            // It refers into the cursor, so a return halfway through the rows carries the place to
            // the next page.
            int& next = grouped ? at.child : at.row;
            const ReportSection& detail = m_layout.detail;
            // An empty detail section passes over all its rows at once, and only headers and
            // footers are printed.
            if (next >= rows || isEmpty(detail)) {
                at =
                    grouped ? FlowCursor{Step::GroupFooter, at.row, 0} : FlowCursor{Step::ReportFooter, 0, 0};
                break;
            }
            // Rows of one height: as many as the rest of the page holds, counted rather than placed.
            int fits = rows - next;
            // With 1000 left and rows of 240, four fit. Rows without height take no room, so there
            // is nothing to divide by.
            if (detail.height > 0)
                fits = std::min(fits, std::max(0, footerTop - y) / detail.height);
            // A group's footer never stands alone: the group's last row goes over with it.
            if (grouped && fits > 0 && next + fits == rows &&
                y + fits * detail.height + m_layout.groupFooter.height > footerTop)
                --fits;
            // Either no row has room, or the only one that had is held back for the group footer.
            // On a page already in use the row waits for the next one; at the top of a page it is
            // placed all the same, or the walk would never get past it.
            if (fits == 0) {
                if (y != pageTop)
                    return at;
                fits = 1;
            }
            if (sink) {
                for (int i = 0; i < fits; ++i) {
                    sink(grouped ? PlacedBand{BandKind::Detail, y + i * detail.height, at.row, next + i}
                                 : PlacedBand{BandKind::Detail, y + i * detail.height, next + i, -1});
                }
            }
            y += fits * detail.height;
            // The step stays at Detail: the next turn finds either no rows left and moves on, or
            // no room and ends the page.
            next += fits;
            break;
        }
        case Step::GroupFooter:
            if (!place(BandKind::GroupFooter, at.row, -1, 0))
                return at;
            at = {Step::GroupHeader, at.row + 1, 0};
            break;
        case Step::ReportFooter:
            if (!place(BandKind::ReportFooter, -1, -1, 0))
                return at;
            at = {Step::Done, 0, 0};
            break;
        case Step::Done:
            return at;
        }
    }
}

// Keeps one cursor for each page instead of its bands, so a long report is cheap to index. The
// first start is stored before anything is placed, so even a report without rows has one page.
Pagination ReportEngine::paginateIndex(int pageHeight) const {
    Pagination pages;
    pages.m_pageHeight = pageHeight;
    FlowCursor at;
    do {
        pages.m_starts.push_back(at);
        at = fillPage(at, pageHeight, {});
    } while (at.step != FlowCursor::Step::Done);
    return pages;
}

// Builds a single page again from its start, in any order of pages. An index out of range gives a
// page without bands.
ReportPage ReportEngine::page(const Pagination& pages, int index) const {
    ReportPage out;
    if (index < 0 || index >= pages.pageCount())
        return out;
    out.number = index + 1;
    out.count = pages.pageCount();
    fillPage(pages.pageStart(index), pages.pageHeight(),
             [&out](const PlacedBand& band) { out.bands.push_back(band); });
    const ReportSection& footer = m_layout.pageFooter;
    if (footer.height > 0 || !footer.items.isEmpty()) {
        // The same sum as footerTop in fillPage. The two must change together, or rows would run
        // into the footer or stop short of it.
        const int footerTop = std::max(m_layout.pageHeader.height, pages.pageHeight() - footer.height);
        out.bands.push_back({BandKind::PageFooter, footerTop, -1, -1});
    }
    return out;
}

// Holds the bands of all pages at once; to go page by page, use paginateIndex and page.
std::vector<ReportPage> ReportEngine::paginate(int pageHeight) const {
    const Pagination index = paginateIndex(pageHeight);
    std::vector<ReportPage> pages;
    pages.reserve(std::size_t(index.pageCount()));
    for (int p = 0; p < index.pageCount(); ++p)
        pages.push_back(page(index, p));
    return pages;
}

QString ReportEngine::bandText(const ReportItem& item, const PlacedBand& band, const ReportPage& page,
                               const RowRef& row) const {
    if (item.kind == ItemKind::Label)
        return expandCodes(item.text, &page);
    const bool grouped = !m_layout.groupChapter.isEmpty();
    if (item.kind == ItemKind::Count) {
        // The count of the group's rows (or of all rows outside a group) that have a value in the field.
        const qint64 n = m_rows ? m_rows->countValues(grouped ? band.row : -1, item.text) : 0;
        return formatValue(QVariant(n), item.format);
    }
    if (band.kind == BandKind::Detail) {
        // A row the source could not give comes as an empty reference and prints as a blank cell.
        if (!row.set || row.row < 0 || row.row >= row.set->RecordCount())
            return {};
        const int column = row.set->fieldIndex(item.text);
        if (column < 0)
            return {};
        return formatValue(row.set->value(row.row, column), item.format) + item.suffix;
    }
    // Outside the detail rows a field is one of the group's own (a list has none there).
    QVariant value;
    if (!grouped || !m_rows || band.row < 0 || !m_rows->groupValue(band.row, item.text, &value))
        return {};
    return formatValue(value, item.format) + item.suffix;
}

std::vector<PlacedItem> ReportEngine::placeItems(const ReportPage& page) const {
    // The detail rows of the page are read at once, in the order their bands come.
    const bool grouped = !m_layout.groupChapter.isEmpty();
    std::vector<RowSpan> spans;
    for (const PlacedBand& band : page.bands) {
        if (band.kind != BandKind::Detail)
            continue;
        const int group = grouped ? band.row : -1;
        const int row = grouped ? band.childRow : band.row;
        // Neighbouring rows join into one span, so a list page with rows 40 to 79 asks for the
        // single span {-1, 40, 40}. A change of group starts a new one.
        if (!spans.empty() && spans.back().group == group && spans.back().first + spans.back().count == row)
            ++spans.back().count;
        else
            spans.push_back({group, row, 1});
    }
    // Rows and detail bands are matched by position alone, so readRows has to give one entry for
    // each row asked for, in the order of the spans.
    const PageRows rows = m_rows && !spans.empty() ? m_rows->readRows(spans) : PageRows{};
    std::size_t nextRow = 0;

    std::vector<PlacedItem> out;
    for (const PlacedBand& band : page.bands) {
        RowRef row;
        if (band.kind == BandKind::Detail && nextRow < rows.rows.size())
            row = rows.rows[nextRow++];
        const ReportSection& section = m_layout.section(band.kind);
        for (const ReportItem& item : section.items) {
            PlacedItem placed;
            placed.kind = item.kind;
            placed.band = band.kind;
            placed.font = item.font;
            placed.align = item.align;
            placed.wordWrap = item.wordWrap;
            placed.centerVertically = item.centerVertically;
            // Band and item tops add up to a place on the page: an item 60 down in a band at 1200
            // is drawn at 1260.
            placed.rect = QRectF(item.left, band.top + item.top, item.width, item.height);
            if (item.kind == ItemKind::Barcode) {
                // Blanks around the value would be encoded with it and make the symbol wider. The
                // text is not cut to the cell, since the symbol has to hold all of it.
                placed.text = bandText(item, band, page, row).trimmed();
            } else if (item.shrinkToFit) {
                const QString text = bandText(item, band, page, row);
                // The shrunk size is stored with the item, because paintPage must draw with the
                // font for which the lines were broken.
                placed.font = shrunkFont(text, item.font, item.width, item.height, item.maxLines);
                placed.text = fitBox(text, placed.font, item.width, item.height, item.maxLines);
            } else if (isText(item.kind)) {
                QString text = bandText(item, band, page, row);
                text = item.wordWrap ? fitBox(text, item.font, item.width, item.height)
                                     : fitCell(oneLine(text), item.font, item.width);
                placed.text = text;
            }
            out.push_back(std::move(placed));
        }
    }
    return out;
}

// Draws in twips from the corner of the printable area, so the painter has to be scaled and placed
// before the call. Its pen and font are left changed.
void ReportEngine::paintPage(QPainter& painter, const ReportPage& page) const {
    FontCache& cache = fontCache();
    QPen rule(Qt::black, kRuleWidth);
    // The cap runs past each end by half the rule's width, 5 twips, so rules that meet at a corner
    // leave no notch.
    rule.setCapStyle(Qt::SquareCap);
    const std::vector<PlacedItem> items = placeItems(page);
    const QFont* current = nullptr;
    for (const PlacedItem& item : items) {
        switch (item.kind) {
        case ItemKind::HLine:
            painter.setPen(rule);
            painter.drawLine(QPointF(item.rect.left(), item.rect.top()),
                             QPointF(item.rect.right(), item.rect.top()));
            continue;
        case ItemKind::VLine:
            painter.setPen(rule);
            painter.drawLine(QPointF(item.rect.left(), item.rect.top()),
                             QPointF(item.rect.left(), item.rect.bottom()));
            continue;
        case ItemKind::Barcode:
            // Puts the painter's state back when it is done, so the font remembered in current is
            // still the one set.
            Barcode::paint(painter, item.rect, item.text);
            continue;
        default:
            break;
        }
        if (item.text.isEmpty())
            continue;
        painter.setPen(Qt::black);
        const QFont& font = cache.font(item.font);
        // Comparing addresses works because placeItems has already measured with each font used
        // here: the cache takes in no new one during the loop, and its entries stay in place.
        if (current != &font) {
            painter.setFont(font);
            current = &font;
        }
        const QFontMetricsF& fm = cache.metricsOf(item.font);
        if (item.wordWrap) {
            // The lines were broken to the box when the page was laid out.
            const QStringList lines = item.text.split(QLatin1Char('\n'));
            qreal top = item.rect.top();
            // The block is as high as its line spacings less the leading after the last line. Two
            // lines with a spacing of 190 and a leading of 5 make 375, so in a box of 575 they
            // start 100 down.
            if (item.centerVertically)
                top += (item.rect.height() - (lines.size() * fm.lineSpacing() - fm.leading())) / 2;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const qreal width = cache.widthOf(item.font, lines[i]);
                qreal x = item.rect.left();
                if (item.align == Align::Center)
                    x += (item.rect.width() - width) / 2;
                else if (item.align == Align::Right)
                    x += item.rect.width() - width;
                // drawText wants the baseline, which lies one ascent below the top of the line.
                painter.drawText(QPointF(x, top + fm.ascent() + i * fm.lineSpacing()), lines[i]);
            }
            continue;
        }
        const qreal width = cache.widthOf(item.font, item.text);
        qreal x = item.rect.left();
        if (item.align == Align::Center)
            x += (item.rect.width() - width) / 2;
        else if (item.align == Align::Right)
            x += item.rect.width() - width;
        qreal baseline = item.rect.top() + fm.ascent();
        // fm.height() is ascent plus descent: with 150 and 35 in a cell of 285, the text starts 50
        // down and its baseline is at 200.
        if (item.centerVertically)
            baseline = item.rect.top() + (item.rect.height() - fm.height()) / 2 + fm.ascent();
        painter.drawText(QPointF(x, baseline), item.text);
    }
}

QPageLayout ReportEngine::pageLayoutOn(const QPageLayout& paper) const {
    QPageLayout pageLayout = paper;
    if (m_layout.paper.isValid())
        pageLayout.setPageSize(m_layout.paper);
    pageLayout.setOrientation(m_layout.orientation);
    // Has to come before setMargins, which reads its numbers in the layout's units. A margin of
    // 360 twips is 18 points.
    pageLayout.setUnits(QPageLayout::Point);
    const PageMargins& m = m_layout.margins;
    // The printer may refuse margins narrower than it can print; it then keeps its own minimum.
    pageLayout.setMinimumMargins(QMarginsF());
    pageLayout.setMargins(QMarginsF(m.left / 20.0, m.top / 20.0, m.right / 20.0, m.bottom / 20.0));
    return pageLayout;
}

// Works from the layout the device accepted, whose margins may be wider than those pageLayoutOn
// asked for.
PageSetup ReportEngine::pageSetup(const QPageLayout& accepted) const {
    PageSetup setup;
    setup.pageLayout = accepted;
    const QRectF paintRect = accepted.paintRect(QPageLayout::Point);
    const qreal printableWidth = paintRect.width() * 20;
    const qreal printableHeight = paintRect.height() * 20;
    // A report too wide for the paper is scaled down to its width, and a narrow one is never
    // enlarged: 10260 printable twips for a report 10800 wide give 0.95.
    setup.fit =
        (m_layout.width > 0 && printableWidth < m_layout.width) ? printableWidth / m_layout.width : 1.0;
    // A page drawn smaller holds more twips of the report: at 0.95, a printable height of 14400
    // has room for 15157. Without this the scaled pages would end short of the bottom margin.
    setup.pageHeight = int(printableHeight / setup.fit);
    return setup;
}

// Returns the number of pages, or 0 when there is no device or the job did not run to its end.
int ReportEngine::render(QPagedPaintDevice* device) const {
    if (!device)
        return 0;
    ReportPrintJob job(*this, device);
    return job.runToEnd() ? job.pageCount() : 0;
}

bool ReportEngine::renderPdf(const QString& fileName, int* pages) const {
    ReportPrintJob job(*this, fileName);
    const bool done = job.runToEnd();
    // Set after a failure too, so the caller does not read a count left from before.
    if (pages)
        *pages = done ? job.pageCount() : 0;
    return done;
}

} // namespace tb::report
