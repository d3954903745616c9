// Each working window against the working area of common screens: the client area of the main window,
// maximised on the screen less a taskbar, below its title bar and menu. This binary runs once at 1x and
// once at QT_SCALE_FACTOR=1.5 (see CMakeLists.txt); each run checks the screens of its own scale.
#include "FormTestSupport.h"

#include "common/FormParts.h"
#include "shell/frmMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

namespace {

// Device-independent pixels the desktop keeps for itself: a taskbar along the bottom of the screen and
// the title bar of the maximised main window.
constexpr int kTaskbar = 48;
constexpr int kTitleBar = 32;

struct Screen {
    const char* name;
    qreal scale;
    QSize pixels;
    // Roomy: every control of every window shows at once. Otherwise the window must still fit the area,
    // scrolling inside itself, with its buttons in sight.
    bool roomy;
};

const Screen kScreens[] = {
    {"1280x1024 at 1x", 1.0, {1280, 1024}, true},
    {"1920x1080 at 1.5x", 1.5, {1920, 1080}, true},
    {"1024x600 at 1x", 1.0, {1024, 600}, false},
    {"1280x720 at 1.5x", 1.5, {1280, 720}, false},
};

struct Window {
    const char* command;
    const char* form;
};

const Window kWindows[] = {
    {"mnuFileAddVisitor", "frmCheckInVisitor"},
    {"mnuFileCheckOutVisitor", "frmCheckOutVisitor"},
    {"mnuUtilitiesUpdateConfig", "frmUpdateConfig"},
    {"mnuUtilitiesDeleteVisitorRecords", "frmDeleteVisitors"},
};

struct Case {
    Screen screen;
    Window window;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.window.form << " on " << c.screen.name;
}

// A control the clerk reads or uses; the parts inside a picker, drop-down or list are theirs.
bool IsControl(QWidget* widget, QWidget* form) {
    if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QLineEdit*>(widget) &&
        !qobject_cast<QComboBox*>(widget) && !qobject_cast<QAbstractSpinBox*>(widget) &&
        !qobject_cast<QAbstractItemView*>(widget) && !qobject_cast<QLabel*>(widget))
        return false;
    for (QWidget* up = widget->parentWidget(); up && up != form; up = up->parentWidget()) {
        if (qobject_cast<QAbstractSpinBox*>(up) || qobject_cast<QComboBox*>(up) ||
            qobject_cast<QAbstractItemView*>(up))
            return false;
    }
    return true;
}

// True when the whole of the widget shows: no parent up to the client area cuts any of it off.
bool WholeInSight(QWidget* widget, QWidget* area) {
    QRect rect(QPoint(0, 0), widget->size());
    for (QWidget* at = widget; at != area; at = at->parentWidget()) {
        if (!at->parentWidget())
            return false;
        rect.translate(at->pos());
        if (!at->parentWidget()->rect().contains(rect))
            return false;
    }
    return true;
}

// A register and a main window laid out as on the screen; a screen of another scale is left to the run
// at that scale.
class WorkingAreaTest : public FormTest {
protected:
    void openMainWindow(const Screen& screen) {
        const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
        if (std::abs(scale - screen.scale) > 0.01)
            GTEST_SKIP() << "checked in the run at " << screen.scale << "x";
        storeProfile(sampleProfile());
        // Enough visits that the lists have more rows than any screen shows.
        for (int i = 1; i <= 40; ++i) {
            const QString id = QStringLiteral("V-%1").arg(i);
            addVisit(id, QStringLiteral("VISITOR%1").arg(i, 3, 10, QLatin1Char('0')), QDate(2026, 12, 1),
                     i % 2 ? QDate(2026, 12, 2) : QDate());
        }
        main = std::make_unique<frmMain>();
        const QSize logical(qRound(screen.pixels.width() / scale),
                            qRound(screen.pixels.height() / scale) - kTaskbar - kTitleBar);
        main->setGeometry(QRect(QPoint(0, 0), logical));
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        QApplication::processEvents();
        ASSERT_EQ(main->size(), logical);
    }
    void TearDown() override {
        main.reset();
        FormTest::TearDown();
    }

    std::unique_ptr<frmMain> main;
};

class WorkingWindowsFit : public WorkingAreaTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        WorkingAreaTest::SetUp();
        openMainWindow(GetParam().screen);
    }
};

