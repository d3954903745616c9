/*
 * Loads one visit's row into the shared rscmdBadge set, renders the badge layout from it on a
 * print queue, and closes the set on both ways out.
 */
#include "reports/BadgePrinting.h"

#include "common/ProgramGlobals.h"
#include "reports/BadgeLayout.h"
#include "reports/DataReport.h"

#include "data/Recordset.h"
#include "report/PrinterCheck.h"
#include "report/ReportEngine.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace BadgePrinting {

Outcome PrintBadge(const QString& visitorId, const QString& printerName, const BadgeLabel& label, int place) {
    DataReport& data = DataReport::Instance();
    // The order matters: the record count is read only once the set is known to be open.
    if (!data.cmdBadge(visitorId) || !DataReport::IsOpen(data.rscmdBadge) ||
        data.rscmdBadge->RecordCount() != 1) {
        DataReport::CloseSet(data.rscmdBadge);
        return Outcome::NotFound;
    }
    const QString queue = printerName.isEmpty() ? QPrinterInfo::defaultPrinterName() : printerName;
    // Failure is assumed; the outcome changes only after a valid printer and a render that returns
    // exactly 1.
    Outcome outcome = Outcome::PrinterError;
    if (!queue.isEmpty() && tb::report::printerReady(queue)) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(queue);
        printer.setDocName(QStringLiteral("Visitor badge %1").arg(visitorId));
        tb::report::ReportEngine engine(ReportLayouts::rptBadge(label, strCompany, place));
        // The engine gets a bare pointer, so the set is closed only after the engine's block has
        // ended.
        engine.setData(data.rscmdBadge.get());
        if (printer.isValid() && engine.render(&printer) == 1)
            outcome = Outcome::Printed;
    }
    DataReport::CloseSet(data.rscmdBadge);
    return outcome;
}

} // namespace BadgePrinting
