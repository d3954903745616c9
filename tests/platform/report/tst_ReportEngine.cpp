/*
 * Checks how a report is cut into pages, how its texts are formatted and fitted, and how the pages
 * reach a PDF file and the preview window. Helpers build rows and a layout in memory; the engine
 * gets both, paginates for a page height, and the tests read back the placed bands and items. The
 * page index is also compared with a plain reference placement written out here. The PDF tests
 * read the file back through the pdftotext program, which has to be installed. The preview and job
 * tests depend on the event loop, so they pump it until a condition holds before they check
 * results. Lengths are in twips.
 */
#include "report/ReportEngine.h"
#include "report/ReportPageView.h"
#include "report/ReportPreview.h"
#include "report/ReportPrintJob.h"

#include "ScriptedPrompt.h"

#include "MockClock.h"
#include "core/JetDate.h"
#include "data/Recordset.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QLocale>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tb::report;

namespace {

// A set of rows with a text, a date/time and a number column.
std::unique_ptr<tb::Recordset> makeRows(int count, const QString& prefix = QStringLiteral("Name ")) {
    // Row i (from 0) holds "Name i+1", the same date and time in each row, and 1234567 + i, so
    // expected texts can be worked out from the row number alone. A count of 0 gives a set that
    // has its columns but no rows.
    auto rows = std::make_unique<tb::Recordset>();
    // The second list marks the date column. The date goes in through addReal as a number, so this
    // mark is what tells it apart from an ordinary number.
    rows->setFields({QStringLiteral("Name"), QStringLiteral("When"), QStringLiteral("N")},
                    {false, true, false});
    for (int i = 0; i < count; ++i) {
        rows->beginRow();
        rows->addText(prefix + QString::number(i + 1));
        rows->addReal(tb::JetDate::fromParts(QDate(2026, 3, 4), QTime(13, 5)));
        rows->addInteger(1234567 + i);
        rows->endRow();
    }
    return rows;
}

ReportLayout simpleLayout(int headerHeight, int detailHeight, int footerHeight) {
    ReportLayout layout;
    layout.name = QStringLiteral("rptTest");
    layout.title = QStringLiteral("Acme Corp");
    layout.width = 10000;
    layout.pageHeader.height = headerHeight;
    // "%i" is replaced by the layout's title when the text is expanded, so "Acme Corp" stands once
    // in each page header. The PDF tests count pages by it.
    layout.pageHeader.items << ReportItem::label(0, 0, 10000, 300, QStringLiteral("%i"), {15.75, true},
                                                 Align::Center);
    layout.detail.height = detailHeight;
    layout.detail.items << ReportItem::field(144, 0, 3000, detailHeight, QStringLiteral("Name"),
                                             {8.25, false});
    layout.pageFooter.height = footerHeight;
    // The line gives the footer an item, so the section is not empty even with a height of 0 and
    // still gets a band on the page.
    layout.pageFooter.items << ReportItem::hline(0, 0, 10000);
    return layout;
}

int countKind(const ReportPage& page, BandKind kind) {
    return int(std::count_if(page.bands.begin(), page.bands.end(),
                             [kind](const PlacedBand& b) { return b.kind == kind; }));
}

QString pdfText(const QString& file) {
    QProcess p;
    // "-" sends the text to standard output, and -layout keeps what stands on one printed line on
    // one line of text. If the program cannot be started the result is an empty string, and the
    // callers' checks on the text then fail.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

struct PaginationCase {
    int rows;
    int pageHeight;
    // One entry for each expected page, so the size of the list is also the expected page count.
    std::vector<int> detailsPerPage;
};

class ListPagination : public ::testing::TestWithParam<PaginationCase> {};

TEST_P(ListPagination, RepeatsHeaderAndFooterAndKeepsRowsWhole) {
    const PaginationCase& c = GetParam();
    auto rows = makeRows(c.rows);
    // The checks below repeat these heights as plain numbers: 1000 for the header, 500 for a row,
    // 400 for the footer. Change them together.
    ReportEngine engine(simpleLayout(1000, 500, 400));
    // The engine gets a plain pointer; rows keeps the ownership and stays alive until the test
    // ends.
    engine.setData(rows.get());
    const auto pages = engine.paginate(c.pageHeight);
    ASSERT_EQ(pages.size(), c.detailsPerPage.size());
    // Runs on across the pages and is not reset, so a row that is skipped, repeated or out of
    // order shows up as a mismatch, and the end value shows that the last row was reached.
    int next = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        EXPECT_EQ(countKind(pages[p], BandKind::PageHeader), 1) << "page " << p;
        EXPECT_EQ(countKind(pages[p], BandKind::PageFooter), 1) << "page " << p;
        EXPECT_EQ(countKind(pages[p], BandKind::Detail), c.detailsPerPage[p]) << "page " << p;
        for (const PlacedBand& band : pages[p].bands) {
            if (band.kind == BandKind::PageFooter) {
                // The footer stands at the bottom of the paper, also on a last page that is only
                // partly filled, and not right under the last row.
                EXPECT_EQ(band.top, c.pageHeight - 400);
            }
            if (band.kind != BandKind::Detail)
                continue;
            EXPECT_EQ(band.row, next++);
            EXPECT_GE(band.top, 1000);
            EXPECT_LE(band.top + 500, c.pageHeight - 400) << "a row runs into the page footer";
        }
    }
    EXPECT_EQ(next, c.rows);
}

// The room for rows is page height - 400 - 1000. At 4400 that is 3000, just six rows of 500; at
// 4399 it is 2999, so five rows fit and 13 rows give 5, 5 and 3. At 11340 it is 9940, which holds
// 19 rows and leaves the twentieth for page 2.
INSTANTIATE_TEST_SUITE_P(Rows, ListPagination,
                         ::testing::Values(PaginationCase{0, 4400, {0}},    // an empty list still has a page
                                           PaginationCase{1, 4400, {1}},    //
                                           PaginationCase{6, 4400, {6}},    // exactly full
                                           PaginationCase{7, 4400, {6, 1}}, // one over
                                           PaginationCase{13, 4399, {5, 5, 3}},  // one twip short of six
                                           PaginationCase{20, 11340, {19, 1}})); // a landscape page

TEST(Grouping, HeaderStaysWithItsFirstRowAndFooterCounts) {
    // Two groups: 3 and 1 children.
    auto parents = std::make_unique<tb::Recordset>();
    parents->setFields({QStringLiteral("Reason")}, {false});
    // Child sets are matched to parent rows by position, so one is pushed for each parent row, in
    // the same order, before the whole list is handed over.
    std::vector<std::unique_ptr<tb::Recordset>> chapters;
    for (auto [reason, n] :
         std::vector<std::pair<QString, int>>{{QStringLiteral("Meeting"), 3}, {QStringLiteral("Tour"), 1}}) {
        parents->beginRow();
        parents->addText(reason);
        parents->endRow();
        chapters.push_back(makeRows(n));
    }
    parents->addChapter(QStringLiteral("kids"), std::move(chapters));

    ReportLayout layout = simpleLayout(1000, 500, 400);
    layout.groupChapter = QStringLiteral("kids");
    layout.groupHeader.height = 1000;
    layout.groupHeader.items << ReportItem::field(144, 0, 3000, 300, QStringLiteral("Reason"), {14.25, true});
    layout.groupFooter.height = 400;
    // The count item goes over the rows of the group, while the Reason field in the same footer is
    // read from the parent row. Their order here is the order in which placeItems gives the texts
    // back.
    layout.groupFooter.items << ReportItem::count(144, 0, 1000, 300, QStringLiteral("Name"), {9.75, true},
                                                  QStringLiteral("#,##0"));
    layout.groupFooter.items << ReportItem::field(2000, 0, 3000, 300, QStringLiteral("Reason"), {9.75, true});
    ReportEngine engine(layout);
    engine.setData(parents.get());

    // Page body 1000..4600: group 1 = 1000 + 3*500 + 400 = 2900 → ends at 3900; group 2's header (1000)
    // and its first row (500) do not fit in the 700 left, so both move on.
    const auto pages = engine.paginate(5000);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(countKind(pages[0], BandKind::GroupHeader), 1);
    EXPECT_EQ(countKind(pages[0], BandKind::GroupFooter), 1);
    EXPECT_EQ(countKind(pages[1], BandKind::GroupHeader), 1);
    // Band 0 is the page header, so the group header is the first band of the body and starts
    // right below it, at 1000.
    EXPECT_EQ(pages[1].bands[1].kind, BandKind::GroupHeader);
    EXPECT_EQ(pages[1].bands[1].top, 1000);

    QStringList footers;
    for (const auto& page : pages) {
        for (const PlacedItem& item : engine.placeItems(page)) {
            if (item.band == BandKind::GroupFooter)
                footers << item.text;
        }
    }
    EXPECT_EQ(footers, (QStringList{QStringLiteral("3"), QStringLiteral("Meeting"), QStringLiteral("1"),
                                    QStringLiteral("Tour")}));
}

// The placement the engine's counting must agree with: every band placed one after the other, a band
// that does not fit below what the page holds opening the next page, a group header kept with the line
// under it, a group's last line kept with its footer, a group going on over a page named again at the
// top of the page, the page footer on every page.
std::vector<ReportPage> placeOneByOne(const ReportLayout& layout, const tb::Recordset* data, int pageHeight) {
    std::vector<ReportPage> pages;
    const int headerHeight = layout.pageHeader.height;
    // The body runs from headerHeight to footerTop. The maximum keeps it from getting a negative
    // height when the paper is lower than header and footer together.
    const int footerTop = std::max(headerHeight, pageHeight - layout.pageFooter.height);
    // A section counts as empty only with no height and no items. Rows of height 0 that have an
    // item still get their bands, one on top of the other.
    auto isEmpty = [](const ReportSection& s) { return s.height == 0 && s.items.isEmpty(); };
    // pageTop is where the body of the current page begins, and y is where the next band goes.
    // openGroup is the group whose lines are being placed, or -1 between groups.
    int y = 0, pageTop = 0, openGroup = -1;
    auto newPage = [&] {
        pages.push_back({});
        pages.back().bands.push_back({BandKind::PageHeader, 0, -1, -1});
        y = headerHeight;
        if (openGroup >= 0 && !isEmpty(layout.groupContinued)) {
            pages.back().bands.push_back({BandKind::GroupContinued, y, openGroup, -1});
            y += layout.groupContinued.height;
        }
        // Taken after the continued band, so a page that holds nothing but the page header and
        // that band still counts as fresh.
        pageTop = y;
    };
    auto place = [&](BandKind kind, int row, int child, int keepWith) {
        const ReportSection& section = layout.section(kind);
        if (isEmpty(section))
            return;
        // A fresh page takes the band even if it is too tall; without the second test, such a band
        // would open one page after another. With a page of 2000, the body is 1000 to 1600: a row
        // of 900 does not fit, yet it is placed at 1000 and the next row opens a new page.
        // keepWith only asks for room; it does not move y.
        if (y + section.height + keepWith > footerTop && y != pageTop)
            newPage();
        pages.back().bands.push_back({kind, y, row, child});
        y += section.height;
    };
    // Must come before the first place(), which writes to pages.back(). It also gives a report
    // without data its one page.
    newPage();
    place(BandKind::ReportHeader, -1, -1, 0);
    const int rows = data ? data->RecordCount() : 0;
    for (int row = 0; row < rows; ++row) {
        if (layout.groupChapter.isEmpty()) {
            place(BandKind::Detail, row, -1, 0);
            continue;
        }
        const tb::Recordset* children = data->chapter(row, layout.groupChapter);
        // A missing child set counts as a group without rows: header and footer are still placed.
        const int n = children ? children->RecordCount() : 0;
        const int footer = layout.groupFooter.height;
        // The header asks for room for what comes under it: the footer if the group has no rows,
        // the only row plus the footer if it has one, else just the first row. With one row of 500
        // and a footer of 400, a header of 1000 at 3900 needs 3900 + 1000 + 900 = 5800; with the
        // footer line at 4600 it moves to the next page.
        place(BandKind::GroupHeader, row, -1,
              n == 0   ? footer
              : n == 1 ? layout.detail.height + footer
                       : layout.detail.height);
        // Set only after the header has been placed. If it were set before, a header that moves to
        // a new page would find its own continued band above it.
        openGroup = row;
        // Only the last row asks for room for the footer as well, so a footer does not stand alone
        // at the top of a page unless the two together are too tall for a fresh page.
        for (int child = 0; child < n; ++child)
            place(BandKind::Detail, row, child, child == n - 1 ? footer : 0);
        // The group is still open here, so a footer that has to go to a new page gets the group
        // named above it. It is closed right after, before the next group's header.
        place(BandKind::GroupFooter, row, -1, 0);
        openGroup = -1;
    }
    place(BandKind::ReportFooter, -1, -1, 0);
    // Added at the end, so the footer is the last band in each page's list. The comparison is
    // sensitive to order, and the engine's pages have to list it there too.
    if (layout.pageFooter.height > 0 || !layout.pageFooter.items.isEmpty()) {
        for (ReportPage& page : pages)
            page.bands.push_back({BandKind::PageFooter, footerTop, -1, -1});
    }
    return pages;
}

std::unique_ptr<tb::Recordset> makeGroups(const std::vector<int>& sizes) {
    auto parents = std::make_unique<tb::Recordset>();
    parents->setFields({QStringLiteral("Reason")}, {false});
    std::vector<std::unique_ptr<tb::Recordset>> chapters;
    for (std::size_t g = 0; g < sizes.size(); ++g) {
        parents->beginRow();
        parents->addText(QStringLiteral("Reason %1").arg(g + 1));
        parents->endRow();
        // A size of 0 adds a child set without rows, not a null one, and an empty list of sizes
        // gives a parent set without rows.
        chapters.push_back(makeRows(sizes[g]));
    }
    parents->addChapter(QStringLiteral("kids"), std::move(chapters));
    return parents;
}

ReportLayout groupedLayout(int groupHeader, int detail, int groupFooter, int continued = 0) {
    // Page header and page footer keep the heights 1000 and 400 in each grouped layout; the cases
    // vary only what lies between them.
    ReportLayout layout = simpleLayout(1000, detail, 400);
    layout.groupChapter = QStringLiteral("kids");
    layout.groupHeader.height = groupHeader;
    layout.groupHeader.items << ReportItem::field(144, 0, 3000, 300, QStringLiteral("Reason"), {14.25, true});
    if (continued > 0) {
        layout.groupContinued = layout.groupHeader;
        layout.groupContinued.height = continued;
        layout.groupContinued.items[0].suffix = QStringLiteral(" (continued)");
    }
    layout.groupFooter.height = groupFooter;
    layout.groupFooter.items << ReportItem::count(144, 0, 1000, 300, QStringLiteral("Name"), {9.75, true},
                                                  QStringLiteral("#,##0"));
    return layout;
}

// Writes each band as kind@top:row/childRow, with the kind as its number. The second child of the
// first group at 2500 ends in "@2500:0/1", and a plain row has -1 as its child. Comparing strings
// makes a failure print both pages in full.
std::string describe(const ReportPage& page) {
    std::string out;
    for (const PlacedBand& b : page.bands)
        out += std::to_string(int(b.kind)) + "@" + std::to_string(b.top) + ":" + std::to_string(b.row) + "/" +
               std::to_string(b.childRow) + " ";
    return out;
}

struct CountingCase {
    const char* what;
    bool grouped;
    // For a plain list only the first number is used, and groupHeader and groupFooter have no
    // effect.
    std::vector<int> sizes; // rows of a list, or the rows of each group
    int pageHeight;
    int groupHeader;
    int detail;
    int groupFooter;
    int continued = 0; // height of the band naming a group again on the next page
};

class PageCounting : public ::testing::TestWithParam<CountingCase> {};

// The page index is counted without placing every band; each page built from it must be the page that
// placing band after band gives, and painting it must paint just those bands.
TEST_P(PageCounting, AgreesBandForBandWithPlacingOneByOne) {
    const CountingCase& c = GetParam();
    std::unique_ptr<tb::Recordset> data =
        c.grouped ? makeGroups(c.sizes) : makeRows(c.sizes.empty() ? 0 : c.sizes.front());
    ReportLayout layout =
        c.grouped ? groupedLayout(c.groupHeader, c.detail, c.groupFooter) : simpleLayout(1000, c.detail, 400);
    ReportEngine engine(layout);
    engine.setData(data.get());
    const std::vector<ReportPage> expected = placeOneByOne(layout, data.get(), c.pageHeight);
    const Pagination index = engine.paginateIndex(c.pageHeight);
    // Has to stop the test on a mismatch: the loop below uses the index's page numbers to reach
    // into the expected pages.
    ASSERT_EQ(index.pageCount(), int(expected.size()));
    for (int p = 0; p < index.pageCount(); ++p) {
        const ReportPage page = engine.page(index, p);
        EXPECT_EQ(describe(page), describe(expected[std::size_t(p)])) << c.what << ", page " << p + 1;
    }
    // A page number outside the index, on either side, gives a page without bands.
    EXPECT_EQ(engine.page(index, -1).bands.size(), 0u);
    EXPECT_EQ(engine.page(index, index.pageCount()).bands.size(), 0u);
}

// Two cases traced. Long list: 11340 - 400 - 1000 = 9940 holds 19 rows of 504, so 1000 rows take
// 53 pages, the last with 12. Group header needs its first row: the third header would start at
// 2945 and end at 4115, above the footer line at 4200, but its first row would end at 4615, so the
// header opens page 4.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PageCounting,
    ::testing::Values(
        CountingCase{"empty list", false, {0}, 4400, 0, 500, 0},
        CountingCase{"exactly full", false, {6}, 4400, 0, 500, 0},
        CountingCase{"one over", false, {7}, 4400, 0, 500, 0},
        CountingCase{"long list", false, {1000}, 11340, 0, 504, 0},
        CountingCase{"row taller than a page", false, {3}, 2000, 0, 900, 0},
        CountingCase{"rows of no height", false, {5}, 4400, 0, 0, 0},
        CountingCase{"groups", true, {3, 1, 12, 0, 7, 30}, 5000, 1000, 500, 400},
        CountingCase{"group header needs its first row", true, {5, 5, 5}, 4600, 1170, 500, 445},
        CountingCase{"empty groups", true, {0, 0, 0, 2}, 3000, 800, 500, 400},
        CountingCase{"many groups, landscape", true, {17, 16, 18, 1, 2, 40, 3}, 11340, 1170, 500, 445},
        CountingCase{"no groups", true, {}, 5000, 1000, 500, 400},
        CountingCase{"continued groups", true, {3, 1, 12, 0, 7, 30, 2}, 5000, 1000, 500, 400, 800},
        CountingCase{"continued, landscape", true, {17, 16, 18, 1, 2, 40, 3, 9}, 11340, 1170, 500, 445, 1170},
        CountingCase{"footer and last row need a page", true, {6, 6, 6}, 4600, 1000, 500, 1500, 600}));

