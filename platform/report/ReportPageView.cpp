/*
 * Shows a paginated report as a vertical stack of paper sheets in a scroll area and paints the
 * sheets that meet the viewport. Page setup and zoom give the sheet's size in pixels; the stride
 * from one sheet to the next follows from it, and the scroll range, page jumps, reading position
 * and painting all count in strides. A change of zoom therefore has to drop the cached pictures
 * and renew the scroll bars before it brings the current page back. Slots and signals number pages
 * from 1, while the pagination and the picture map count from 0.
 */
#include "report/ReportPageView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace tb::report {

namespace {
constexpr int kGap = 16; // pixels around and between the pages
constexpr qreal kZoomStep = 1.25;
constexpr qreal kMinZoom = 0.1;
constexpr qreal kMaxZoom = 8.0;
} // namespace

ReportPageView::ReportPageView(QWidget* parent) : QAbstractScrollArea(parent) {
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
    setFocusPolicy(Qt::StrongFocus);
}

// The page setup comes first because its page height decides the pagination, and both are needed
// for the scroll range. The signal goes out even if the page was already 1, so listeners catch up
// with a new report.
void ReportPageView::setReport(const ReportEngine* engine, const QPageLayout& paper) {
    m_engine = engine;
    m_pictures.clear();
    if (m_engine) {
        m_setup = m_engine->pageSetup(m_engine->pageLayoutOn(paper));
        m_pages = m_engine->paginateIndex(m_setup.pageHeight);
    } else {
        m_setup = {};
        m_pages = {};
    }
    m_current = 1;
    updateZoomFromMode();
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit currentPageChanged(m_current);
}

std::vector<int> ReportPageView::pagesInMemory() const {
    std::vector<int> out;
    for (const auto& [index, picture] : m_pictures)
        out.push_back(index);
    return out;
}

QSizeF ReportPageView::paperPixels() const {
    const QSizeF points = m_setup.pageLayout.fullRect(QPageLayout::Point).size();
    const qreal perPoint = logicalDpiX() / 72.0 * m_zoom;
    return QSizeF(points.width() * perPoint, points.height() * perPoint);
}

// An A4 sheet, 842 points high, is 1122.67 pixels at 96 dpi and zoom 1.0, so the stride is 1123 +
// 16 = 1139. The gap keeps it above zero for the divisions by it.
int ReportPageView::pageStride() const {
    return int(std::lround(paperPixels().height())) + kGap;
}

QRect ReportPageView::pageRect(int index) const {
    const QSize paper = paperPixels().toSize();
    const int contentWidth = paper.width() + 2 * kGap;
    const int x = contentWidth > viewport()->width() ? kGap - horizontalScrollBar()->value()
                                                     : (viewport()->width() - paper.width()) / 2;
    const int y = kGap + index * pageStride() - verticalScrollBar()->value();
    return QRect(QPoint(x, y), paper);
}

void ReportPageView::updateZoomFromMode() {
    if (m_mode == ZoomMode::Custom || !m_engine)
        return;
    const QSizeF points = m_setup.pageLayout.fullRect(QPageLayout::Point).size();
    if (points.isEmpty())
        return;
    // With a viewport of 1000 x 700 and A4 at 96 dpi, the width allows 968 / 793.3 = 1.22 and the
    // height 668 / 1122.7 = 0.595; WholePage takes the smaller. A viewport narrower than its gaps
    // gives a negative zoom, which the clamp lifts to kMinZoom.
    const qreal perPoint = logicalDpiX() / 72.0;
    const qreal byWidth = (viewport()->width() - 2 * kGap) / (points.width() * perPoint);
    const qreal byHeight = (viewport()->height() - 2 * kGap) / (points.height() * perPoint);
    const qreal zoom = m_mode == ZoomMode::FitWidth ? byWidth : std::min(byWidth, byHeight);
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
}

void ReportPageView::updateScrollBars() {
    const QSize paper = paperPixels().toSize();
    // One gap above the first sheet and one below each, counted in 64 bits since a long report can
    // exceed an int.
    const qint64 contentHeight = qint64(m_pages.pageCount()) * pageStride() + kGap;
    const int contentWidth = paper.width() + 2 * kGap;
    QScrollBar* v = verticalScrollBar();
    v->setPageStep(viewport()->height());
    v->setRange(0, int(std::clamp<qint64>(contentHeight - viewport()->height(), 0, INT_MAX)));
    QScrollBar* h = horizontalScrollBar();
    h->setPageStep(viewport()->width());
    h->setRange(0, std::max(0, contentWidth - viewport()->width()));
}

