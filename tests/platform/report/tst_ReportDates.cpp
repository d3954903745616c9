#include "report/ReportEngine.h"

#include "MockClock.h"
#include "core/JetDate.h"
#include "data/Recordset.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace tb::report;

namespace {

// The dates a report prints in each locale the tests run in (see CMakeLists.txt): "%D", the day of
// printing in the system's long form, and a date field without a format of its own, in the short form
// with a four-digit year. The named forms of a field stay fixed.
struct LocaleDates {
    const char* locale;
    const char* printedOn; // %D on 17 December 2026
    const char* field;     // a date alone, 4 March 2026
};

const LocaleDates kLocales[] = {
    {"C", "Thursday, 17 December 2026", "4 Mar 2026"},
    {"en_US", "Thursday, December 17, 2026", "3/4/2026"},
    {"en_GB", "Thursday, 17 December 2026", "04/03/2026"},
    {"de_DE", "Donnerstag, 17. Dezember 2026", "04.03.2026"},
    {"ja_JP", "2026年12月17日木曜日", "2026/03/04"},
};

// The text a detail field prints for 4 March 2026 13:05 in that format.
QString printedField(const QString& format) {
    tb::Recordset rows;
    rows.setFields({QStringLiteral("When")}, {true});
    rows.beginRow();
    rows.addReal(tb::JetDate::fromParts(QDate(2026, 3, 4), format.isEmpty() ? QTime(0, 0) : QTime(13, 5)));
    rows.endRow();
    ReportLayout layout;
    layout.width = 10000;
    layout.detail.height = 500;
    layout.detail.items = {
        ReportItem::field(0, 0, 5000, 500, QStringLiteral("When"), {8.25, false}, Align::Left, format)};
    ReportEngine engine(layout);
    engine.setData(&rows);
    const auto pages = engine.paginate(10000);
    if (pages.empty())
        return QStringLiteral("<no page>");
    for (const PlacedItem& item : engine.placeItems(pages.at(0))) {
        if (item.band == BandKind::Detail)
            return item.text;
    }
    return QStringLiteral("<no field>");
}

TEST(ReportDates, FollowTheLocaleAndNamedFormsStayFixed) {
    const QString name = QLocale::system().name();
    const LocaleDates* dates = nullptr;
    for (const LocaleDates& row : kLocales) {
        if (name == QLatin1String(row.locale))
            dates = &row;
    }
    ASSERT_NE(dates, nullptr) << "no expected dates for the locale " << name.toStdString();

    MockClock clock(QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
    ReportLayout layout;
    layout.title = QStringLiteral("Acme Corp");
    ReportEngine engine(layout);
    EXPECT_EQ(engine.expandCodes(QStringLiteral("%D")), QString::fromUtf8(dates->printedOn));

    EXPECT_EQ(printedField(QString()), QString::fromUtf8(dates->field));
    EXPECT_EQ(printedField(QStringLiteral("MM/dd/yyyy")), QStringLiteral("03/04/2026"));
    EXPECT_EQ(printedField(QStringLiteral("h:mm AMPM")), QStringLiteral("1:05 PM"));
}

} // namespace
