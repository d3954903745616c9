#pragma once

#include "report/ReportEngine.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolBar;
class QAction;

namespace tb {
class Recordset;
}

namespace tb::report {

class ReportPageView;
class ReportPrintJob;

// Where a save dialog offers a file: the user's documents folder (made when it is missing), else home.
QString DocumentsPath(const QString& fileName);

// The window in which a report is looked at before it is printed: its pages (painted as they come into
// sight), a tool bar to print, save a PDF file, move between pages and zoom, and the report's caption
// and icon. Printing and saving go page after page under a progress bar with a Cancel button while the
// window stays in use. It keeps the rows it shows alive for its own lifetime and deletes itself when
// closed.
class ReportPreview : public QWidget {
    Q_OBJECT
public:
    // Over rows in hand.
    ReportPreview(ReportLayout layout, std::shared_ptr<const tb::Recordset> data, QWidget* parent = nullptr);
    // Over rows that the source reads when a page is laid out.
    ReportPreview(ReportLayout layout, std::shared_ptr<const ReportRows> rows, QWidget* parent = nullptr);
    ~ReportPreview() override;

    const ReportEngine& engine() const { return m_engine; }
    QToolBar* toolBar() const { return m_toolBar; }
    ReportPageView* pageView() const { return m_view; }
    int pageCount() const;

    // The name the Save as PDF dialog offers (in the user's documents folder).
    void setPdfFileName(const QString& name) { m_pdfFileName = name; }
    QString pdfFileName() const { return m_pdfFileName; }

    // Starts writing the report as a PDF file, page after page; false when a job is already running.
    // The file appears under its name once complete; a failure is told to the user.
    bool startPdf(const QString& fileName);
    // Whether a print or PDF job is running, and its cancellation (as the Cancel button does).
    bool isBusy() const { return m_job != nullptr; }
    void cancelJob();

public slots:
    void print();     // asks for the printer, then prints
    void savePdfAs(); // asks for the file name, then saves

signals:
    // A print or PDF job ended: complete, or cancelled or failed.
    void jobFinished(bool complete);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void startJob(std::unique_ptr<ReportPrintJob> job, const QString& doing);
    void jobEnded(bool complete);
    void showPage(int page);
    void build();

    ReportEngine m_engine;
    std::shared_ptr<const tb::Recordset> m_data;
    std::shared_ptr<const ReportRows> m_rows;
    ReportPageView* m_view = nullptr;
    QToolBar* m_toolBar = nullptr;
    QAction* m_printAction = nullptr;
    QAction* m_pdfAction = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QWidget* m_progressRow = nullptr;
    QLabel* m_progressLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QString m_pdfFileName;

    std::unique_ptr<ReportPrintJob> m_job;
    std::unique_ptr<QPrinter> m_jobPrinter;
    QString m_jobFile; // the PDF being written, for the message when it fails
    bool m_cancelled = false;
};

} // namespace tb::report
