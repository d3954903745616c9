#include "reports/ProfileLayout.h"

#include "reports/ReportParts.h"

using namespace tb::report;
using namespace ReportParts;

namespace ReportLayouts {

namespace {

constexpr int kWidth = 10620;

struct Pair {
    int top;
    const char* caption;
    const char* field;
    const char* format;
    int boxHeight; // 0: one line
};

void addPairs(ReportSection& detail, int captionLeft, int valueLeft, int valueRight,
              const QList<Pair>& pairs) {
    const int line = LineHeight(kHeadingFont);
    for (const Pair& pair : pairs) {
        detail.items << ReportItem::label(captionLeft, pair.top, valueLeft - captionLeft - 72, line,
                                          QString::fromLatin1(pair.caption), kHeadingFont);
        ReportItem value = ReportItem::field(
            valueLeft, pair.top, valueRight - valueLeft, pair.boxHeight > 0 ? pair.boxHeight : line,
            QString::fromLatin1(pair.field), kHeadingFont, Align::Left, QString::fromLatin1(pair.format));
        value.wordWrap = pair.boxHeight > 0;
        detail.items << value;
    }
}

} // namespace

ReportLayout rptProfile(Id which, const QString& company) {
    const bool out = which == Id::OutProfile;
    ReportLayout layout =
        Base(Name(which),
             out ? QStringLiteral(" - Visitor Profile - Checked Out") : QStringLiteral(" - Visitor Profile"),
             company, kWidth, QPageLayout::Portrait);

    layout.pageHeader.height = 1440;
    AddTitles(layout.pageHeader, 0, kWidth,
              out ? QStringLiteral("Checked Out - Visitor Profile") : QStringLiteral("Visitor Profile"), 576,
              1152, {8.25, false});
    layout.pageHeader.items << ReportItem::hline(0, 1430, kWidth);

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
    if (out) {
        addPairs(detail, 5904, 7056, kWidth,
                 {{144, "Date In", "CheckInDate", "MM/dd/yyyy", 0},
                  {432, "Time In", "CheckInTime", "h:mm AMPM", 0},
                  {720, "Date Out", "CheckOutDate", "MM/dd/yyyy", 0},
                  {1008, "Time Out", "CheckOutTime", "h:mm AMPM", 0},
                  {1296, "Telephone", "Phone1", "", 0},
                  {1584, "Email", "Email", "", 0},
                  {1872, "Reason", "Reason", "", 1290},
                  {3312, "Visiting", "Visiting", "", 1440}});
    } else {
        addPairs(detail, 5904, 7056, kWidth,
                 {{144, "Date In", "CheckInDate", "MM/dd/yyyy", 0},
                  {576, "Time In", "CheckInTime", "h:mm AMPM", 0},
                  {1008, "Telephone", "Phone1", "", 0},
                  {1440, "Email", "Email", "", 0},
                  {1872, "Reason", "Reason", "", 1290},
                  {3312, "Visiting", "Visiting", "", 1440}});
    }
    // Lines to write on by hand, and a shorter one to sign on.
    for (int y = 4896; y <= 9504; y += 288)
        detail.items << ReportItem::hline(0, y, kWidth);
    detail.items << ReportItem::hline(4320, 10224, kWidth - 4320);

    layout.pageFooter = PageFooter(0, kWidth);
    return layout;
}

} // namespace ReportLayouts
