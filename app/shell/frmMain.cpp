#include "shell/frmMain.h"

#include "common/FormParts.h"

#include "common/AppInfo.h"
#include "common/FormServices.h"
#include "common/ProgramGlobals.h"
#include "common/ProgramIcon.h"
#include "shell/ChildWindows.h"
#include "shell/FocusFollower.h"
#include "shell/MdiClientArea.h"
#include "shell/MenuShortcutFilter.h"
#include "shell/ProgramHelp.h"
#include "shell/frmAbout.h"

#include "core/ProgramFolder.h"
#include "core/Prompt.h"
#include "reports/ReportCommands.h"
#include "widgets/BusyCursor.h"
#include "widgets/WmfPicture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>

namespace {
frmMain* g_instance = nullptr;
}

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    g_instance = this;
    m_area = new MdiClientArea(this);
    m_area->setObjectName(QStringLiteral("mdiArea"));
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_area);
    new FocusFollower(m_area); // owned by the area
    buildMenus();
    resize(1024, 720);
    Form_Load();
}

frmMain::~frmMain() {
    if (g_instance == this)
        g_instance = nullptr;
}

frmMain* frmMain::instance() {
    return g_instance;
}

QMdiArea* frmMain::mdiArea() const {
    return m_area;
}

void frmMain::SetCaption() {
    setWindowTitle(AppInfo::Caption(strCompany));
}

void frmMain::Form_Load() {
    tb::BusyCursor busy;
    SetCaption();
    setWindowIcon(ProgramIcon());
    busy.release();
    // No picture, or one we cannot read, leaves the plain white area without a word.
    tb::WmfPicture picture;
    if (picture.load(tb::ProgramFolder::resolve(QStringLiteral("images\\tallowbrook.wmf"))) &&
        !picture.isNull())
        m_area->setBackgroundPicture(picture.toImage(devicePixelRatioF()));
    NewVisitObject();
}

QAction* frmMain::addItem(QMenu* menu, const char* name, const QString& caption,
                          const QKeySequence& shortcut) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

QAction* frmMain::addSeparator(QMenu* menu, const char* name) {
    QAction* separator = menu->addSeparator();
    separator->setObjectName(QString::fromLatin1(name));
    return separator;
}

void frmMain::buildMenus() {
    auto menu = [this](const char* name, const QString& caption) {
        QMenu* m = menuBar()->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };

    QMenu* file = menu("mnuFile", QStringLiteral("&File"));
    // One key each for the two commands of every visit. F2 and F3 mean nothing to a text box, a list or a
    // picker, and no menu uses them (F1 is help).
    connect(
        addItem(file, "mnuFileAddVisitor", QStringLiteral("Check In New Visitor"), QKeySequence(Qt::Key_F2)),
        &QAction::triggered, this, &frmMain::mnuFileAddVisitor_Click);
    addSeparator(file, "F00");
    connect(addItem(file, "mnuFileCheckOutVisitor", QStringLiteral("Check Out Visitors"),
                    QKeySequence(Qt::Key_F3)),
            &QAction::triggered, this, &frmMain::mnuFileCheckOutVisitor_Click);
    addSeparator(file, "F01");
    connect(addItem(file, "mnuFileExit", QStringLiteral("eXit"), QKeySequence(Qt::CTRL | Qt::Key_X)),
            &QAction::triggered, this, &frmMain::mnuFileExit_Click);

    QMenu* utilities = menu("mnuUtilities", QStringLiteral("&Utilities"));
    connect(addItem(utilities, "mnuUtilitiesUpdateConfig", QStringLiteral("Update Company Info")),
            &QAction::triggered, this, &frmMain::mnuUtilitiesUpdateConfig_Click);
    addSeparator(utilities, "U00");
    connect(
        addItem(utilities, "mnuUtilitiesDeleteVisitorRecords", QStringLiteral("Purge Old Visitor Records")),
        &QAction::triggered, this, &frmMain::mnuUtilitiesDeleteVisitorRecords_Click);

    QMenu* reports = menu("mnuReports", QStringLiteral("Reports"));
    connect(addItem(reports, "mnuReportsCurrentVisitors", QStringLiteral("Current Visitors Not Checked Out")),
            &QAction::triggered, this, [] { ReportCommands::ShowCurrentVisitors(); });
    addSeparator(reports, "R00");
    connect(addItem(reports, "mnuReportsCheckedOutVisitors",
                    QStringLiteral("Checked Out Visitors Over Past 365 Days")),
            &QAction::triggered, this, [] { ReportCommands::ShowCheckedOutVisitors(); });
    addSeparator(reports, "R01");
    connect(addItem(reports, "mnuReportsVisitsByReason", QStringLiteral("Visitors By Reason For Visit")),
            &QAction::triggered, this, [] { ReportCommands::ShowVisitsByReason(); });

    m_windows = menu("mnuWindows", QStringLiteral("Windows"));
    connect(addItem(m_windows, "mnuCascade", QStringLiteral("Cascade")), &QAction::triggered, this,
            &frmMain::mnuCascade_Click);
    addSeparator(m_windows, "W00");
    connect(addItem(m_windows, "mnuVertical", QStringLiteral("Tile Vertically")), &QAction::triggered, this,
            &frmMain::mnuVertical_Click);
    addSeparator(m_windows, "W01");
    connect(addItem(m_windows, "mnuHorizontal", QStringLiteral("Tile Horizontally")), &QAction::triggered,
            this, &frmMain::mnuHorizontal_Click);
    addSeparator(m_windows, "W02");
    connect(addItem(m_windows, "mnuArrangeIcons", QStringLiteral("Arrange Icons")), &QAction::triggered, this,
            &frmMain::mnuArrangeIcons_Click);
    connect(m_windows, &QMenu::aboutToShow, this, &frmMain::refreshWindowList);

    QMenu* help = menu("mnuHelp", QStringLiteral("Help"));
    connect(addItem(help, "mnuHelpShowHelp", QStringLiteral("Tallowbrook Help"),
                    QKeySequence(Qt::CTRL | Qt::Key_H)),
            &QAction::triggered, this, &frmMain::mnuHelpShowHelp_Click);
    addSeparator(help, "H00");
    connect(addItem(help, "mnuHelpAbout", QStringLiteral("About Tallowbrook"),
                    QKeySequence(Qt::CTRL | Qt::Key_V)),
            &QAction::triggered, this, &frmMain::mnuHelpAbout_Click);

    // The menu keys win over a focused text field's own cut, paste and editing keys: every key a menu
    // item above was given, so a key is named in one place only.
    QList<QKeySequence> menuKeys;
    for (const QAction* action : menuBar()->findChildren<QAction*>()) {
        if (!action->shortcut().isEmpty() && !menuKeys.contains(action->shortcut()))
            menuKeys << action->shortcut();
    }
    qApp->installEventFilter(new MenuShortcutFilter(this, menuKeys, this));
}

