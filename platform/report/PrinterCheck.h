#pragma once

#include <functional>

namespace tb::report {

// Whether a printer can be reached: the system lists at least one print queue. Tests replace the probe
// (nullptr puts the system's back).
bool printerAvailable();
void setPrinterProbe(std::function<bool()> probe);

// "Make sure your printer is ON and has paper! ", critical, titled "Printer Error": what the desk is told
// whenever a printer cannot be reached or a print fails.
void ShowPrinterError();

} // namespace tb::report
