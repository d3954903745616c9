/*
 * Builds the preview of one report, with a tool bar, the page view and a progress row, and runs
 * printing and PDF saving as jobs. Both constructors give the engine its rows and then share
 * build(), which wires the controls and loads the view. Page numbers travel both ways between the
 * page box and the view. Printing and saving meet in startJob(); a non-null m_job means busy and
 * turns further requests away until jobEnded() lets it go, puts the controls back and emits
 * jobFinished().
 */
#include "report/ReportPreview.h"

#include "core/Prompt.h"
#include "report/PrinterCheck.h"
#include "report/ReportPageView.h"
#include "report/ReportPrintJob.h"

#include "data/Recordset.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

namespace tb::report {

namespace {

QAction* toolAction(QToolBar* bar, const QString& objectName, const QString& text,
                    const QKeySequence& keys = {}) {
    QAction* action = bar->addAction(text);
    action->setObjectName(objectName);
    if (!keys.isEmpty())
        action->setShortcut(keys);
    // Several previews may be open in the main window at once: a key acts on the one that has the focus.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    return action;
}

// The paper the desk's printer takes by default; without a printer, the paper of the region.
QPageLayout previewPaper() {
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    QPageSize size = printer.isNull() ? ReportEngine::defaultPageSize() : printer.defaultPageSize();
    if (!size.isValid())
        size = ReportEngine::defaultPageSize();
    // Orientation and margins are mere fillers here: the view passes this layout through the
    // engine's pageLayoutOn(), which puts the report's own on the paper.
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF());
}

} // namespace

QString DocumentsPath(const QString& fileName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // mkpath() also succeeds when the folder exists, so the home folder is used only if there is
    // no documents folder or it cannot be made.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = QDir::homePath();
    return QDir(folder).filePath(fileName);
}

ReportPreview::ReportPreview(ReportLayout layout, std::shared_ptr<const tb::Recordset> data, QWidget* parent)
    : QWidget(parent), m_engine(std::move(layout)), m_data(std::move(data)) {
    // The engine keeps a bare pointer, so m_data holds a share of the record set for as long as
    // the preview lives. The other constructor does the same with m_rows.
    m_engine.setData(m_data.get());
    build();
}

ReportPreview::ReportPreview(ReportLayout layout, std::shared_ptr<const ReportRows> rows, QWidget* parent)
    : QWidget(parent), m_engine(std::move(layout)), m_rows(std::move(rows)) {
    m_engine.setRows(m_rows.get());
    build();
}

