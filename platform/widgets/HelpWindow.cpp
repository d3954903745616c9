/*
 * Keeps a single help window through a QPointer, which becomes null by itself when the window is
 * deleted on closing, so the next call builds a new one. An open window is reused, and loads again
 * only for another file.
 */
#include "widgets/HelpWindow.h"

#include "widgets/HelpViewer.h"

#include <QPointer>

namespace tb {

namespace {
QPointer<HelpViewer> s_viewer; // the one help window, while it is open
}

bool HelpWindow::open(QWidget* parent, const QString& chmFile) {
    if (s_viewer != nullptr) {
        if (s_viewer->file() != chmFile && !s_viewer->load(chmFile))
            return false;
    } else {
        auto* viewer = new HelpViewer(parent);
        if (!viewer->load(chmFile)) {
            // The window was never shown, so no close would delete it.
            delete viewer;
            return false;
        }
        s_viewer = viewer;
        viewer->placeBeside(parent);
    }
    s_viewer->show();
    s_viewer->raise();
    s_viewer->activateWindow();
    return true;
}

} // namespace tb
