/*
 * Checks the printed reports from two sides: as settings and placed items that ReportLayouts and
 * ReportEngine hand out, and as text read back from a PDF that was really rendered. The database
 * tests store visits through the fixture, run a DataReport command, and pass the resulting
 * recordset to an engine, which needs its layout first and its data next before it can paginate or
 * paint. Where words and their order matter they go through render and regular expressions; where
 * positions, blanks or cut texts matter they look at PlacedItems instead. One parameterised test
 * joins both sides by comparing the pages the engine counts with the pages it paints.
 */
#include "ReportTestSupport.h"

#include "common/ProgramGlobals.h"
#include "core/Formats.h"
#include "core/JetDate.h"
#include "report/ReportEngine.h"
#include "reports/DataReport.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportTable.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

using namespace tb::report;
using ReportLayouts::Id;

namespace {

// What a test learns of a finished PDF. When rendering fails, text stays empty, so the checks that
// look for wording fail as well.
struct Rendered {
    QString text;
    int pages = 0;
};

// Takes the whole path a user's report takes: layout, data, PDF file, extracted text. The rows go
// in twice, once to Layout, where the tests below that build a layout by hand leave them out, and
// once to setData, which gives the engine what it prints.
Rendered render(Id id, const std::shared_ptr<tb::Recordset>& rows) {
    ReportEngine engine(ReportLayouts::Layout(id, strCompany, rows.get()));
    engine.setData(rows.get());
    // The folder and the PDF in it vanish when this function returns, so both the text extraction
    // and the optional copy have to happen before that.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    Rendered out;
    if (!engine.renderPdf(file, &out.pages))
        return out;
    out.text = ReportFixture::pdfText(file);
    // To look at the pages: TB_REPORT_PDF_DIR=/some/folder keeps a copy of every rendered report.
    const QString keep = qEnvironmentVariable("TB_REPORT_PDF_DIR");
    if (!keep.isEmpty()) {
        // Counts over the whole test run, since several tests render the same report: the number
        // in front keeps their names apart. QFile::copy does not overwrite, so copies left in the
        // folder by an earlier run under the same name stay as they are.
        static int serial = 0;
        QFile::copy(file, QDir(keep).filePath(
                              QStringLiteral("%1-%2.pdf").arg(++serial).arg(ReportLayouts::Name(id))));
    }
    return out;
}

// The pattern may match anywhere in the text. Callers put \s+ between cells because the width of
// the gaps in extracted text depends on the column positions, and they write \n themselves when a
// line must start or end there.
bool matches(const QString& text, const QString& pattern) {
    return QRegularExpression(pattern).match(text).hasMatch();
}

// Counts matches that do not overlap: a newline used up at the end of one match cannot open the
// next one.
int countMatches(const QString& text, const QString& pattern) {
    int n = 0;
    auto it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

// The placed items of the first page's first detail band.
std::vector<PlacedItem> firstDetail(const ReportEngine& engine, int pageHeight = 11340) {
    // The bands carry no number here, so the first one is recognised by position: an item belongs
    // to it when its top equals the top of the first Detail item found. Items that start lower
    // within the same band are therefore left out too.
    const auto pages = engine.paginate(pageHeight);
    std::vector<PlacedItem> out;
    for (const PlacedItem& item : engine.placeItems(pages.at(0))) {
        if (item.band == BandKind::Detail && (out.empty() || item.rect.top() == out.front().rect.top()))
            out.push_back(item);
    }
    return out;
}

// Finds the field with the given index, counted from 0 over Field items alone, so rules between
// the cells do not shift the numbering. The result points into the caller's vector, which must
// outlive it, and is null when there are not that many fields.
const PlacedItem* fieldText(const std::vector<PlacedItem>& items, int index) {
    int n = 0;
    for (const PlacedItem& item : items) {
        // The counter moves only for fields, because && skips n++ for other kinds.
        if (item.kind == ItemKind::Field && n++ == index)
            return &item;
    }
    return nullptr;
}

// A fixed day and not the clock's, written in the long form of the system locale. The tests expect
// this text in the reports, so it has to agree with the date the reports take as the current one.
QString today() {
    return QLocale::system().toString(QDate(2026, 12, 17), QLocale::LongFormat);
}

} // namespace

// The settings in which one report differs from another; the values they share, such as the
// margins, are written out in the test itself.
struct SettingsCase {
    Id id;
    const char* caption;
    int width;
    QPageLayout::Orientation orientation;
};

class ReportSettings : public ::testing::TestWithParam<SettingsCase> {};

// Reads the layout alone, without data or database, so a failure here points at the report's
// definition and not at painting.
TEST_P(ReportSettings, CaptionWidthOrientationMarginsAndTitle) {
    const SettingsCase& c = GetParam();
    const ReportLayout layout = ReportLayouts::Layout(c.id, QStringLiteral("Acme"));
    EXPECT_EQ(layout.caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.orientation, c.orientation);
    EXPECT_EQ(layout.title, QStringLiteral("Acme"));
    EXPECT_EQ(layout.margins.top, 400);
    EXPECT_EQ(layout.margins.bottom, 500);
    EXPECT_EQ(layout.margins.right, 500);
    EXPECT_EQ(layout.margins.left, 1000);
    EXPECT_EQ(layout.name, ReportLayouts::Name(c.id));
    // No band is reserved for the front of the report; the company and the title belong to the
    // page header and so come back on each page.
    EXPECT_EQ(layout.reportHeader.height, 0);
    // Every page footer: a rule along its top and the program's name centred below it, 8.25 point; a list
    // numbers its pages at the right.
    const bool list = c.orientation == QPageLayout::Landscape;
    // An assertion that stops the test, because the lines below index into the items: position 0
    // is the rule, 1 the program's name, and 2 exists for landscape reports alone.
    ASSERT_EQ(layout.pageFooter.items.size(), list ? 3 : 2);
    if (list) {
        EXPECT_EQ(layout.pageFooter.items[2].text, QStringLiteral("Page %p of %P"));
        EXPECT_EQ(layout.pageFooter.items[2].align, Align::Right);
    }
    EXPECT_EQ(layout.pageFooter.items[0].kind, ItemKind::HLine);
    EXPECT_EQ(layout.pageFooter.items[0].top, 0);
    EXPECT_EQ(layout.pageFooter.items[1].text, QStringLiteral("Tallowbrook"));
    EXPECT_EQ(layout.pageFooter.items[1].align, Align::Center);
    EXPECT_EQ(layout.pageFooter.items[1].font.points, 8.25);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ReportSettings,
    ::testing::Values(
        SettingsCase{Id::CurrentVisitors, "Tallowbrook - Current Visitors", 13000, QPageLayout::Landscape},
        SettingsCase{Id::CheckedOut, "Tallowbrook - Checkout Visitors Over Past Year", 14000,
                     QPageLayout::Landscape},
        SettingsCase{Id::Reason, "Tallowbrook - Visitor By Reason For Visit", 14000, QPageLayout::Landscape},
        SettingsCase{Id::InProfile, "Tallowbrook - Visitor Profile", 10620, QPageLayout::Portrait},
        SettingsCase{Id::OutProfile, "Tallowbrook - Visitor Profile - Checked Out", 10620,
                     QPageLayout::Portrait}));

// What the code takes for granted of every entry of the report table, so that a report added there
// prints what its command reads: its columns, group, counted field and summary date are fields of its
// command (compared as the engine compares field names), its boundaries run left to right, one more
// than its columns, and a list has its check's message.
TEST(ReportTableEntries, AreWhatTheLayoutsAndCommandsNeed) {
    QStringList names;
    for (std::size_t i = 0; i < ReportTable::All().size(); ++i) {
        const ReportEntry& report = ReportTable::All()[i];
        SCOPED_TRACE(report.name.toStdString());
        // The entries stand in the order of their ids, so an id is also the index of its entry. A
        // report put in the middle of the table without the same place in the enum fails here.
        EXPECT_EQ(std::size_t(report.id), i);
        EXPECT_FALSE(names.contains(report.name));
        names << report.name;
        QStringList fields;
        // The field list is one comma-separated string. Each name is trimmed and lowered, and
        // reads() lowers what it looks for, so a difference in case or in spaces after a comma
        // does not count as a missing field.
        for (const QString& field : report.fields.split(QLatin1Char(',')))
            fields << field.trimmed().toLower();
        const auto reads = [&fields](const QString& field) { return fields.contains(field.toLower()); };
        for (const ReportLayouts::ListColumn& column : report.columns)
            EXPECT_TRUE(reads(column.field)) << column.field.toStdString();
        // A report may do without any of these three, so an empty name passes; a name that is
        // given must be among the command's fields.
        for (const QString& field : {report.groupField, report.countedField, report.dateField})
            EXPECT_TRUE(field.isEmpty() || reads(field)) << field.toStdString();
        // Reports previewed as paper print one visitor and must ask for the visitor's id. The
        // others are lists and need a message for an empty result, a date field and column
        // boundaries.
        if (report.preview == ReportEntry::Preview::Paper) {
            EXPECT_EQ(report.parameter, ReportEntry::Parameter::VisitorId);
        } else {
            EXPECT_FALSE(report.emptyMessage.isEmpty());
            EXPECT_FALSE(report.dateField.isEmpty());
            EXPECT_TRUE(std::is_sorted(report.boundaries.begin(), report.boundaries.end()));
            // Without a boundary for each column the layout cannot be built.
            ASSERT_EQ(report.boundaries.size(), report.columns.size() + 1);
        }
        EXPECT_EQ(ReportLayouts::Layout(report.id, QStringLiteral("Acme")).name, report.name);
    }
}

// Adds nothing to the fixture. It gives these tests a suite name of their own and serves as the
// base of the parameterised classes below.
class LayoutTest : public ReportFixture {};

TEST_F(LayoutTest, CurrentVisitorsPrintsHeadingsRowsAndFormats) {
    insert({QStringLiteral("V-1"), QStringLiteral("ZED, Amy"), QStringLiteral("Acme"), QStringLiteral("B1"),
            QStringLiteral("Meeting"), QStringLiteral("Sales"), QDate(2026, 12, 17), QTime(9, 5)});
    // Stored second but expected first on paper, so the order checked below cannot simply be the
    // order of insertion. Its missing badge and reason also make the row begin with the name and
    // end with the time.
    insert({QStringLiteral("V-2"), QStringLiteral("ADAMS, Bo"), QString(), QString(), QString(),
            QStringLiteral("HR"), QDate(2026, 3, 4), QTime(13, 0)});
    DataReport env;
    ASSERT_TRUE(env.cmdCurrentVisitors());
    const Rendered r = render(Id::CurrentVisitors, env.rscmdCurrentVisitors);
    ASSERT_EQ(r.pages, 1);
    EXPECT_TRUE(r.text.contains(QStringLiteral("Acme Widgets & Co")));
    EXPECT_TRUE(r.text.contains(QStringLiteral("Current Visitors Not Checked Out")));
    EXPECT_TRUE(r.text.contains(today()));
    EXPECT_TRUE(matches(
        r.text, QStringLiteral("Badge #\\s+Visitor Name\\s+Visiting \\(Person / Dept\\)\\s+Date In\\s+"
                               "Time In\\s+Reason For Visit")));
    // The newline on each side proves the blanks: nothing but white space may stand before the
    // name or after the time. 13:00 has to appear as 1:00 PM.
    EXPECT_TRUE(matches(r.text, QStringLiteral("\\n\\s*ADAMS, Bo\\s+HR\\s+03/04/2026\\s+1:00 PM\\s*\\n")));
    EXPECT_TRUE(
        matches(r.text, QStringLiteral("B1\\s+ZED, Amy\\s+Sales\\s+12/17/2026\\s+9:05 AM\\s+Meeting")));
    EXPECT_LT(r.text.indexOf(QStringLiteral("ADAMS")), r.text.indexOf(QStringLiteral("ZED")));
    EXPECT_TRUE(matches(r.text, QStringLiteral("\\n\\s+Tallowbrook\\s+Page 1 of 1\\s*\\n")));
    // The summary spans the earliest to the latest date of the rows, here March to December,
    // although the December visit was stored first. The date that follows is escaped because it
    // goes into a pattern as plain text.
    EXPECT_TRUE(matches(r.text, QStringLiteral("2 visits from 03/04/2026 to 12/17/2026\\s+") +
                                    QRegularExpression::escape(today())));
}

TEST_F(LayoutTest, EmptyCompanyBadgeAndReasonPrintBlankCells) {
    insert({QStringLiteral("V-1"), QStringLiteral("ADAMS, Bo"), QString(), QString(), QString(),
            QStringLiteral("HR"), QDate(2026, 12, 17), QTime(9, 0)});
    DataReport env;
    ASSERT_TRUE(env.cmdCurrentVisitors());
    // Looks at placed items because a blank cell leaves no trace in the text of a PDF: there an
    // empty field and a missing one look alike.
    ReportEngine engine(ReportLayouts::Layout(Id::CurrentVisitors, strCompany));
    engine.setData(env.rscmdCurrentVisitors.get());
    const auto cells = firstDetail(engine);
    // A field that was not placed at all becomes "?", which keeps it apart from one that was
    // placed with empty text.
    QStringList texts;
    for (int i = 0; i < 6; ++i)
        texts << (fieldText(cells, i) ? fieldText(cells, i)->text : QStringLiteral("?"));
    EXPECT_EQ(texts, (QStringList{QString(), QStringLiteral("ADAMS, Bo"), QStringLiteral("HR"),
                                  QStringLiteral("12/17/2026"), QStringLiteral("9:00 AM"), QString()}));
}

TEST_F(LayoutTest, LongListsRepeatThePageHeaderOnEveryPage) {
    insertMany(60, false);
    DataReport env;
    ASSERT_TRUE(env.cmdCurrentVisitors());
    const Rendered r = render(Id::CurrentVisitors, env.rscmdCurrentVisitors);
    ASSERT_GE(r.pages, 3);
    // The extracted text closes each page with a form feed, so their number is the number of
    // pages. Tests further down rely on the same rule when they split the text into pages.
    EXPECT_EQ(r.text.count(QLatin1Char('\f')), r.pages);
    EXPECT_EQ(r.text.count(QStringLiteral("Acme Widgets & Co")), r.pages);
    EXPECT_EQ(countMatches(r.text, QStringLiteral("Badge #\\s+Visitor Name")), r.pages);
    EXPECT_EQ(countMatches(r.text, QStringLiteral("\\n\\s+Tallowbrook\\s+Page \\d+ of \\d+\\s*\\n")),
              r.pages);
    for (int p = 1; p <= r.pages; ++p)
        EXPECT_EQ(r.text.count(QStringLiteral("Page %1 of %2\n").arg(p).arg(r.pages)), 1) << p;
    // What the list holds and the dates it spans, on every page.
    EXPECT_EQ(r.text.count(QStringLiteral("60 visits on 12/01/2026")), r.pages);
    // Every visit once, in order.
    qsizetype at = 0;
    // Each name must stand after the one before it. A missing name gives -1 from indexOf, which is
    // never greater than the last position, so it fails too. The number is padded to six digits,
    // as in VISITOR000007, so that no name is the beginning of another.
    for (int i = 1; i <= 60; ++i) {
        const qsizetype next =
            r.text.indexOf(QStringLiteral("VISITOR%1, Pat").arg(i, 6, 10, QLatin1Char('0')));
        ASSERT_GT(next, at) << i;
        at = next;
    }
}

TEST_F(LayoutTest, CheckedOutPrintsDateAndTimeOutInTheirDefaultForm) {
    insertMany(3, true);
    DataReport env;
    ASSERT_TRUE(env.cmdCheckedOut());
    const Rendered r = render(Id::CheckedOut, env.rscmdCheckedOut);
    // The expected texts come from the formatter and not from literals, since this list prints its
    // date and time out in their default form, unlike the fixed patterns of the current visitors
    // list.
    const QString dateOut = tb::Formats::defaultText(tb::JetDate::dateOnly(QDate(2026, 12, 2)));
    const QString timeOut = tb::Formats::defaultText(tb::JetDate::timeOnly(QTime(16, 45, 30)));
    EXPECT_TRUE(r.text.contains(QStringLiteral("Visitors Checked Out Over Past 365 Days")));
    EXPECT_TRUE(matches(
        r.text, QStringLiteral("Badge #\\s+Visitor Name\\s+Company\\s+Visiting \\(Person / Dept\\)\\s+"
                               "Reason For Visit\\s+Date Out\\s+Time Out")));
    EXPECT_TRUE(matches(
        r.text, QStringLiteral("B3\\s+VISITOR000003, Pat\\s+Company 3\\s+Front Office\\s+Meeting\\s+") +
                    QRegularExpression::escape(dateOut) + QStringLiteral("\\s+") +
                    QRegularExpression::escape(timeOut)));
    // Newest first.
    EXPECT_LT(r.text.indexOf(QStringLiteral("VISITOR000003")),
              r.text.indexOf(QStringLiteral("VISITOR000001")));
}

// Where one column's text may stand. left is the start of the text and so lies a little inside the
// column's left rule, while right is the next rule itself: column 1 runs from rule 1440 to rule
// 4032 and its text starts at 1584.
struct CellCase {
    int column;
    double left;
    double right;
    Align align;
};

// LayoutTest is an ordinary fixture, so the parameter is added through WithParamInterface; that
// way the database set-up and the cases come together in one class.
class CheckedOutCells : public LayoutTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(CheckedOutCells, SitInTheirColumns) {
    const CellCase& c = GetParam();
    insertMany(2, true);
    DataReport env;
    ASSERT_TRUE(env.cmdCheckedOut());
    ReportEngine engine(ReportLayouts::Layout(Id::CheckedOut, strCompany));
    engine.setData(env.rscmdCheckedOut.get());
    const auto cells = firstDetail(engine);
    // The index counts fields, and the list places one per column from left to right, so it is the
    // column number. The check for null below must stop the test before the cell is used.
    const PlacedItem* cell = fieldText(cells, c.column);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->rect.top(), 2028); // right below the page header
    EXPECT_EQ(cell->rect.height(), 504);
    EXPECT_DOUBLE_EQ(cell->rect.left(), c.left);
    EXPECT_LE(cell->rect.right(), c.right);
    EXPECT_EQ(cell->align, c.align);
    EXPECT_EQ(cell->font.points, 8.25);
    EXPECT_FALSE(cell->font.bold);
    if (c.align == Align::Center) { // centred across the cell
        // A centred cell's text starts 72 to the right of its rule, so left - 72 is the rule
        // itself. For column 5 that is (11304 - 72 + 12528) / 2 = 11880, the middle between the
        // rules at 11232 and 12528.
        EXPECT_DOUBLE_EQ(cell->rect.center().x(), (c.left - 72 + c.right) / 2);
    }
    // The row's rules: along its top and bottom and at every column boundary.
    QList<double> verticals;
    for (const PlacedItem& item : cells) {
        if (item.kind == ItemKind::VLine)
            verticals << item.rect.left();
    }
    // Seven columns need eight rules, and the list must match in order as well as in value. Each
    // inner value is also the right limit of one CellCase and lies just left of the next one's
    // text.
    EXPECT_EQ(verticals, (QList<double>{144, 1440, 4032, 6624, 9072, 11232, 12528, 13824}));
}

