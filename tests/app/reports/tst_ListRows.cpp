// The lists read a page at a time (ListRows) print what the commands' record sets print, page for page,
// and keep the rows they opened with whatever another desk writes afterwards.
#include "ReportTestSupport.h"

#include "TestDatabase.h"
#include "VisitorSchema.h"
#include "core/JetDate.h"
#include "data/Recordset.h"
#include "report/ReportEngine.h"
#include "report/ReportPageView.h"
#include "report/ReportPreview.h"
#include "reports/CsvExport.h"
#include "reports/DataReport.h"
#include "reports/ListRows.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportParts.h"

#include <QAction>
#include <QCoreApplication>
#include <QSpinBox>

#include <algorithm>
#include <functional>

using ReportLayouts::Id;
using tb::report::BandKind;
using tb::report::PlacedBand;
using tb::report::PlacedItem;
using tb::report::ReportEngine;
using tb::report::ReportPage;

namespace {

const QString kCompany = QStringLiteral("Acme Widgets & Co");

// The page height of the report on the paper the tests print on (A4).
int pageHeightOf(const ReportEngine& engine) {
    const QPageLayout paper(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    return engine.pageSetup(engine.pageLayoutOn(paper)).pageHeight;
}

std::string describe(const PlacedItem& item) {
    return QStringLiteral("%1 band %2 at %3,%4 %5x%6 \"%7\"")
        .arg(int(item.kind))
        .arg(int(item.band))
        .arg(item.rect.left())
        .arg(item.rect.top())
        .arg(item.rect.width())
        .arg(item.rect.height())
        .arg(item.text)
        .toStdString();
}

// What a page prints, item by item.
std::vector<std::string> printed(const ReportEngine& engine, const ReportPage& page) {
    std::vector<std::string> out;
    for (const PlacedItem& item : engine.placeItems(page))
        out.push_back(describe(item));
    return out;
}

std::vector<std::string> bandsOf(const ReportPage& page) {
    std::vector<std::string> out;
    for (const PlacedBand& band : page.bands)
        out.push_back(QStringLiteral("%1 top %2 row %3.%4")
                          .arg(int(band.kind))
                          .arg(band.top)
                          .arg(band.row)
                          .arg(band.childRow)
                          .toStdString());
    return out;
}

struct ListCase {
    const char* name;
    Id id;
    std::function<bool(DataReport&)> command;
    std::shared_ptr<tb::Recordset> DataReport::*set;
    // The IDs of the register's visits are this far apart: far enough, and the grouped list reads its keys
    // in ranges of ID at once on several connections (one per core).
    int idStep = 1;
    // The register lacks the list by reason's index (before it is made, or after a large purge): the list
    // orders its keys in memory.
    bool withoutListIndex = false;
};

const ListCase kLists[] = {
    {"current", Id::CurrentVisitors, [](DataReport& e) { return e.cmdCurrentVisitors(); },
     &DataReport::rscmdCurrentVisitors},
    {"checkedout", Id::CheckedOut, [](DataReport& e) { return e.cmdCheckedOut(); },
     &DataReport::rscmdCheckedOut},
    {"reason", Id::Reason, [](DataReport& e) { return e.cmdReason_Grouping(); },
     &DataReport::rscmdReason_Grouping},
    {"reason_sorted_here", Id::Reason, [](DataReport& e) { return e.cmdReason_Grouping(); },
     &DataReport::rscmdReason_Grouping, 1, true},
    {"reason_in_parts", Id::Reason, [](DataReport& e) { return e.cmdReason_Grouping(); },
     &DataReport::rscmdReason_Grouping, int(ListRows::kRowsPerKeyPart / 100), true},
};

} // namespace

class ListRowsTest : public ReportFixture {
protected:
    // A register of visits over the past year and a half: more rows than one read by identifier fetches,
    // names shared by several visits (and one missing), reasons of very different sizes so that groups
    // begin, go on and end at every place on a page, and names in several scripts (seven of them, so
    // that names differing only in case meet in every group).
    void fill(int visits, int idStep = 1) {
        TestDatabase db(folder.path());
        tb::Connection& con = db.connection();
        ASSERT_TRUE(db.isOpen());
        ASSERT_TRUE(con.BeginTrans());
        const QStringList names = {QStringLiteral("MÜLLER, Jürgen"), QStringLiteral("李, 小龙"),
                                   QStringLiteral("عبد الله, محمد"), QStringLiteral("smith, john"),
                                   QStringLiteral("SMITH, John"),    QStringLiteral("O'BRIEN, Siobhán"),
                                   QStringLiteral("Smith, JOHN")};
        const QStringList reasons = {QStringLiteral("Meeting"), QStringLiteral("Tour"),
                                     QStringLiteral("Delivery"), QString(), QStringLiteral("Audit")};
        for (int i = 1; i <= visits; ++i) {
            const bool out = i % 7 != 0;
            const QDate in = QDate(2026, 12, 17).addDays(-(i * 37 % 540));
            const QString name =
                i % 50 == 0 ? QString() : names[i % names.size()] + QStringLiteral(" %1").arg(i % 97);
            // Meeting is two visits in three; the others share the rest unevenly (one without a reason).
            static const int kShare[] = {1, 1, 1, 1, 1, 2, 2, 2, 3, 4};
            const QString reason = i % 3 != 0 ? reasons[0] : reasons[kShare[(i / 3) % 10]];
            ASSERT_EQ(
                con.ExecuteNonQuery(
                    QStringLiteral("INSERT INTO tblVisitor (ID, VisitorID, FullName, Company, Badge, Reason, "
                                   "Visiting, CheckInDate, CheckInTime, CheckedOut, CheckOutDate, "
                                   "CheckOutTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {qint64(i) * idStep, QStringLiteral("V-%1").arg(i),
                     name.isEmpty() ? QVariant() : QVariant(name), QStringLiteral("Company %1").arg(i % 11),
                     QStringLiteral("B%1").arg(i), reason.isEmpty() ? QVariant() : QVariant(reason),
                     QStringLiteral("Front Office"), tb::JetDate::dateOnly(in),
                     tb::JetDate::timeOnly(QTime(8 + i % 9, i % 60)),
                     out ? QStringLiteral("YES") : QStringLiteral("NO"),
                     out ? QVariant(tb::JetDate::dateOnly(in)) : QVariant(),
                     out ? QVariant(tb::JetDate::timeOnly(QTime(17, i % 60))) : QVariant()}),
                1);
        }
        ASSERT_TRUE(con.CommitTrans());
    }

