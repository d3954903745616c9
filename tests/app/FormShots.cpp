// Not a test: lays the working windows out with a demanding register (long names in several scripts, a
// company with "&") and writes a picture of each, so a person can look at them as a clerk would see
// them. Run it on a real display or under Xvfb, at any QT_SCALE_FACTOR:
//   xvfb-run -s "-screen 0 1280x1024x24" tb_form_shots OUTPUT_FOLDER
#include "ScriptedPrompt.h"
#include "TempProgramFolder.h"

#include "common/FormServices.h"
#include "common/ProgramGlobals.h"
#include "common/VisitorPickList.h"
#include "desk/frmCheckInVisitor.h"
#include "desk/frmCheckOutVisitor.h"
#include "maintenance/frmDeleteVisitors.h"
#include "profile/frmAddConfig.h"
#include "profile/frmUpdateConfig.h"
#include "shell/frmAbout.h"
#include "shell/frmMain.h"

#include "widgets/HelpWindow.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

namespace {

// Set once at the start of main, before the first call of shoot, which builds its file names from
// it.
QString g_out;

// Saves the widget as it looks now, as NAME.png in the output folder, and prints its size. The
// size is in logical units: at a scale factor of 2, a widget reported as 400x300 gives a picture
// of 800x600 pixels.
void shoot(QWidget* widget, const QString& name) {
    QApplication::processEvents();
    // The pending events are handled first, then the event loop runs for another 150 ms, so
    // layouts and repaints that are only queued are finished before the grab.
    QTest::qWait(150);
    widget->grab().save(QDir(g_out).filePath(name + QStringLiteral(".png")));
    std::printf("%s %dx%d\n", qPrintable(name), widget->width(), widget->height());
}

// Copies the files below `from` into the same relative places below `to`. Folders are made as
// files need them, so empty ones do not appear. A file already at the target is kept, because
// QFile::copy does not overwrite.
void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

// Puts one visit into the register through the program's own objVisit, so NewVisitObject must have
// been called before. With `out` set, the visit is also closed at 16:05 on the same day.
void checkIn(const QString& id, const QString& last, const QString& first, const QString& company,
             const QDate& day, bool out) {
    // The list starts as 17 null strings, and the positions not assigned below (5, 8, 9 and 10)
    // stay that way.
    QStringList t(17);
    t[0] = company;
    t[1] = first;
    t[2] = QStringLiteral("K");
    t[3] = last;
    t[4] = QStringLiteral("1234 Wolfeschlegelsteinhausenbergerdorff Road");
    t[6] = QStringLiteral("Saint-Rémy-de-Provence");
    t[7] = QStringLiteral("BOUCHES-DU-RHÔNE");
    t[11] = QStringLiteral("anna-maria.wolfeschlegelsteinhausen@example.com");
    t[12] = QStringLiteral("Service Call");
    t[13] = QStringLiteral("Facilities & Maintenance");
    // The first two characters of the id are dropped, so "V-1" gives the badge text "B-1".
    t[14] = QStringLiteral("B-") + id.mid(2);
    t[15] = last + QStringLiteral(", ") + first + QStringLiteral(" K");
    t[16] = id;
    // Day and time travel as two values: the day at midnight, and the time on 30 December 1899,
    // which is day zero of OLE dates. Both are in UTC, so the machine's time zone cannot shift
    // them.
    objVisit->CheckInVisitor(t, 12, QDateTime(day, QTime(0, 0), Qt::UTC),
                             QDateTime(QDate(1899, 12, 30), QTime(9, 30), Qt::UTC));
    // The order is the other way round here: CheckOutVisitor is given the time first and the day
    // second.
    if (out)
        objVisit->CheckOutVisitor(id, QDateTime(QDate(1899, 12, 30), QTime(16, 5), Qt::UTC),
                                  QDateTime(day, QTime(0, 0), Qt::UTC));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(g_out);
    // Declared before the main window, so it is destroyed after it, and the files the windows use
    // are still there while they close.
    TempProgramFolder folder;
    copyTree(QStringLiteral(TB_PROGRAM_DIR "/images"), folder.file(QStringLiteral("images")));
    copyTree(QStringLiteral(TB_PROGRAM_DIR "/Help"), folder.file(QStringLiteral("Help")));
    copyTree(QStringLiteral(TB_PROGRAM_DIR "/text"), folder.file(QStringLiteral("text")));
    ScriptedPrompt prompt;
    // The company and city are set directly in the program's globals before a window is built. The
    // "&" is there on purpose: Qt takes a single one in a label or menu text as a shortcut marker,
    // and the pictures show whether it survives.
    strCompany = QStringLiteral("Administration & Services of the Northgate Regional Health Trust Ltd.");
    strCityStateZip = QStringLiteral("Saint-Rémy-de-Provence, BOUCHES-DU-RHÔNE 13210");
    NewVisitObject();

    const QString longLast = QStringLiteral("RAGHUNATHAN-SUBRAMANIAM-ÓLAFSDÓTTIR");     // 35
    const QString longFirst = QStringLiteral("Anna-María 李明 김민준 محمد Wolfeschle"); // 35
    const QDate today = QDate::currentDate();
    // Six visits mix long names, accents, Chinese and Korean text and an empty company. V-1 and
    // V-3 are still in the building; the other four have been checked out. V-6 repeats the person
    // of V-1 with an older visit and a shorter company name.
    checkIn(QStringLiteral("V-1"), longLast, longFirst,
            QStringLiteral("Harbour & Dock Freight Consolidated Holdings of the North Sea Ltd"), today,
            false);
    checkIn(QStringLiteral("V-2"), QStringLiteral("MÜLLER"), QStringLiteral("Jürgen"),
            QStringLiteral("Müller & Söhne"), today.addDays(-30), true);
    checkIn(QStringLiteral("V-3"), QStringLiteral("李"), QStringLiteral("明"),
            QStringLiteral("北京贸易有限公司"), today, false);
    checkIn(QStringLiteral("V-4"), QStringLiteral("김"), QStringLiteral("민준"), QStringLiteral("서울 물류"),
            today.addDays(-3), true);
    checkIn(QStringLiteral("V-5"), QStringLiteral("RAGHAVAN"), QStringLiteral("Priya"), QString(),
            today.addDays(-90), true);
    checkIn(QStringLiteral("V-6"), longLast, longFirst, QStringLiteral("Harbour & Dock"), today.addDays(-200),
            true);

    frmMain main;
    main.resize(1280, 1000);
    main.show();
    // Waits until the window system has really shown the window, as the forms opened next are laid
    // out inside it.
    QTest::qWaitForWindowExposed(&main);

    // Each working window alone, as it opens.
    main.findChild<QAction*>(QStringLiteral("mnuFileAddVisitor"))->trigger();
    auto* checkInForm = main.findChildWindow<frmCheckInVisitor>();
    auto* lastName = checkInForm->findChild<QLineEdit*>(QStringLiteral("txtBox3"));
    lastName->setFocus();
    // "rag" begins two of the last names, RAGHUNATHAN-... and RAGHAVAN, so there is more than one
    // candidate. Real key events are sent because setting the text directly would not act like
    // typing.
    QTest::keyClicks(lastName, QStringLiteral("rag"));
    shoot(checkInForm, QStringLiteral("checkin-offer"));
    // Down and Return are sent to the same field, as a clerk would choose from the offer without
    // leaving it. The next picture shows the form after that choice.
    QTest::keyClick(lastName, Qt::Key_Down);
    QTest::keyClick(lastName, Qt::Key_Return);
    shoot(checkInForm, QStringLiteral("checkin-filled"));

    main.findChild<QAction*>(QStringLiteral("mnuFileCheckOutVisitor"))->trigger();
    auto* checkOut = main.findChildWindow<frmCheckOutVisitor>();
    VisitorPickList* list = checkOut->pickList();
    // The first eight letters, "RAGHUNAT", tell the long name from RAGHAVAN. Two columns are
    // tried, so the name is found in either. The loop does not stop at a hit, so with several
    // matches the last one stays shown.
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->cellText(row, 2).startsWith(longLast.left(8)) ||
            list->cellText(row, 1).startsWith(longLast.left(8))) {
            list->selectRow(row);
            list->ShowSelectedVisitor();
        }
    shoot(checkOut, QStringLiteral("checkout-long-pick"));

