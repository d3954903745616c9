#pragma once

#include "report/ReportEngine.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QToolBar;

namespace tb {
class Recordset;
}

namespace tb::report {

// The window in which a report is looked at before it is printed: its pages, a tool bar to print on a
// printer, save a PDF file and zoom, and the report's caption and icon. It keeps the rows it shows alive
// for its own lifetime and deletes itself when closed.
class ReportPreview : public QWidget {
    Q_OBJECT
public:
    ReportPreview(ReportLayout layout, std::shared_ptr<const tb::Recordset> data, QWidget* parent = nullptr);
    ~ReportPreview() override;

    const ReportEngine& engine() const { return m_engine; }
    QToolBar* toolBar() const { return m_toolBar; }
    int pageCount() const;

    // Writes the report as a PDF file; false (after telling the user) when the file cannot be written.
    bool savePdf(const QString& fileName);

public slots:
    void print();     // asks for the printer, then prints
    void savePdfAs(); // asks for the file name, then saves
    void updatePageLabel();

private:
    ReportEngine m_engine;
    std::shared_ptr<const tb::Recordset> m_data;
    std::unique_ptr<QPrinter> m_previewPrinter;
    QPrintPreviewWidget* m_view = nullptr;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_pageLabel = nullptr;
};

} // namespace tb::report