INSTANTIATE_TEST_SUITE_P(
    Columns, CheckedOutCells,
    ::testing::Values(CellCase{0, 288, 1440, Align::Left}, CellCase{1, 1584, 4032, Align::Left},
                      CellCase{2, 4176, 6624, Align::Left}, CellCase{3, 6768, 9072, Align::Left},
                      CellCase{4, 9216, 11232, Align::Left}, CellCase{5, 11304, 12528, Align::Center},
                      CellCase{6, 12600, 13824, Align::Center}));

TEST_F(LayoutTest, LongTextsStayInsideTheirCellsAndAnyScriptPrints) {
    const QString longName = QStringLiteral("WOLFESCHLEGELSTEINHAUSENBERGERDORFF-ABERCROMBIE-FITZWILLIAM, "
                                            "Bartholomew-Maximilian Alexander Christopher Junior");
    // Makes sure that left(108) below really cuts at 108 characters; with a shorter name it would
    // quietly return less and the test would try a smaller text than intended.
    ASSERT_GE(longName.size(), 108);
    const QString longCompany =
        QStringLiteral("International Consolidated Amalgamated Manufacturing Holdings Limited.");
    ASSERT_EQ(longCompany.size(), 70);
    VisitRow a{QStringLiteral("V-1"),     longName.left(108),      longCompany,        QStringLiteral("B1"),
               QStringLiteral("Meeting"), QStringLiteral("Sales"), QDate(2026, 12, 1), QTime(9, 0)};
    a.checkedOut = true;
    a.outDate = QDate(2026, 12, 2);
    a.outTime = QTime(10, 0);
    insert(a);
    // A copy of the first visit, date and time out included, so the two rows differ in id, name
    // and company alone. The second brings in umlauts and Chinese characters.
    VisitRow b = a;
    b.visitorId = QStringLiteral("V-2");
    b.fullName = QStringLiteral("MÜLLER, Jürgen");
    b.company = QStringLiteral("李氏贸易");
    insert(b);
    DataReport env;
    ASSERT_TRUE(env.cmdCheckedOut());
    ReportEngine engine(ReportLayouts::Layout(Id::CheckedOut, strCompany));
    engine.setData(env.rscmdCheckedOut.get());
    const auto pages = engine.paginate(11340);
    for (const PlacedItem& item : engine.placeItems(pages.at(0))) {
        if (item.kind != ItemKind::Field)
            continue;
        // Measures with the very font the engine uses for the item. The text of a placed item is
        // already cut to its cell, so its width has to fit here, before anything is painted.
        const QFontMetricsF fm(ReportEngine::font(item.font));
        EXPECT_LE(fm.horizontalAdvance(item.text), item.rect.width()) << item.text.toStdString();
    }
    const Rendered r = render(Id::CheckedOut, env.rscmdCheckedOut);
    // The full texts must be gone from the page; the patterns below then check that the beginning
    // is still there and ends in an ellipsis.
    EXPECT_FALSE(r.text.contains(longName.left(108)));
    EXPECT_FALSE(r.text.contains(longCompany));
    // Cut, and saying so.
    EXPECT_TRUE(matches(r.text, QStringLiteral("WOLFESCHLEGEL[A-Z-]*\u2026")));
    EXPECT_TRUE(matches(r.text, QStringLiteral("International [A-Za-z ]*\u2026")));
    EXPECT_TRUE(r.text.contains(QStringLiteral("MÜLLER, Jürgen")));
    // Chinese prints wherever a face for it is installed (fonts-droid-fallback on Debian). A face may
    // name a glyph by its compatibility character (a Kangxi radical for 氏): read as the same text.
    if (!QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) {
        EXPECT_TRUE(r.text.normalized(QString::NormalizationForm_KC).contains(QStringLiteral("李氏贸易")));
    }
}

