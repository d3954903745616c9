#pragma once

#include "reports/BadgeLabel.h"

#include <QString>

namespace BadgePrinting {

enum class Outcome { Printed, NotFound, PrinterError };

// Prints the badge of a visit still in the building on a print queue (empty: the system's default) without
// a dialog, on the given label (at the given place of a sheet). NotFound when no visit in the building has
// that VisitorID; PrinterError when the queue is missing or stopped, or the job is not taken. Nothing is
// shown: the caller says what fits where it was asked.
Outcome PrintBadge(const QString& visitorId, const QString& printerName, const BadgeLabel& label,
                   int place = 0);

} // namespace BadgePrinting