    // The register of a case: filled, and with the list by reason's index or without it.
    void fill(const ListCase& c, int visits) {
        fill(visits, c.idStep);
        TestDatabase db(folder.path());
        if (c.withoutListIndex) {
            ASSERT_EQ(db.exec(QStringLiteral("DROP INDEX idxVisitorByReason")), 0);
        }
        ASSERT_EQ(VisitorSchema::HoldsReasonListIndex(db.connection()), !c.withoutListIndex);
    }
};

class EveryList : public ListRowsTest, public ::testing::WithParamInterface<ListCase> {};

// Page for page, band for band and cell for cell, a list read a page at a time prints what the same
// report prints over its command's record set: the page count, the rows on each page, the group headers,
// continued headers and footers where pages break, the summary line and "Page n of m".
TEST_P(EveryList, PrintsWhatTheCommandsRowsPrint) {
    const ListCase& c = GetParam();
    fill(c, 2 * ListRows::kWindowRows + 300);
    DataReport env;
    ASSERT_TRUE(c.command(env));
    const std::shared_ptr<tb::Recordset>& rows = env.*c.set;
    ReportEngine whole(ReportLayouts::Layout(c.id, kCompany, rows.get()));
    whole.setData(rows.get());

    ASSERT_TRUE(env.OpenList(c.id)) << env.LastError().description.toStdString();
    const std::shared_ptr<ListRows>& list = env.List(c.id);
    ReportEngine paged(
        ReportLayouts::LayoutWithSummary(c.id, kCompany, ReportParts::ListSummary(list->facts())));
    paged.setRows(list.get());

    const int height = pageHeightOf(whole);
    const tb::report::Pagination expected = whole.paginateIndex(height);
    const tb::report::Pagination actual = paged.paginateIndex(height);
    ASSERT_EQ(actual.pageCount(), expected.pageCount());
    ASSERT_GT(actual.pageCount(), 10);
    // Forward, as a PDF is written, then backward and by jumps, as a desk looks through the preview.
    std::vector<int> order;
    for (int p = 0; p < actual.pageCount(); ++p)
        order.push_back(p);
    for (int p = actual.pageCount() - 1; p >= 0; p -= 3)
        order.push_back(p);
    order.insert(order.end(), {actual.pageCount() - 1, 0, actual.pageCount() / 2, 1});
    for (int p : order) {
        const ReportPage want = whole.page(expected, p);
        const ReportPage got = paged.page(actual, p);
        ASSERT_EQ(bandsOf(got), bandsOf(want)) << "page " << p + 1;
        ASSERT_EQ(printed(paged, got), printed(whole, want)) << "page " << p + 1;
    }
}

// Every row is printed once, in order; pages are full but for the last; a group header opens its group
// with at least one row under it, a group going on over a page is named again at the top, and its footer
// follows its last row. Checked on the pages as painted, not on the arithmetic that counted them.
TEST_P(EveryList, PagesHoldEveryRowOnceInOrder) {
    const ListCase& c = GetParam();
    fill(c, ListRows::kWindowRows + 200);
    DataReport env;
    ASSERT_TRUE(env.OpenList(c.id));
    const std::shared_ptr<ListRows>& list = env.List(c.id);
    ReportEngine engine(
        ReportLayouts::LayoutWithSummary(c.id, kCompany, ReportParts::ListSummary(list->facts())));
    engine.setRows(list.get());
    const tb::report::ReportLayout& layout = engine.layout();
    const bool grouped = !layout.groupChapter.isEmpty();
    const int height = pageHeightOf(engine);
    const int footerTop = height - layout.pageFooter.height;
    const std::vector<ReportPage> pages = engine.paginate(height);

    QStringList flow, want;
    if (grouped) {
        for (int g = 0; g < list->rowCount(); ++g) {
            want << QStringLiteral("H%1").arg(g);
            for (int r = 0; r < list->childCount(g); ++r)
                want << QStringLiteral("D%1.%2").arg(g).arg(r);
            want << QStringLiteral("F%1").arg(g);
        }
    } else {
        for (int r = 0; r < list->rowCount(); ++r)
            want << QStringLiteral("D%1").arg(r);
    }
    const int perPage = (footerTop - layout.pageHeader.height) / layout.detail.height;
    int openGroup = -1; // the group whose footer has not come yet
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const ReportPage& page = pages[p];
        EXPECT_EQ(page.number, int(p) + 1);
        EXPECT_EQ(page.count, int(pages.size()));
        int details = 0;
        for (std::size_t b = 0; b < page.bands.size(); ++b) {
            const PlacedBand& band = page.bands[b];
            if (band.kind != BandKind::PageFooter) {
                EXPECT_LE(band.top + layout.section(band.kind).height, footerTop) << "page " << p + 1;
            }
            switch (band.kind) {
            case BandKind::GroupContinued:
                EXPECT_EQ(b, 1u);
                EXPECT_EQ(band.row, openGroup) << "page " << p + 1;
                break;
            case BandKind::GroupHeader:
                flow << QStringLiteral("H%1").arg(band.row);
                openGroup = band.row;
                // Never the last band above the page footer: a row of its group follows on the page.
                ASSERT_LT(b + 1, page.bands.size());
                EXPECT_NE(page.bands[b + 1].kind, BandKind::PageFooter) << "page " << p + 1;
                break;
            case BandKind::Detail:
                ++details;
                flow << (grouped ? QStringLiteral("D%1.%2").arg(band.row).arg(band.childRow)
                                 : QStringLiteral("D%1").arg(band.row));
                break;
            case BandKind::GroupFooter:
                flow << QStringLiteral("F%1").arg(band.row);
                openGroup = -1;
                break;
            default:
                break;
            }
        }
        // A group that goes on from the page before is named again at the top of this one.
        if (grouped && p > 0 && openGroup >= 0 && page.bands.size() > 1 &&
            page.bands[1].kind == BandKind::Detail)
            ADD_FAILURE() << "page " << p + 1 << " goes on with a group but does not name it";
        if (!grouped && p + 1 < pages.size()) {
            EXPECT_EQ(details, perPage) << "page " << p + 1;
        }
    }
    EXPECT_EQ(flow, want);
}