TEST_F(LayoutTest, ReasonPrintsAGroupPerReasonWithItsCount) {
    insertMany(3, true, QStringLiteral("Meeting"));
    VisitRow once{QStringLiteral("V-9"),      QStringLiteral("ONCE, Only"),
                  QStringLiteral("Solo"),     QStringLiteral("B9"),
                  QStringLiteral("Delivery"), QStringLiteral("Dock"),
                  QDate(2026, 12, 1),         QTime(8, 0)};
    once.checkedOut = true;
    once.outDate = QDate(2026, 12, 1);
    once.outTime = QTime(8, 30);
    insert(once);
    // This visitor has not left, so neither the reason nor the date may show up in the report: the
    // summary below must count 4 visits and end at 12/02/2026, not at 12/17/2026.
    insert({QStringLiteral("V-10"), QStringLiteral("STILL, Here"), QString(), QString(),
            QStringLiteral("Audit"), QString(), QDate(2026, 12, 17), QTime(9, 0)});
    DataReport env;
    ASSERT_TRUE(env.cmdReason_Grouping());
    const Rendered r = render(Id::Reason, env.rscmdReason_Grouping);
    EXPECT_TRUE(r.text.contains(QStringLiteral("Visits By Reason For Visit")));
    EXPECT_TRUE(matches(r.text, QStringLiteral("REASON:\\s+Delivery")));
    EXPECT_TRUE(matches(r.text, QStringLiteral("REASON:\\s+Meeting")));
    EXPECT_FALSE(r.text.contains(QStringLiteral("Audit"))); // present visitors are not listed
    // The word boundary makes the count exact: without it a total of 11 or 21 would pass for 1.
    EXPECT_TRUE(matches(r.text, QStringLiteral("\\b1\\s+Total Visits For\\s+Delivery")));
    EXPECT_TRUE(matches(r.text, QStringLiteral("\\b3\\s+Total Visits For\\s+Meeting")));
    EXPECT_TRUE(r.text.contains(QStringLiteral("4 visits from 12/01/2026 to 12/02/2026")));
    EXPECT_TRUE(matches(
        r.text,
        QStringLiteral("Visitor\\s+Company\\s+Visited\\s+Date In\\s+Time In\\s+Date Out\\s+Time Out")));
    EXPECT_TRUE(matches(
        r.text,
        QStringLiteral("ONCE, Only\\s+Solo\\s+Dock\\s+12/01/2026\\s+8:00 AM\\s+12/01/2026\\s+8:30 AM")));
    EXPECT_LT(r.text.indexOf(QStringLiteral("REASON:")), r.text.indexOf(QStringLiteral("ONCE, Only")));
    const QRegularExpression delivery(QStringLiteral("REASON:\\s+Delivery")),
        meeting(QStringLiteral("REASON:\\s+Meeting"));
    // Delivery was stored after the Meeting visits and still has to come first, so the groups do
    // not follow the order of insertion.
    EXPECT_LT(delivery.match(r.text).capturedStart(), meeting.match(r.text).capturedStart());
}

