/*
 * Drives the main window as a user would, through menu actions, shortcut keys and child windows,
 * and checks what appears on screen. The fixture gives each test a new window over a temporary
 * program folder, a scripted prompt that records warnings, and a counter in place of the real
 * application exit. Tests reach commands by object name and then look at the MDI area, the prompt
 * and the globals strCompany, objVisit and rsData. Commands that act on visitors refuse while
 * there is nobody to act on, so many tests first check visitors in through objVisit. Two small
 * local widget types stand in where the window handling itself is under test.
 */
#include "common/AppInfo.h"
#include "common/FormParts.h"
#include "common/FormServices.h"
#include "common/ProgramGlobals.h"
#include "shell/frmAbout.h"
#include "shell/frmMain.h"

#include "ModalAnswers.h"
#include "ScriptedPrompt.h"
#include "TempProgramFolder.h"

#include "core/Prompt.h"
#include "widgets/BusyCursor.h"
#include "widgets/MessageBoxPrompt.h"
#include "widgets/WmfWriter.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A working window of the test's own, counting how often its load runs.
class frmProbe : public QWidget {
    Q_OBJECT
public:
    // The count goes up in the constructor, so it shows how many forms were built and not how
    // often one was shown or activated.
    explicit frmProbe(QWidget* parent = nullptr) : QWidget(parent) {
        ++loads;
        setWindowTitle(QStringLiteral("Probe window"));
        auto* layout = new QVBoxLayout(this);
        field = new QLineEdit(QStringLiteral("typed text"), this);
        field->setObjectName(QStringLiteral("txtBox0"));
        layout->addWidget(field);
    }
    // Static, so the count carries over from one test to the next; a test that compares it must
    // set it to zero first.
    static inline int loads = 0;
    // Owned by the form through its Qt parent. Tests use it to give a text field the focus and to
    // see whether a key changed its text.
    QLineEdit* field = nullptr;
};

// A second type is needed because child windows are looked up by type: asking for frmProbe twice
// gives one window, while frmProbe and frmOther give two.
class frmOther : public QWidget {
    Q_OBJECT
public:
    explicit frmOther(QWidget* parent = nullptr) : QWidget(parent) {
        setWindowTitle(QStringLiteral("Other window"));
    }
};

class MainWindowTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body but still runs TearDown, which therefore has to
    // cope with a window that was never made.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Has to be set before the window is built, because the caption is put together from it
        // during the load.
        strCompany = QStringLiteral("Harbour Works");
        // Stands in for ending the process, so an exit command only raises the counter. The lambda
        // holds this fixture's address, which is why TearDown has to take it out again.
        SetCloseApplicationHandler([this] { ++ended; });
        main = std::make_unique<frmMain>();
        main->resize(900, 700);
        main->show();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    }
    void TearDown() override {
        // The window goes first, while the global data object still exists. Clearing objVisit lets
        // the next test see that its own window made a new one.
        main.reset();
        objVisit.reset();
        SetCloseApplicationHandler(nullptr);
    }
    // Searches the window's whole object tree and gives null for an unknown name. Callers use the
    // result at once, so the name must be one that the menus really have.
    QAction* action(const char* name) const { return main->findChild<QAction*>(QString::fromLatin1(name)); }

    TempProgramFolder folder;
    ScriptedPrompt prompt;
    std::unique_ptr<frmMain> main;
    // Counts the calls to the close handler; it starts at 0 for every test because each test has
    // its own fixture object.
    int ended = 0;
};

// One expected menu entry. A caption of "-" marks a separator, whose text and shortcut are not
// compared; an empty shortcut means that the item must have none.
struct MenuRow {
    const char* menu;
    const char* item;
    const char* caption;
    const char* shortcut;
};