INSTANTIATE_TEST_SUITE_P(Lists, EveryList, ::testing::ValuesIn(kLists),
                         [](const auto& info) { return std::string(info.param.name); });

// The list keeps the visits, the order and the count it opened with while other desks check visitors in
// and out; a visit purged meanwhile leaves an empty row in its place and moves no other row.
TEST_F(ListRowsTest, ALaterWriteDoesNotMoveTheRowsOfAnOpenList) {
    fill(3 * ListRows::kWindowRows); // more rows than one read by identifier holds
    DataReport env;
    ASSERT_TRUE(env.OpenList(Id::Reason));
    const std::shared_ptr<ListRows> list = env.List(Id::Reason);
    ReportEngine engine(
        ReportLayouts::LayoutWithSummary(Id::Reason, kCompany, ReportParts::ListSummary(list->facts())));
    engine.setRows(list.get());
    const int height = pageHeightOf(engine);
    const tb::report::Pagination index = engine.paginateIndex(height);
    const std::vector<std::string> firstPage = printed(engine, engine.page(index, 0));
    const std::vector<std::string> lastPage = printed(engine, engine.page(index, index.pageCount() - 1));
    const int visits = list->visitCount();

    // Another desk: a visit that would sort first, and a visit checked out.
    VisitRow first(QStringLiteral("V-9001"), QStringLiteral("AAAA, First"), QStringLiteral("Co"),
                   QStringLiteral("B"), QStringLiteral("Audit"), QStringLiteral("Desk"), QDate(2026, 12, 17),
                   QTime(8, 0));
    first.checkedOut = true;
    first.outDate = QDate(2026, 12, 17);
    first.outTime = QTime(9, 0);
    insert(first);
    TestDatabase db(folder.path());
    ASSERT_EQ(db.exec(QStringLiteral("UPDATE tblVisitor SET CheckedOut = 'YES', CheckOutDate = CheckInDate "
                                     "WHERE VisitorID = 'V-7'")),
              1);
    // The list's window moves on and comes back: what it shows is read again.
    (void)printed(engine, engine.page(index, index.pageCount() / 2));
    EXPECT_EQ(list->visitCount(), visits);
    EXPECT_EQ(engine.paginateIndex(height).pageCount(), index.pageCount());
    EXPECT_EQ(printed(engine, engine.page(index, 0)), firstPage);
    EXPECT_EQ(printed(engine, engine.page(index, index.pageCount() - 1)), lastPage);

    // The first visit of the first group is purged.
    ASSERT_EQ(db.exec(QStringLiteral("DELETE FROM tblVisitor WHERE ID = ?"), {QVariant(list->ids().front())}),
              1);
    (void)printed(engine, engine.page(index, index.pageCount() - 1));
    const ReportPage page = engine.page(index, 0);
    const std::vector<PlacedItem> items = engine.placeItems(page);
    int emptyRows = 0;
    for (const PlacedBand& band : page.bands) {
        if (band.kind == BandKind::Detail && band.row == 0 && band.childRow == 0)
            ++emptyRows;
    }
    EXPECT_EQ(emptyRows, 1);
    const std::vector<std::string> now = printed(engine, page);
    ASSERT_EQ(now.size(), firstPage.size());
    int changed = 0;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (now[i] != firstPage[i]) {
            ++changed;
            EXPECT_NE(firstPage[i].find("band 4"), std::string::npos) << firstPage[i]; // a detail cell
            EXPECT_NE(now[i].find("\"\""), std::string::npos) << now[i];               // now empty
        }
    }
    EXPECT_GT(changed, 0);
}

