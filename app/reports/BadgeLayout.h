#pragma once

#include "reports/BadgeLabel.h"

#include "report/ReportDescription.h"

namespace ReportLayouts {

// The visitor badge over a visit's profile row (FullName, Company, Visiting, CheckInDate, CheckInTime,
// VisitorID): the company's name, "VISITOR", the visitor's name large (its font shrinks until the name fits
// two lines, so it is never cut), the visitor's company, who is visited, when the visitor came in, and the
// VisitorID as text and as a barcode (Code 128, or a QR code where the badge is too narrow for the bars; see
// report/Barcode.h). A tall badge stacks it all; a wide one puts the company and "VISITOR" on one line and
// the small lines in two columns. On a sheet the badge is drawn at the place given (see BadgeLabel).
tb::report::ReportLayout rptBadge(const BadgeLabel& label, const QString& company, int place = 0);

} // namespace ReportLayouts
