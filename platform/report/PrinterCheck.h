#pragma once

#include <functional>

namespace tb::report {

// Whether a printer can be reached: the system lists at least one print queue. Tests replace the probe
// (nullptr puts the system's back).
bool printerAvailable();
void setPrinterProbe(std::function<bool()> probe);

} // namespace tb::report