TEST_F(LayoutTest, ReasonGroupsOverSeveralPagesKeepHeaderAndCount) {
    insertMany(45, true, QStringLiteral("Meeting"));
    DataReport env;
    ASSERT_TRUE(env.cmdReason_Grouping());
    const Rendered r = render(Id::Reason, env.rscmdReason_Grouping);
    ASSERT_GE(r.pages, 3);
    EXPECT_EQ(countMatches(r.text, QStringLiteral("Visits By Reason For Visit")), r.pages);
    EXPECT_TRUE(matches(r.text, QStringLiteral("\\b45\\s+Total Visits For\\s+Meeting")));
    // Every page after the first names the group again, continued, with its column headings, and the
    // footer closes the last page under the group's last row.
    QStringList pages = r.text.split(QLatin1Char('\f'));
    // Each page ends with a form feed, so the split leaves an empty piece after the last one. It
    // has to go before the pieces can be matched to page numbers.
    pages.removeLast();
    ASSERT_EQ(pages.size(), r.pages);
    const QString headings =
        QStringLiteral("Visitor\\s+Company\\s+Visited\\s+Date In\\s+Time In\\s+Date Out\\s+Time Out");
    for (int p = 0; p < r.pages; ++p) {
        EXPECT_EQ(countMatches(pages[p], QStringLiteral("REASON:\\s+Meeting\\s+\\(continued\\)")),
                  p > 0 ? 1 : 0)
            << p + 1;
        // Together with the check above this leaves one heading per page: the plain one on the
        // first page, the continued one on those after it, and never both.
        EXPECT_EQ(countMatches(pages[p], QStringLiteral("REASON:")), 1) << p + 1;
        EXPECT_TRUE(matches(pages[p], headings)) << p + 1;
        EXPECT_LT(QRegularExpression(QStringLiteral("REASON:")).match(pages[p]).capturedStart(),
                  pages[p].indexOf(QStringLiteral("VISITOR")))
            << p + 1;
    }
    // Allows the rest of the last row and one line break before the count, so the total has to
    // follow directly under visitor 45.
    EXPECT_TRUE(
        matches(pages.back(), QStringLiteral("VISITOR000045, Pat[^\\n]*\\n\\s*45\\s+Total Visits For")));
}