// Through the index and ordered in memory, the list by reason holds the same visits in the same order,
// with the same groups, counts and summary line, on a register made elsewhere too: reasons that are
// numbers, dates out kept as text or missing, visits without a VisitorID, names alike but for case.
TEST_F(ListRowsTest, TheIndexAndTheOrderInMemoryGiveTheSameList) {
    fill(60);
    {
        TestDatabase db(folder.path());
        struct Odd {
            QVariant visitorId, name, reason, out;
        };
        const QVariant day = tb::JetDate::dateOnly(QDate(2026, 3, 4));
        const Odd odd[] = {
            {QStringLiteral("X-1"), QStringLiteral("smith, john 3"), 42, day},
            {QStringLiteral("X-2"), QStringLiteral("SMITH, JOHN 3"), QStringLiteral("Meeting"), day},
            {QVariant(), QStringLiteral("Smith, John 3"), QStringLiteral("Meeting"), day},
            {QVariant(), QStringLiteral("Smith, John 3"), QStringLiteral("Meeting"), day},
            {QStringLiteral("X-3"), QStringLiteral("Zed"), QStringLiteral("Meeting"),
             QStringLiteral("2026-13-40")},
            {QStringLiteral("X-4"), QStringLiteral("Zed"), QStringLiteral("Tour"), QVariant()},
            {QStringLiteral("X-5"), QVariant(), 7.5, QStringLiteral("someday")},
            {QStringLiteral("X-6"), QStringLiteral("Åsa"), QStringLiteral(""), day},
        };
        for (const Odd& o : odd) {
            ASSERT_EQ(
                db.exec(QStringLiteral("INSERT INTO tblVisitor (VisitorID, FullName, Reason, CheckedOut, "
                                       "CheckOutDate) VALUES (?, ?, ?, 'YES', ?)"),
                        {o.visitorId, o.name, o.reason, o.out}),
                1)
                << db.lastError().toStdString();
        }
    }
    struct Opened {
        std::vector<qint64> ids;
        std::vector<int> sizes;
        std::vector<qint64> named;
        std::vector<QVariant> values;
        QString summary;
    };
    const auto open = [] {
        DataReport env;
        Opened o;
        if (!env.OpenList(Id::Reason))
            return o;
        const ListRows& list = *env.List(Id::Reason);
        o.ids = list.ids();
        for (int g = 0; g < list.rowCount(); ++g) {
            o.sizes.push_back(list.childCount(g));
            o.named.push_back(list.countValues(g, QStringLiteral("FullName")));
            QVariant value;
            list.groupValue(g, QStringLiteral("Reason"), &value);
            o.values.push_back(value);
        }
        o.summary = ReportParts::ListSummary(list.facts());
        return o;
    };
    const Opened indexed = open();
    {
        TestDatabase db(folder.path());
        ASSERT_EQ(db.exec(QStringLiteral("DROP INDEX idxVisitorByReason")), 0);
    }
    const Opened sorted = open();
    ASSERT_FALSE(indexed.ids.empty());
    EXPECT_EQ(indexed.ids, sorted.ids);
    EXPECT_EQ(indexed.sizes, sorted.sizes);
    EXPECT_EQ(indexed.named, sorted.named);
    EXPECT_EQ(indexed.values, sorted.values);
    EXPECT_EQ(indexed.summary.toStdString(), sorted.summary.toStdString());
    EXPECT_FALSE(indexed.summary.isEmpty());
}