struct FormatCase {
    const char* field;
    const char* format;
    const char* expected;
};

class FieldFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FieldFormats, PrintsTheValueInItsFormat) {
    const FormatCase& c = GetParam();
    auto rows = makeRows(1);
    ReportLayout layout = simpleLayout(0, 500, 0);
    // Replaces the layout's own Name field, so this field is the only item in the detail band.
    layout.detail.items = {ReportItem::field(0, 0, 5000, 500, QString::fromLatin1(c.field), {8.25, false},
                                             Align::Left, QString::fromLatin1(c.format))};
    ReportEngine engine(layout);
    engine.setData(rows.get());
    const auto pages = engine.paginate(10000);
    const auto items = engine.placeItems(pages.at(0));
    // The page header's title label is among the placed items too, so the field is looked up by
    // its band and not by its position.
    const auto field = std::find_if(items.begin(), items.end(),
                                    [](const PlacedItem& i) { return i.band == BandKind::Detail; });
    ASSERT_NE(field, items.end());
    EXPECT_EQ(field->text, QString::fromUtf8(c.expected));
}

// The first row holds 4 March 2026 13:05 and 1234567. AMPM switches to the twelve-hour clock, so
// 13:05 prints as 1:05 PM. A field whose name is not among the columns prints as empty text.
INSTANTIATE_TEST_SUITE_P(Formats, FieldFormats,
                         ::testing::Values(FormatCase{"When", "MM/dd/yyyy", "03/04/2026"},
                                           FormatCase{"When", "h:mm AMPM", "1:05 PM"},
                                           FormatCase{"N", "#,##0", "1,234,567"},
                                           FormatCase{"N", "", "1234567"}, FormatCase{"Name", "", "Name 1"},
                                           FormatCase{"Missing", "", ""}));

