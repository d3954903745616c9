/*
 * Exercises the reader of compiled help archives and the window that shows them, against the help
 * file named by TB_HELP_CHM. The archive tests call tb::ChmArchive directly, while the window
 * tests go through the static tb::HelpWindow::open and then look up the window and its child
 * widgets by object name. Signals emitted on those children stand in for mouse clicks, and the
 * outcome is read from the page browser's source and text. The window outlives the call that opens
 * it, so a test that opens one closes it and flushes deferred deletes before it ends.
 */
#include "widgets/ChmArchive.h"
#include "widgets/HelpWindow.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// TB_HELP_CHM must expand to a string literal, because QStringLiteral builds its data at compile
// time.
const QString kChm = QStringLiteral(TB_HELP_CHM);

// Returns the first visible match, or null. The visibility check passes over a window that is
// closed but not yet destroyed, which topLevelWidgets() still lists. The caller does not own the
// result and must not use it once the deferred delete has run.
QWidget* helpWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("frmHelp") && w->isVisible())
            return w;
    }
    return nullptr;
}

// Hidden windows count too, unlike in helpWindow(), so a result of 0 means that the window was
// destroyed and not just closed.
int helpWindowCount() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->objectName() == QLatin1String("frmHelp") ? 1 : 0;
    return n;
}

TEST(ChmArchive, ListsAndReadsTheBuiltHelp) {
    tb::ChmArchive chm;
    ASSERT_TRUE(chm.open(kChm));
    const QStringList files = chm.files();
    // The listing gives names with a leading slash, while read() also takes them without one and
    // defaultTopic() returns one without.
    for (const char* page : {"/index.html", "/checkin.html", "/checkout.html", "/reports.html", "/purge.html",
                             "/company.html", "/windows.html", "/shortcuts.html", "/lf-00.gif"})
        EXPECT_TRUE(files.contains(QString::fromLatin1(page))) << page;
    EXPECT_EQ(chm.defaultTopic(), QStringLiteral("index.html"));
    EXPECT_FALSE(chm.firstWithSuffix(QStringLiteral(".hhc")).isEmpty());

    const auto page = chm.read(QStringLiteral("checkin.html"));
    ASSERT_TRUE(page.has_value());
    EXPECT_TRUE(page->contains("Checking a visitor in"));
    // Lookup has to ignore case and accept a backslash as the separator, so this name reaches the
    // same bytes as "checkin.html".
    const auto sameInOtherCase = chm.read(QStringLiteral("\\CheckIn.HTML"));
    ASSERT_TRUE(sameInOtherCase.has_value());
    EXPECT_EQ(*sameInOtherCase, *page);
    EXPECT_FALSE(chm.read(QStringLiteral("/nothing.html")).has_value());
}

TEST(ChmArchive, RefusesWhatIsNoHelpFile) {
    QTemporaryDir dir;
    QFile junk(dir.filePath(QStringLiteral("junk.chm")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    // Closing flushes the buffered bytes, so the archive sees all 4096 of them when it opens the
    // file by name.
    junk.close();
    for (const QString& f : {dir.filePath(QStringLiteral("missing.chm")), dir.path(), junk.fileName()}) {
        tb::ChmArchive chm;
        EXPECT_FALSE(chm.open(f)) << f.toStdString();
        // After a failed open the object must still answer read() with an empty optional.
        EXPECT_FALSE(chm.read(QStringLiteral("/index.html")).has_value());
    }
}

TEST(HelpWindow, MissingFileOpensNothing) {
    EXPECT_FALSE(tb::HelpWindow::open(nullptr, QStringLiteral("/nonexistent/Tallowbrook Help.chm")));
    EXPECT_EQ(helpWindow(), nullptr);
}

TEST(HelpWindow, ShowsContentsPagesLinksAndPictures) {
    ASSERT_TRUE(tb::HelpWindow::open(nullptr, kChm));
    QWidget* win = helpWindow();
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Tallowbrook Help"));

    auto* contents = win->findChild<QTreeWidget*>(QStringLiteral("tvContents"));
    auto* page = win->findChild<QTextBrowser*>(QStringLiteral("txtPage"));
    ASSERT_NE(contents, nullptr);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(contents->topLevelItemCount(), 1);
    EXPECT_EQ(contents->topLevelItem(0)->childCount(), 8);
    EXPECT_TRUE(page->toPlainText().contains(QStringLiteral("visitor register of your front desk")));

    // A link between pages.
    emit page->anchorClicked(QUrl(QStringLiteral("checkout.html")));
    // The relative link comes out as a path from the archive's root. The signal's direct
    // connections run inside emit, so no event loop has to turn before this check.
    EXPECT_EQ(page->source().path(), QStringLiteral("/checkout.html"));
    EXPECT_TRUE(page->toPlainText().contains(QStringLiteral("Checking a visitor out")));

    // A contents entry.
    QTreeWidgetItem* purge = nullptr;
    // The entry is found by its title, so the test does not depend on the order of the contents.
    for (int i = 0; i < contents->topLevelItem(0)->childCount(); ++i) {
        if (contents->topLevelItem(0)->child(i)->text(0) == QLatin1String("Purging old visitor records"))
            purge = contents->topLevelItem(0)->child(i);
    }
    ASSERT_NE(purge, nullptr);
    emit contents->itemClicked(purge, 0);
    EXPECT_TRUE(page->toPlainText().contains(QStringLiteral("cannot be restored")));

    // A picture inside the help file, named relative to the page.
    const QVariant picture =
        page->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("lf-00.gif")));
    // The resource has to arrive as the picture file's undecoded bytes, since it is decoded only
    // here.
    EXPECT_EQ(QImage::fromData(picture.toByteArray()).size(), QSize(320, 200));

    // Asking again brings the same window forward; there is still one.
    ASSERT_TRUE(tb::HelpWindow::open(nullptr, kChm));
    EXPECT_EQ(helpWindow(), win);
    EXPECT_EQ(helpWindowCount(), 1);
    // A missing file leaves the open window as it was.
    EXPECT_FALSE(tb::HelpWindow::open(nullptr, QStringLiteral("/nonexistent.chm")));
    EXPECT_TRUE(page->toPlainText().contains(QStringLiteral("cannot be restored")));
    win->close();
    // No event loop runs here, so deferred deletes must be sent explicitly. Afterwards win,
    // contents and page dangle.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(helpWindowCount(), 0);
}

