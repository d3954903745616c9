#pragma once

#include "reports/ReportLayouts.h"

namespace ReportLayouts {

// The one-page visitor profile printed after a check-in and after a check-out (the summary is unused).
tb::report::ReportLayout rptInProfile(const ReportEntry& report, const QString& company,
                                      const QString& summary);
tb::report::ReportLayout rptOutProfile(const ReportEntry& report, const QString& company,
                                       const QString& summary);

} // namespace ReportLayouts
