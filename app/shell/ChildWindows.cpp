/*
 * Opens the working forms as child windows by handing each form's type to showChildWindow; the
 * form headers are needed just here, and main must point to a live window.
 */
#include "shell/ChildWindows.h"

#include "shell/frmMain.h"

#include "desk/frmCheckInVisitor.h"
#include "desk/frmCheckOutVisitor.h"
#include "maintenance/frmDeleteVisitors.h"
#include "profile/frmUpdateConfig.h"

namespace ChildWindows {

void ShowCheckIn(frmMain* main) {
    main->showChildWindow<frmCheckInVisitor>();
}

void ShowCheckOut(frmMain* main) {
    main->showChildWindow<frmCheckOutVisitor>();
}

void ShowUpdateConfig(frmMain* main) {
    main->showChildWindow<frmUpdateConfig>();
}

void ShowDeleteVisitors(frmMain* main) {
    main->showChildWindow<frmDeleteVisitors>();
}

} // namespace ChildWindows