TEST(FieldCodes, TitleTodayAndPercent) {
    // The clock is not handed to the engine; it takes effect by existing, so it has to stay alive
    // while the codes are expanded.
    MockClock clock(QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
    ReportLayout layout;
    layout.title = QStringLiteral("Acme Corp");
    ReportEngine engine(layout);
    // Worked out from the system's locale, so the test holds in whichever locale it runs.
    const QString today = QLocale::system().toString(QDate(2026, 12, 17), QLocale::LongFormat);
    EXPECT_EQ(engine.expandCodes(QStringLiteral("%i")), QStringLiteral("Acme Corp"));
    EXPECT_EQ(engine.expandCodes(QStringLiteral("%D")), today);
    EXPECT_EQ(engine.expandCodes(QStringLiteral("Printed %D for %i")),
              QStringLiteral("Printed ") + today + QStringLiteral(" for Acme Corp"));
    // "%%" gives one percent sign. An unknown code and a lone "%" at the end stay as they are.
    EXPECT_EQ(engine.expandCodes(QStringLiteral("100%% and %x and %")), QStringLiteral("100% and %x and %"));
}

struct FitCase {
    const char* text;
    qreal width;
    // True if the text fits and has to come back unchanged. An empty text counts as whole;
    // "Anything" in a width of 0 does not, and gives an empty text.
    bool whole;
};

class FitText : public ::testing::TestWithParam<FitCase> {};

// Where a text is cut depends on the measures of the font, so the test checks what must hold for a
// cut text and not an exact string: it is no wider than the cell, it is the beginning of the
// original, and it has no ellipsis added.
TEST_P(FitText, KeepsTheTextInsideItsCell) {
    const FitCase& c = GetParam();
    const QFont font = ReportEngine::font({8.25, false});
    const QString text = QString::fromUtf8(c.text);
    const QString fitted = ReportEngine::fitText(text, font, c.width);
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(fitted), c.width);
    EXPECT_TRUE(text.startsWith(fitted));
    EXPECT_EQ(fitted == text, c.whole);
    if (!c.whole && !fitted.isEmpty()) {
        // Nothing more would have fitted: the next whole character is too wide.
        EXPECT_GT(QFontMetricsF(font).horizontalAdvance(text.left(fitted.size() + 1)), c.width);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FitText,
    ::testing::Values(FitCase{"Smith", 2000, true}, FitCase{"", 10, true},
                      FitCase{
                          "WOLFESCHLEGELSTEINHAUSENBERGERDORFF-VONDERHEIDE-MCALLISTER, Hubert Blaine Wolfe "
                          "Maximilian Junior III",
                          2552, false},
                      FitCase{"Müller", 2000, true}, FitCase{"李小龙", 2000, true},
                      FitCase{"Anything", 0, false}));

TEST(FitText, NeverSplitsALetterFromItsAccent) {
    const QFont font = ReportEngine::font({8.25, false});
    // Here the ü is two characters, a u and the combining accent U+0308. A cut between them would
    // leave "Mu", a different letter, so both have to stay or go together.
    const QString text = QStringLiteral("Mu\u0308ller");
    // Steps through many widths, from one where nothing fits upwards, so that the cut falls at
    // different places in the word.
    for (int width = 0; width < 1500; width += 7) {
        const QString fitted = ReportEngine::fitText(text, font, width);
        EXPECT_NE(fitted, QStringLiteral("Mu")) << width;
    }
}

struct ElideCase {
    const char* text;
    qreal width;
    const char* expected; // nullptr: cut, ending in an ellipsis
};

class ElideText : public ::testing::TestWithParam<ElideCase> {};

// A cut text says so: it ends in "…", keeps as much of the text as fits with it, and never splits a
// letter from its accent.
TEST_P(ElideText, EndsACutTextWithAnEllipsis) {
    const ElideCase& c = GetParam();
    const QFont font = ReportEngine::font({8.25, false});
    const QFontMetricsF fm(font);
    const QString text = QString::fromUtf8(c.text);
    const QString shown = ReportEngine::elideText(text, font, c.width);
    EXPECT_LE(fm.horizontalAdvance(shown), c.width);
    if (c.expected) {
        EXPECT_EQ(shown, QString::fromUtf8(c.expected));
        return;
    }
    ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The ellipsis is one character, so chopping one leaves the part kept from the text.
    const QString kept = shown.chopped(1);
    EXPECT_TRUE(text.startsWith(kept));
    EXPECT_FALSE(kept.endsWith(QLatin1Char(' ')));
    // One more character would not have fitted with the ellipsis.
    qsizetype more = kept.size() + 1;
    // Spaces before the ellipsis are dropped, so the next text that could have been shown reaches
    // past them to a visible character. For "Ab cd" with "Ab" kept, more goes from 3 to 4, and it
    // is "Ab c…" that has to be too wide.
    while (more < text.size() && text.at(more - 1).isSpace())
        ++more;
    EXPECT_GT(fm.horizontalAdvance(text.left(more) + QChar(0x2026)), c.width);
}

// In a width of 0 not even the ellipsis fits, so the result is empty rather than a lone "…".
INSTANTIATE_TEST_SUITE_P(
    Texts, ElideText,
    ::testing::Values(ElideCase{"Smith", 2000, "Smith"}, ElideCase{"", 10, ""},
                      ElideCase{"RAGHUNATHAN-SUBRAMANIAM, Venkataraman", 1800, nullptr},
                      ElideCase{"anna-maria.wolfeschlegelsteinhausen@example.com", 2000, nullptr},
                      ElideCase{"MÜLLER & SÖHNE Maschinenbau Gesellschaft", 1500, nullptr},
                      ElideCase{"Ab cd ef gh ij kl mn op qr st uv wx yz", 900, nullptr},
                      ElideCase{"Anything", 0, ""}));

struct WrapCase {
    const char* text;
    qreal width;
    int maxLines;
    int lines;  // lines given
    bool whole; // every character shown, no ellipsis
};

class WrapText : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapText, BreaksBetweenWordsOrInsideALongOneAndCutsWhatIsLeft) {
    const WrapCase& c = GetParam();
    const QFont font = ReportEngine::font({9.75, true});
    const QFontMetricsF fm(font);
    const QString text = QString::fromUtf8(c.text);
    const QStringList lines = ReportEngine::wrapText(text, font, c.width, c.maxLines);
    // Also guards lines.back() further down, which needs at least one line.
    ASSERT_EQ(lines.size(), c.lines) << lines.join(QLatin1Char('|')).toStdString();
    SCOPED_TRACE(lines.join(QLatin1Char('|')).toStdString());
    for (const QString& line : lines)
        EXPECT_LE(fm.horizontalAdvance(line), c.width) << line.toStdString();
    // A space at a break may be dropped, and a newline becomes a break, so the texts are compared
    // without either. What is left shows that no character was lost, repeated or moved.
    QString joined = lines.join(QString());
    joined.remove(QLatin1Char(' '));
    QString all = text;
    all.remove(QLatin1Char(' ')).remove(QLatin1Char('\n'));
    if (c.whole) {
        EXPECT_EQ(joined, all);
    } else {
        EXPECT_TRUE(lines.back().endsWith(QChar(0x2026)));
        // Without the ellipsis, the lines still have to be an unbroken beginning of the text.
        EXPECT_TRUE(all.startsWith(joined.chopped(1)));
    }
}

