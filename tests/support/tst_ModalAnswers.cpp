/*
 * Checks that ModalAnswers serves modal boxes in the order its steps were added, and that an
 * unexpected box, a late one and a missing one each fail the test. The failure cases create the
 * object inside EXPECT_NONFATAL_FAILURE, so its destructor runs there too and its reports are
 * caught.
 */
#include "ModalAnswers.h"

#include <QMessageBox>
#include <QTest>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

int askYesNo(const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Title"), text, QMessageBox::Yes | QMessageBox::No);
    return box.exec();
}

TEST(ModalAnswers, AnswersTheBoxesInTurn) {
    ModalAnswers answers;
    // Steps are queued before the first box, because exec() blocks until the box closes.
    answers.add(answers.press(QMessageBox::No));
    answers.add(answers.press(QMessageBox::Yes));
    EXPECT_EQ(askYesNo(QStringLiteral("first")), QMessageBox::No);
    EXPECT_EQ(askYesNo(QStringLiteral("second")), QMessageBox::Yes);
    EXPECT_EQ(answers.seen(), (QStringList{"Title|first", "Title|second"}));
    EXPECT_TRUE(answers.done());
}

// A box nobody expected would wait for ever: it fails the test and is closed.
TEST(ModalAnswers, AnUnexpectedBoxFailsTheTestInsteadOfHanging) {
    EXPECT_NONFATAL_FAILURE(
        {
            ModalAnswers answers;
            askYesNo(QStringLiteral("nobody answers this"));
        },
        "an unexpected modal window came up");
}

TEST(ModalAnswers, ALateBoxFailsTheTest) {
    // Waiting 300 ms outlasts the limit of 50 given to the constructor, so the box opens too late.
    EXPECT_NONFATAL_FAILURE(
        {
            ModalAnswers answers(QList<ModalAnswers::Step>{[](QWidget* window) { window->close(); }}, 50);
            QTest::qWait(300);
            askYesNo(QStringLiteral("late"));
        },
        "ms late");
}

TEST(ModalAnswers, AnExpectedBoxThatNeverCameFailsTheTest) {
    // No box opens here, so the step is still pending when the scope ends.
    EXPECT_NONFATAL_FAILURE({ ModalAnswers answers(QList<ModalAnswers::Step>{[](QWidget*) {}}); },
                            "never came up");
}

} // namespace
