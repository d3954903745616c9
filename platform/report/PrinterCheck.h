#pragma once

#include <QString>

#include <functional>

namespace tb::report {

// Whether a printer can be reached: the system lists at least one print queue. Tests replace the probe
// (nullptr puts the system's back).
bool printerAvailable();
void setPrinterProbe(std::function<bool()> probe);

// Whether the named queue prints a job now: it exists and is not stopped. A stopped queue still takes jobs
// and holds them, which at the desk looks like a printer that swallowed the page. The test probe answers
// for this too.
bool printerReady(const QString& printerName);

// "Make sure your printer is ON and has paper! ", critical, titled "Printer Error": what the desk is told
// whenever a printer cannot be reached or a print fails.
void ShowPrinterError();

} // namespace tb::report