// The mail address has no space, so it can only be broken inside the word. The text with a newline
// takes two of its three lines, because the newline forces a break.
INSTANTIATE_TEST_SUITE_P(
    Boxes, WrapText,
    ::testing::Values(
        WrapCase{"Meeting", 3000, 2, 1, true},
        WrapCase{"RAGHUNATHAN-SUBRAMANIAM-VENKATARAMAN, Anna-Maria Wolfeschlegel", 4320, 2, 2, true},
        WrapCase{"anna-maria.wolfeschlegelsteinhausen@international-consolidated.example", 3564, 2, 2, true},
        WrapCase{"Interview for the position of senior accountant in the finance department of the company",
                 2000, 3, 3, false},
        WrapCase{"Interview for the position of senior accountant", 2000, 1, 1, false},
        WrapCase{"First line\nSecond line", 4000, 3, 2, true}));

TEST(Fonts, ArialPrintsInAMetricCompatibleFace) {
    const QFont font = ReportEngine::font({9.75, true});
    // 9.75 points times 20 is 195: one pixel of the font is one twip, so text measured with it can
    // be compared directly with the widths in a layout.
    EXPECT_EQ(font.pixelSize(), 195);
    EXPECT_TRUE(font.bold());
    // QFontInfo gives the face really in use, not the one asked for. Liberation Sans has the same
    // character widths as Arial, so texts are cut and wrapped at the same places in either.
    const QString family = QFontInfo(font).family();
    EXPECT_TRUE(family == QStringLiteral("Arial") || family == QStringLiteral("Liberation Sans"))
        << family.toStdString();
}

