#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Gives the main window's menu shortcuts precedence over the text fields of its child windows: a focused
// line edit would otherwise take Ctrl+X and Ctrl+V as its own cut and paste. Only keys pressed inside the
// main window are affected; other windows (the help window, a dialog) keep their keys.
class MenuShortcutFilter : public QObject {
    Q_OBJECT
public:
    MenuShortcutFilter(QWidget* mainWindow, QList<QKeySequence> keys, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_mainWindow;
    QList<QKeySequence> m_keys;
};
