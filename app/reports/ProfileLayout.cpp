#include "reports/ProfileLayout.h"

#include "reports/ReportParts.h"
#include "reports/ReportTable.h"

#include <algorithm>

using namespace tb::report;
using namespace ReportParts;

namespace ReportLayouts {

namespace {

struct Pair {
    int top;
    const char* caption;
    const char* field;
    const char* format;
    int boxHeight; // 0: down to the next caption
};

void addPairs(ReportSection& detail, int captionLeft, int valueLeft, int valueRight,
              const QList<Pair>& pairs) {
    const int line = LineHeight(kHeadingFont);
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const Pair& pair = pairs[i];
        detail.items << ReportItem::label(captionLeft, pair.top, valueLeft - captionLeft - 72, line,
                                          QString::fromLatin1(pair.caption), kHeadingFont);
        // A value that does not fit its line goes on in the room down to the next caption (the last of a
        // block has the same room as the others).
        int box = pair.boxHeight;
        if (box == 0)
            box = i + 1 < pairs.size() ? pairs[i + 1].top - pair.top : pairs[i].top - pairs[i - 1].top;
        ReportItem value = ReportItem::field(valueLeft, pair.top, valueRight - valueLeft, std::max(box, line),
                                             QString::fromLatin1(pair.field), kHeadingFont, Align::Left,
                                             QString::fromLatin1(pair.format));
        value.wordWrap = true;
        detail.items << value;
    }
}

// The page of either profile: the visit's left block, its right block of dates, telephone, email,
// reason and person visited, and lines to write on.
ReportLayout profile(const ReportEntry& report, const QString& company, const QList<Pair>& right) {
    const int width = report.width;
    ReportLayout layout = Base(report, company);

    layout.pageHeader.height = 1440;
    AddTitles(layout.pageHeader, 0, width, report.heading, 576, 1152, {8.25, false});
    layout.pageHeader.items << ReportItem::hline(0, 1430, width);

    ReportSection& detail = layout.detail;
    detail.height = 10230;
    addPairs(detail, 144, 1440, 5760,
             {{144, "Visitor", "FullName", "", 0},
              {576, "Company", "Company", "", 0},
              {1008, "Badge", "Badge", "", 0},
              {1440, "Address", "Add1", "", 0},
              {1872, "City", "City", "", 0},
              {2304, "State/Prov", "State", "", 0},
              {2736, "Postal Code", "Zip", "", 0},
              {3168, "Country", "Country", "", 0}});
    addPairs(detail, 5904, 7056, width, right);
    // Lines to write on by hand, and a shorter one to sign on.
    for (int y = 4896; y <= 9504; y += 288)
        detail.items << ReportItem::hline(0, y, width);
    detail.items << ReportItem::hline(4320, 10224, width - 4320);

    layout.pageFooter = PageFooter(0, width);
    return layout;
}

} // namespace

ReportLayout rptInProfile(const ReportEntry& report, const QString& company, const QString&) {
    return profile(report, company,
                   {{144, "Date In", "CheckInDate", "MM/dd/yyyy", 0},
                    {576, "Time In", "CheckInTime", "h:mm AMPM", 0},
                    {1008, "Telephone", "Phone1", "", 0},
                    {1440, "Email", "Email", "", 0},
                    {1872, "Reason", "Reason", "", 1290},
                    {3312, "Visiting", "Visiting", "", 1440}});
}

ReportLayout rptOutProfile(const ReportEntry& report, const QString& company, const QString&) {
    return profile(report, company,
                   {{144, "Date In", "CheckInDate", "MM/dd/yyyy", 0},
                    {432, "Time In", "CheckInTime", "h:mm AMPM", 0},
                    {720, "Date Out", "CheckOutDate", "MM/dd/yyyy", 0},
                    {1008, "Time Out", "CheckOutTime", "h:mm AMPM", 0},
                    {1296, "Telephone", "Phone1", "", 0},
                    {1584, "Email", "Email", "", 0},
                    {1872, "Reason", "Reason", "", 1290},
                    {3312, "Visiting", "Visiting", "", 1440}});
}

} // namespace ReportLayouts