void ReportPreview::build() {
    // Closing destroys the preview, so it has to be created with new, and a pointer kept elsewhere
    // does not outlast the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(m_engine.layout().name);
    setWindowTitle(m_engine.layout().caption);
    m_pdfFileName = m_engine.layout().name + QStringLiteral(".pdf");

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("tbrPreview"));
    m_printAction = toolAction(m_toolBar, QStringLiteral("actPrint"), tr("&Print..."), QKeySequence::Print);
    m_pdfAction = toolAction(m_toolBar, QStringLiteral("actSavePdf"), tr("Save as P&DF..."));
    m_toolBar->addSeparator();
    QAction* first = toolAction(m_toolBar, QStringLiteral("actFirstPage"), tr("First"),
                                QKeySequence(Qt::CTRL | Qt::Key_Home));
    QAction* previous = toolAction(m_toolBar, QStringLiteral("actPreviousPage"), tr("Previous"),
                                   QKeySequence::MoveToPreviousPage);
    m_pageBox = new QSpinBox(m_toolBar);
    m_pageBox->setObjectName(QStringLiteral("spnPage"));
    m_pageBox->setAccessibleName(tr("Page"));
    m_pageBox->setPrefix(tr("Page "));
    // The view moves when the number is complete: typing 125 would otherwise jump to pages 1 and
    // 12 on the way.
    m_pageBox->setKeyboardTracking(false);
    m_pageBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_pageBox->setAlignment(Qt::AlignCenter);
    m_toolBar->addWidget(m_pageBox);
    QAction* next =
        toolAction(m_toolBar, QStringLiteral("actNextPage"), tr("Next"), QKeySequence::MoveToNextPage);
    QAction* last = toolAction(m_toolBar, QStringLiteral("actLastPage"), tr("Last"),
                               QKeySequence(Qt::CTRL | Qt::Key_End));
    m_toolBar->addSeparator();
    QAction* fitWidth = toolAction(m_toolBar, QStringLiteral("actFitWidth"), tr("Fit Width"));
    QAction* wholePage = toolAction(m_toolBar, QStringLiteral("actWholePage"), tr("Whole Page"));
    QAction* zoomIn = toolAction(m_toolBar, QStringLiteral("actZoomIn"), tr("Zoom In"), QKeySequence::ZoomIn);
    QAction* zoomOut =
        toolAction(m_toolBar, QStringLiteral("actZoomOut"), tr("Zoom Out"), QKeySequence::ZoomOut);
    m_toolBar->addSeparator();

    m_view = new ReportPageView(this);
    m_view->setObjectName(QStringLiteral("pvwReport"));
    m_view->setAccessibleName(m_engine.layout().caption);

    m_progressRow = new QWidget(this);
    m_progressRow->setObjectName(QStringLiteral("fraProgress"));
    auto* row = new QHBoxLayout(m_progressRow);
    row->setContentsMargins(8, 4, 8, 4);
    m_progressLabel = new QLabel(m_progressRow);
    m_progressLabel->setObjectName(QStringLiteral("lblProgress"));
    m_progress = new QProgressBar(m_progressRow);
    m_progress->setObjectName(QStringLiteral("proBar"));
    m_progress->setAccessibleName(tr("Progress"));
    m_cancel = new QPushButton(tr("Cancel"), m_progressRow);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    row->addWidget(m_progressLabel);
    row->addWidget(m_progress, 1);
    row->addWidget(m_cancel);
    m_progressRow->hide();

    connect(m_printAction, &QAction::triggered, this, &ReportPreview::print);
    connect(m_pdfAction, &QAction::triggered, this, &ReportPreview::savePdfAs);
    connect(first, &QAction::triggered, this, [this] { showPage(1); });
    connect(previous, &QAction::triggered, this, [this] { showPage(m_view->currentPage() - 1); });
    connect(next, &QAction::triggered, this, [this] { showPage(m_view->currentPage() + 1); });
    connect(last, &QAction::triggered, this, [this] { showPage(m_view->pageCount()); });
    connect(m_pageBox, &QSpinBox::valueChanged, this, &ReportPreview::showPage);
    connect(m_view, &ReportPageView::currentPageChanged, this, [this](int page) {
        // While the user scrolls, the view reports the page and the box follows. Unblocked, the
        // box's valueChanged would call showPage(), which would pull the view to the top of that
        // page in the middle of the scroll.
        const QSignalBlocker quiet(m_pageBox);
        m_pageBox->setValue(page);
    });
    connect(fitWidth, &QAction::triggered, m_view, &ReportPageView::fitToWidth);
    connect(wholePage, &QAction::triggered, m_view, &ReportPageView::fitInView);
    connect(zoomIn, &QAction::triggered, m_view, &ReportPageView::zoomIn);
    connect(zoomOut, &QAction::triggered, m_view, &ReportPageView::zoomOut);
    connect(m_cancel, &QPushButton::clicked, this, &ReportPreview::cancelJob);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_toolBar);
    box->addWidget(m_view, 1);
    box->addWidget(m_progressRow);
    resize(900, 640);

    // The tool bar's keys work wherever the focus is inside the preview.
    for (QAction* action : m_toolBar->actions()) {
        // The shortcut context reaches the widgets an action was added to and their children. On
        // the tool bar alone the keys would be dead while the page view has the focus.
        if (!action->shortcut().isEmpty())
            addAction(action);
    }
    m_view->setReport(&m_engine, previewPaper());
    const int pages = m_view->pageCount();
    // A report without pages still needs a valid range, so the box stays at 1 and its suffix reads
    // " of 0".
    m_pageBox->setRange(1, std::max(1, pages));
    m_pageBox->setSuffix(tr(" of %1").arg(QLocale().toString(pages)));
    m_pageBox->setValue(1);
}

ReportPreview::~ReportPreview() {
    // A job still painting stops here: a PDF file is not left half written.
    if (m_job) {
        // Disconnected before the cancel, so that a finished signal cannot run jobEnded() on a
        // preview that is being torn down.
        m_job->disconnect(this);
        m_job->cancel();
    }
}

int ReportPreview::pageCount() const {
    return m_view->pageCount();
}

// Takes numbers out of range as they come: Previous on page 1 asks for 0, and the view clamps it
// to 1. With no pages the view ignores the call.
void ReportPreview::showPage(int page) {
    m_view->setCurrentPage(page);
}

