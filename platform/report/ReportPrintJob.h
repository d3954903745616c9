#pragma once

#include "report/ReportEngine.h"

#include <QObject>
#include <QPainter>
#include <QString>
#include <QTimer>

#include <memory>

class QPagedPaintDevice;
class QPdfWriter;
class QSaveFile;

namespace tb::report {

// Paints a report page after page into a printer or a PDF file. Run from the event loop (start) it paints
// a slice of pages at a time and reports its progress, so the window that started it stays responsive and
// can cancel it; runToEnd paints everything at once. A PDF file is written beside its name and takes the
// name only once it is complete: a cancelled or failed job leaves no file, and an older file of that
// name untouched.
class ReportPrintJob : public QObject {
    Q_OBJECT
public:
    // Into a device the caller keeps, a printer for instance.
    ReportPrintJob(const ReportEngine& engine, QPagedPaintDevice* device, QObject* parent = nullptr);
    // Into a PDF file on the paper of the system's region.
    ReportPrintJob(const ReportEngine& engine, const QString& pdfFile, QObject* parent = nullptr);
    ~ReportPrintJob() override; // an unfinished job is cancelled

    // Sets up the device and counts the pages; false when the device cannot be painted on.
    bool begin();
    // Paints the next page; false when painting failed.
    bool paintNext();
    // Ends the painting; true when every page was painted (and the PDF file took its name).
    bool finish();
    // Stops; the printer's job is aborted, a PDF file is not left behind.
    void cancel();

    // Paints everything now: begin, every page, finish.
    bool runToEnd();
    // Paints from the event loop, a slice of pages at a time; `finished` tells the end.
    void start();

    int pageCount() const { return m_pages.pageCount(); }
    int pagesPainted() const { return m_next; }
    bool isRunning() const { return m_state == State::Painting; }

signals:
    void progress(int painted, int count);
    void finished(bool complete);

private:
    enum class State { Ready, Painting, Done, Failed, Cancelled };
    void paintSlice();
    void end(bool complete);

    const ReportEngine& m_engine;
    QPagedPaintDevice* m_device = nullptr;
    QString m_pdfFile;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
    PageSetup m_setup;
    Pagination m_pages;
    qreal m_scaleX = 1.0;
    qreal m_scaleY = 1.0;
    int m_next = 0;
    State m_state = State::Ready;
    QTimer m_slices;
};

} // namespace tb::report