// The checked-out list runs newest first by ID whatever the size of the IDs (they are put in order in
// memory, by their digits).
TEST_F(ListRowsTest, CheckedOutRunsByIdHighestFirst) {
    fill(40);
    TestDatabase db(folder.path());
    const qint64 ids[] = {65535, 65536, 65537, 70000, 131072, (qint64(1) << 32) + 5, qint64(1) << 40, 41};
    for (qint64 id : ids) {
        ASSERT_EQ(
            db.exec(QStringLiteral("INSERT INTO tblVisitor (ID, VisitorID, FullName, Reason, CheckInDate, "
                                   "CheckedOut, CheckOutDate) VALUES (?, ?, 'X', 'Tour', ?, 'YES', ?)"),
                    {QVariant(id), QStringLiteral("W-%1").arg(id), tb::JetDate::dateOnly(QDate(2026, 12, 1)),
                     tb::JetDate::dateOnly(QDate(2026, 12, 1))}),
            1)
            << db.lastError().toStdString();
    }
    DataReport env;
    ASSERT_TRUE(env.cmdCheckedOut());
    ASSERT_TRUE(env.OpenList(Id::CheckedOut));
    const tb::Recordset& want = *env.rscmdCheckedOut;
    const int column = want.fieldIndex(QStringLiteral("VisitorID"));
    const std::vector<qint64>& got = env.List(Id::CheckedOut)->ids();
    ASSERT_EQ(int(got.size()), want.RecordCount());
    for (int r = 0; r < want.RecordCount(); ++r) {
        const QString visitor = db.query(QStringLiteral("SELECT VisitorID FROM tblVisitor WHERE ID = ?"),
                                         {QVariant(got[std::size_t(r)])})
                                    ->text(0, 0);
        EXPECT_EQ(visitor, want.text(r, column)) << "row " << r;
    }
}

