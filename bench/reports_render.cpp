// Reports over registers of 10,000 to 1,000,000 checked-out visits, measured as a clerk waits for them:
// - from the click on the menu entry to page 1 painted on screen (the check for rows, the list counted,
//   the preview made and page 1 read and painted), beside a floor: on one bare connection the same count
//   and page 1's rows, painted into a picture;
// - the report command alone (the rows read through the report connection);
// - the preview: from the rows in hand to the first page painted on screen, with the memory it takes,
//   beside a floor that paints page 1 alone into a picture;
// - the PDF of the whole list, page after page as Save as PDF writes it, beside a floor that paints the
//   same cells with a bare QPdfWriter loop and no report engine.
#include "BenchMemory.h"
#include "TempProgramFolder.h"

#include "MockClock.h"
#include "common/ProgramGlobals.h"
#include "core/InstallSettings.h"
#include "core/JetDate.h"
#include "core/ProgramFolder.h"
#include "data/Connection.h"
#include "report/ReportEngine.h"
#include "report/ReportPageView.h"
#include "report/ReportPreview.h"
#include "report/ReportPrintJob.h"
#include "reports/DataReport.h"
#include "reports/ReportCommands.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportParts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

struct Register {
    std::unique_ptr<TempProgramFolder> folder;
    DataReport env; // the rows of the checked-out list, read once when a measurement needs them in hand
    bool filled = false;
    bool ready = false;
};

void enter(Register& r) {
    tb::ProgramFolder::setPath(r.folder->path());
    QDir::setCurrent(r.folder->path());
}

// One register per size, filled once in one transaction: every visit checked out within the last year.
Register& registerOf(int visits) {
    static std::map<int, Register> made;
    Register& r = made[visits];
    if (r.folder)
        return r;
    r.folder = std::make_unique<TempProgramFolder>();
    const QString password = tb::InstallSettings::databasePassword(r.folder->path());
    tb::Connection con(tb::Connection::connectionString(r.folder->databaseFile(), password));
    if (!con.Open() || !con.BeginTrans())
        return r;
    const QStringList reasons = {QStringLiteral("Meeting"), QStringLiteral("Interview"),
                                 QStringLiteral("Delivery"), QStringLiteral("Sales Call"),
                                 QStringLiteral("Maintenance")};
    for (int i = 1; i <= visits; ++i) {
        const QDate out = QDate(2026, 12, 17).addDays(-(i % 360));
        con.ExecuteNonQuery(
            QStringLiteral(
                "INSERT INTO tblVisitor (VisitorID, FullName, Company, Badge, Reason, Visiting, CheckInDate, "
                "CheckInTime, CheckedOut, CheckOutDate, CheckOutTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'YES', "
                "?, ?)"),
            {QStringLiteral("V-%1").arg(i), QStringLiteral("LASTNAME%1, Firstname Middle").arg(i),
             QStringLiteral("Company Number %1 Incorporated").arg(i % 977),
             QStringLiteral("B%1").arg(i % 500), reasons[i % reasons.size()],
             QStringLiteral("Person %1 / Department").arg(i % 61), tb::JetDate::dateOnly(out),
             tb::JetDate::timeOnly(QTime(9, i % 60)), tb::JetDate::dateOnly(out),
             tb::JetDate::timeOnly(QTime(16, i % 60, 5))});
    }
    r.filled = con.CommitTrans();
    return r;
}

// The register with the rows of the checked-out list in hand.
Register& rowsOf(int visits) {
    Register& r = registerOf(visits);
    enter(r);
    if (r.filled && !r.ready)
        r.ready = r.env.cmdCheckedOut();
    return r;
}

// With the rows, as the program makes it: the list then counts its visits and dates for its header.
tb::report::ReportLayout checkedOutLayout(const tb::Recordset* rows = nullptr) {
    return ReportLayouts::Layout(ReportLayouts::Id::CheckedOut, QStringLiteral("Acme"), rows);
}

