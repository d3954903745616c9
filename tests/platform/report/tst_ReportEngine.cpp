#include "report/ReportEngine.h"
#include "report/ReportPreview.h"

#include "MockClock.h"
#include "core/JetDate.h"
#include "data/Recordset.h"

#include <QFontInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tb::report;

namespace {

// A set of rows with a text, a date/time and a number column.
std::unique_ptr<tb::Recordset> makeRows(int count, const QString& prefix = QStringLiteral("Name ")) {
    auto rows = std::make_unique<tb::Recordset>();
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
    layout.pageHeader.items << ReportItem::label(0, 0, 10000, 300, QStringLiteral("%i"), {15.75, true},
                                                 Align::Center);
    layout.detail.height = detailHeight;
    layout.detail.items << ReportItem::field(144, 0, 3000, detailHeight, QStringLiteral("Name"),
                                             {8.25, false});
    layout.pageFooter.height = footerHeight;
    layout.pageFooter.items << ReportItem::hline(0, 0, 10000);
    return layout;
}

int countKind(const ReportPage& page, BandKind kind) {
    return int(std::count_if(page.bands.begin(), page.bands.end(),
                             [kind](const PlacedBand& b) { return b.kind == kind; }));
}

QString pdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

struct PaginationCase {
    int rows;
    int pageHeight;
    std::vector<int> detailsPerPage;
};

class Pagination : public ::testing::TestWithParam<PaginationCase> {};

TEST_P(Pagination, RepeatsHeaderAndFooterAndKeepsRowsWhole) {
    const PaginationCase& c = GetParam();
    auto rows = makeRows(c.rows);
    ReportEngine engine(simpleLayout(1000, 500, 400));
    engine.setData(rows.get());
    const auto pages = engine.paginate(c.pageHeight);
    ASSERT_EQ(pages.size(), c.detailsPerPage.size());
    int next = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        EXPECT_EQ(countKind(pages[p], BandKind::PageHeader), 1) << "page " << p;
        EXPECT_EQ(countKind(pages[p], BandKind::PageFooter), 1) << "page " << p;
        EXPECT_EQ(countKind(pages[p], BandKind::Detail), c.detailsPerPage[p]) << "page " << p;
        for (const PlacedBand& band : pages[p].bands) {
            if (band.kind == BandKind::PageFooter) {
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

INSTANTIATE_TEST_SUITE_P(Rows, Pagination,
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
    layout.detail.items = {ReportItem::field(0, 0, 5000, 500, QString::fromLatin1(c.field), {8.25, false},
                                             Align::Left, QString::fromLatin1(c.format))};
    ReportEngine engine(layout);
    engine.setData(rows.get());
    const auto pages = engine.paginate(10000);
    const auto items = engine.placeItems(pages.at(0));
    const auto field = std::find_if(items.begin(), items.end(),
                                    [](const PlacedItem& i) { return i.band == BandKind::Detail; });
    ASSERT_NE(field, items.end());
    EXPECT_EQ(field->text, QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Formats, FieldFormats,
                         ::testing::Values(FormatCase{"When", "MM/dd/yyyy", "03/04/2026"},
                                           FormatCase{"When", "h:mm AMPM", "1:05 PM"},
                                           FormatCase{"N", "#,##0", "1,234,567"},
                                           FormatCase{"N", "", "1234567"}, FormatCase{"Name", "", "Name 1"},
                                           FormatCase{"Missing", "", ""}));

TEST(FieldCodes, TitleTodayAndPercent) {
    MockClock clock(QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
    ReportLayout layout;
    layout.title = QStringLiteral("Acme Corp");
    ReportEngine engine(layout);
    const QString today = QLocale::system().toString(QDate(2026, 12, 17), QLocale::LongFormat);
    EXPECT_EQ(engine.expandCodes(QStringLiteral("%i")), QStringLiteral("Acme Corp"));
    EXPECT_EQ(engine.expandCodes(QStringLiteral("%D")), today);
    EXPECT_EQ(engine.expandCodes(QStringLiteral("Printed %D for %i")),
              QStringLiteral("Printed ") + today + QStringLiteral(" for Acme Corp"));
    EXPECT_EQ(engine.expandCodes(QStringLiteral("100%% and %x and %")), QStringLiteral("100% and %x and %"));
}

struct FitCase {
    const char* text;
    qreal width;
    bool whole;
};

class FitText : public ::testing::TestWithParam<FitCase> {};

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
    const QString text = QStringLiteral("Mu\u0308ller");
    for (int width = 0; width < 1500; width += 7) {
        const QString fitted = ReportEngine::fitText(text, font, width);
        EXPECT_NE(fitted, QStringLiteral("Mu")) << width;
    }
}

TEST(Fonts, ArialPrintsInAMetricCompatibleFace) {
    const QFont font = ReportEngine::font({9.75, true});
    EXPECT_EQ(font.pixelSize(), 195);
    EXPECT_TRUE(font.bold());
    const QString family = QFontInfo(font).family();
    EXPECT_TRUE(family == QStringLiteral("Arial") || family == QStringLiteral("Liberation Sans"))
        << family.toStdString();
}

TEST(Render, PdfHasEveryPageAndRepeatsTheHeader) {
    QTemporaryDir dir;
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

TEST(Preview, ShowsPagesCaptionAndSavesPdf) {
    std::shared_ptr<tb::Recordset> rows = makeRows(30);
    ReportLayout layout = simpleLayout(1000, 500, 400);
    layout.caption = QStringLiteral("Tallowbrook - Test");
    auto* preview = new ReportPreview(layout, rows);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Tallowbrook - Test"));
    EXPECT_EQ(preview->objectName(), QStringLiteral("rptTest"));
    preview->show();
    EXPECT_GE(preview->pageCount(), 1);
    QTemporaryDir dir;
    EXPECT_TRUE(preview->savePdf(dir.filePath(QStringLiteral("p.pdf"))));
    EXPECT_TRUE(pdfText(dir.filePath(QStringLiteral("p.pdf"))).contains(QStringLiteral("Name 30")));
    delete preview;
}