TEST_F(MainWindowTest, MenuBarHasEveryMenuItemCaptionSeparatorAndShortcutInOrder) {
    // Object name and visible title of each menu, in bar order. The position in this list is
    // compared with the position on the bar.
    const std::vector<std::pair<const char*, const char*>> menus = {{"mnuFile", "&File"},
                                                                    {"mnuUtilities", "&Utilities"},
                                                                    {"mnuReports", "Reports"},
                                                                    {"mnuWindows", "Windows"},
                                                                    {"mnuHelp", "Help"}};
    // Rows are picked out by menu name but keep their order here, so the rows of one menu must
    // stand in the order in which they appear on screen.
    const std::vector<MenuRow> rows = {
        {"mnuFile", "mnuFileAddVisitor", "Check In New Visitor", "F2"},
        {"mnuFile", "F00", "-", ""},
        {"mnuFile", "mnuFileCheckOutVisitor", "Check Out Visitors", "F3"},
        {"mnuFile", "F01", "-", ""},
        {"mnuFile", "mnuFileExit", "eXit", "Ctrl+X"},
        {"mnuUtilities", "mnuUtilitiesUpdateConfig", "Update Company Info", ""},
        {"mnuUtilities", "U00", "-", ""},
        {"mnuUtilities", "mnuUtilitiesDeleteVisitorRecords", "Purge Old Visitor Records", ""},
        {"mnuReports", "mnuReportsCurrentVisitors", "Current Visitors Not Checked Out", ""},
        {"mnuReports", "R00", "-", ""},
        {"mnuReports", "mnuReportsCheckedOutVisitors", "Checked Out Visitors Over Past 365 Days", ""},
        {"mnuReports", "R01", "-", ""},
        {"mnuReports", "mnuReportsVisitsByReason", "Visitors By Reason For Visit", ""},
        {"mnuWindows", "mnuCascade", "Cascade", ""},
        {"mnuWindows", "W00", "-", ""},
        {"mnuWindows", "mnuVertical", "Tile Vertically", ""},
        {"mnuWindows", "W01", "-", ""},
        {"mnuWindows", "mnuHorizontal", "Tile Horizontally", ""},
        {"mnuWindows", "W02", "-", ""},
        {"mnuWindows", "mnuArrangeIcons", "Arrange Icons", ""},
        {"mnuHelp", "mnuHelpShowHelp", "Tallowbrook Help", "Ctrl+H"},
        {"mnuHelp", "H00", "-", ""},
        {"mnuHelp", "mnuHelpAbout", "About Tallowbrook", "Ctrl+V"},
    };

    const QList<QAction*> bar = main->menuBar()->actions();
    // Stops the test on a mismatch, since the loop below uses the same index for the bar and the
    // expected list.
    ASSERT_EQ(bar.size(), qsizetype(menus.size()));
    for (size_t m = 0; m < menus.size(); ++m) {
        EXPECT_EQ(bar[m]->text(), QString::fromLatin1(menus[m].second));
        ASSERT_NE(bar[m]->menu(), nullptr);
        EXPECT_EQ(bar[m]->menu()->objectName(), QString::fromLatin1(menus[m].first));
        QList<QAction*> items = bar[m]->menu()->actions();
        std::vector<MenuRow> expected;
        // The name is wrapped in a QByteArray so that the text is compared; two plain char
        // pointers would be compared by address.
        for (const MenuRow& row : rows)
            if (QByteArray(row.menu) == menus[m].first)
                expected.push_back(row);
        // The counts must agree before items are read by index. For mnuWindows this means exactly
        // 7 entries, 4 commands and 3 separators, so no window list may be there yet.
        ASSERT_EQ(items.size(), qsizetype(expected.size())) << menus[m].first;
        for (size_t i = 0; i < expected.size(); ++i) {
            const MenuRow& row = expected[i];
            EXPECT_EQ(items[i]->objectName(), QString::fromLatin1(row.item));
            if (QByteArray(row.caption) == "-") {
                EXPECT_TRUE(items[i]->isSeparator()) << row.item;
                continue;
            }
            EXPECT_FALSE(items[i]->isSeparator()) << row.item;
            EXPECT_EQ(items[i]->text(), QString::fromLatin1(row.caption)) << row.item;
            // Portable text reads the same on every platform and in every language, such as
            // "Ctrl+X", and an action without a shortcut gives an empty string, which matches the
            // empty column.
            EXPECT_EQ(items[i]->shortcut().toString(QKeySequence::PortableText),
                      QString::fromLatin1(row.shortcut))
                << row.item;
        }
    }
}

TEST_F(MainWindowTest, CaptionCarriesTitleVersionAndCompanyAndFollowsAProfileUpdate) {
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Tallowbrook   3.0.0   Harbour Works"));
    EXPECT_EQ(frmMain::instance(), main.get());
    strCompany = QStringLiteral("Quay Holdings");
    // Setting the global does not touch the title by itself here; the caption is built again from
    // strCompany by this call.
    main->SetCaption();
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Tallowbrook   3.0.0   Quay Holdings"));
    EXPECT_FALSE(main->windowIcon().isNull()); // the built-in icon without images/marrowfen.ico
    EXPECT_NE(objVisit, nullptr);              // the load made a fresh data object
}