// state.range(1): 0 the checked-out list, 1 the list by reason (every checked-out visit, grouped).
bool byReason(const benchmark::State& state) {
    return state.range(1) != 0;
}

// From the click on "Checked Out Visitors Over Past 365 Days" (or "Visitors By Reason For Visit") to page 1
// painted on screen: the menu command as the main window runs it (the check for rows, the list counted,
// the preview made and shown), then the event loop until page 1 has been read and painted. growth_MiB:
// what the resident set grew by.
void BM_ClickToFirstPage(benchmark::State& state) {
    MockClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 30)));
    Register& r = registerOf(int(state.range(0)));
    if (!r.filled) {
        state.SkipWithError("no register");
        return;
    }
    enter(r);
    NewVisitObject();
    strCompany = QStringLiteral("Acme");
    long growth = 0;
    int pages = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = statusKb("VmHWM:");
        if (byReason(state))
            ReportCommands::ShowVisitsByReason();
        else
            ReportCommands::ShowCheckedOutVisitors();
        tb::report::ReportPreview* preview = ReportCommands::OpenPreview(
            byReason(state) ? QStringLiteral("rptReason") : QStringLiteral("rptCheckedOut"));
        if (!preview) {
            state.SkipWithError("no preview");
            return;
        }
        for (;;) {
            const std::vector<int> held = preview->pageView()->pagesInMemory();
            if (std::find(held.begin(), held.end(), 0) != held.end())
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        growth = std::max(growth, statusKb("VmHWM:") - before);
        pages = preview->pageCount();
        state.PauseTiming();
        ReportCommands::ReleaseReports();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    objVisit.reset();
    state.counters["pages"] = pages;
    state.counters["growth_MiB"] = double(growth) / 1024.0;
}

// The list by reason's keys of every checked-out visit, in the table's stored order.
QString reasonKeysInStoredOrder() {
    return QStringLiteral("SELECT ID, CheckOutDate, Reason, FullName, VisitorID FROM tblVisitor NOT INDEXED "
                          "WHERE CheckedOut = 'YES'");
}

// Looks at each cell of the rows a read delivers and keeps nothing: a floor's read.
class Touch : public tb::RowSink {
public:
    void beginParts(int) override {}
    void restartPart(int) override {}
    void addRow(int, const tb::Recordset::CellView* cells, int count) override {
        ++rows;
        for (int c = 0; c < count; ++c)
            bytes += cells[c].bytes + (cells[c].kind != tb::Recordset::CellView::Kind::Null);
    }
    qint64 rows = 0;
    qint64 bytes = 0;
};

