#pragma once

#include <QObject>

class QWidget;

namespace tb {

// Gives the keyboard back to a window when a modal window over it closes (a message box, a dialog, the
// print and file dialogs). A window manager does that; where none runs (a kiosk's bare X server, a
// virtual display) nothing made the window active again, and the keys went nowhere until a window was
// given the focus from outside, which a click did not do. With a window manager this changes nothing:
// it acts only when, after a modal window has hidden, no window of the program is active, and then
// activates the window the modal one belonged to, as the window manager would.
class ModalFocusKeeper : public QObject {
public:
    // Watches every window of the application from now on.
    static void Install();

    // The window to give the keyboard to: `owner` while it is visible, else the program's visible main
    // window; nullptr when there is none.
    static QWidget* TargetFor(QWidget* owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tb