TEST_F(MainWindowTest, BackgroundPictureIsDrawnUnscaledAtTheTopLeftOnWhite) {
    const QColor white(Qt::white);
    // Renders the client area into an image and reads one point of it, counted from the top left
    // corner of the viewport.
    auto pixel = [this](int x, int y) {
        return main->mdiArea()->viewport()->grab().toImage().pixelColor(x, y);
    };
    EXPECT_EQ(pixel(10, 10), white); // no picture file: plain white, no message
    EXPECT_EQ(prompt.count(), 0);

    // A 100 x 50 pixel picture, all red.
    tb::WmfWriter writer(QRect(0, 0, 100, 50), 96);
    // A null pen draws no outline, so the fill of the brush alone colours the picture.
    const int pen = writer.createPen(tb::WmfWriter::PenNull, 0, Qt::red);
    const int brush = writer.createBrush(tb::WmfWriter::BrushSolid, Qt::red);
    writer.selectObject(pen);
    writer.selectObject(brush);
    // One unit wider and higher than the 100 x 50 frame, so that the red reaches the last column
    // and row of the picture.
    writer.rectangle(QRect(0, 0, 101, 51));
    QFile file(folder.file(QStringLiteral("images/tallowbrook.wmf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(writer.data());
    // Closed before the next window is built, so that the whole picture is on disk when the load
    // looks for it.
    file.close();

    // Reset on its own line because the assignment below would otherwise build the second window
    // while the first still exists.
    main.reset();
    main = std::make_unique<frmMain>();
    main->resize(900, 700);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    EXPECT_EQ(pixel(10, 10), QColor(Qt::red));
    // The points are chosen around the 100 x 50 picture: (90, 40) lies just inside it, (150, 40)
    // to its right and (10, 120) below it. Tiling would turn both outer points red, as x 150 falls
    // in the second column of tiles and y 120 in the third row; stretching over the window would
    // do so too.
    EXPECT_EQ(pixel(90, 40), QColor(Qt::red));
    EXPECT_EQ(pixel(150, 40), white); // drawn once, not stretched or tiled
    EXPECT_EQ(pixel(10, 120), white);
}

TEST_F(MainWindowTest, EachWorkingWindowExistsOnceAndASecondCommandBringsItToFront) {
    // Earlier tests have raised the static count, so it is cleared before the exact comparisons
    // below.
    frmProbe::loads = 0;
    frmProbe* first = main->showChildWindow<frmProbe>();
    frmOther* other = main->showChildWindow<frmOther>();
    // The window opened last is the active one. The probe forms sit directly in their subwindow,
    // so widget() is the form itself; the real working windows have a scroll area in between and
    // need FormParts::FormIn.
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), other);
    frmProbe* again = main->showChildWindow<frmProbe>();
    EXPECT_EQ(again, first);
    // Still 1 after the second request, which proves that the form was found and brought forward,
    // not built again.
    EXPECT_EQ(frmProbe::loads, 1);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), first);
    EXPECT_EQ(main->findChildWindow<frmOther>(), other);

    // Closed through the common service, the window goes, and the next command loads a new one.
    CloseForm(first);
    // Lets pending events run before the search. From here on the old pointer must not be used, so
    // the window is looked for by its type.
    QApplication::processEvents();
    EXPECT_EQ(main->findChildWindow<frmProbe>(), nullptr);
    main->showChildWindow<frmProbe>();
    EXPECT_EQ(frmProbe::loads, 2);
}

TEST_F(MainWindowTest, WindowsMenuListsOpenChildWindowsBelowItsItemsWithTheActiveOneChecked) {
    auto* windows = main->findChild<QMenu*>(QStringLiteral("mnuWindows"));
    ASSERT_NE(windows, nullptr);
    // Gives the entries below the fixed items as text, with "-" for a separator and a trailing "*"
    // for a checked entry. The list is rebuilt when the menu is about to show, so the signal is
    // sent by hand instead of opening a popup. Reading starts at index 7 because the fixed items
    // fill 0 to 6.
    auto listed = [windows] {
        emit windows->aboutToShow();
        QStringList entries;
        const QList<QAction*> items = windows->actions();
        for (qsizetype i = 7; i < items.size(); ++i)
            entries << (items[i]->isSeparator() ? QStringLiteral("-")
                                                : items[i]->text() + (items[i]->isChecked() ? "*" : ""));
        return entries;
    };
    // Without child windows not even the leading separator may be added.
    EXPECT_EQ(listed(), QStringList());
    main->showChildWindow<frmProbe>();
    main->showChildWindow<frmOther>();
    EXPECT_EQ(listed(), (QStringList{"-", "&1 Probe window", "&2 Other window*"}));

    // Choosing an entry activates that window; the list follows.
    windows->actions().at(8)->trigger();
    // The entry triggered was index 8: the fixed items take 0 to 6, the separator 7, and the first
    // window follows.
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), main->findChildWindow<frmProbe>());
    EXPECT_EQ(listed(), (QStringList{"-", "&1 Probe window*", "&2 Other window"}));
}

TEST_F(MainWindowTest, WindowListEntriesShowTheFormsTitleAndAnAmpersandAsText) {
    strCompany = QStringLiteral("Administration & Services");
    auto* windows = main->findChild<QMenu*>(QStringLiteral("mnuWindows"));
    const QDateTime now = QDateTime::currentDateTime();
    // One visitor must be present, or the check-out command below would refuse and open no window.
    // The list has 17 texts, index 0 to 16, with the visitor's identifier in the last.
    ASSERT_TRUE(objVisit->CheckInVisitor(QStringList(17, QStringLiteral("V-1")), 3, now, now));
    action("mnuFileAddVisitor")->trigger();
    action("mnuFileCheckOutVisitor")->trigger();
    main->showChildWindow<frmProbe>()->setWindowTitle(QStringLiteral("R&D"));
    emit windows->aboutToShow();
    QStringList entries;
    const QList<QAction*> items = windows->actions();
    // Starts one further than the separator at index 7, so that only window entries are collected.
    for (qsizetype i = 8; i < items.size(); ++i)
        entries << items[i]->text();
    // In menu text a single "&" marks the access key and "&&" stands for a real ampersand. The
    // company name therefore appears doubled, and the title "R&D" becomes "&3 R&&D", where only
    // the "&" before the number marks a key.
    const QString caption = QStringLiteral("Tallowbrook   3.0.0   Administration && Services");
    EXPECT_EQ(entries, (QStringList{"&1 Check In New Visitor - " + caption,
                                    "&2 Check Out Visitors - " + caption, "&3 R&&D"}));
    // Shown, the entry reads the caption with its "&" and no access key made of it.
    EXPECT_EQ(QAction(entries[2]).iconText(), QStringLiteral("3 R&D"));
}

