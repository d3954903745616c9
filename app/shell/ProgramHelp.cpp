/*
 * Installs one F1 filter for the application and looks the help file up again on every Show, so a
 * file put in place while the program runs is found.
 */
#include "shell/ProgramHelp.h"

#include "shell/HelpKeyFilter.h"

#include "core/ProgramFolder.h"
#include "widgets/HelpWindow.h"

#include <QApplication>
#include <QFileInfo>

namespace ProgramHelp {

namespace {
HelpKeyFilter* g_filter = nullptr;
} // namespace

void InstallHelpKey() {
    if (!g_filter && qApp) {
        // Owned by qApp; g_filter keeps a repeated call from installing a second one.
        g_filter = new HelpKeyFilter(qApp);
        qApp->installEventFilter(g_filter);
    }
}

QString HelpFile() {
    return tb::ProgramFolder::resolve(tb::ProgramFolder::helpName());
}

bool Show(QWidget* parent) {
    const QString file = HelpFile();
    if (!QFileInfo(file).isFile())
        return false;
    return tb::HelpWindow::open(parent, file);
}

} // namespace ProgramHelp
