#pragma once

class frmMain;

// The working windows the menus open as child windows of the main window, one place for all of them.
namespace ChildWindows {

void ShowCheckIn(frmMain* main);
void ShowCheckOut(frmMain* main);
void ShowUpdateConfig(frmMain* main);
void ShowDeleteVisitors(frmMain* main);

} // namespace ChildWindows