TEST_F(MainWindowTest, OneKeyEachOpensCheckInAndCheckOutWhateverHasTheFocus) {
    frmProbe* form = main->showChildWindow<frmProbe>();
    form->field->setFocus();
    QApplication::processEvents();
    // The key is sent to the text field itself, so the command opens only if the window's shortcut
    // is taken before the field handles the key.
    QTest::keyClick(form->field, Qt::Key_F2);
    ASSERT_NE(main->mdiArea()->activeSubWindow(), nullptr);
    // FormIn finds the form inside its subwindow, and the class name comes from Qt's meta object,
    // so this test needs no header of the form.
    EXPECT_STREQ(FormParts::FormIn(main->mdiArea()->activeSubWindow())->metaObject()->className(),
                 "frmCheckInVisitor");
    EXPECT_EQ(form->field->text(), QStringLiteral("typed text"));

    // With nobody present, the check-out key gives the menu command's own refusal.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    // Must hold before last() is read. It also shows that the F2 command before it gave no
    // warning.
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QStringLiteral("No Visitors Not Checked Out Were Found! "));
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_TRUE(objVisit->CheckInVisitor(QStringList(17, QStringLiteral("V-1")), 3, now, now));
    // The same key again, now with one visitor present, so the command opens its window instead of
    // refusing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    EXPECT_STREQ(FormParts::FormIn(main->mdiArea()->activeSubWindow())->metaObject()->className(),
                 "frmCheckOutVisitor");
    // The menus show the keys.
    EXPECT_EQ(action("mnuFileAddVisitor")->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(action("mnuFileCheckOutVisitor")->shortcut(), QKeySequence(Qt::Key_F3));
}

TEST_F(MainWindowTest, ExitAndAboutKeysWinOverAFocusedTextFieldOfAChildWindow) {
    frmProbe* form = main->showChildWindow<frmProbe>();
    form->field->setFocus();
    // With everything selected, a cut would empty the field and a paste would replace its text, so
    // either would show in the comparisons below.
    form->field->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("clipboard text"));
    QApplication::processEvents();
    // If the field did not have the focus, the keys below would prove nothing about winning over
    // it.
    ASSERT_EQ(QApplication::focusWidget(), form->field);

    QString aboutShown;
    // Has to be in place before the key is sent, because a modal box keeps keyClick from returning
    // until it is closed. The step notes which box came up and closes it.
    auto about = std::make_unique<ModalAnswers>(QList<ModalAnswers::Step>{[&](QWidget* modal) {
        aboutShown = modal->objectName();
        modal->close();
    }});
    QTest::keyClick(form->field, Qt::Key_V, Qt::ControlModifier);
    about.reset();
    EXPECT_EQ(aboutShown, QStringLiteral("frmAbout"));
    EXPECT_EQ(form->field->text(), QStringLiteral("typed text")); // not pasted over
    // The modal box took the activation away, so the window is made active again and the field
    // must have its focus back before the next key.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    ASSERT_EQ(QApplication::focusWidget(), form->field);

    QTest::keyClick(form->field, Qt::Key_X, Qt::ControlModifier);
    // Exit reached the fixture's handler once and the program goes on running, which lets the test
    // continue with the same window.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(form->field->text(), QStringLiteral("typed text")); // not cut

    // The field's other keys stay its own.
    QTest::keyClick(form->field, Qt::Key_C, Qt::ControlModifier);
    // The selection made at the start still stands, so copying replaces "clipboard text" with the
    // whole content of the field.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("typed text"));
}

TEST_F(MainWindowTest, HelpWithoutItsFileOpensNothingAndSaysNothing) {
    // Taken before the first help command, as the base for the count of top-level widgets at the
    // end.
    const int before = int(QApplication::topLevelWidgets().size());
    QTest::keyClick(main.get(), Qt::Key_H, Qt::ControlModifier);
    action("mnuHelpShowHelp")->trigger();
    QApplication::processEvents();
    int visible = 0;
    // Counts the visible top-level widgets other than the main window, so a help window or a
    // message box would make it more than 0.
    for (QWidget* top : QApplication::topLevelWidgets())
        visible += top->isVisible() && top != main.get() ? 1 : 0;
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(prompt.count(), 0);
    // Help is asked for twice, by key and by menu, yet at most one hidden widget may be added;
    // repeated commands must not pile them up.
    EXPECT_LE(int(QApplication::topLevelWidgets().size()), before + 1);
}

