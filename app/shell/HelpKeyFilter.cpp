/*
 * Turns a press of F1 without modifiers into a call of ProgramHelp::Show and consumes it even when
 * no help file opens; F1 with Shift, Ctrl or Alt passes on like other keys.
 */
#include "shell/HelpKeyFilter.h"

#include "shell/ProgramHelp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

bool HelpKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            auto* widget = qobject_cast<QWidget*>(watched);
            ProgramHelp::Show(widget ? widget->window() : QApplication::activeWindow());
            return true; // handled once, not again for every parent the key would travel through
        }
    }
    return QObject::eventFilter(watched, event);
}