TEST(Render, PdfHasEveryPageAndRepeatsTheHeader) {
    QTemporaryDir dir;
    // 40 rows of 500 are 20000 twips high, more than a Letter or A4 sheet in landscape can hold,
    // so there has to be more than one page.
    auto rows = makeRows(40, QStringLiteral("Visitor "));
    ReportLayout layout = simpleLayout(1000, 500, 400);
    layout.orientation = QPageLayout::Landscape;
    layout.margins = {400, 500, 1000, 500};
    ReportEngine engine(layout);
    engine.setData(rows.get());
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    int pages = 0;
    ASSERT_TRUE(engine.renderPdf(file, &pages));
    const QString text = pdfText(file);
    EXPECT_EQ(text.count(QStringLiteral("Acme Corp")), pages);
    // pdftotext ends each page with a form feed, so their number is the number of pages in the
    // file.
    EXPECT_EQ(text.count(QLatin1Char('\f')), pages);
    EXPECT_GT(pages, 1);
    for (int i = 1; i <= 40; ++i)
        EXPECT_TRUE(text.contains(QStringLiteral("Visitor %1\n").arg(i))) << i;
    EXPECT_LT(text.indexOf(QStringLiteral("Visitor 1\n")), text.indexOf(QStringLiteral("Visitor 2\n")));
}