// One command and the exact warning it must give, including the trailing space of the text.
struct RefusalCase {
    const char* item;
    QString message;
};

// Takes over the fixture's set-up and adds the parameter, so each case runs on its own new window
// and empty register.
class RefusalTest : public MainWindowTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RefusesWithItsWarningWhenThereIsNothingToActOn) {
    const RefusalCase& c = GetParam();
    // Starts at a value that no depth has, so the comparison with 0 fails if the callback never
    // runs.
    int depthWhileAsked = -1;
    // The callback runs while the prompt is being asked, which is the only moment at which the
    // cursor depth behind the warning can be read.
    prompt.onAsk([&](const tb::PromptRequest&) { depthWhileAsked = tb::BusyCursor::depth(); });
    action(c.item)->trigger();
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, c.message);
    EXPECT_EQ(prompt.last().title, QStringLiteral("Tallowbrook"));
    EXPECT_EQ(prompt.last().icon, tb::PromptIcon::Exclamation);
    EXPECT_EQ(prompt.last().buttons, tb::PromptButtons::Ok);
    EXPECT_EQ(depthWhileAsked, 0); // the hourglass is gone before the warning shows
    EXPECT_EQ(tb::BusyCursor::depth(), 0);
    // A refusal must leave nothing behind: no child window in the area and, below, nothing in the
    // shared rsData.
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(rsData, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    EmptyRegister, RefusalTest,
    ::testing::Values(RefusalCase{"mnuFileCheckOutVisitor",
                                  QStringLiteral("No Visitors Not Checked Out Were Found! ")},
                      RefusalCase{"mnuUtilitiesDeleteVisitorRecords",
                                  QStringLiteral("No Checked Out Visitor Records Were Found! ")}));

TEST_F(MainWindowTest, PurgeIsRefusedWhileNoVisitHasBeenCheckedOut) {
    QStringList texts;
    for (int i = 0; i < 17; ++i)
        texts << QStringLiteral("x");
    // The identifier is the last of the 17 texts, at index 16; the others are only filler.
    texts[16] = QStringLiteral("V-1");
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_TRUE(objVisit->CheckInVisitor(texts, 3, now, now));
    // The register is not empty here, but its one visitor is still in. The purge looks for
    // checked-out visits, so it must refuse as it does with no records.
    action("mnuUtilitiesDeleteVisitorRecords")->trigger();
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QStringLiteral("No Checked Out Visitor Records Were Found! "));
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
}

// The real working windows behind the menu: one each, brought to the front by a second command.
TEST_F(MainWindowTest, MenuCommandsOpenEachRealWorkingWindowOnce) {
    // Every text of a visit is its own identifier, so whichever element the identifier is, it is unique.
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_TRUE(objVisit->CheckInVisitor(QStringList(17, QStringLiteral("V-1")), 3, now, now));
    // V-1 is checked out and V-2 stays in, so both the purge and the check-out command have a
    // record to act on and neither refuses.
    ASSERT_TRUE(objVisit->CheckOutVisitor(QStringLiteral("V-1"), now, now));
    ASSERT_TRUE(objVisit->CheckInVisitor(QStringList(17, QStringLiteral("V-2")), 3, now, now));

    // The two arrays run in parallel: items[i] must open the form named in forms[i].
    const char* items[] = {"mnuFileAddVisitor", "mnuFileCheckOutVisitor", "mnuUtilitiesUpdateConfig",
                           "mnuUtilitiesDeleteVisitorRecords"};
    const char* forms[] = {"frmCheckInVisitor", "frmCheckOutVisitor", "frmUpdateConfig", "frmDeleteVisitors"};
    for (int i = 0; i < 4; ++i) {
        // Triggered twice in a row, yet the count must rise by one only: after the third pair (i =
        // 2) there are 3 windows, not 6.
        action(items[i])->trigger();
        action(items[i])->trigger();
        ASSERT_EQ(main->mdiArea()->subWindowList().size(), i + 1) << items[i];
        QMdiSubWindow* active = main->mdiArea()->activeSubWindow();
        ASSERT_NE(active, nullptr);
        EXPECT_STREQ(FormParts::FormIn(active)->metaObject()->className(), forms[i]);
        // Working windows have a fixed border: no maximise button on their frame.
        EXPECT_FALSE(active->windowFlags() & Qt::WindowMaximizeButtonHint) << forms[i];
        EXPECT_TRUE(active->windowFlags() & Qt::WindowMinimizeButtonHint) << forms[i];
        EXPECT_EQ(tb::BusyCursor::depth(), 0);
    }
    EXPECT_EQ(prompt.count(), 0);
}

