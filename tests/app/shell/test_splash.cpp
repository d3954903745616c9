/*
 * Shows the splash and the about window over a temporary program folder, once with and once
 * without the optional file each one displays, and reads the results from their named child
 * widgets. The splash draws its timing from a MockClock, so its run of about eight seconds takes
 * no real time, and the values of its bar are recorded as they change. The about window takes its
 * place text from a global, which is set before the window is made.
 */
#include "common/ProgramGlobals.h"
#include "shell/frmAbout.h"
#include "shell/frmSplash.h"

#include "MockClock.h"
#include "TempProgramFolder.h"
#include "core/Clock.h"

#include "widgets/BusyCursor.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// A one-pixel red GIF, written under another spelling than the one the splash asks for.
void writeSplashPicture(const TempProgramFolder& folder) {
    static const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01,
                                        0x00, 0x80, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                                        0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    QFile file(folder.file(QStringLiteral("images/LF-00.GIF")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(gif), sizeof gif);
}

TEST(Splash, RunsTheBarThroughTheEvenValuesWithAPauseBetweenEach) {
    for (bool withPicture : {true, false}) {
        TempProgramFolder folder(false);
        if (withPicture)
            writeSplashPicture(folder);
        MockClock clock;
        clock.setStep(250); // each wait ends after four readings instead of a second
        frmSplash splash;
        auto* bar = splash.findChild<QProgressBar*>(QStringLiteral("proBar"));
        ASSERT_NE(bar, nullptr);
        QList<int> values;
        int depthDuringRun = 0;
        // Connected before Load so that no value is missed. A new QProgressBar stands below its
        // minimum, so setting it to 0 is already a change and comes first in the list.
        QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) {
            values << v;
            depthDuringRun = tb::BusyCursor::depth();
        });
        splash.Load();
        EXPECT_EQ(values, (QList<int>{0, 2, 4, 6, 8, 10, 12, 14, 16}));
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 16);
        // Eight waits, each ending when the clock's second changes: eight whole seconds of the clock.
        EXPECT_EQ(QDateTime(QDate(2026, 12, 17), QTime(10, 30, 0)).secsTo(tb::Clock::now()), 8);
        EXPECT_EQ(depthDuringRun, 1); // the hourglass while it runs
        EXPECT_EQ(tb::BusyCursor::depth(), 0);
        EXPECT_EQ(splash.windowTitle(), QStringLiteral("Initializing the database, please wait..."));
        EXPECT_EQ(splash.findChild<QLabel*>(QStringLiteral("lblProductName"))->text(),
                  QStringLiteral("Tallowbrook"));
        EXPECT_EQ(splash.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(), QStringLiteral("3.0.0"));
        EXPECT_EQ(splash.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                  QStringLiteral("Initializing..."));
        // The test never calls show, so Load itself must have shown the window, and it leaves it
        // open when the bar is full.
        EXPECT_TRUE(bar->isVisible());
        // The picture is found although the case of its name differs; without a file the label
        // stays empty and the run is otherwise the same.
        EXPECT_EQ(splash.findChild<QLabel*>(QStringLiteral("imgBox"))->pixmap().isNull(), !withPicture);
    }
}

TEST(About, ShowsTheNoticeFileOrKeepsItsOwnText) {
    for (bool withNotice : {true, false}) {
        TempProgramFolder folder(false);
        if (withNotice) {
            QFile file(folder.file(QStringLiteral("text/About.rtf")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The plain text must come out as "Harbour notice bold": the space after \b belongs to
            // the control word and the one before it to the text. The file is closed at the end of
            // this block, before the window reads it.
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
        // The window is opened with show and not exec, so the test is not held up; click runs the
        // button's handler at once and the result can be read on the next line.
        about.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        EXPECT_FALSE(about.isVisible());
        EXPECT_EQ(about.result(), QDialog::Accepted);
    }
}

} // namespace