TEST(Render, UnwritablePdfFails) {
    auto rows = makeRows(1);
    ReportEngine engine(simpleLayout(1000, 500, 400));
    engine.setData(rows.get());
    EXPECT_FALSE(engine.renderPdf(QStringLiteral("/nonexistent-folder/x/out.pdf")));
}

// Lets the event loop run until the condition holds or five seconds pass.
template <typename Condition> bool waitFor(Condition done) {
    QElapsedTimer clock;
    clock.start();
    // Painting and the print job run in this same thread's event loop, so waiting has to process
    // events; a plain sleep would hold up the very work being waited for.
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition that came true in the last round before the time ran out
    // still counts.
    return done();
}

QString pageBoxText(ReportPreview* preview) {
    // The text of a spin box includes its prefix and suffix, so this is the whole "Page 1 of 20"
    // and not just the number. The widget is found by its object name, which has to stay the same
    // in the preview.
    return preview->findChild<QSpinBox*>(QStringLiteral("spnPage"))->text();
}

void trigger(ReportPreview* preview, const char* action) {
    preview->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    QCoreApplication::processEvents();
}

TEST(Preview, ShowsPagesCaptionAndSavesPdf) {
    std::shared_ptr<tb::Recordset> rows = makeRows(30);
    ReportLayout layout = simpleLayout(1000, 500, 400);
    layout.caption = QStringLiteral("Tallowbrook - Test");
    // Created on the heap and deleted at the end of the test; it is not closed here, so it does
    // not delete itself.
    auto* preview = new ReportPreview(layout, rows);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Tallowbrook - Test"));
    EXPECT_EQ(preview->objectName(), QStringLiteral("rptTest"));
    preview->show();
    EXPECT_GE(preview->pageCount(), 1);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.pdf"));
    bool complete = false;
    QObject::connect(preview, &ReportPreview::jobFinished, [&complete](bool ok) { complete = ok; });
    ASSERT_TRUE(preview->startPdf(file));
    // startPdf only starts the job. The file and the result can be looked at once the preview is
    // no longer busy.
    ASSERT_TRUE(waitFor([&] { return !preview->isBusy(); }));
    EXPECT_TRUE(complete);
    EXPECT_TRUE(pdfText(file).contains(QStringLiteral("Name 30")));
    delete preview;
}