// The Find box of the two pick lists is reached by its label's access key; the key must belong to no menu
// title of the main window and to no other caption of the form, or Alt+key opens the menu instead.
TEST_F(MainWindowTest, TheFindKeyOfThePickListsClashesWithNoMenuAndNoCaptionOfItsForm) {
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_TRUE(objVisit->CheckInVisitor(QStringList(17, QStringLiteral("V-1")), 3, now, now));
    ASSERT_TRUE(objVisit->CheckOutVisitor(QStringLiteral("V-1"), now, now));
    ASSERT_TRUE(objVisit->CheckInVisitor(QStringList(17, QStringLiteral("V-2")), 3, now, now));

    QList<QKeySequence> menuKeys;
    for (const QAction* title : main->menuBar()->actions()) {
        // A title without "&" gives an empty key and is left out. Only "&File" and "&Utilities"
        // have one, which gives Alt+F and Alt+U.
        if (const QKeySequence key = QKeySequence::mnemonic(title->text()); !key.isEmpty())
            menuKeys << key;
    }
    // Guards the checks below, which ask that a key is not in the list and would pass without
    // meaning if the list were empty.
    ASSERT_TRUE(menuKeys.contains(QKeySequence(Qt::ALT | Qt::Key_F))); // the File menu

    for (const char* item : {"mnuFileCheckOutVisitor", "mnuUtilitiesDeleteVisitorRecords"}) {
        SCOPED_TRACE(item);
        action(item)->trigger();
        ASSERT_NE(main->mdiArea()->activeSubWindow(), nullptr);
        QWidget* form = FormParts::FormIn(main->mdiArea()->activeSubWindow());
        auto* find = form->findChild<QLabel*>(QStringLiteral("lblSearch"));
        auto* search = form->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
        ASSERT_TRUE(find && search);
        const QKeySequence findKey = QKeySequence::mnemonic(find->text());
        // An empty key must be ruled out first, because captions without an access key put empty
        // entries into formKeys.
        ASSERT_FALSE(findKey.isEmpty());

        QList<QKeySequence> formKeys;
        for (const QAbstractButton* button : form->findChildren<QAbstractButton*>())
            formKeys << QKeySequence::mnemonic(button->text());
        for (const QLabel* label : form->findChildren<QLabel*>()) {
            // A label's access key works only through its buddy, so labels without one cannot
            // clash and are passed over.
            if (label != find && label->buddy())
                formKeys << QKeySequence::mnemonic(label->text());
        }
        EXPECT_FALSE(menuKeys.contains(findKey)) << findKey.toString().toStdString();
        EXPECT_FALSE(formKeys.contains(findKey)) << findKey.toString().toStdString();

        // Pressed from the list, the key goes to the box and opens no menu.
        form->findChild<QWidget*>(QStringLiteral("lvVisitors"))->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        // mnemonic() gives the key combined with Alt. Only the bare key is taken from it, and Alt
        // is passed separately as the modifier.
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(findKey[0].key()), Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), search);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(main->menuBar()->activeAction(), nullptr);
    }
}

TEST_F(MainWindowTest, RefusalShowsARealMessageBox) {
    tb::MessageBoxPrompt boxes;
    // Replaces the scripted prompt for this one command. The service is a local object, so the
    // fixture's prompt has to be put back before the test ends.
    tb::setPromptService(&boxes);
    ModalAnswers answers;
    // The answer is queued before the command runs, because the message box blocks trigger() until
    // its button is pressed.
    answers.add(answers.press(QMessageBox::Ok));
    action("mnuFileCheckOutVisitor")->trigger();
    tb::setPromptService(&prompt);
    // Each box seen is noted as its title and its text with "|" between them.
    EXPECT_EQ(answers.seen(), QStringList{"Tallowbrook|No Visitors Not Checked Out Were Found! "});
}

TEST_F(MainWindowTest, ArrangeCommandsPlaceTheChildWindows) {
    main->showChildWindow<frmProbe>();
    main->showChildWindow<frmOther>();
    const QRect area = main->mdiArea()->viewport()->rect();
    // The list is in creation order and keeps the same two windows throughout, so index 0 is the
    // probe form in every check below.
    QList<QMdiSubWindow*> windows = main->mdiArea()->subWindowList();

    action("mnuVertical")->trigger();
    EXPECT_EQ(windows[0]->height(), area.height());
    EXPECT_EQ(windows[1]->height(), area.height());
    // The two widths must add up to the whole area, which rules out both a gap and an overlap.
    EXPECT_EQ(windows[0]->width() + windows[1]->width(), area.width());
    EXPECT_NE(windows[0]->x(), windows[1]->x());

    action("mnuHorizontal")->trigger();
    EXPECT_EQ(windows[0]->width(), area.width());
    EXPECT_EQ(windows[0]->height() + windows[1]->height(), area.height());
    EXPECT_NE(windows[0]->y(), windows[1]->y());

    action("mnuCascade")->trigger();
    EXPECT_NE(windows[0]->pos(), windows[1]->pos());

    // Only minimised windows are lined up as icons, so both are minimised before the command.
    for (QMdiSubWindow* window : windows)
        window->showMinimized();
    action("mnuArrangeIcons")->trigger();
    EXPECT_EQ(windows[0]->geometry().bottom(), area.bottom());
    EXPECT_EQ(windows[1]->geometry().bottom(), area.bottom());
    EXPECT_EQ(windows[0]->x(), 0);
    // The icons stand side by side from the left edge: the second starts where the first one ends.
    EXPECT_EQ(windows[1]->x(), windows[0]->width());
}

