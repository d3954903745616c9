/*
 * Exercises helpers shared by the forms and the start: trimming text widgets, waiting on the
 * clock, releasing the recordset and closing the application. The waits run on a MockClock that
 * moves a set step per reading, so the number of readings tells how long a wait lasted. The
 * release and close tests work on process-wide state (rsData, objVisit, the current directory and
 * the close handler), so they empty or restore it for the tests that follow.
 */
#include "common/FormServices.h"
#include "common/ProgramGlobals.h"

#include "MockClock.h"
#include "TempProgramFolder.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct TrimCase {
    const char* name;
    QString input;
    QString expected;
};

class TrimTextBoxesTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTextBoxesTest, TrimsSpacesOnlyInEveryKindOfTextBox) {
    const TrimCase& c = GetParam();
    QWidget form;
    auto* line = new QLineEdit(c.input, &form);
    auto* rich = new QTextEdit(&form);
    rich->setPlainText(c.input);
    auto* plain = new QPlainTextEdit(c.input, &form);
    TrimTextBoxes(&form);
    EXPECT_EQ(line->text(), c.expected);
    EXPECT_EQ(rich->toPlainText(), c.expected);
    EXPECT_EQ(plain->toPlainText(), c.expected);
}

// QString() compares equal to any empty string, so OnlySpaces and Empty ask only that no text is
// left, not that it is null.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimTextBoxesTest,
    ::testing::Values(TrimCase{"SpacesAround", QStringLiteral("  Ann Lee "), QStringLiteral("Ann Lee")},
                      TrimCase{"OnlySpaces", QStringLiteral("    "), QString()},
                      TrimCase{"TabAtEndStays", QStringLiteral(" Ann\t"), QStringLiteral("Ann\t")},
                      TrimCase{"LineBreakStays", QStringLiteral("\nAnn  "), QStringLiteral("\nAnn")},
                      TrimCase{"InnerSpacesStay", QStringLiteral("A  B"), QStringLiteral("A  B")},
                      TrimCase{"Empty", QString(), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrimTextBoxes, ControlArraysAreTrimmedOneByOneAndPickersAreLeftAlone) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    QList<QLineEdit*> boxes;
    for (int i = 0; i < 3; ++i) {
        boxes << new QLineEdit(QStringLiteral(" box %1 ").arg(i));
        boxes.last()->setObjectName(QStringLiteral("txtBox%1").arg(i));
        layout->addWidget(boxes.last());
    }
    // An editable QComboBox holds a QLineEdit of its own, so a plain search of the form for line
    // edits would find it too. Its spaces must survive that.
    auto* combo = new QComboBox;
    combo->setEditable(true);
    combo->setEditText(QStringLiteral(" Sales "));
    layout->addWidget(combo);
    TrimTextBoxes(&form);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(boxes[i]->text(), QStringLiteral("box %1").arg(i));
    EXPECT_EQ(combo->currentText(), QStringLiteral(" Sales "));
    TrimTextBoxes(nullptr); // nothing to trim, nothing happens
}

// The wait compares whole seconds of the clock, not elapsed time. In the last row the start second
// is 0 and the later readings fall in seconds 1, 2 and 3; 3 is the first difference above 2, so
// the fourth reading ends the wait.
TEST(Pause, EndsWhenTheClockHasPassedMoreWholeSecondsThanAsked) {
    struct Case {
        QTime start;
        int seconds;
        qint64 stepMs;
        int minReadings; // readings of the clock it takes to end
        int maxReadings;
    };
    // Pause(0) right after a change of second waits nearly a whole second; just before one it ends at
    // once. Pause(2) waits between two and three seconds.
    const Case cases[] = {
        {QTime(10, 30, 0, 0), 0, 100, 11, 11},  // 10:30:00.000 .. 10:30:01.000
        {QTime(10, 30, 0, 950), 0, 100, 2, 2},  // 10:30:00.950 .. 10:30:01.050
        {QTime(10, 30, 0, 0), 2, 500, 7, 7},    // 10:30:00.0 .. 10:30:03.0
        {QTime(10, 30, 0, 999), 2, 1000, 4, 4}, // 10:30:00.999 .. 10:30:03.999
    };
    for (const Case& c : cases) {
        MockClock clock(QDateTime(QDate(2026, 12, 17), c.start));
        clock.setStep(c.stepMs);
        EXPECT_TRUE(Pause(short(c.seconds)));
        EXPECT_GE(clock.readings(), c.minReadings) << c.start.toString().toStdString() << " " << c.seconds;
        EXPECT_LE(clock.readings(), c.maxReadings) << c.start.toString().toStdString() << " " << c.seconds;
    }
}

TEST(Pause, KeepsServingWindowEventsWhileItWaits) {
    MockClock clock;
    clock.setStep(50);
    bool ran = false;
    // A zero timer fires only when events are processed, and nothing else in this test does that.
    QTimer::singleShot(0, [&] { ran = true; });
    Pause(1);
    EXPECT_TRUE(ran);
}

TEST(ReleaseRecordset, ClosesAndEmptiesAndIsHarmlessTwice) {
    rsData = std::make_unique<tb::Recordset>();
    ReleaseRecordset();
    EXPECT_EQ(rsData, nullptr);
    ReleaseRecordset();
    EXPECT_EQ(rsData, nullptr);
}

TEST(CloseApplication, ReleasesTheDataObjectAndReturnsToTheProgramFolder) {
    TempProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString before = QDir::currentPath();
    // Starting outside the program folder makes the return to it visible.
    QDir::setCurrent(QDir::tempPath());
    NewVisitObject();
    rsData = std::make_unique<tb::Recordset>();
    int ended = 0;
    QString cwdAtEnd;
    // The directory is noted inside the handler, so the return to the program folder must come
    // before the handler is called, not after it.
    SetCloseApplicationHandler([&] {
        ++ended;
        cwdAtEnd = QDir::currentPath();
    });
    EXPECT_FALSE(ApplicationClosing());
    CloseApplication();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(QDir(cwdAtEnd).canonicalPath(), QDir(folder.path()).canonicalPath());
    EXPECT_EQ(objVisit, nullptr);
    EXPECT_TRUE(ApplicationClosing());
    // Taking the handler away also resets the closing state; otherwise later tests would find the
    // application closing.
    SetCloseApplicationHandler(nullptr);
    EXPECT_FALSE(ApplicationClosing());
    QDir::setCurrent(before);
}

} // namespace
