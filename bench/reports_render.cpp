// Reports over registers of 10,000 to 1,000,000 checked-out visits, measured as a clerk waits for them:
// - the report command alone (the rows read through the report connection);
// - the preview: from the rows in hand to the first page painted on screen, with the memory it takes,
//   beside a floor that paints page 1 alone into a picture;
// - the PDF of the whole list, page after page as Save as PDF writes it, beside a floor that paints the
//   same cells with a bare QPdfWriter loop and no report engine.
#include "TempProgramFolder.h"

#include "MockClock.h"
#include "core/InstallSettings.h"
#include "core/JetDate.h"
#include "core/ProgramFolder.h"
#include "data/Connection.h"
#include "report/ReportEngine.h"
#include "report/ReportPageView.h"
#include "report/ReportPreview.h"
#include "report/ReportPrintJob.h"
#include "reports/DataReport.h"
#include "reports/ReportLayouts.h"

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

#include <fstream>
#include <map>
#include <memory>

namespace {

// Peak resident memory in KiB since the last reset.
long peakKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long value = 0;
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Register {
    std::unique_ptr<TempProgramFolder> folder;
    DataReport env; // the rows of the checked-out list, read once
    bool ready = false;
};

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
    con.CommitTrans();
    tb::ProgramFolder::setPath(r.folder->path());
    QDir::setCurrent(r.folder->path());
    r.ready = r.env.cmdCheckedOut();
    return r;
}

// With the rows, as the program makes it: the list then counts its visits and dates for its header.
tb::report::ReportLayout checkedOutLayout(const tb::Recordset* rows = nullptr) {
    return ReportLayouts::Layout(ReportLayouts::Id::CheckedOut, QStringLiteral("Acme"), rows);
}

void BM_CheckedOutCommand(benchmark::State& state) {
    MockClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 30)));
    Register& r = registerOf(int(state.range(0)));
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
    Register& r = registerOf(int(state.range(0)));
    if (!r.ready) {
        state.SkipWithError("no rows");
        return;
    }
    long growth = 0;
    int pages = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = peakKiB();
        auto* preview = new tb::report::ReportPreview(checkedOutLayout(r.env.rscmdCheckedOut.get()),
                                                      r.env.rscmdCheckedOut);
        bool painted = false;
        QObject::connect(preview->pageView(), &tb::report::ReportPageView::pagePainted,
                         [&painted](int page) { painted = painted || page == 1; });
        preview->show();
        while (!painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        growth = std::max(growth, peakKiB() - before);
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
    Register& r = registerOf(int(state.range(0)));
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

// The whole list into a PDF file as Save as PDF writes it: page after page from the event loop.
void BM_CheckedOutPdf(benchmark::State& state) {
    MockClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 30)));
    Register& r = registerOf(int(state.range(0)));
    if (!r.ready) {
        state.SkipWithError("no rows");
        return;
    }
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("checkedout.pdf"));
    tb::report::ReportEngine engine(checkedOutLayout());
    engine.setData(r.env.rscmdCheckedOut.get());
    int pages = 0;
    long peak = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = peakKiB();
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
        peak = std::max(peak, peakKiB() - before);
    }
    state.counters["pages"] = pages;
    state.counters["growth_MiB"] = double(peak) / 1024.0;
    state.counters["pdf_MiB"] = double(QFileInfo(pdf).size()) / (1024.0 * 1024.0);
}

// The floor of the PDF: the same cells, texts and rules painted by a bare loop into a QPdfWriter, with
// the texts made and the rows counted per page beforehand; no layout, no fitting, no report engine.
void BM_PdfFloor(benchmark::State& state) {
    MockClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 30)));
    Register& r = registerOf(int(state.range(0)));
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
    ->Arg(10000)
    ->Arg(100000)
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
