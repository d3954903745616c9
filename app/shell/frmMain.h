#pragma once

#include "common/FormParts.h"
#include "common/MainWindowLink.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

class MdiClientArea;
class QAction;
class QMenu;

// The program's main window: the multiple-document parent of the working windows, with the menu bar
// that reaches every function of the register. Loaded hidden by the start-up, shown after the splash;
// there is one at a time.
class frmMain : public QMainWindow, public MainWindowLink {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The main window while it exists, else nullptr.
    static frmMain* instance();

    QMdiArea* mdiArea() const override;

    // The caption again from the program title, the version and strCompany (after a profile update).
    void SetCaption() override;

    // The open child window showing a form of class T, or nullptr.
    template <class T> T* findChildWindow() const {
        for (QMdiSubWindow* window : mdiArea()->subWindowList())
            if (auto* form = qobject_cast<T*>(FormParts::FormIn(window)))
                return form;
        return nullptr;
    }

    // Each working window exists once: an open one is brought to the front (its load does not run
    // again), otherwise a new one is made and shown as a child window.
    template <class T> T* showChildWindow() {
        if (T* open = findChildWindow<T>()) {
            bringToFront(open);
            return open;
        }
        auto* form = new T(nullptr);
        addChildWindow(form);
        return form;
    }

    // Shows a form as a child window (the sub-window goes when the form is closed).
    QMdiSubWindow* addChildWindow(QWidget* form);
    void bringToFront(QWidget* form);

    // The four arrange commands of the Windows menu.
    void mnuCascade_Click();
    void mnuVertical_Click();
    void mnuHorizontal_Click();
    void TileChildWindows(Qt::Orientation along); // side by side or one above the other
    void mnuArrangeIcons_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void buildMenus();
    QAction* addItem(QMenu* menu, const char* name, const QString& caption,
                     const QKeySequence& shortcut = QKeySequence());
    QAction* addSeparator(QMenu* menu, const char* name);
    void refreshWindowList();

    void mnuFileAddVisitor_Click();
    void mnuFileCheckOutVisitor_Click();
    void mnuFileExit_Click();
    void mnuUtilitiesUpdateConfig_Click();
    void mnuUtilitiesDeleteVisitorRecords_Click();
    void mnuHelpShowHelp_Click();
    void mnuHelpAbout_Click();

    // True when the register holds at least one visit of the given kind (see Visit::AnyVisits).
    static bool AnyVisits(quint8 bytType);

    MdiClientArea* m_area = nullptr;
    QMenu* m_windows = nullptr;
    QList<QAction*> m_windowList;
};