void ReportPreview::print() {
    if (m_job)
        return;
    // No print queue at all is what a switched-off or missing printer looks like from here.
    if (!printerAvailable()) {
        ShowPrinterError();
        return;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(m_engine.layout().caption);
    QPrintDialog dialog(printer.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A queue chosen in the dialog may be stopped; a file chosen there is no queue.
    const bool toQueue = printer->outputFormat() == QPrinter::NativeFormat;
    if (!printer->isValid() || (toQueue && !printerReady(printer->printerName()))) {
        ShowPrinterError();
        return;
    }
    // The job paints after this function has returned, so the printer moves from the local pointer
    // into a member. The emptied m_jobFile tells jobEnded() that a failure concerns the printer
    // and not a file.
    m_jobPrinter = std::move(printer);
    m_jobFile.clear();
    startJob(std::make_unique<ReportPrintJob>(m_engine, m_jobPrinter.get()), tr("Printing"));
}

void ReportPreview::savePdfAs() {
    if (m_job)
        return;
    QString name = QFileDialog::getSaveFileName(this, tr("Save Report as PDF"), DocumentsPath(m_pdfFileName),
                                                tr("PDF files (*.pdf)"));
    if (name.isEmpty())
        return;
    if (!name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        name += QStringLiteral(".pdf");
    startPdf(name);
}

// True means that the job was started, not that the file was written; the outcome comes with
// jobFinished(). While another job runs, nothing is changed and the result is false.
bool ReportPreview::startPdf(const QString& fileName) {
    if (m_job)
        return false;
    m_jobFile = fileName;
    startJob(std::make_unique<ReportPrintJob>(m_engine, fileName), tr("Saving"));
    return true;
}

void ReportPreview::startJob(std::unique_ptr<ReportPrintJob> job, const QString& doing) {
    m_job = std::move(job);
    m_cancelled = false;
    m_printAction->setEnabled(false);
    m_pdfAction->setEnabled(false);
    // At least 1, because a QProgressBar with both ends at 0 shows a busy indicator instead of
    // progress.
    m_progress->setRange(0, std::max(1, m_view->pageCount()));
    m_progress->setValue(0);
    m_progressLabel->setText(doing);
    m_progressRow->show();
    connect(m_job.get(), &ReportPrintJob::progress, this, [this, doing](int painted, int count) {
        m_progress->setRange(0, std::max(1, count));
        m_progress->setValue(painted);
        // The label names the page being worked on, the bar the pages done: after 3 of 10 it reads
        // page 4 of 10. The cap keeps it from reading page 11 of 10 at the end.
        m_progressLabel->setText(
            tr("%1 page %2 of %3")
                .arg(doing, QLocale().toString(std::min(painted + 1, count)), QLocale().toString(count)));
    });
    // Connected before start(), so that even a job that ends at once is heard.
    connect(m_job.get(), &ReportPrintJob::finished, this, &ReportPreview::jobEnded);
    m_job->start();
}

void ReportPreview::cancelJob() {
    if (!m_job)
        return;
    // Set before the cancel, so that jobEnded() finds it even if the job ends inside that call,
    // and does not report the user's own choice as a failure.
    m_cancelled = true;
    m_job->cancel();
}

void ReportPreview::jobEnded(bool complete) {
    // The job is still inside its own signal: it goes once the event loop is back.
    if (m_job)
        m_job.release()->deleteLater();
    m_progressRow->hide();
    m_printAction->setEnabled(true);
    m_pdfAction->setEnabled(true);
    const bool toFile = !m_jobFile.isEmpty();
    // A finished job and a cancelled one both end without a message; a job that stopped by itself
    // is reported, as a file or a printer error.
    if (!complete && !m_cancelled) {
        if (toFile)
            PromptOk(tr("The report could not be saved as %1").arg(QDir::toNativeSeparators(m_jobFile)),
                     PromptIcon::Exclamation, kProgramTitle);
        else
            ShowPrinterError();
    }
    // Comes last, when m_job is empty and the buttons are enabled again, so a receiver may start
    // the next job from here.
    emit jobFinished(complete);
}

void ReportPreview::closeEvent(QCloseEvent* event) {
    // Does nothing when no job runs. If the job has not ended by the time the preview is
    // destroyed, the destructor cancels it once more, without listening to it.
    cancelJob();
    QWidget::closeEvent(event);
}

} // namespace tb::report