// The floor of the click: on one bare connection, opened once, the count of the list (with the span of its
// dates) and the rows of page 1 (the 17 newest), painted as page 1 into a picture of the size the preview
// shows. Less cannot show "Page 1 of m" with the summary line. The list by reason's: every group's size
// counted through the list's index (each is needed for the page count) and the first 17 rows in its
// order.
void BM_ClickFloor(benchmark::State& state) {
    MockClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 30)));
    Register& r = registerOf(int(state.range(0)));
    if (!r.filled) {
        state.SkipWithError("no register");
        return;
    }
    enter(r);
    tb::Connection con(tb::Connection::connectionString(
        r.folder->databaseFile(), tb::InstallSettings::databasePassword(r.folder->path())));
    if (!con.Open()) {
        state.SkipWithError("no connection");
        return;
    }
    const QVariantList since{tb::JetDate::dateOnly(QDate(2026, 12, 17).addDays(-365))};
    const QString where =
        QStringLiteral(" FROM tblVisitor WHERE CheckOutDate < Now() + 1 AND CheckOutDate >= ? "
                       "AND CheckedOut = 'YES'");
    const ListRows::Statement reason = DataReport::ListStatement(ReportLayouts::Id::Reason);
    const ReportLayouts::Id id = byReason(state) ? ReportLayouts::Id::Reason : ReportLayouts::Id::CheckedOut;
    for (auto _ : state) {
        ReportParts::ListFacts facts;
        std::shared_ptr<tb::Recordset> page;
        if (byReason(state)) {
            // Every group's size through the list's index, and the first 17 rows in its order.
            Touch groups;
            if (con.ExecutePartsInto(reason.indexedGroups, {QVariantList{}}, groups))
                page = con.Execute(QStringLiteral("SELECT ") + reason.columns +
                                   QStringLiteral(" FROM tblVisitor WHERE ID IN (") + reason.indexedKeys +
                                   QStringLiteral(" LIMIT 17)"));
            facts.count = page ? page->RecordCount() : 0;
        } else {
            std::unique_ptr<tb::Recordset> count = con.Execute(
                QStringLiteral("SELECT COUNT(*), MIN(CheckOutDate), MAX(CheckOutDate)") + where, since);
            // The newest rows straight from the table, not through the index of the dates (which would
            // sort every visit to find them).
            if (count) {
                facts.count = count->value(0, 0).toLongLong();
                page = con.Execute(
                    QStringLiteral("SELECT Badge, FullName, Company, Visiting, Reason, CheckOutDate, "
                                   "CheckoutTime, CheckedOut, VisitorID FROM tblVisitor NOT INDEXED WHERE "
                                   "CheckOutDate < Now() + 1 AND CheckOutDate >= ? AND CheckedOut = 'YES' "
                                   "ORDER BY ID DESC LIMIT 17"),
                    since);
            }
        }
        if (!page) {
            state.SkipWithError("the floor's reads failed");
            return;
        }
        tb::report::ReportEngine engine(
            ReportLayouts::LayoutWithSummary(id, QStringLiteral("Acme"), ReportParts::ListSummary(facts)));
        engine.setData(page.get());
        QImage picture(870, 615, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.scale(870.0 / 16838, 870.0 / 16838);
        const tb::report::Pagination one = engine.paginateIndex(11000);
        engine.paintPage(painter, engine.page(one, 0));
        benchmark::DoNotOptimize(facts);
    }
}

// The check of the click alone: whether the register holds a visit of the list's kind (the check's read
// stops at the first row).
void BM_ClickCheck(benchmark::State& state) {
    MockClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 30)));
    Register& r = registerOf(int(state.range(0)));
    enter(r);
    NewVisitObject();
    for (auto _ : state)
        benchmark::DoNotOptimize(objVisit->AnyVisits(Visit::CheckedOutBeforeTomorrow));
    objVisit.reset();
}

void BM_ListOpen(benchmark::State& state) {
    MockClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 30)));
    Register& r = registerOf(int(state.range(0)));
    enter(r);
    DataReport env;
    const ReportLayouts::Id id = byReason(state) ? ReportLayouts::Id::Reason : ReportLayouts::Id::CheckedOut;
    long peak = 0;
    for (auto _ : state) {
        env.List(id).reset();
        resetPeak();
        const long before = statusKb("VmHWM:");
        // Every ID in hand: a list opened through its index reads the rest after its first rows.
        if (!env.OpenList(id) || env.List(id)->ids().size() != std::size_t(env.List(id)->visitCount())) {
            state.SkipWithError("the list could not be read");
            return;
        }
        peak = std::max(peak, statusKb("VmHWM:") - before);
    }
    state.counters["rows"] = env.List(id)->visitCount();
    // How far the open took the resident set above where it stood (the keys pass through memory).
    state.counters["peak_MiB"] = double(peak) / 1024.0;
}