// A group whose footer would land on the next page takes its last row along: no page opens with a
// footer alone.
TEST_F(LayoutTest, ReasonFooterNeverStandsAlone) {
    ReportEngine engine(ReportLayouts::Layout(Id::Reason, strCompany));
    // Room for the page header, a group header and rows enough that a group of n rows ends exactly at
    // the page footer: the footer must not go over alone.
    for (int n = 1; n <= 40; ++n) {
        auto parents = std::make_unique<tb::Recordset>();
        parents->setFields({QStringLiteral("Reason")}, {false});
        // A grouped recordset keeps the rows of its groups as chapters, one recordset for each
        // parent row. There is one parent, Meeting, and so one chapter with n rows.
        std::vector<std::unique_ptr<tb::Recordset>> chapters;
        parents->beginRow();
        parents->addText(QStringLiteral("Meeting"));
        parents->endRow();
        auto rows = std::make_unique<tb::Recordset>();
        rows->setFields({QStringLiteral("FullName")}, {false});
        for (int i = 0; i < n; ++i) {
            rows->beginRow();
            rows->addText(QStringLiteral("Name %1").arg(i));
            rows->endRow();
        }
        chapters.push_back(std::move(rows));
        // The name must be the one the Reason layout reads its detail rows from; the paging test
        // below fetches them by the same name.
        parents->addChapter(QStringLiteral("cmdReason"), std::move(chapters));
        engine.setData(parents.get());
        const auto pages = engine.paginate(11340);
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const auto& bands = pages[p].bands;
            const auto footer = std::find_if(bands.begin(), bands.end(), [](const PlacedBand& b) {
                return b.kind == BandKind::GroupFooter;
            });
            // A page in the middle of a long group has no footer and nothing to check.
            if (footer == bands.end())
                continue;
            // A footer as the first band of a page is just what must not happen. Stopping here
            // also keeps std::prev from stepping in front of the first band.
            ASSERT_NE(footer, bands.begin());
            EXPECT_EQ(std::prev(footer)->kind, BandKind::Detail) << n << " rows, page " << p + 1;
            // childRow counts from 0 within the group, so with n = 5 the row above the footer has
            // to be number 4, the group's last.
            EXPECT_EQ(std::prev(footer)->childRow, n - 1);
        }
    }
}

