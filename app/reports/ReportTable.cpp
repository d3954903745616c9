/*
 * Holds the fixed description of the reports: what each command selects, how the result is
 * printed, which check comes before a list and what is said when it finds nothing. The entries are
 * built once, on first use, and handed out as const references, so callers read the same objects
 * and need no copies. Entry uses the id as an index, which ties the order of the table to the
 * order of ReportLayouts::Id. Two pointers in an entry lead on to other units: layout to the
 * function that builds the bands, and records to a member of DataReport.
 */
#include "reports/ReportTable.h"

#include "reports/DataReport.h"
#include "reports/ProfileLayout.h"

#include "VisitorSchema.h"
#include "visit.h"

#include <array>

using ReportLayouts::Id;
using tb::report::Align;

namespace ReportTable {

namespace {

// The fixed forms for date and time columns. A column whose format is left empty, like the date
// and time out of rptCheckedOut, passes an empty format on to its field.
const QString kUsDate = QStringLiteral("MM/dd/yyyy");
const QString kTime12 = QStringLiteral("h:mm AMPM");
// These strings are constructed during static initialisation and copied into the table on its
// first use. All and Entry must therefore not be called from a static initialiser in another
// source file, which might run before the strings exist.
const QString kVisitors = QStringLiteral("tblVisitor");
// Shared by the list of past checkouts and the list by reason, although the two use different
// checks, so a change of wording shows in both.
const QString kNoCheckedOut = QStringLiteral("No Checked Out Visitor Records Were Found! ");
// What a profile reads of its one visit.
const QString kProfileFields = QStringLiteral(
    "FullName, Company,Badge, Add1, City, State, Zip, Country, Email, Phone1, Reason, Visiting, CheckInDate, "
    "CheckInTime");

// A new report needs a new value in ReportLayouts::Id, a higher kReportCount and an entry at the
// matching position. With the count raised but no entry written, the array would still compile,
// its last element filled with defaults and a null layout pointer. The static inside the function
// is initialised once even when several threads make the first call together, and references to
// its elements stay valid until the program ends.
const std::array<ReportEntry, ReportLayouts::kReportCount>& table() {
    // The named members must stand in the order in which ReportEntry declares them, as the
    // language requires; those left out keep the defaults of the struct, such as landscape, a list
    // preview and no parameter. Where a condition holds a "?", the entry also names the parameter
    // that fills it. Each list has one boundary more than it has columns, and its last boundary
    // stays within the width: 11952 of 13000, and 13824 of 14000 for the other two. The profiles
    // have no columns, boundaries or date field, so they get no summary line.
    static const std::array<ReportEntry, ReportLayouts::kReportCount> the = {
        ReportEntry{
            .id = Id::CurrentVisitors,
            .name = QStringLiteral("rptCurrentVisitors"),
            .command = QStringLiteral("cmdCurrentVisitors"),
            .fields = QStringLiteral(
                "Badge, Company, FullName, CheckInDate, Visiting, CheckInTime, Reason, CheckedOut"),
            .table = kVisitors,
            .where = QStringLiteral("CheckedOut = 'NO'"),
            .orderBy = QStringLiteral("FullName"),
            .dateField = QStringLiteral("CheckInDate"),
            .captionSuffix = QStringLiteral(" - Current Visitors"),
            .width = 13000,
            .heading = QStringLiteral("Current Visitors Not Checked Out"),
            .columns = {{QStringLiteral("Badge #"), QStringLiteral("Badge"), {}},
                        {QStringLiteral("Visitor Name"), QStringLiteral("FullName"), {}},
                        {QStringLiteral("Visiting (Person / Dept)"), QStringLiteral("Visiting"), {}},
                        {QStringLiteral("Date In"), QStringLiteral("CheckInDate"), kUsDate},
                        {QStringLiteral("Time In"), QStringLiteral("CheckInTime"), kTime12},
                        {QStringLiteral("Reason For Visit"), QStringLiteral("Reason"), {}}},
            .boundaries = {144, 1440, 4320, 7200, 8496, 9792, 11952},
            .layout = &ReportLayouts::rptCurrentVisitors,
            .check = Visit::Present,
            .emptyMessage = QStringLiteral("No Current Visitor Records Were Found! "),
            .fileTitle = QStringLiteral("Current visitors"),
            .records = &DataReport::rscmdCurrentVisitors,
        },
        // The list speaks of the past 365 days, so it stops there (the lower bound is bound as a date).
        // The check before it counts every checked-out visit, so the list may still be empty.
        ReportEntry{
            .id = Id::CheckedOut,
            .name = QStringLiteral("rptCheckedOut"),
            .command = QStringLiteral("cmdCheckedOut"),
            .fields =
                QStringLiteral("Badge, FullName, Company, Visiting, Reason, CheckOutDate, CheckoutTime, "
                               "CheckedOut, VisitorID"),
            .table = kVisitors,
            .where = QStringLiteral("CheckOutDate < Now() + 1 AND CheckOutDate >= ? AND CheckedOut = 'YES'"),
            .newestFirst = true,
            .parameter = ReportEntry::Parameter::PastYear,
            .dateField = QStringLiteral("CheckOutDate"),
            .captionSuffix = QStringLiteral(" - Checkout Visitors Over Past Year"),
            .width = 14000,
            .heading = QStringLiteral("Visitors Checked Out Over Past 365 Days"),
            // The date and time out print in their default text form, centred.
            .columns = {{QStringLiteral("Badge #"), QStringLiteral("Badge"), {}},
                        {QStringLiteral("Visitor Name"), QStringLiteral("FullName"), {}},
                        {QStringLiteral("Company"), QStringLiteral("Company"), {}},
                        {QStringLiteral("Visiting (Person / Dept)"), QStringLiteral("Visiting"), {}},
                        {QStringLiteral("Reason For Visit"), QStringLiteral("Reason"), {}},
                        {QStringLiteral("Date Out"), QStringLiteral("CheckOutDate"), {}, Align::Center},
                        {QStringLiteral("Time Out"), QStringLiteral("CheckOutTime"), {}, Align::Center}},
            .boundaries = {144, 1440, 4032, 6624, 9072, 11232, 12528, 13824},
            .layout = &ReportLayouts::rptCheckedOut,
            .check = Visit::CheckedOutBeforeTomorrow,
            .emptyMessage = kNoCheckedOut,
            .fileTitle = QStringLiteral("Checked out visitors"),
            .records = &DataReport::rscmdCheckedOut,
        },
        // The command reads the visits through the index of the checked-out ones, so visits of one name
        // come in the order of that index: date out, then VisitorID.
        ReportEntry{
            .id = Id::Reason,
            .name = QStringLiteral("rptReason"),
            .command = QStringLiteral("cmdReason_Grouping"),
            .fields = QStringLiteral("VisitorID, Reason, Visiting, FullName, Company, CheckInDate, "
                                     "CheckInTime, CheckOutDate, CheckOutTime"),
            .table = kVisitors,
            .where = QStringLiteral("CheckedOut = 'YES'"),
            .orderBy = QStringLiteral("FullName"),
            .groupField = QStringLiteral("Reason"),
            .chapter = QStringLiteral("cmdReason"),
            .countedField = QStringLiteral("FullName"),
            .tieField = QStringLiteral("VisitorID"),
            .listIndex = QString::fromLatin1(VisitorSchema::kReasonListIndex),
            .holdsListIndex = &VisitorSchema::HoldsReasonListIndex,
            .dateField = QStringLiteral("CheckOutDate"),
            .captionSuffix = QStringLiteral(" - Visitor By Reason For Visit"),
            .width = 14000,
            .heading = QStringLiteral("Visits By Reason For Visit"),
            .columns = {{QStringLiteral("Visitor"), QStringLiteral("FullName"), {}},
                        {QStringLiteral("Company"), QStringLiteral("Company"), {}},
                        {QStringLiteral("Visited"), QStringLiteral("Visiting"), {}},
                        {QStringLiteral("Date In"), QStringLiteral("CheckInDate"), kUsDate},
                        {QStringLiteral("Time In"), QStringLiteral("CheckInTime"), kTime12},
                        {QStringLiteral("Date Out"), QStringLiteral("CheckOutDate"), kUsDate},
                        {QStringLiteral("Time Out"), QStringLiteral("CheckOutTime"), kTime12}},
            .boundaries = {144, 2880, 5760, 8640, 9936, 11232, 12528, 13824},
            .layout = &ReportLayouts::rptReason,
            .check = Visit::CheckedOut,
            .emptyMessage = kNoCheckedOut,
            .fileTitle = QStringLiteral("Visitors by reason"),
            .records = &DataReport::rscmdReason_Grouping,
        },
        ReportEntry{
            .id = Id::InProfile,
            .name = QStringLiteral("rptInProfile"),
            .command = QStringLiteral("cmdProfile"),
            .fields = kProfileFields + QStringLiteral(", VisitorID"),
            .table = kVisitors,
            .where = QStringLiteral("VisitorID = ? AND CheckedOut = 'NO'"),
            .parameter = ReportEntry::Parameter::VisitorId,
            .captionSuffix = QStringLiteral(" - Visitor Profile"),
            .width = 10620,
            .orientation = QPageLayout::Portrait,
            .heading = QStringLiteral("Visitor Profile"),
            .layout = &ReportLayouts::rptInProfile,
            .preview = ReportEntry::Preview::Paper,
            .fileTitle = QStringLiteral("Visitor profile"),
            .records = &DataReport::rscmdProfile,
        },
        ReportEntry{
            .id = Id::OutProfile,
            .name = QStringLiteral("rptOutProfile"),
            .command = QStringLiteral("cmdOutProfile"),
            .fields = kProfileFields + QStringLiteral(", CheckOutDate, CheckOutTime, VisitorID"),
            .table = kVisitors,
            .where = QStringLiteral("VisitorID = ? AND CheckedOut = 'YES'"),
            .parameter = ReportEntry::Parameter::VisitorId,
            .captionSuffix = QStringLiteral(" - Visitor Profile - Checked Out"),
            .width = 10620,
            .orientation = QPageLayout::Portrait,
            .heading = QStringLiteral("Checked Out - Visitor Profile"),
            .layout = &ReportLayouts::rptOutProfile,
            .preview = ReportEntry::Preview::Paper,
            .fileTitle = QStringLiteral("Visitor profile"),
            .records = &DataReport::rscmdOutProfile,
        },
    };
    return the;
}

} // namespace

// The span points into the static table and owns nothing; it can be kept, and the entries come in
// the order of the ids.
std::span<const ReportEntry> All() {
    return table();
}

const ReportEntry& Entry(Id id) {
    // The id is the position: CheckedOut has the value 1 and gives the second entry. A value past
    // the end makes at() throw std::out_of_range instead of reading beyond the array.
    const ReportEntry& entry = table().at(std::size_t(id));
    // Catches entries that were put in a different order from the ids, which would otherwise give
    // one report the statement and layout of another. The check is active in debug builds; a
    // release build normally leaves it out.
    Q_ASSERT(entry.id == id);
    return entry;
}

} // namespace ReportTable
