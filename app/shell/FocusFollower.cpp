#include "shell/FocusFollower.h"

#include "common/FormParts.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// How far to move a scroll bar so that the span [low, high] lies within [0, size) with `margin` to spare;
// a span larger than the room shows its start.
int shiftToShow(int low, int high, int size, int margin) {
    if (high - low + 1 + 2 * margin > size || low - margin < 0)
        return low - margin;
    if (high + margin >= size)
        return high + margin - size + 1;
    return 0;
}

// Moves the scroll bars of `area` just far enough to show `widget` (inside its viewport) whole.
void scrollToShow(QAbstractScrollArea* area, QWidget* widget) {
    QWidget* viewport = area->viewport();
    const QRect rect(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    QScrollBar* across = area->horizontalScrollBar();
    QScrollBar* down = area->verticalScrollBar();
    across->setValue(across->value() +
                     shiftToShow(rect.left(), rect.right(), viewport->width(), FocusFollower::kMargin));
    down->setValue(down->value() +
                   shiftToShow(rect.top(), rect.bottom(), viewport->height(), FocusFollower::kMargin));
}

} // namespace

FocusFollower::FocusFollower(QMdiArea* area) : QObject(area), m_area(area) {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { Follow(now); });
}

void FocusFollower::Follow(QWidget* focused) {
    if (!focused || !m_area)
        return;
    // The control to show: the focused one, or the outermost list (or other scrolling control) it sits in.
    // A part of the form that scrolls its controls (the entries of a long form) shows the control first.
    QWidget* shown = focused;
    QScrollArea* scroll = nullptr;
    QList<QScrollArea*> parts;
    for (QWidget* up = focused->parentWidget(); up; up = up->parentWidget()) {
        if (up->objectName() == FormParts::kChildScrollName) {
            scroll = qobject_cast<QScrollArea*>(up);
            break;
        }
        // A popup or dialog of the form keeps its own place.
        if (up->isWindow())
            return;
        if (auto* part = qobject_cast<QScrollArea*>(up);
            part && part->widget() && part->widget()->isAncestorOf(shown)) {
            parts.append(part);
            continue;
        }
        if (qobject_cast<QAbstractScrollArea*>(up))
            shown = up;
    }
    if (!scroll || !scroll->widget())
        return;
    auto* window = qobject_cast<QMdiSubWindow*>(scroll->parentWidget());
    if (!window || window->mdiArea() != m_area)
        return;
    // The whole control, not only its text cursor (which is all the scroll area's own ensureWidgetVisible
    // looks at for a text field): the form's scroll area first, then the client area around the window.
    for (QScrollArea* part : parts)
        scrollToShow(part, shown);
    scrollToShow(scroll, shown);
    scrollToShow(m_area, shown);
}