void frmMain::refreshWindowList() {
    for (QAction* entry : m_windowList) {
        m_windows->removeAction(entry);
        delete entry;
    }
    m_windowList.clear();

    const QList<QMdiSubWindow*> windows = m_area->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return;
    QAction* separator = m_windows->addSeparator();
    separator->setObjectName(QStringLiteral("mnuWindowListSeparator"));
    m_windowList.append(separator);
    int number = 1;
    for (QMdiSubWindow* window : windows) {
        // The working windows share one caption; their title band tells them apart in the list.
        QString caption = window->windowTitle();
        QWidget* form = FormParts::FormIn(window);
        if (const auto* band = form ? form->findChild<QLabel*>(QStringLiteral("Label1")) : nullptr;
            band && !band->text().isEmpty())
            caption = band->text().simplified() + QStringLiteral(" - ") + caption;
        // An "&" of the company name is text here, not the mark of an access key.
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        const QString label = number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(caption)
                                          : QStringLiteral("%1 %2").arg(number).arg(caption);
        QAction* entry = m_windows->addAction(label);
        entry->setObjectName(QStringLiteral("mnuWindowList%1").arg(number));
        entry->setCheckable(true);
        entry->setChecked(window == m_area->activeSubWindow());
        QPointer<QMdiSubWindow> target(window);
        connect(entry, &QAction::triggered, this, [this, target] {
            if (target) {
                if (target->isMinimized())
                    target->showNormal();
                m_area->setActiveSubWindow(target);
            }
        });
        m_windowList.append(entry);
        ++number;
    }
}

namespace {

// Keeps the child window's caption and icon those of the form inside its scroll area.
class CaptionFollower : public QObject {
public:
    CaptionFollower(QWidget* form, QWidget* shown) : QObject(shown), m_shown(shown) {
        form->installEventFilter(this);
        shown->setWindowTitle(form->windowTitle());
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowTitleChange)
            m_shown->setWindowTitle(static_cast<QWidget*>(watched)->windowTitle());
        return false;
    }

private:
    QWidget* m_shown;
};

} // namespace

