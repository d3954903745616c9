#include "report/PrinterCheck.h"

#include <QPrinterInfo>

namespace tb::report {

namespace {
std::function<bool()>& probe() {
    static std::function<bool()> instance;
    return instance;
}
} // namespace

bool printerAvailable() {
    if (probe())
        return probe()();
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

void setPrinterProbe(std::function<bool()> next) {
    probe() = std::move(next);
}

} // namespace tb::report