// The whole list for a CSV file: the rows of the command, in its order, with its fields.
TEST_P(EveryList, ReadAllGivesTheCommandsRows) {
    const ListCase& c = GetParam();
    fill(c, ListRows::kWindowRows * 4 + 77);
    DataReport env;
    ASSERT_TRUE(c.command(env));
    ASSERT_TRUE(env.OpenList(c.id));
    const std::unique_ptr<tb::Recordset> all = env.List(c.id)->ReadAll();
    ASSERT_NE(all, nullptr);
    const tb::Recordset& want = *(env.*c.set);
    const bool grouped = c.id == Id::Reason;
    const QString field = grouped ? QStringLiteral("Reason") : QString();
    const QString chapter = grouped ? QStringLiteral("cmdReason") : QString();
    EXPECT_EQ(CsvExport::ToCsv(*all, ReportLayouts::Columns(c.id), field, chapter),
              CsvExport::ToCsv(want, ReportLayouts::Columns(c.id), field, chapter));
    ASSERT_EQ(all->fieldCount(), want.fieldCount());
    for (int f = 0; f < want.fieldCount(); ++f)
        EXPECT_EQ(all->fieldName(f), want.fieldName(f));
}

// The preview over a list read a page at a time: its page count, the page box and the moves between
// pages, each page painted from the rows of its own place.
TEST_F(ListRowsTest, PreviewMovesThroughTheListsPages) {
    fill(ListRows::kWindowRows * 2);
    DataReport env;
    ASSERT_TRUE(env.OpenList(Id::CheckedOut));
    const std::shared_ptr<ListRows> list = env.List(Id::CheckedOut);
    auto* preview = new tb::report::ReportPreview(
        ReportLayouts::LayoutWithSummary(Id::CheckedOut, kCompany, ReportParts::ListSummary(list->facts())),
        list);
    preview->resize(900, 700);
    preview->show();
    QCoreApplication::processEvents();
    const int pages = preview->pageCount();
    ASSERT_GT(pages, 20);
    auto* box = preview->findChild<QSpinBox*>(QStringLiteral("spnPage"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->maximum(), pages);
    std::vector<int> painted;
    QObject::connect(preview->pageView(), &tb::report::ReportPageView::pagePainted,
                     [&painted](int page) { painted.push_back(page); });
    for (const char* action : {"actLastPage", "actPreviousPage", "actFirstPage", "actNextPage"}) {
        QAction* a = preview->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(preview->pageView()->currentPage(), 2);
    EXPECT_EQ(box->value(), 2);
    box->setValue(pages / 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(preview->pageView()->currentPage(), pages / 2);
    EXPECT_NE(std::find(painted.begin(), painted.end(), pages), painted.end());
    EXPECT_NE(std::find(painted.begin(), painted.end(), pages / 2), painted.end());
    // Only the pages in sight are held.
    EXPECT_LE(preview->pageView()->pagesInMemory().size(), 4u);
    preview->close();
}