TEST_P(WorkingWindowsFit, TheWindowFitsTheWorkingAreaWithItsControlsInSight) {
    const Case& c = GetParam();
    main->findChild<QAction*>(QString::fromLatin1(c.window.command))->trigger();
    QApplication::processEvents();
    QMdiSubWindow* window = main->mdiArea()->activeSubWindow();
    ASSERT_NE(window, nullptr);
    QWidget* form = FormParts::FormIn(window);
    ASSERT_STREQ(form->metaObject()->className(), c.window.form);
    QWidget* area = main->mdiArea()->viewport();
    std::printf("%s on %s: area %dx%d, window %dx%d\n", c.window.form, c.screen.name, area->width(),
                area->height(), window->width(), window->height());

    EXPECT_TRUE(area->rect().contains(window->geometry()))
        << "window " << window->width() << "x" << window->height() << " at " << window->x() << ","
        << window->y() << " in an area of " << area->width() << "x" << area->height();

    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || !IsControl(widget, form))
            continue;
        const bool button = qobject_cast<QAbstractButton*>(widget) != nullptr;
        if (c.screen.roomy || button) {
            EXPECT_TRUE(WholeInSight(widget, area)) << widget->objectName().toStdString();
        }
    }
    // A list still shows a good number of its rows.
    if (auto* list = form->findChild<QTableView*>(QStringLiteral("lvVisitors"))) {
        const int rows = (list->viewport()->height()) / list->verticalHeader()->defaultSectionSize();
        EXPECT_GE(rows, c.screen.roomy ? 10 : 3);
        EXPECT_LE(rows, 20);
    }
}

class WindowsTogether : public WorkingAreaTest, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override {
        WorkingAreaTest::SetUp();
        openMainWindow(GetParam());
    }
};

void PrintTo(const Screen& screen, std::ostream* os) {
    *os << screen.name;
}

// Opened one after the other, the windows cascade; each still lies within the area.
TEST_P(WindowsTogether, CascadedWorkingWindowsStayWithinTheArea) {
    for (const Window& window : kWindows)
        main->findChild<QAction*>(QString::fromLatin1(window.command))->trigger();
    QApplication::processEvents();
    QWidget* area = main->mdiArea()->viewport();
    const QList<QMdiSubWindow*> windows = main->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 4);
    for (QMdiSubWindow* window : windows) {
        SCOPED_TRACE(FormParts::FormIn(window)->objectName().toStdString());
        EXPECT_TRUE(area->rect().contains(window->geometry()))
            << "window " << window->width() << "x" << window->height() << " at " << window->x() << ","
            << window->y() << " in an area of " << area->width() << "x" << area->height();
    }
    // Still a cascade: no two windows at the same place.
    for (int i = 1; i < windows.size(); ++i)
        EXPECT_NE(windows[i]->pos(), windows[i - 1]->pos());
}

// On a screen too low for all the entries of the check-in window, they scroll to the one the focus
// comes to, by Enter or Tab, and the buttons stay in sight throughout.
TEST_P(WindowsTogether, OnALowScreenTheEntriesFollowTheFocusAndTheButtonsStay) {
    if (GetParam().roomy)
        GTEST_SKIP() << "every entry shows at once";
    main->findChild<QAction*>(QStringLiteral("mnuFileAddVisitor"))->trigger();
    QApplication::processEvents();
    QWidget* form = FormParts::FormIn(main->mdiArea()->activeSubWindow());
    QWidget* area = main->mdiArea()->viewport();
    auto* save = form->findChild<QWidget*>(QStringLiteral("cmdSave"));
    ASSERT_EQ(QApplication::focusWidget(), form->findChild<QWidget*>(QStringLiteral("txtBox0")));
    ASSERT_FALSE(WholeInSight(form->findChild<QWidget*>(QStringLiteral("txtBox14")), area));
    for (int step = 0; step < 30 && QApplication::focusWidget() != save; ++step) {
        QWidget* focused = QApplication::focusWidget();
        // Enter moves on through the text boxes; Tab through the rest.
        QTest::keyClick(focused, qobject_cast<QLineEdit*>(focused) ? Qt::Key_Return : Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now && form->isAncestorOf(now));
        // The picker's or drop-down's own line shows with its owner.
        QWidget* shown = now;
        while (shown->parentWidget() != form && !IsControl(shown, form))
            shown = shown->parentWidget();
        EXPECT_TRUE(WholeInSight(shown, area)) << shown->objectName().toStdString();
        for (const char* button : {"cmdSave", "cmdCancel", "cmdExit"})
            EXPECT_TRUE(WholeInSight(form->findChild<QWidget*>(QString::fromLatin1(button)), area)) << button;
    }
    EXPECT_EQ(QApplication::focusWidget(), save);
}

std::string ScreenName(const ::testing::TestParamInfo<Screen>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowsTogether, ::testing::ValuesIn(kScreens), ScreenName);

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const Screen& screen : kScreens)
        for (const Window& window : kWindows)
            cases.push_back({screen, window});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = std::string(info.param.window.form) + "_" + info.param.screen.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Screens, WorkingWindowsFit, ::testing::ValuesIn(AllCases()), CaseName);

} // namespace
