/*
 * Takes its answers from the system's list of print queues unless a probe is set; both questions
 * then get the probe's answer, and the queue name is ignored.
 */
#include "report/PrinterCheck.h"

#include "core/Prompt.h"

#include <QPrinterInfo>

namespace tb::report {

namespace {
// Built on first call, so a probe can be set however early.
std::function<bool()>& probe() {
    static std::function<bool()> instance;
    return instance;
}
} // namespace

bool printerAvailable() {
    if (probe())
        return probe()();
    // One queue is enough; its state is not looked at here.
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool printerReady(const QString& printerName) {
    if (probe())
        return probe()();
    const QPrinterInfo printer = QPrinterInfo::printerInfo(printerName);
    return !printer.isNull() && printer.state() != QPrinter::Error;
}

void setPrinterProbe(std::function<bool()> next) {
    probe() = std::move(next);
}

void ShowPrinterError() {
    PromptOk(QStringLiteral("Make sure your printer is ON and has paper! "), PromptIcon::Critical,
             QStringLiteral("Printer Error"));
}

} // namespace tb::report