// A long report: page 1 shows at once, the pages are counted beforehand, and only the pages in sight
// are painted and kept, wherever the reader goes.
TEST(Preview, MovesBetweenPagesAndKeepsOnlyThePagesInSight) {
    std::shared_ptr<tb::Recordset> rows = makeRows(5000);
    ReportLayout layout = simpleLayout(1000, 500, 400);
    layout.orientation = QPageLayout::Landscape;
    layout.margins = {400, 500, 1000, 500};
    ReportPreview preview(layout, rows);
    // A preview deletes itself when closed, which must not happen to an object on the stack.
    preview.setAttribute(Qt::WA_DeleteOnClose, false);
    ReportPageView* view = preview.pageView();
    std::vector<int> painted;
    // The signal numbers pages from 1, while pagesInMemory() numbers them from 0: page 57 is index
    // 56 further down.
    QObject::connect(view, &ReportPageView::pagePainted, [&painted](int page) { painted.push_back(page); });
    preview.show();
    ASSERT_TRUE(waitFor([&] { return !painted.empty(); }));
    EXPECT_EQ(painted.front(), 1);

    // The count is the engine's: the same as paginating the paper the preview shows.
    const int pages = preview.pageCount();
    ASSERT_GT(pages, 100);
    EXPECT_EQ(pageBoxText(&preview), QStringLiteral("Page 1 of %1").arg(QLocale().toString(pages)));

    struct Step {
        const char* action;
        int page;
    };
    // Includes both ends: next on the last page and previous on the first leave the page as it is.
    for (const Step& step : {Step{"actNextPage", 2}, Step{"actNextPage", 3}, Step{"actPreviousPage", 2},
                             Step{"actLastPage", pages}, Step{"actNextPage", pages}, Step{"actFirstPage", 1},
                             Step{"actPreviousPage", 1}}) {
        trigger(&preview, step.action);
        EXPECT_EQ(view->currentPage(), step.page) << step.action;
        EXPECT_EQ(pageBoxText(&preview),
                  QStringLiteral("Page %1 of %2").arg(step.page).arg(QLocale().toString(pages)))
            << step.action;
    }

    // The keys work with the focus in the pages.
    preview.activateWindow();
    // The view gets the keyboard focus only once its window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_EQ(view->currentPage(), 2);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view->currentPage(), pages);
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view->currentPage(), 1);

    // Typing a page number jumps there and paints it.
    auto* box = preview.findChild<QSpinBox*>(QStringLiteral("spnPage"));
    // Emptied so that a 57 found in the list must have been painted after the jump.
    painted.clear();
    box->setValue(57);
    // No events are processed in between: the view has to follow the box within setValue itself.
    EXPECT_EQ(view->currentPage(), 57);
    ASSERT_TRUE(waitFor([&] { return std::find(painted.begin(), painted.end(), 57) != painted.end(); }));
    // Only what is in sight is held: a page or two, never the pages passed on the way.
    const std::vector<int> held = view->pagesInMemory();
    EXPECT_LE(held.size(), 3u);
    EXPECT_NE(std::find(held.begin(), held.end(), 56), held.end()); // 0-based
    // Allows the indexes 54 to 58, so pages left over from the start of the report or from its end
    // fail the check.
    for (int index : held)
        EXPECT_LT(std::abs(index - 56), 3) << index;

    // Scrolling by hand moves the page number along.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() +
                                        view->verticalScrollBar()->pageStep() * 3);
    QCoreApplication::processEvents();
    EXPECT_GT(view->currentPage(), 57);
    // Box and view drive each other. When scrolling moves the view, the box has to take over the
    // new number without sending the view elsewhere.
    EXPECT_EQ(box->value(), view->currentPage());

    // Zoom: in and out by steps; Fit Width makes a page as wide as the window; Whole Page shows one.
    trigger(&preview, "actFitWidth");
    const qreal fitted = view->zoom();
    trigger(&preview, "actZoomIn");
    EXPECT_GT(view->zoom(), fitted);
    // Twice, because the first step only undoes the zooming in; the second goes below the fitted
    // width.
    trigger(&preview, "actZoomOut");
    trigger(&preview, "actZoomOut");
    EXPECT_LT(view->zoom(), fitted);
    trigger(&preview, "actWholePage");
    EXPECT_LT(view->zoom(), fitted); // a landscape page in a wide window: its height decides
    trigger(&preview, "actFitWidth");
    EXPECT_DOUBLE_EQ(view->zoom(), fitted);
    EXPECT_GT(view->currentPage(), 57); // zooming keeps the reader's page
}

class PdfJobs : public ::testing::Test {
protected:
    // Enough rows that the job is still running when a test cancels it or closes the window.
    std::shared_ptr<tb::Recordset> rows = makeRows(6000);
    ReportLayout layout = simpleLayout(1000, 500, 400);
    QTemporaryDir dir;
    // Uses dir, so it has to be declared after it: members are initialised in the order of their
    // declaration.
    QString file = dir.filePath(QStringLiteral("report.pdf"));

