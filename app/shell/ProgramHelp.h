#pragma once

#include <QString>

class QWidget;

// The program-wide help file: set by the start-up, opened by F1 from any window of the program and by
// the Help menu. A missing or unreadable file opens nothing and reports nothing.
namespace ProgramHelp {

// The file below the program folder, spelt as the start-up names it ("Help\\tallowbrook help.chm");
// found without regard to case when it is opened. Installs the F1 key for the whole program.
void SetHelpFile(const QString& relative);
QString HelpFile(); // the resolved path; empty before SetHelpFile

// Opens the help window on the help file; false (and nothing shown) when there is none to open.
bool Show(QWidget* parent);

} // namespace ProgramHelp