// One report with the visits to store for it. checkedOut has to suit the report: the current list
// and the first profile read visitors still present, the others read those who have left.
struct PagingCase {
    Id id;
    std::vector<std::pair<const char*, int>> visits; // reason and how many visits give it
    bool checkedOut;
};

class PagingAgainstPaint : public LayoutTest, public ::testing::WithParamInterface<PagingCase> {};

// The pages counted beforehand are the pages painted: as many, each opening with the row the count says,
// holding the rows, group headers and group footers it says.
TEST_P(PagingAgainstPaint, CountedPagesAreThePaintedPages) {
    const PagingCase& c = GetParam();
    // Runs on across the reasons, so ids and names stay unique in the whole report and a name
    // tells which visit was printed. It also makes V-1 the first visit, which the two profile
    // cases ask for.
    int serial = 0;
    for (const auto& [reason, count] : c.visits) {
        for (int i = 0; i < count; ++i) {
            ++serial;
            VisitRow row{QStringLiteral("V-%1").arg(serial),
                         QStringLiteral("VISITOR%1, Pat").arg(serial, 6, 10, QLatin1Char('0')),
                         QStringLiteral("Company %1").arg(serial),
                         QStringLiteral("B%1").arg(serial),
                         QString::fromUtf8(reason),
                         QStringLiteral("Front Office"),
                         QDate(2026, 12, 1),
                         QTime(9, 15)};
            row.checkedOut = c.checkedOut;
            if (c.checkedOut) {
                row.outDate = QDate(2026, 12, 2);
                row.outTime = QTime(16, 45);
            }
            insert(row);
        }
    }
    DataReport env;
    // Holds a share in the recordset of whichever command ran, so the code after the switch works
    // the same for all five reports.
    std::shared_ptr<tb::Recordset> rows;
    switch (c.id) {
    case Id::CurrentVisitors:
        ASSERT_TRUE(env.cmdCurrentVisitors());
        rows = env.rscmdCurrentVisitors;
        break;
    case Id::CheckedOut:
        ASSERT_TRUE(env.cmdCheckedOut());
        rows = env.rscmdCheckedOut;
        break;
    case Id::Reason:
        ASSERT_TRUE(env.cmdReason_Grouping());
        rows = env.rscmdReason_Grouping;
        break;
    case Id::InProfile:
        ASSERT_TRUE(env.cmdProfile(QStringLiteral("V-1")));
        rows = env.rscmdProfile;
        break;
    case Id::OutProfile:
        ASSERT_TRUE(env.cmdOutProfile(QStringLiteral("V-1")));
        rows = env.rscmdOutProfile;
        break;
    }
    // This layout is built without the rows while render builds its own with them. The summary
    // that the rows add must therefore not move a page break, or the two counts would part.
    ReportEngine engine(ReportLayouts::Layout(c.id, strCompany));
    engine.setData(rows.get());
    // The page height is worked out by the engine from its default page size instead of being a
    // literal as in other tests, because render names no paper either and the two have to agree.
    const PageSetup setup = engine.pageSetup(engine.pageLayoutOn(
        QPageLayout(ReportEngine::defaultPageSize(), QPageLayout::Portrait, QMarginsF())));
    const Pagination index = engine.paginateIndex(setup.pageHeight);

    const Rendered r = render(c.id, rows);
    // Both size checks stop the test on a difference, since the loop below uses one page number
    // for the counted and the painted pages.
    ASSERT_EQ(r.pages, index.pageCount());
    QStringList painted = r.text.split(QLatin1Char('\f'));
    painted.removeLast(); // after the last page's form feed
    ASSERT_EQ(painted.size(), index.pageCount());

    const bool grouped = c.id == Id::Reason;
    const QRegularExpression name(QStringLiteral("VISITOR(\\d{6}), Pat"));
    for (int p = 0; p < index.pageCount(); ++p) {
        const ReportPage page = engine.page(index, p);
        QStringList names;
        int headers = 0, footers = 0;
        for (const PlacedBand& band : page.bands) {
            // Each comparison adds 0 or 1. A continued header counts as a header because it prints
            // REASON: again, and that is what is counted in the painted text.
            headers += band.kind == BandKind::GroupHeader || band.kind == BandKind::GroupContinued;
            footers += band.kind == BandKind::GroupFooter;
            if (band.kind != BandKind::Detail)
                continue;
            // In a grouped report band.row is the group and band.childRow the row within its
            // chapter. In a plain list band.row is already the row of the recordset.
            const tb::Recordset* set =
                grouped ? rows->chapter(band.row, QStringLiteral("cmdReason")) : rows.get();
            const int at = grouped ? band.childRow : band.row;
            names << set->text(at, set->fieldIndex(QStringLiteral("FullName")));
        }
        QStringList printed;
        auto it = name.globalMatch(painted[p]);
        while (it.hasNext())
            printed << it.next().captured(0);
        // A profile is one detail band about one visitor, so the expected name is known in advance
        // and it is enough to find it on the page. Lists go on to the full comparison below.
        if (c.id == Id::InProfile || c.id == Id::OutProfile) {
            EXPECT_EQ(names, QStringList{QStringLiteral("VISITOR000001, Pat")});
            EXPECT_TRUE(painted[p].contains(names.front()));
            continue;
        }
        // Compares the lists as a whole, so a row that is missing, doubled, out of order or on the
        // wrong page shows up. For plain lists the two group counts below must both be 0.
        EXPECT_EQ(printed, names) << "page " << p + 1;
        EXPECT_EQ(countMatches(painted[p], QStringLiteral("REASON:")), headers) << "page " << p + 1;
        EXPECT_EQ(countMatches(painted[p], QStringLiteral("Total Visits For")), footers) << "page " << p + 1;
    }
}

