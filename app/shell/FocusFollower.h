#pragma once

#include <QObject>
#include <QPointer>

class QMdiArea;
class QWidget;

// Keeps the focused control of a working window in sight. A fixed form may be taller or wider than what
// shows of it (squeezed by tiling into its scroll area, or larger than the main window's client area), and
// a clerk who moves on with Tab or Enter must see the control the focus lands on: the form's scroll area,
// and then the client area, scroll just far enough to show it with a small margin. A list inside a form
// is shown as a whole control; the rows it scrolls itself are its own business.
class FocusFollower : public QObject {
    Q_OBJECT
public:
    // Follows the focus inside the child windows of `area` only.
    explicit FocusFollower(QMdiArea* area);

    // Room left between the control and the edge it is scrolled to.
    static constexpr int kMargin = 8;

    // Scrolls what needs scrolling to show `focused`; nothing when it is not inside a child window's
    // scroll area of this client area.
    void Follow(QWidget* focused);

private:
    QPointer<QMdiArea> m_area;
};
