/*
 * Paints the client area itself, without calling QMdiArea's own painting, and places minimized
 * child windows by hand, in the order they were created.
 */
#include "shell/MdiClientArea.h"

#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>

MdiClientArea::MdiClientArea(QWidget* parent) : QMdiArea(parent) {
    setBackground(Qt::white);
}

void MdiClientArea::setBackgroundPicture(const QImage& picture) {
    m_picture = picture;
    viewport()->update();
}

void MdiClientArea::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::white);
    if (!m_picture.isNull())
        painter.drawImage(QPoint(0, 0), m_picture);
}

void MdiClientArea::arrangeIcons() {
    const QRect area = viewport()->rect();
    int x = 0;
    int bottom = area.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* window : subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isMinimized() || !window->isVisible())
            continue;
        const QSize size = window->size();
        // The test x > 0 lets a window wider than the area keep a row of its own. In an area 400
        // wide, windows 160 wide stand at 0 and 160; the third would reach 480, so it starts the
        // row above.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            bottom -= rowHeight;
            rowHeight = 0;
        }
        window->move(x, bottom - size.height());
        x += size.width();
        rowHeight = qMax(rowHeight, size.height());
    }
}
