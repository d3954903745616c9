/*
 * Paints a paginated report into a device, either the caller's own or a PDF writer set up here
 * over a save file. One state variable steers it: begin() moves Ready to Painting, paintNext()
 * adds a page, and end() or cancel() closes the painter and settles the file. runToEnd() loops
 * through these steps directly, while start() lets a timer run them in slices. A job runs once,
 * since begin() refuses every state but Ready.
 */
#include "report/ReportPrintJob.h"

#include <QElapsedTimer>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

namespace tb::report {

namespace {
constexpr int kTwipsPerInch = 1440;
// Long enough to paint a few pages, short enough that the window answers between slices.
constexpr qint64 kSliceMs = 40;
} // namespace

ReportPrintJob::ReportPrintJob(const ReportEngine& engine, QPagedPaintDevice* device, QObject* parent)
    : QObject(parent), m_engine(engine), m_device(device) {
    // A zero interval fires again once pending events are handled, so a click on Cancel gets in
    // between two slices.
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &ReportPrintJob::paintSlice);
}

ReportPrintJob::ReportPrintJob(const ReportEngine& engine, const QString& pdfFile, QObject* parent)
    : ReportPrintJob(engine, static_cast<QPagedPaintDevice*>(nullptr), parent) {
    m_pdfFile = pdfFile;
}

ReportPrintJob::~ReportPrintJob() {
    if (m_state == State::Painting)
        cancel();
}

bool ReportPrintJob::begin() {
    if (m_state != State::Ready)
        return false;
    // Failed is set up front so that each early return below leaves the job failed; Painting
    // replaces it once the painter has begun.
    m_state = State::Failed;
    if (!m_pdfFile.isEmpty()) {
        m_file = std::make_unique<QSaveFile>(m_pdfFile);
        if (!m_file->open(QIODevice::WriteOnly))
            return false;
        m_writer = std::make_unique<QPdfWriter>(m_file.get());
        m_writer->setResolution(1200);
        m_writer->setCreator(QStringLiteral("Tallowbrook"));
        m_writer->setTitle(m_engine.layout().caption);
        const QPageSize& paper = m_engine.layout().paper;
        m_writer->setPageSize(paper.isValid() ? paper : ReportEngine::defaultPageSize());
        m_device = m_writer.get();
    }
    if (!m_device)
        return false;
    // The layout must be set before the painter begins, or the first page would miss it. The setup
    // is then taken from the layout the device reports back, which may differ from the one asked
    // for.
    m_device->setPageLayout(m_engine.pageLayoutOn(m_device->pageLayout()));
    m_setup = m_engine.pageSetup(m_device->pageLayout());
    m_pages = m_engine.paginateIndex(m_setup.pageHeight);
    if (!m_painter.begin(m_device))
        return false;
    // Device dots per twip: at 1200 dpi and a fit of 1 this is 1200 / 1440 = 0.833, so 1440 twips
    // cover 1200 dots.
    m_scaleX = qreal(m_device->logicalDpiX()) / kTwipsPerInch * m_setup.fit;
    m_scaleY = qreal(m_device->logicalDpiY()) / kTwipsPerInch * m_setup.fit;
    m_next = 0;
    m_state = State::Painting;
    return true;
}

bool ReportPrintJob::paintNext() {
    if (m_state != State::Painting || m_next >= m_pages.pageCount())
        return false;
    // Beginning the painter has already opened the first page, so three pages take two calls of
    // newPage().
    if (m_next > 0 && !m_device->newPage()) {
        end(false);
        return false;
    }
    // scale() multiplies into the current transform; without the reset the second page would be
    // scaled twice.
    m_painter.resetTransform();
    m_painter.scale(m_scaleX, m_scaleY);
    m_engine.paintPage(m_painter, m_engine.page(m_pages, m_next));
    ++m_next;
    return true;
}

bool ReportPrintJob::finish() {
    if (m_state != State::Painting)
        return m_state == State::Done;
    end(m_next == m_pages.pageCount());
    return m_state == State::Done;
}

void ReportPrintJob::cancel() {
    m_slices.stop();
    if (m_state != State::Painting && m_state != State::Ready)
        return;
    if (m_state == State::Painting) {
        // The abort comes before the painter ends, because ending it would hand the job to the
        // printer.
        if (auto* printer = dynamic_cast<QPrinter*>(m_device))
            printer->abort();
        m_painter.end();
    }
    if (m_file)
        m_file->cancelWriting();
    m_writer.reset();
    m_file.reset(); // the temporary file goes with it
    m_state = State::Cancelled;
    emit finished(false);
}

void ReportPrintJob::end(bool complete) {
    m_slices.stop();
    // The painter's end() stands first so that it also runs for an incomplete job.
    const bool painted = m_painter.end() && complete;
    m_writer.reset(); // the writer has written its last bytes into the file
    bool ok = painted;
    if (m_file) {
        if (!ok)
            m_file->cancelWriting();
        // After cancelWriting() the commit fails and drops the temporary file, leaving an older
        // file of that name as it was.
        ok = m_file->commit() && ok;
        m_file.reset();
    }
    m_state = ok ? State::Done : State::Failed;
    emit finished(ok);
}

bool ReportPrintJob::runToEnd() {
    if (!begin())
        return false;
    while (m_next < m_pages.pageCount()) {
        if (!paintNext())
            return false;
    }
    return finish();
}

void ReportPrintJob::start() {
    if (!begin()) {
        // Dropping the save file uncommitted discards what was written. The signal is sent here
        // because begin() reports failure by its return value alone.
        m_file.reset();
        emit finished(false);
        return;
    }
    emit progress(0, m_pages.pageCount());
    m_slices.start();
}

void ReportPrintJob::paintSlice() {
    QElapsedTimer clock;
    clock.start();
    while (m_state == State::Painting && m_next < m_pages.pageCount() && clock.elapsed() < kSliceMs) {
        if (!paintNext())
            return; // end() has told the failure
    }
    if (m_state != State::Painting)
        return;
    emit progress(m_next, m_pages.pageCount());
    // Finishing in the same slice as the last page also ends a report of no pages on its first
    // tick.
    if (m_next == m_pages.pageCount())
        finish();
}

} // namespace tb::report
