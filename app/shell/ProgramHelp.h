#pragma once

#include <QString>

class QWidget;

// The program-wide help file: set by the start-up, opened by F1 from any window of the program and by
// the Help menu. A missing or unreadable file opens nothing and reports nothing.
namespace ProgramHelp {

// Installs the F1 key for the whole program.
void InstallHelpKey();
// The help file of the program folder (tb::ProgramFolder::helpName()), found without regard to case.
QString HelpFile();

// Opens the help window on the help file; false (and nothing shown) when there is none to open.
bool Show(QWidget* parent);

} // namespace ProgramHelp
