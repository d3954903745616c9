/*
 * Works on ShortcutOverride, the event Qt sends to the focused widget before it tries the
 * shortcuts: a widget that accepts it gets the key as ordinary input. Stopping the event here for
 * the keys in m_keys leaves them to the shortcuts.
 */
#include "shell/MenuShortcutFilter.h"

#include <QKeyEvent>
#include <QWidget>

MenuShortcutFilter::MenuShortcutFilter(QWidget* mainWindow, QList<QKeySequence> keys, QObject* parent)
    : QObject(parent), m_mainWindow(mainWindow), m_keys(std::move(keys)) {}

bool MenuShortcutFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride || !m_mainWindow)
        return QObject::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_mainWindow)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    for (const QKeySequence& menuKey : m_keys) {
        // A menu key of two strokes is not matched, since `pressed` holds one.
        if (menuKey.matches(pressed) == QKeySequence::ExactMatch) {
            // Left unaccepted and kept from the field, the key goes on to the menu's shortcut.
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
