#include "report/ReportPreview.h"

#include "core/Prompt.h"
#include "report/PrinterCheck.h"

#include "data/Recordset.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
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
    return action;
}

} // namespace

ReportPreview::ReportPreview(ReportLayout layout, std::shared_ptr<const tb::Recordset> data, QWidget* parent)
    : QWidget(parent), m_engine(std::move(layout)), m_data(std::move(data)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(m_engine.layout().name);
    setWindowTitle(m_engine.layout().caption);
    m_engine.setData(m_data.get());

    m_previewPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (QPrinterInfo::defaultPrinter().isNull())
        m_previewPrinter->setPageSize(ReportEngine::defaultPageSize());

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("tbrPreview"));
    QAction* printAction =
        toolAction(m_toolBar, QStringLiteral("actPrint"), tr("&Print..."), QKeySequence::Print);
    QAction* pdfAction = toolAction(m_toolBar, QStringLiteral("actSavePdf"), tr("Save as P&DF..."));
    m_toolBar->addSeparator();
    QAction* first = toolAction(m_toolBar, QStringLiteral("actFirstPage"), tr("First"));
    QAction* previous = toolAction(m_toolBar, QStringLiteral("actPreviousPage"), tr("Previous"),
                                   QKeySequence::MoveToPreviousPage);
    QAction* next =
        toolAction(m_toolBar, QStringLiteral("actNextPage"), tr("Next"), QKeySequence::MoveToNextPage);
    QAction* last = toolAction(m_toolBar, QStringLiteral("actLastPage"), tr("Last"));
    m_pageLabel = new QLabel(m_toolBar);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    m_toolBar->addWidget(m_pageLabel);
    m_toolBar->addSeparator();
    QAction* fitWidth = toolAction(m_toolBar, QStringLiteral("actFitWidth"), tr("Fit Width"));
    QAction* wholePage = toolAction(m_toolBar, QStringLiteral("actWholePage"), tr("Whole Page"));
    QAction* zoomIn = toolAction(m_toolBar, QStringLiteral("actZoomIn"), tr("Zoom In"), QKeySequence::ZoomIn);
    QAction* zoomOut =
        toolAction(m_toolBar, QStringLiteral("actZoomOut"), tr("Zoom Out"), QKeySequence::ZoomOut);
    m_toolBar->addSeparator();

    m_view = new QPrintPreviewWidget(m_previewPrinter.get(), this);
    m_view->setObjectName(QStringLiteral("pvwReport"));
    connect(m_view, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { m_engine.render(printer); });
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::updatePageLabel);

    connect(printAction, &QAction::triggered, this, &ReportPreview::print);
    connect(pdfAction, &QAction::triggered, this, &ReportPreview::savePdfAs);
    connect(first, &QAction::triggered, m_view, [this] { m_view->setCurrentPage(1); });
    connect(previous, &QAction::triggered, m_view,
            [this] { m_view->setCurrentPage(m_view->currentPage() - 1); });
    connect(next, &QAction::triggered, m_view, [this] { m_view->setCurrentPage(m_view->currentPage() + 1); });
    connect(last, &QAction::triggered, m_view, [this] { m_view->setCurrentPage(m_view->pageCount()); });
    connect(fitWidth, &QAction::triggered, m_view, &QPrintPreviewWidget::fitToWidth);
    connect(wholePage, &QAction::triggered, m_view, &QPrintPreviewWidget::fitInView);
    connect(zoomIn, &QAction::triggered, m_view, [this] { m_view->zoomIn(); });
    connect(zoomOut, &QAction::triggered, m_view, [this] { m_view->zoomOut(); });

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_toolBar);
    box->addWidget(m_view, 1);
    resize(900, 640);
    m_view->fitToWidth();
    m_view->updatePreview();
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::pageCount() const {
    return m_view->pageCount();
}

void ReportPreview::updatePageLabel() {
    m_pageLabel->setText(tr("Page %1 of %2").arg(m_view->currentPage()).arg(m_view->pageCount()));
}

void ReportPreview::print() {
    // No print queue at all is what a switched-off or missing printer looks like from here.
    if (!printerAvailable()) {
        ShowPrinterError();
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_engine.layout().caption);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!printer.isValid() || m_engine.render(&printer) == 0)
        ShowPrinterError();
}

void ReportPreview::savePdfAs() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString name = QFileDialog::getSaveFileName(
        this, tr("Save Report as PDF"),
        QDir(folder).filePath(m_engine.layout().name + QStringLiteral(".pdf")), tr("PDF files (*.pdf)"));
    if (name.isEmpty())
        return;
    if (!name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        name += QStringLiteral(".pdf");
    savePdf(name);
}

bool ReportPreview::savePdf(const QString& fileName) {
    if (m_engine.renderPdf(fileName))
        return true;
    PromptOk(tr("The report could not be saved as %1").arg(QDir::toNativeSeparators(fileName)),
             PromptIcon::Exclamation, kProgramTitle);
    return false;
}

} // namespace tb::report
