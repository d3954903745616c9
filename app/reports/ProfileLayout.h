#pragma once

#include "reports/ReportLayouts.h"

namespace ReportLayouts {

// The one-page visitor profile printed after a check-in (InProfile) or a check-out (OutProfile).
tb::report::ReportLayout rptProfile(Id which, const QString& company);

} // namespace ReportLayouts