// The floor of the list by reason's keys: the same columns of every checked-out visit stepped on one
// bare connection, each cell looked at, nothing kept. state.range(1): 0 in the table's stored order (what
// the list reads, in parts at once, before it orders the keys itself); 1 with the engine's own sort by
// reason, name, date out, VisitorID and ID (how the list read its keys before).
void BM_ReasonKeysFloor(benchmark::State& state) {
    Register& r = registerOf(int(state.range(0)));
    enter(r);
    tb::Connection con(tb::Connection::connectionString(
        r.folder->databaseFile(), tb::InstallSettings::databasePassword(r.folder->path())));
    if (!r.filled || !con.Open()) {
        state.SkipWithError("no register");
        return;
    }
    const QString sql =
        reasonKeysInStoredOrder() +
        (state.range(1) ? QStringLiteral(" ORDER BY Reason, FullName, CheckOutDate, VisitorID, ID")
                        : QString());
    Touch touch;
    for (auto _ : state) {
        if (!con.ExecutePartsInto(sql, {QVariantList{}}, touch)) {
            state.SkipWithError(qPrintable(con.lastError().description));
            return;
        }
    }
    benchmark::DoNotOptimize(touch.bytes);
}

void BM_CheckedOutCommand(benchmark::State& state) {
    MockClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 30)));
    Register& r = rowsOf(int(state.range(0)));
    DataReport env;
    for (auto _ : state) {
        if (!env.cmdCheckedOut()) {
            state.SkipWithError("the report command failed");
            return;
        }
    }
    state.counters["rows"] = env.rscmdCheckedOut->RecordCount();
    (void)r;
}

// From the rows in hand to page 1 on the screen: the preview window made, shown and its first page
// painted. The rows are the command's (read once beforehand); growth is the resident memory the preview
// added.
void BM_PreviewFirstPage(benchmark::State& state) {
    MockClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 30)));
    Register& r = rowsOf(int(state.range(0)));
    if (!r.ready) {
        state.SkipWithError("no rows");
        return;
    }
    long growth = 0;
    int pages = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = statusKb("VmHWM:");
        auto* preview = new tb::report::ReportPreview(checkedOutLayout(r.env.rscmdCheckedOut.get()),
                                                      r.env.rscmdCheckedOut);
        bool painted = false;
        QObject::connect(preview->pageView(), &tb::report::ReportPageView::pagePainted,
                         [&painted](int page) { painted = painted || page == 1; });
        preview->show();
        while (!painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        growth = std::max(growth, statusKb("VmHWM:") - before);
        pages = preview->pageCount();
        state.PauseTiming();
        delete preview;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    state.counters["growth_MiB"] = double(growth) / 1024.0;
}

// The floor of the preview: page 1 laid out and painted alone into a picture of the same size.
void BM_PreviewFloor(benchmark::State& state) {
    MockClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 30)));
    Register& r = rowsOf(int(state.range(0)));
    if (!r.ready) {
        state.SkipWithError("no rows");
        return;
    }
    tb::report::ReportEngine engine(checkedOutLayout());
    engine.setData(r.env.rscmdCheckedOut.get());
    for (auto _ : state) {
        QImage picture(870, 615, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.scale(870.0 / 16838, 870.0 / 16838);
        tb::report::Pagination one = engine.paginateIndex(11000);
        engine.paintPage(painter, engine.page(one, 0));
    }
}

// The whole list into a PDF file as Save as PDF writes it: page after page from the event loop. With
// state.range(1) the rows are those of the list as the program opens it (read by ID a window at a time),
// otherwise the command's rows in hand.
void BM_CheckedOutPdf(benchmark::State& state) {
    MockClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 30)));
    const bool paged = state.range(1) != 0;
    Register& r = paged ? registerOf(int(state.range(0))) : rowsOf(int(state.range(0)));
    DataReport env;
    if (paged) {
        enter(r);
        if (!env.OpenList(ReportLayouts::Id::CheckedOut)) {
            state.SkipWithError("no list");
            return;
        }
    } else if (!r.ready) {
        state.SkipWithError("no rows");
        return;
    }
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("checkedout.pdf"));
    tb::report::ReportEngine engine(checkedOutLayout());
    if (paged)
        engine.setRows(env.List(ReportLayouts::Id::CheckedOut).get());
    else
        engine.setData(r.env.rscmdCheckedOut.get());
    int pages = 0;
    long peak = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = statusKb("VmHWM:");
        tb::report::ReportPrintJob job(engine, pdf);
        QEventLoop loop;
        bool complete = false;
        QObject::connect(&job, &tb::report::ReportPrintJob::finished, [&](bool ok) {
            complete = ok;
            loop.quit();
        });
        job.start();
        loop.exec();
        if (!complete) {
            state.SkipWithError("the PDF was not written");
            return;
        }
        pages = job.pageCount();
        peak = std::max(peak, statusKb("VmHWM:") - before);
    }
    state.counters["pages"] = pages;
    state.counters["growth_MiB"] = double(peak) / 1024.0;
    state.counters["pdf_MiB"] = double(QFileInfo(pdf).size()) / (1024.0 * 1024.0);
}