// The Reason case mixes long groups with a group of one, 60 visits in all, so that page breaks
// fall at different places within groups. The reasons are not given in alphabetical order.
INSTANTIATE_TEST_SUITE_P(
    EveryLayout, PagingAgainstPaint,
    ::testing::Values(PagingCase{Id::CurrentVisitors, {{"Meeting", 53}}, false},
                      PagingCase{Id::CheckedOut, {{"Meeting", 41}}, true},
                      PagingCase{
                          Id::Reason,
                          {{"Meeting", 23}, {"Tour", 1}, {"Delivery", 17}, {"Pick Up", 5}, {"Audit", 14}},
                          true},
                      PagingCase{Id::InProfile, {{"Meeting", 1}}, false},
                      PagingCase{Id::OutProfile, {{"Meeting", 1}}, true}));

// What a profile must show, for a visitor still present or for one who has left.
struct ProfileCase {
    bool out;
    const char* reportName;
    std::vector<const char*> lines; // patterns, in order
};

class ProfileLayouts : public LayoutTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(ProfileLayouts, PrintsCaptionsAndValuesOnOnePage) {
    const ProfileCase& c = GetParam();
    VisitRow row{QStringLiteral("V-7"),
                 QStringLiteral("DOE, Jane Q"),
                 QStringLiteral("Initech"),
                 QStringLiteral("B42"),
                 QStringLiteral("Interview for the position of senior accountant in the finance department"),
                 QStringLiteral("Bill Lumbergh"),
                 QDate(2026, 12, 17),
                 QTime(8, 5)};
    row.checkedOut = c.out;
    if (c.out) {
        row.outDate = QDate(2026, 12, 17);
        row.outTime = QTime(15, 40);
    }
    insert(row);
    DataReport env;
    ASSERT_TRUE(c.out ? env.cmdOutProfile(QStringLiteral("V-7")) : env.cmdProfile(QStringLiteral("V-7")));
    // A reference into env, which therefore has to stay alive until the report is rendered.
    const auto& set = c.out ? env.rscmdOutProfile : env.rscmdProfile;
    const Rendered r = render(c.out ? Id::OutProfile : Id::InProfile, set);
    ASSERT_EQ(r.pages, 1);
    EXPECT_TRUE(r.text.contains(QStringLiteral("Acme Widgets & Co")));
    EXPECT_TRUE(r.text.contains(QString::fromUtf8(c.reportName)));
    EXPECT_TRUE(r.text.contains(today()));
    qsizetype at = 0;
    for (const char* pattern : c.lines) {
        // Each search starts where the last match ended, so the patterns have to appear in the
        // given order and not merely somewhere. The first one missing stops the test and prints
        // the whole text, since later positions would mean nothing.
        const QRegularExpressionMatch m = QRegularExpression(QString::fromUtf8(pattern)).match(r.text, at);
        ASSERT_TRUE(m.hasMatch()) << pattern << "\n" << r.text.toStdString();
        at = m.capturedEnd();
    }
    // No second address line, miles or identifier.
    EXPECT_FALSE(r.text.contains(QStringLiteral("V-7")));
}

// The telephone, address and country are not set by the test and come with the fixture's rows. The
// long reason is matched by its first word alone, because it may wrap in its box. 15:40 has to
// print as 3:40 PM.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ProfileLayouts,
    ::testing::Values(
        ProfileCase{false,
                    "Visitor Profile",
                    {"Visitor\\s+DOE, Jane Q\\s+Date In\\s+12/17/2026", "Company\\s+Initech",
                     "Time In\\s+8:05 AM", "Badge\\s+B42\\s+Telephone\\s+555-0100",
                     "Address\\s+1 Main St\\s+Email\\s+someone@example.com",
                     "City\\s+Springfield\\s+Reason\\s+Interview", "State/Prov\\s+IL", "Postal Code\\s+62701",
                     "Country\\s+USA", "Visiting\\s+Bill Lumbergh", "\\n\\s+Tallowbrook"}},
        ProfileCase{true,
                    "Checked Out - Visitor Profile",
                    {"Visitor\\s+DOE, Jane Q\\s+Date In\\s+12/17/2026", "Time In\\s+8:05 AM",
                     "Company\\s+Initech", "Date Out\\s+12/17/2026", "Badge\\s+B42\\s+Time Out\\s+3:40 PM",
                     "Telephone\\s+555-0100", "Address\\s+1 Main St", "Email\\s+someone@example.com",
                     "City\\s+Springfield\\s+Reason\\s+Interview", "Visiting\\s+Bill Lumbergh"}}));

