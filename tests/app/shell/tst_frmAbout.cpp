/*
 * Checks the notice that the about window shows, either read from text/About.rtf in the program
 * folder or its built-in text when that file is missing. Each test lays down the folder and the
 * file before it builds the window, then looks up the child widgets by object name. The company
 * and place come from program globals, which have to be set before the window is built.
 */
#include "common/ProgramGlobals.h"
#include "shell/frmAbout.h"

#include "TempProgramFolder.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

TEST(About, ShowsTheNoticeFileOrKeepsItsOwnText) {
    for (bool withNotice : {true, false}) {
        TempProgramFolder folder(false);
        if (withNotice) {
            QFile file(folder.file(QStringLiteral("text/About.rtf")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The bold marks are formatting only, so the plain text reads "Harbour notice bold".
            // The file closes at the end of this block, before the window is built.
            file.write(
                "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Arial;}}\\f0 Harbour notice \\b bold\\b0\\par}");
        }
        strCompany = QStringLiteral("Harbour Works");
        strCityStateZip.clear(); // right after the first profile entry: no place yet
        frmAbout about;
        const QString notice = about.findChild<QTextEdit*>(QStringLiteral("rtBox"))->toPlainText();
        if (withNotice)
            EXPECT_TRUE(notice.contains(QStringLiteral("Harbour notice bold"))) << notice.toStdString();
        else
            EXPECT_EQ(notice, frmAbout::BuiltInNotice());
        EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("lblCity"))->text(), QString());
        EXPECT_FALSE(about.windowIcon().isNull());

        about.show();
        about.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        EXPECT_FALSE(about.isVisible());
        EXPECT_EQ(about.result(), QDialog::Accepted);
    }
}

TEST(About, OpensAtTheTopOfALongNotice) {
    TempProgramFolder folder(false);
    QFile file(folder.file(QStringLiteral("text/About.rtf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray rtf = "{\\rtf1\\ansi {\\b Tallowbrook notice title}\\par ";
    // Eighty paragraphs make the notice taller than its box.
    for (int i = 0; i < 80; ++i)
        rtf += "A line of the notice that takes its room.\\par ";
    file.write(rtf + "The last line.}");
    file.close();
    frmAbout about;
    about.show();
    QApplication::processEvents();
    auto* notice = about.findChild<QTextEdit*>(QStringLiteral("rtBox"));
    // Without a scroll range the value would be 0 wherever the notice opened.
    ASSERT_GT(notice->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(notice->verticalScrollBar()->value(), 0);
    EXPECT_EQ(notice->cursorForPosition(QPoint(4, 4)).block().text(),
              QStringLiteral("Tallowbrook notice title"));
}

} // namespace