    main.findChild<QAction*>(QStringLiteral("mnuUtilitiesDeleteVisitorRecords"))->trigger();
    auto* purge = main.findChildWindow<frmDeleteVisitors>();
    VisitorPickList* purgeList = purge->lvVisitors();
    // The same search as in the check-out window; here too the last matching row is the one left
    // on show.
    for (int row = 0; row < purgeList->rowCount(); ++row)
        if (purgeList->cellText(row, 1).startsWith(longLast.left(8)) ||
            purgeList->cellText(row, 2).startsWith(longLast.left(8))) {
            purgeList->selectRow(row);
            purgeList->ShowSelectedVisitor();
        }
    shoot(purge, QStringLiteral("purge-long-pick"));

    main.findChild<QAction*>(QStringLiteral("mnuUtilitiesUpdateConfig"))->trigger();
    shoot(main.findChildWindow<frmUpdateConfig>(), QStringLiteral("update-profile"));

    // The main window with them cascaded, then tiled.
    main.findChild<QAction*>(QStringLiteral("mnuCascade"))->trigger();
    shoot(&main, QStringLiteral("main-cascaded"));
    main.findChild<QAction*>(QStringLiteral("mnuVertical"))->trigger();
    shoot(&main, QStringLiteral("main-tiled-vertically"));
    // Back to the cascade, so the menu and dialog pictures that follow do not have the tiled
    // layout behind them.
    main.findChild<QAction*>(QStringLiteral("mnuCascade"))->trigger();