// A profile value that does not fit its line goes on below it, inside its box, and is cut with "…"
// only when even the box cannot hold it.
TEST_F(LayoutTest, ProfileValuesWrapWithinTheirBoxes) {
    // Three values are chosen to overflow in different ways: a name with spaces and hyphens, an
    // address for mail without any space, and a city too long even for its whole box.
    VisitRow row{QStringLiteral("V-7"),
                 QStringLiteral("RAGHUNATHAN-SUBRAMANIAM-VENKATARAMAN, Anna-Maria Wolfeschlegel"),
                 QStringLiteral("International Consolidated Amalgamated Manufacturing Holdings Limite"),
                 QStringLiteral("B42"),
                 QStringLiteral("Meeting"),
                 QStringLiteral("Bill"),
                 QDate(2026, 12, 17),
                 QTime(8, 5)};
    row.email = QStringLiteral("anna-maria.wolfeschlegelsteinhausen@international-consolidated.example");
    row.city = QStringLiteral("Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogoch Llanfair Gwynedd "
                              "Anglesey Wales United Kingdom of Great Britain");
    insert(row);
    DataReport env;
    ASSERT_TRUE(env.cmdProfile(QStringLiteral("V-7")));
    ReportEngine engine(ReportLayouts::Layout(Id::InProfile, strCompany));
    engine.setData(env.rscmdProfile.get());
    const auto pages = engine.paginate(15000);
    QHash<QString, QStringList> shown;
    for (const PlacedItem& item : engine.placeItems(pages.at(0))) {
        if (item.kind != ItemKind::Field)
            continue;
        // The engine breaks the lines when it places the item and puts a newline between them, so
        // each line can be measured by itself against the width of the box.
        const QStringList lines = item.text.split(QLatin1Char('\n'));
        const QFontMetricsF fm(ReportEngine::font(item.font));
        for (const QString& line : lines)
            EXPECT_LE(fm.horizontalAdvance(line), item.rect.width()) << line.toStdString();
        // Every line starts inside the box.
        EXPECT_LE((lines.size() - 1) * fm.lineSpacing(), item.rect.height()) << item.text.toStdString();
        // Placed items carry values and not field names, so a value is filed under the first four
        // characters of its first line, such as RAGH. A later value with the same beginning would
        // replace it, so the three looked up below need beginnings of their own.
        shown.insert(item.text.section(QLatin1Char('\n'), 0, 0).left(4), lines);
    }
    const QStringList name = shown.value(QStringLiteral("RAGH"));
    // Looking up a key that is not there gives an empty list, so this stops the test for a value
    // that was never placed as well as for one that was not wrapped.
    ASSERT_EQ(name.size(), 2);
    // A break at a space may drop that space, so both sides are compared without any: no other
    // character may be lost. remove changes row.fullName itself, which does no harm once the row
    // is stored.
    EXPECT_EQ(name.join(QLatin1Char(' ')).remove(QLatin1Char(' ')), row.fullName.remove(QLatin1Char(' ')));
    const QStringList email = shown.value(QStringLiteral("anna"));
    ASSERT_EQ(email.size(), 2);
    // The address has no spaces to break at, so its two lines joined directly must give back each
    // character.
    EXPECT_EQ(email.join(QString()), row.email);
    const QStringList city = shown.value(QStringLiteral("Llan"));
    ASSERT_EQ(city.size(), 2);
    EXPECT_TRUE(city.back().endsWith(QChar(0x2026)));
}

TEST(ProfileGeometry, BoxesAndRulesWhereTheFormWantsThem) {
    const ReportLayout layout = ReportLayouts::Layout(Id::InProfile, QStringLiteral("Acme"));
    EXPECT_EQ(layout.pageHeader.height, 1440);
    EXPECT_EQ(layout.detail.height, 10230);
    // Collects the tops of the rules that cross the full width, in the order the layout holds
    // them; the check at the end expects that order to run down the page.
    QList<int> fullRules;
    int shortRules = 0;
    for (const ReportItem& item : layout.detail.items) {
        if (item.kind == ItemKind::HLine && item.left == 0 && item.width == 10620)
            fullRules << item.top;
        if (item.kind == ItemKind::HLine && item.left == 4320) {
            ++shortRules;
            // The shorter rule starts at 4320, has to reach the same right edge as the full ones,
            // 10620, and lies 6 above the end of the detail band at 10230.
            EXPECT_EQ(item.top, 10224);
            EXPECT_EQ(item.left + item.width, 10620);
        }
        // In a layout the text of a Field item is the name of the field it prints; the value takes
        // its place once the engine places the item. The box ends at 1872 + 1290 = 3162, above the
        // Visiting label at 3312.
        if (item.kind == ItemKind::Field && item.text == QLatin1String("Reason")) {
            EXPECT_EQ(item.left, 7056);
            EXPECT_EQ(item.top, 1872);
            EXPECT_EQ(item.height, 1290);
            EXPECT_TRUE(item.wordWrap);
        }
        if (item.kind == ItemKind::Label && item.text == QLatin1String("Visiting")) {
            EXPECT_EQ(item.left, 5904);
            EXPECT_EQ(item.top, 3312);
        }
    }
    // Checked before the loop indexes the list. The rules are evenly spaced by 288, from 4896 for
    // i = 0 to 4896 + 288 * 16 = 9504 for the last.
    ASSERT_EQ(fullRules.size(), 17);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(fullRules[i], 4896 + 288 * i);
    EXPECT_EQ(shortRules, 1);
}
