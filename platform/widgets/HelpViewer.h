#pragma once

#include <QWidget>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

namespace tb {

class ChmArchive;
class HelpBrowser;

// The help window: the table of contents on the left, the page on the right.
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);
    ~HelpViewer() override;

    // Opens the help file and shows its first page; false (nothing changed) when it can't be read.
    bool load(const QString& chmFile);
    QString file() const { return m_fileName; }

private:
    void fillContents();
    void showItem(QTreeWidgetItem* item);

    std::unique_ptr<ChmArchive> m_archive;
    QString m_fileName;
    QTreeWidget* m_contents = nullptr;
    HelpBrowser* m_browser = nullptr;
};

} // namespace tb