    // The Windows menu with its list.
    auto* windows = main.findChild<QMenu*>(QStringLiteral("mnuWindows"));
    // popup() returns at once, whereas exec() would wait for a choice and shoot would never be
    // reached.
    windows->popup(main.mapToGlobal(QPoint(200, 30)));
    shoot(windows, QStringLiteral("windows-menu"));
    windows->hide();
    auto* file = main.findChild<QMenu*>(QStringLiteral("mnuFile"));
    file->popup(main.mapToGlobal(QPoint(10, 30)));
    shoot(file, QStringLiteral("file-menu"));
    file->hide();

    {
        // The block ends the dialog's life before the next one is shown. show() is used because a
        // modal exec() would hold the program here.
        frmAbout about(&main);
        about.show();
        shoot(&about, QStringLiteral("about"));
    }
    {
        frmAddConfig first;
        first.show();
        shoot(&first, QStringLiteral("first-run-profile"));
    }
    // Done before the help window opens, so the positions printed below are measured against a
    // maximized main window.
    main.showMaximized();
    QTest::qWait(200);
    // open() is used only for its yes or no, so the window is looked up among the top-level
    // widgets by its object name. If it does not open, there is no help picture and the run still
    // ends with 0.
    if (tb::HelpWindow::open(&main, folder.file(QStringLiteral("Help/Tallowbrook Help.chm")))) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("frmHelp") && top->isVisible()) {
                shoot(top, QStringLiteral("help"));
                std::printf("help at %d,%d; main at %d,%d %dx%d\n", top->x(), top->y(), main.x(), main.y(),
                            main.width(), main.height());
            }
    }
    ReleaseRecordset();
    // objVisit is global and would otherwise outlive `folder`, which is local to main. Letting it
    // go here ends it while the temporary program folder still exists.
    objVisit.reset();
    return 0;
}
