#include "shell/ProgramHelp.h"

#include "shell/HelpKeyFilter.h"

#include "core/ProgramFolder.h"
#include "widgets/HelpWindow.h"

#include <QApplication>
#include <QFileInfo>

namespace ProgramHelp {

namespace {
QString g_relative;
HelpKeyFilter* g_filter = nullptr;
} // namespace

void SetHelpFile(const QString& relative) {
    g_relative = relative;
    if (!g_filter && qApp) {
        g_filter = new HelpKeyFilter(qApp);
        qApp->installEventFilter(g_filter);
    }
}

QString HelpFile() {
    if (g_relative.isEmpty())
        return {};
    return tb::ProgramFolder::resolve(g_relative);
}

bool Show(QWidget* parent) {
    const QString file = HelpFile();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    return tb::HelpWindow::open(parent, file);
}

} // namespace ProgramHelp