    QStringList filesInFolder() const {
        // Hidden files are listed too, so that a temporary file whose name starts with a dot does
        // not go unnoticed.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// Cancel while the file is being written: the window answered all along, and nothing is left under the
// chosen name, nor a temporary file beside it; an older file of that name stays as it was.
TEST_F(PdfJobs, CancelLeavesNoHalfFile) {
    // Both rounds share one folder. The first has no older file and must leave the folder empty;
    // the second begins by writing one.
    for (const bool older : {false, true}) {
        if (older) {
            // The block ends before the job starts, which closes the file and puts its contents on
            // the disk.
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the report of last week");
        }
        ReportPreview preview(layout, rows);
        preview.setAttribute(Qt::WA_DeleteOnClose, false);
        preview.show();
        auto* bar = preview.findChild<QProgressBar*>(QStringLiteral("proBar"));
        auto* cancel = preview.findChild<QPushButton*>(QStringLiteral("cmdCancel"));
        // complete starts as true, so the check for false passes only if the signal really
        // reported an incomplete job.
        bool finished = false, complete = true;
        QObject::connect(&preview, &ReportPreview::jobFinished, [&](bool ok) {
            finished = true;
            complete = ok;
        });
        ASSERT_TRUE(preview.startPdf(file));
        EXPECT_FALSE(preview.findChild<QAction*>(QStringLiteral("actSavePdf"))->isEnabled());
        ASSERT_TRUE(waitFor([&] { return bar->value() > 0; })); // pages are going out, shown as they go
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(cancel->isVisible());
        // Together with the wait above, this shows that the click falls in the middle of the job:
        // some pages are painted, but not all.
        EXPECT_LT(bar->value(), bar->maximum());
        QTest::mouseClick(cancel, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return finished; }));
        EXPECT_FALSE(complete);
        EXPECT_FALSE(preview.isBusy());
        EXPECT_FALSE(bar->isVisible());
        EXPECT_TRUE(preview.findChild<QAction*>(QStringLiteral("actSavePdf"))->isEnabled());
        if (older) {
            // Compares the whole list, so a temporary file beside the old report fails the test as
            // well.
            EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("report.pdf")});
            QFile kept(file);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), QByteArray("the report of last week"));
        } else {
            EXPECT_TRUE(filesInFolder().isEmpty()) << filesInFolder().join(QLatin1Char(' ')).toStdString();
        }
        // Lets waiting events be handled while the preview still exists; it goes at the end of the
        // round.
        QCoreApplication::processEvents();
    }
}

TEST_F(PdfJobs, ClosingThePreviewStopsTheJob) {
    auto* preview = new ReportPreview(layout, rows);
    preview->show();
    ASSERT_TRUE(preview->startPdf(file));
    QCoreApplication::processEvents();
    // The pointer must not be used after this.
    preview->close(); // deletes itself
    QCoreApplication::processEvents();
    EXPECT_TRUE(filesInFolder().isEmpty());
}

TEST_F(PdfJobs, AFileThatCannotBeWrittenIsToldAndLeavesNothing) {
    // Set up before the preview and not handed to it; it records the message that a user would
    // otherwise be shown.
    ScriptedPrompt prompt;
    ReportPreview preview(layout, rows);
    preview.setAttribute(Qt::WA_DeleteOnClose, false);
    bool finished = false;
    QObject::connect(&preview, &ReportPreview::jobFinished, [&](bool) { finished = true; });
    const QString bad = QStringLiteral("/nonexistent-folder/x/out.pdf");
    // Starting succeeds even for a path that cannot be written. The failure comes later, through
    // jobFinished and a single message.
    ASSERT_TRUE(preview.startPdf(bad));
    ASSERT_TRUE(waitFor([&] { return finished; }));
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QStringLiteral("The report could not be saved as ") + bad);
}

// The same pages, whether painted at once or page after page from the event loop.
TEST_F(PdfJobs, PageAfterPageWritesTheWholeReport) {
    // A short set of its own instead of the fixture's 6000 rows, as this job has to run to its end
    // within the time waitFor allows.
    auto few = makeRows(200);
    ReportEngine engine(layout);
    engine.setData(few.get());
    ReportPrintJob job(engine, file);
    std::vector<int> progress;
    bool complete = false;
    QObject::connect(&job, &ReportPrintJob::progress, [&](int painted, int) { progress.push_back(painted); });
    QObject::connect(&job, &ReportPrintJob::finished, [&](bool ok) { complete = ok; });
    job.start();
    // Waits for success, not just for the end: a job that reports failure runs into the time limit
    // and fails here.
    ASSERT_TRUE(waitFor([&] { return complete; }));
    // The last progress report has to name the final page, and the numbers before it must not go
    // backwards.
    EXPECT_EQ(progress.back(), job.pageCount());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    const QString text = pdfText(file);
    EXPECT_EQ(text.count(QLatin1Char('\f')), job.pageCount());
    // The expected count comes from paginating in one go, at the height that pageSetup gives for
    // the default paper, so it holds for whichever paper size is the default.
    EXPECT_EQ(job.pageCount(),
              int(engine
                      .paginate(engine
                                    .pageSetup(engine.pageLayoutOn(QPageLayout(
                                        ReportEngine::defaultPageSize(), QPageLayout::Portrait, {})))
                                    .pageHeight)
                      .size()));
    // The newline ends the number, so "Name 1" is not found inside "Name 10" or "Name 100".
    for (int i = 1; i <= 200; ++i)
        EXPECT_TRUE(text.contains(QStringLiteral("Name %1\n").arg(i))) << i;
}