QMdiSubWindow* frmMain::addChildWindow(QWidget* form) {
    // Working windows keep the size their controls need; report previews may be maximised.
    const bool fixed = form->layout() && form->layout()->sizeConstraint() == QLayout::SetFixedSize;
    QWidget* shown = form;
    // The entry a form has chosen for the clerk's first key keeps the focus through the wrapping below.
    QPointer<QWidget> first = form->focusWidget();
    if (fixed) {
        // Inside a scroll area, so a window made smaller than its form (by tiling) scrolls instead of
        // cutting the controls off.
        form->adjustSize();
        auto* scroll = new QScrollArea;
        scroll->setObjectName(FormParts::kChildScrollName);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(false);
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setWidget(form);
        new CaptionFollower(form, scroll);
        shown = scroll;
    }
    QMdiSubWindow* window = m_area->addSubWindow(shown);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (fixed) {
        FormParts::FixChildWindowFrame(form);
        const QMargins frame = window->contentsMargins();
        // A window taller than the client area gives up what it can (a list's rows, a form's entries
        // scrolling), so that it shows whole with its buttons. The whole area counts, whether other
        // windows make it scroll now or not.
        FormParts::FitToRoom(form, m_area->contentsRect().size().shrunkBy(frame));
        // The frame holds the form's own size whatever a drag of its border or corner offers.
        const QSize natural = form->size().grownBy(frame);
        window->setProperty(FormParts::kNaturalSize, natural);
        window->setFixedSize(natural);
    }
    window->setWindowIcon(form->windowIcon().isNull() ? windowIcon() : form->windowIcon());
    form->show();
    shown->show();
    if (first && form->isAncestorOf(first))
        first->setFocus(Qt::OtherFocusReason);
    m_area->setActiveSubWindow(window);
    return window;
}

void frmMain::bringToFront(QWidget* form) {
    for (QMdiSubWindow* window : m_area->subWindowList()) {
        if (FormParts::FormIn(window) != form)
            continue;
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        m_area->setActiveSubWindow(window);
        return;
    }
}

void frmMain::closeEvent(QCloseEvent* event) {
    // The close box ends the program with its windows; nothing is asked and nothing else runs.
    event->accept();
    QApplication::quit();
}

bool frmMain::AnyVisits(quint8 bytType) {
    // A failed read counts as finding nothing.
    return objVisit && objVisit->AnyVisits(bytType);
}

void frmMain::mnuFileAddVisitor_Click() {
    ChildWindows::ShowCheckIn(this);
    CascadeChildWindows();
}

void frmMain::mnuFileCheckOutVisitor_Click() {
    tb::BusyCursor busy;
    if (!AnyVisits(Visit::Present)) {
        busy.release();
        tb::PromptOk(QStringLiteral("No Visitors Not Checked Out Were Found! "), tb::PromptIcon::Exclamation,
                     tb::kProgramTitle);
        return;
    }
    ChildWindows::ShowCheckOut(this);
    CascadeChildWindows();
}

void frmMain::mnuFileExit_Click() {
    CloseApplication();
}

void frmMain::mnuUtilitiesUpdateConfig_Click() {
    ChildWindows::ShowUpdateConfig(this);
    CascadeChildWindows();
}

void frmMain::mnuUtilitiesDeleteVisitorRecords_Click() {
    tb::BusyCursor busy;
    if (!AnyVisits(Visit::CheckedOut)) {
        busy.release();
        tb::PromptOk(QStringLiteral("No Checked Out Visitor Records Were Found! "),
                     tb::PromptIcon::Exclamation, tb::kProgramTitle);
        return;
    }
    ChildWindows::ShowDeleteVisitors(this);
    busy.release();
    CascadeChildWindows();
}

void frmMain::mnuCascade_Click() {
    CascadeChildWindows();
}

void frmMain::mnuVertical_Click() {
    TileChildWindows(Qt::Horizontal); // side by side: one column per window, each the full height
}

void frmMain::mnuHorizontal_Click() {
    TileChildWindows(Qt::Vertical); // one above the other: one row per window, each the full width
}

void frmMain::TileChildWindows(Qt::Orientation along) {
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* window : m_area->subWindowList(QMdiArea::StackingOrder))
        if (window->isVisible() && !window->isMinimized())
            shown.append(window);
    if (shown.isEmpty())
        return;
    const QRect area = m_area->viewport()->rect();
    const bool columns = along == Qt::Horizontal;
    const int total = columns ? area.width() : area.height();
    const int step = total / int(shown.size());
    for (int i = 0; i < shown.size(); ++i) {
        if (shown[i]->isMaximized())
            shown[i]->showNormal();
        const int size = (i == shown.size() - 1) ? total - i * step : step;
        QRect tile =
            columns ? QRect(i * step, 0, size, area.height()) : QRect(0, i * step, area.width(), size);
        // A fixed working window takes its tile, never more than its own size, and holds it; what no
        // longer fits scrolls.
        const QSize natural = shown[i]->property(FormParts::kNaturalSize).toSize();
        if (natural.isValid()) {
            tile.setSize(tile.size().boundedTo(natural));
            shown[i]->setFixedSize(tile.size());
        }
        shown[i]->setGeometry(tile);
    }
}

void frmMain::mnuArrangeIcons_Click() {
    m_area->arrangeIcons();
}

void frmMain::mnuHelpShowHelp_Click() {
    ProgramHelp::Show(this);
}

void frmMain::mnuHelpAbout_Click() {
    frmAbout about(this);
    about.exec();
}
