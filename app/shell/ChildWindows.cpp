#include "shell/ChildWindows.h"

#include "shell/frmMain.h"

#include "maintenance/frmDeleteVisitors.h"
#include "profile/frmUpdateConfig.h"

namespace ChildWindows {

void ShowCheckIn(frmMain* main) {
    // PENDING: the check-in form joins here when app/desk has it.
    (void)main;
}

void ShowCheckOut(frmMain* main) {
    // PENDING: the check-out form joins here when app/desk has it.
    (void)main;
}

void ShowUpdateConfig(frmMain* main) {
    main->showChildWindow<frmUpdateConfig>();
}

void ShowDeleteVisitors(frmMain* main) {
    main->showChildWindow<frmDeleteVisitors>();
}

} // namespace ChildWindows