TEST_F(MainWindowTest, FixedWorkingWindowsHoldTheirSizeAndScrollWhenTilingSqueezesThem) {
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_TRUE(objVisit->CheckInVisitor(QStringList(17, QStringLiteral("V-1")), 3, now, now));
    action("mnuFileAddVisitor")->trigger();
    action("mnuFileCheckOutVisitor")->trigger();
    QList<QMdiSubWindow*> windows = main->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 2);
    // The sizes the windows open with, in the same order as windows, so natural[i] belongs to
    // windows[i] in the later loops.
    QList<QSize> natural;
    for (QMdiSubWindow* window : windows) {
        QWidget* form = FormParts::FormIn(window);
        ASSERT_NE(form, nullptr);
        natural << window->size();
        // The whole form shows: nothing to scroll.
        auto* scroll = qobject_cast<QScrollArea*>(window->widget());
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << form->objectName().toStdString();
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << form->objectName().toStdString();
        // Whatever size is offered, by a drag of the corner or otherwise, the window keeps its own.
        window->resize(window->size() + QSize(100, 100));
        EXPECT_EQ(window->size(), natural.back());
        // Two pixels inside the bottom right corner, where a window with a sizable border would be
        // caught and dragged larger.
        const QPoint corner(window->width() - 2, window->height() - 2);
        QTest::mousePress(window, Qt::LeftButton, {}, corner);
        QTest::mouseMove(window, corner + QPoint(60, 60));
        QTest::mouseRelease(window, Qt::LeftButton, {}, corner + QPoint(60, 60));
        EXPECT_EQ(window->size(), natural.back());
    }
    // The company name in the caption is kept by the window around the form.
    EXPECT_EQ(windows[0]->windowTitle(), QStringLiteral("Tallowbrook   3.0.0   Harbour Works"));

    // Side by side in a main window narrower than both: each takes its tile and scrolls what is left.
    main->resize(900, 700);
    QApplication::processEvents();
    action("mnuVertical")->trigger();
    const QRect area = main->mdiArea()->viewport()->rect();
    // Records that at least one window really was narrower than its own size. Without it the
    // scrolling checks could all be skipped and the test would still pass.
    bool squeezed = false;
    for (int i = 0; i < windows.size(); ++i) {
        // The extra 1 allows for an odd width: an area of 901 halves to 450, and one of the two
        // tiles is then 451 wide.
        EXPECT_LE(windows[i]->width(), area.width() / 2 + 1);
        EXPECT_LE(windows[i]->height(), area.height());
        auto* scroll = qobject_cast<QScrollArea*>(windows[i]->widget());
        if (windows[i]->width() < natural[i].width()) {
            squeezed = true;
            EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
            // Scrolled to its end, the form's last button comes into view.
            scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            auto* exit = FormParts::FormIn(windows[i])->findChild<QWidget*>(QStringLiteral("cmdExit"));
            // The button's place seen from the viewport; it takes the present scroll position into
            // account, so it has to be worked out after both bars are moved.
            const QRect shown(exit->mapTo(scroll->viewport(), QPoint(0, 0)), exit->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
        }
        // Tiled, the window still holds the size it was given.
        const QSize tiled = windows[i]->size();
        // The tile size now counts as the window's own, so a larger offer must be turned down just
        // as it was before tiling.
        windows[i]->resize(tiled + QSize(50, 50));
        EXPECT_EQ(windows[i]->size(), tiled);
    }
    EXPECT_TRUE(squeezed);
    // A cascade gives every window its own size back.
    action("mnuCascade")->trigger();
    for (int i = 0; i < windows.size(); ++i)
        EXPECT_EQ(windows[i]->size(), natural[i]);
    // Minimised and restored, it is the same window.
    windows[0]->showMinimized();
    // Shows that the window did shrink, so the comparison after restoring has something to prove.
    EXPECT_LT(windows[0]->height(), natural[0].height());
    windows[0]->showNormal();
    EXPECT_EQ(windows[0]->size(), natural[0]);
}

// True when the whole of `widget` shows in `viewport`.
bool ShowsIn(QWidget* widget, QWidget* viewport) {
    // The viewport must be an ancestor of the widget for mapTo to work. A control at y 280 with
    // height 30 ends at row 309, so in a viewport 300 high, with rows 0 to 299, it does not count
    // as shown.
    const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    return viewport->rect().contains(shown);
}