// The floor of the PDF: the same cells, texts and rules painted by a bare loop into a QPdfWriter, with
// the texts made and the rows counted per page beforehand; no layout, no fitting, no report engine.
void BM_PdfFloor(benchmark::State& state) {
    MockClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 30)));
    Register& r = rowsOf(int(state.range(0)));
    if (!r.ready) {
        state.SkipWithError("no rows");
        return;
    }
    tb::report::ReportEngine engine(checkedOutLayout());
    engine.setData(r.env.rscmdCheckedOut.get());
    // What every page prints, as the engine places it, gathered outside the measurement.
    QPdfWriter probe(QStringLiteral("/dev/null"));
    probe.setPageSize(tb::report::ReportEngine::defaultPageSize());
    probe.setPageLayout(engine.pageLayoutOn(probe.pageLayout()));
    const tb::report::PageSetup setup = engine.pageSetup(probe.pageLayout());
    const tb::report::Pagination index = engine.paginateIndex(setup.pageHeight);
    std::vector<std::vector<tb::report::PlacedItem>> pages;
    for (int p = 0; p < index.pageCount(); ++p)
        pages.push_back(engine.placeItems(engine.page(index, p)));
    std::map<int, QFont> fonts;
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("floor.pdf"));
    for (auto _ : state) {
        QPdfWriter writer(pdf);
        writer.setResolution(1200);
        writer.setPageSize(tb::report::ReportEngine::defaultPageSize());
        writer.setPageLayout(engine.pageLayoutOn(writer.pageLayout()));
        QPainter painter(&writer);
        const qreal scale = 1200.0 / 1440 * setup.fit;
        const QPen rule(Qt::black, 10.0);
        for (std::size_t p = 0; p < pages.size(); ++p) {
            if (p > 0)
                writer.newPage();
            painter.resetTransform();
            painter.scale(scale, scale);
            for (const tb::report::PlacedItem& item : pages[p]) {
                if (item.kind == tb::report::ItemKind::HLine || item.kind == tb::report::ItemKind::VLine) {
                    painter.setPen(rule);
                    painter.drawLine(item.rect.topLeft(), item.kind == tb::report::ItemKind::HLine
                                                              ? item.rect.topRight()
                                                              : item.rect.bottomLeft());
                    continue;
                }
                if (item.text.isEmpty())
                    continue;
                const int key = int(item.font.points * 40) + (item.font.bold ? 1 : 0);
                auto font = fonts.find(key);
                if (font == fonts.end())
                    font = fonts.emplace(key, tb::report::ReportEngine::font(item.font)).first;
                painter.setPen(Qt::black);
                painter.setFont(font->second);
                painter.drawText(QPointF(item.rect.left(), item.rect.top() + 300), item.text);
            }
        }
    }
    state.counters["pages"] = double(pages.size());
}

} // namespace

BENCHMARK(BM_ClickFloor)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ClickToFirstPage)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_ClickCheck)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListOpen)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReasonKeysFloor)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CheckedOutCommand)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(BM_PreviewFloor)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PreviewFirstPage)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_PdfFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_CheckedOutPdf)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
