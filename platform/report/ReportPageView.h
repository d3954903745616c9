#pragma once

#include "report/ReportEngine.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <map>

namespace tb::report {

// The pages of a report one below the other, as on the desk. Only the pages in sight are painted, when
// they come into sight, and only those are kept; the page count and where each page begins are known
// beforehand by arithmetic, so a report of any length opens as fast as its first page paints.
class ReportPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode { FitWidth, WholePage, Custom };

    explicit ReportPageView(QWidget* parent = nullptr);

    // The report to show on the given paper; the engine must outlive the view or be set again.
    void setReport(const ReportEngine* engine, const QPageLayout& paper);

    int pageCount() const { return m_pages.pageCount(); }
    int currentPage() const { return m_current; } // 1-based
    ZoomMode zoomMode() const { return m_mode; }
    qreal zoom() const { return m_zoom; } // 1.0 shows the page at its real size on this screen

    // The pages held as pictures (0-based), those in sight.
    std::vector<int> pagesInMemory() const;

public slots:
    void setCurrentPage(int page); // 1-based; brings the page's top into sight
    void fitToWidth();
    void fitInView();
    void zoomIn();
    void zoomOut();
    void setZoom(qreal zoom);

signals:
    void currentPageChanged(int page);
    void pagePainted(int page); // 1-based, when its picture is first made

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSizeF paperPixels() const; // at the current zoom, in device-independent pixels
    int pageStride() const;
    QRect pageRect(int index) const; // in viewport coordinates
    void updateZoomFromMode();
    void updateScrollBars();
    void followScroll();
    QImage paintPicture(int index) const;

    const ReportEngine* m_engine = nullptr;
    PageSetup m_setup;
    Pagination m_pages;
    ZoomMode m_mode = ZoomMode::FitWidth;
    qreal m_zoom = 1.0;
    int m_current = 1;
    bool m_jumping = false;
    std::map<int, QImage> m_pictures;
};

} // namespace tb::report