TEST(HelpWindow, BackHomeAndSearch) {
    ASSERT_TRUE(tb::HelpWindow::open(nullptr, kChm));
    QWidget* win = helpWindow();
    ASSERT_NE(win, nullptr);
    auto* page = win->findChild<QTextBrowser*>(QStringLiteral("txtPage"));
    auto* back = win->findChild<QPushButton*>(QStringLiteral("cmdBack"));
    auto* home = win->findChild<QPushButton*>(QStringLiteral("cmdHome"));
    auto* search = win->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
    auto* found = win->findChild<QListWidget*>(QStringLiteral("lstFound"));
    ASSERT_TRUE(page && back && home && search && found);
    // The start page is remembered instead of spelled out, and Home is later compared with it.
    const QString first = page->source().path();
    EXPECT_FALSE(back->isEnabled()); // nothing to go back to on the first page

    emit page->anchorClicked(QUrl(QStringLiteral("checkout.html")));
    emit page->anchorClicked(QUrl(QStringLiteral("purge.html")));
    ASSERT_TRUE(back->isEnabled());
    // The history is now start page, checkout, purge, so one step back must land on checkout.
    back->click();
    EXPECT_EQ(page->source().path(), QStringLiteral("/checkout.html"));
    home->click();
    EXPECT_EQ(page->source().path(), first);

    // Every word must be on a page, case ignored; a page found opens with a click.
    search->setText(QStringLiteral("CANNOT be RESTORED"));
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_EQ(found->count(), 1);
    emit found->itemClicked(found->item(0));
    EXPECT_EQ(page->source().path(), QStringLiteral("/purge.html"));
    search->setText(QStringLiteral("zebra crossing"));
    QTest::keyClick(search, Qt::Key_Return);
    // A failed search also leaves one row, a message, so the count alone cannot tell it from a hit
    // and the text is checked as well.
    ASSERT_EQ(found->count(), 1);
    EXPECT_EQ(found->item(0)->text(), QStringLiteral("No page holds these words."));
    emit found->itemClicked(found->item(0)); // leads nowhere, changes nothing
    EXPECT_EQ(page->source().path(), QStringLiteral("/purge.html"));
    win->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(HelpWindow, OpensBesideItsOwnerClearOfItsMenuBar) {
    // A narrow main window leaves room at its right; a maximised one leaves none.
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised);
        QMainWindow owner;
        owner.menuBar()->addMenu(QStringLiteral("&File"));
        const QRect room = owner.screen()->availableGeometry();
        // With 1920 by 1040 available, the narrow owner is 480 by 520 and leaves 1440 pixels at
        // its right.
        if (maximised)
            owner.setGeometry(room);
        else
            owner.setGeometry(room.left(), room.top(), room.width() / 4, room.height() / 2);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        ASSERT_TRUE(tb::HelpWindow::open(&owner, kChm));
        QWidget* win = helpWindow();
        ASSERT_NE(win, nullptr);
        const QRect help = win->frameGeometry();
        // The menu bar's own position is relative to its parent, so it is mapped to screen
        // coordinates to be comparable with frameGeometry().
        const QRect menu(owner.menuBar()->mapToGlobal(QPoint(0, 0)), owner.menuBar()->size());
        EXPECT_FALSE(help.intersects(menu));
        EXPECT_TRUE(room.contains(help.topLeft()));
        if (!maximised) {
            // QRect::right() is left + width - 1: a frame at 0 that is 480 wide gives 479, and a
            // help window flush against it starts at 480.
            EXPECT_GE(help.left(), owner.frameGeometry().right());
        }
        // The window must be gone before the next pass, because open() would bring the existing
        // one forward instead of placing a new one beside the new owner.
        win->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
