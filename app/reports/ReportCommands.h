#pragma once

#include "common/ProfilePrinter.h"
#include "reports/ReportLayouts.h"

#include <QString>

namespace tb::report {
class ReportPreview;
}

// The report commands of the Reports menu and the visitor profile offered after a check-in or check-out.
namespace ReportCommands {

using Profile = VisitorProfile;

// A list of the Reports menu: checks for rows (the entry's message when there are none), then shows the
// list in its preview window.
void ShowList(ReportLayouts::Id id);

// "Current Visitors Not Checked Out", "Checked Out Visitors Over Past 365 Days",
// "Visitors By Reason For Visit".
void ShowCurrentVisitors();
void ShowCheckedOutVisitors();
void ShowVisitsByReason();

// Asks "Do you want to print a Visitor profile? " and on Yes shows the profile of the visit.
void PrintVisitorProfile(Profile which, const QString& visitorId);

// The open preview window of a report ("rptCurrentVisitors", "rptCheckedOut", "rptReason", "rptInProfile",
// "rptOutProfile"), or nullptr when none is open.
tb::report::ReportPreview* OpenPreview(const QString& reportName);

// Closes every report preview and releases the report data (used when the program ends).
void ReleaseReports();

} // namespace ReportCommands
