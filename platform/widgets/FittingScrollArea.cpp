/*
 * A vertically scrolling area that asks its layout for the size of its content, up to its own
 * maximum size. QScrollArea filters the events of the widget it holds, which is how eventFilter()
 * hears of layout changes.
 */
#include "widgets/FittingScrollArea.h"

#include <QEvent>
#include <QScrollBar>

namespace tb {

FittingScrollArea::FittingScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize FittingScrollArea::contentSize() const {
    const QWidget* content = widget();
    return content ? content->sizeHint().expandedTo(content->minimumSizeHint()) : QSize();
}

QSize FittingScrollArea::sizeHint() const {
    QSize size = contentSize();
    // Content 200 wide and 500 high under a maximum height of 300 will scroll, so the bar's width
    // is added; otherwise the bar would cover part of the content's width.
    if (size.height() > maximumHeight())
        size.rwidth() += verticalScrollBar()->sizeHint().width();
    const QMargins frame = contentsMargins();
    return size.grownBy(frame).boundedTo(maximumSize());
}

QSize FittingScrollArea::minimumSizeHint() const {
    // The width may not shrink below the hint because there is no horizontal bar; the height may,
    // since the content scrolls.
    return {sizeHint().width(), minimumHeight()};
}

bool FittingScrollArea::eventFilter(QObject* watched, QEvent* event) {
    // The content's own size hint changes with its font or its entries: ask for the new size.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

} // namespace tb
