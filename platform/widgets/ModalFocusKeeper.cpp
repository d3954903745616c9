/*
 * Watches the application's events for a modal window being hidden, then checks from a zero timer
 * whether a window of the program is active and, if not, activates the one TargetFor() picks. The
 * filter returns false throughout, so it never holds an event back.
 */
#include "widgets/ModalFocusKeeper.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

namespace tb {

void ModalFocusKeeper::Install() {
    static ModalFocusKeeper* keeper = nullptr;
    if (!keeper) {
        keeper = new ModalFocusKeeper;
        // As a child of the application object the keeper is deleted with it.
        keeper->setParent(qApp);
        qApp->installEventFilter(keeper);
    }
}

QWidget* ModalFocusKeeper::TargetFor(QWidget* owner) {
    if (owner && owner->isVisible())
        return owner->window();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && qobject_cast<QMainWindow*>(window))
            return window;
    }
    return nullptr;
}

bool ModalFocusKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Hide || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || !widget->isModal())
        return false;
    // Once the hiding is over: a window manager has by then had its turn to make a window active.
    QPointer<QWidget> owner = widget->parentWidget();
    // The owner may be deleted before the timer fires; the QPointer is then null and TargetFor()
    // looks for a visible main window instead.
    QTimer::singleShot(0, this, [owner] {
        if (QApplication::activeWindow() || QApplication::activeModalWidget())
            return;
        if (QWidget* target = TargetFor(owner))
            target->activateWindow();
    });
    return false;
}

} // namespace tb
