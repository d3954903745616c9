#pragma once

#include <QString>

// The program's own error log, bin/error.log below the program folder, written only by the start-up.
// Plain text in the system's code page, every line ended by CR LF.
namespace StartupErrorLog {

QString RuleLine();    // "%", 51 hyphens, "%"
QString SpacerLine();  // "%", 51 blanks, "%"
QString HeadingLine(); // 11 blanks, "Tallowbrook - Error Log"

// The lines of one entry, without line ends: spacer, date line, procedure, "---", description, rule.
QStringList EntryLines(int number, const QString& description);

// Appends one entry, creating the file with rule, heading and rule when it is new. False when the log
// cannot be written (the entry is then lost, never the start-up's message).
bool Write(int number, const QString& description);

} // namespace StartupErrorLog