TEST_F(MainWindowTest, TabbingToAControlOutOfSightScrollsItIntoView) {
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_TRUE(objVisit->CheckInVisitor(QStringList(17, QStringLiteral("V-1")), 3, now, now));
    // Too small for either form: at first the client area scrolls a whole window, tiled the window's own
    // scroll area scrolls the form.
    main->resize(420, 300);
    QApplication::processEvents();
    for (const char* command : {"mnuFileAddVisitor", "mnuFileCheckOutVisitor"}) {
        // Each form is tried in both arrangements, because the scrolling is done by a different
        // area in each.
        for (const char* arrange : {"mnuCascade", "mnuVertical"}) {
            SCOPED_TRACE(std::string(command) + " " + arrange);
            action(command)->trigger();
            action(arrange)->trigger();
            QApplication::processEvents();
            QMdiSubWindow* window = main->mdiArea()->activeSubWindow();
            ASSERT_NE(window, nullptr);
            QWidget* form = FormParts::FormIn(window);
            auto* scroll = qobject_cast<QScrollArea*>(window->widget());
            ASSERT_NE(scroll, nullptr);
            auto* exit = form->findChild<QWidget*>(QStringLiteral("cmdExit"));
            ASSERT_NE(exit, nullptr);
            // The button must start out of sight in at least one of the two viewports, or reaching
            // it would not prove any scrolling.
            ASSERT_FALSE(ShowsIn(exit, scroll->viewport()) && ShowsIn(exit, main->mdiArea()->viewport()));
            // The limit of 40 ends the loop if the focus goes round without ever reaching the
            // button; the check after the loop then reports it.
            for (int tab = 0; tab < 40 && QApplication::focusWidget() != exit; ++tab) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                // Every control the focus passes that could show whole, a list too, does.
                QWidget* focused = QApplication::focusWidget();
                ASSERT_TRUE(focused && form->isAncestorOf(focused));
                // The smaller width and the smaller height of the two viewports: 300 x 200 and 420
                // x 180 give 300 x 180. A control has to fit this to show whole in both.
                const QSize room = scroll->viewport()->size().boundedTo(main->mdiArea()->viewport()->size());
                // Controls that do not fit with 20 pixels to spare are left out, since they cannot
                // be expected to show whole.
                if (focused->width() + 20 <= room.width() && focused->height() + 20 <= room.height()) {
                    EXPECT_TRUE(ShowsIn(focused, scroll->viewport())) << focused->objectName().toStdString();
                    EXPECT_TRUE(ShowsIn(focused, main->mdiArea()->viewport()))
                        << focused->objectName().toStdString();
                }
            }
            ASSERT_EQ(QApplication::focusWidget(), exit);
            EXPECT_TRUE(ShowsIn(exit, scroll->viewport()));
            EXPECT_TRUE(ShowsIn(exit, main->mdiArea()->viewport()));
            // Closed so that the next round opens a new window, unscrolled and with its starting
            // focus.
            window->close();
            QApplication::processEvents();
        }
    }
}

TEST_F(MainWindowTest, FocusComingBackToAScrolledListLeavesItsRowsWhereTheyAre) {
    const QDateTime now = QDateTime::currentDateTime();
    // Sixty visitors, V-1 to V-60, make the list longer than its view, so that it has a position
    // to lose.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(
            objVisit->CheckInVisitor(QStringList(17, QStringLiteral("V-%1").arg(i + 1)), 3, now, now));
    main->resize(420, 300);
    QApplication::processEvents();
    action("mnuFileCheckOutVisitor")->trigger();
    QApplication::processEvents();
    QWidget* form = FormParts::FormIn(main->mdiArea()->activeSubWindow());
    auto* list = form->findChild<QAbstractItemView*>();
    ASSERT_NE(list, nullptr);
    list->setFocus();
    // Making the last row current also scrolls the list down to it.
    list->setCurrentIndex(list->model()->index(list->model()->rowCount() - 1, 0));
    // The position of the scroll bar, not a number of rows. It must be above 0, or a jump back to
    // the top could not be told from staying in place.
    const int rows = list->verticalScrollBar()->value();
    ASSERT_GT(rows, 0);
    QTest::keyClick(list, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), list);
    // Tab has moved the focus out of the list and Shift+Tab brings it back, the moment at which
    // bringing the list into view must not move its own rows.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(list->verticalScrollBar()->value(), rows);
    EXPECT_EQ(list->currentIndex().row(), list->model()->rowCount() - 1);
}

TEST_F(MainWindowTest, AboutBoxShowsVersionCompanyAndPlace) {
    strCompany = QStringLiteral("Harbour Works");
    strCityStateZip = QStringLiteral("Portsmouth, HANTS PO1 2AB");
    // The globals are set first, because the box is never shown here: its labels must already be
    // filled from them when the constructor returns.
    frmAbout about(main.get());
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Tallowbrook  3.0.0"));
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("lblHeader"))->text(),
              QStringLiteral("Tallowbrook  3.0.0"));
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("lblCompany"))->text(), strCompany);
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("lblCity"))->text(), strCityStateZip);
    EXPECT_EQ(about.findChild<QAbstractButton*>(QStringLiteral("cmdOK"))->text(), QStringLiteral("&OK"));
}

} // namespace

#include "tst_frmMain.moc"