void ReportPageView::setCurrentPage(int page) {
    if (m_pages.pageCount() == 0)
        return;
    page = std::clamp(page, 1, m_pages.pageCount());
    // The scroll bar stops short when the last pages fill less than the window, and followScroll()
    // would then report an earlier page than the one asked for. With stride 1139, three pages and
    // a viewport 2000 high, page 3 wants 2278 but gets 1433, which followScroll() would read as
    // page 2.
    m_jumping = true;
    verticalScrollBar()->setValue((page - 1) * pageStride());
    m_jumping = false;
    viewport()->update();
    if (page != m_current) {
        m_current = page;
        emit currentPageChanged(m_current);
    }
}

void ReportPageView::setZoom(qreal zoom) {
    m_mode = ZoomMode::Custom;
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    m_pictures.clear();
    updateScrollBars();
    setCurrentPage(m_current);
    viewport()->update();
}

void ReportPageView::zoomIn() {
    setZoom(m_zoom * kZoomStep);
}

void ReportPageView::zoomOut() {
    setZoom(m_zoom / kZoomStep);
}

void ReportPageView::fitToWidth() {
    m_mode = ZoomMode::FitWidth;
    m_pictures.clear();
    updateZoomFromMode();
    updateScrollBars();
    setCurrentPage(m_current);
    viewport()->update();
}

void ReportPageView::fitInView() {
    m_mode = ZoomMode::WholePage;
    m_pictures.clear();
    updateZoomFromMode();
    updateScrollBars();
    setCurrentPage(m_current);
    viewport()->update();
}

void ReportPageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const qreal before = m_zoom;
    updateZoomFromMode();
    // A resize that leaves the zoom alone, such as a change of height in FitWidth mode, keeps the
    // pictures.
    if (!qFuzzyCompare(before, m_zoom))
        m_pictures.clear();
    updateScrollBars();
    if (m_mode != ZoomMode::Custom)
        setCurrentPage(m_current);
}

void ReportPageView::scrollContentsBy(int, int) {
    viewport()->update();
    if (!m_jumping)
        followScroll();
}

void ReportPageView::followScroll() {
    if (m_pages.pageCount() == 0)
        return;
    // The page that holds the upper third of the window is the one being read.
    const int y = verticalScrollBar()->value() + viewport()->height() / 3;
    const int page = std::clamp(y / pageStride() + 1, 1, m_pages.pageCount());
    if (page != m_current) {
        m_current = page;
        emit currentPageChanged(m_current);
    }
}

QImage ReportPageView::paintPicture(int index) const {
    const qreal ratio = devicePixelRatioF();
    const QSizeF paper = paperPixels();
    // Sized in physical pixels so that text stays sharp on dense screens, while the painter works
    // in logical ones: at ratio 2 a sheet of 793.33 x 1122.67 gets 1587 x 2245.
    QImage picture((paper * ratio).toSize(), QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF full = m_setup.pageLayout.fullRect(QPageLayout::Point);
    const QRectF paint = m_setup.pageLayout.paintRect(QPageLayout::Point);
    // From twips of the paper to the picture's pixels, then to the margins, then the report's own fit.
    painter.scale(paper.width() / (full.width() * 20), paper.height() / (full.height() * 20));
    // Twenty twips make a point. Moving before the fit is applied keeps the margins at full size
    // when the report is shrunk.
    painter.translate(paint.left() * 20, paint.top() * 20);
    painter.scale(m_setup.fit, m_setup.fit);
    m_engine->paintPage(painter, m_engine->page(m_pages, index));
    return picture;
}

void ReportPageView::paintEvent(QPaintEvent*) {
    if (!m_engine || m_pages.pageCount() == 0)
        return;
    QPainter painter(viewport());
    const int stride = pageStride();
    const int first = std::max(0, (verticalScrollBar()->value() - kGap) / stride);
    std::map<int, QImage> inSight;
    for (int index = first; index < m_pages.pageCount(); ++index) {
        const QRect rect = pageRect(index);
        if (rect.top() >= viewport()->height())
            break;
        // The division for first counts the gap below a sheet as part of it, so that sheet may
        // already be gone: at value 1140 and stride 1139 index 0 is tried, but its bottom is -2.
        if (rect.bottom() < 0)
            continue;
        auto known = m_pictures.find(index);
        QImage picture = known != m_pictures.end() ? known->second : paintPicture(index);
        painter.fillRect(rect.translated(3, 3), QColor(0, 0, 0, 60)); // a shadow, to set the sheet off
        painter.drawImage(rect, picture);
        if (known == m_pictures.end())
            emit pagePainted(index + 1);
        inSight.emplace(index, std::move(picture));
    }
    // Pages out of sight are let go; a page scrolled back to is painted again.
    m_pictures = std::move(inSight);
}

} // namespace tb::report
