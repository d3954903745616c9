#pragma once

#include <QWidget>
#include <memory>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tb {

class ChmArchive;
class HelpBrowser;

// The help window: Back, Home and a search box above; the table of contents (or the pages found) on
// the left, the page on the right.
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);
    ~HelpViewer() override;

    // Opens the help file and shows its first page; false (nothing changed) when it can't be read.
    bool load(const QString& chmFile);
    QString file() const { return m_fileName; }

    // Places the window beside `owner`, clear of its menu bar: at its right or left where the screen has
    // room, else over its right part below the menu bar.
    void placeBeside(QWidget* owner);

    // The pages whose text holds every word of `words` (case ignored), listed by their titles.
    void search(const QString& words);

private:
    void fillContents();
    void showItem(QTreeWidgetItem* item);
    void showFound(QListWidgetItem* item);
    void goHome();

    std::unique_ptr<ChmArchive> m_archive;
    QString m_fileName;
    QString m_home;
    QTreeWidget* m_contents = nullptr;
    HelpBrowser* m_browser = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_homeButton = nullptr;
    QLineEdit* m_search = nullptr;
    QListWidget* m_found = nullptr;
    QTabWidget* m_side = nullptr;
};

} // namespace tb
