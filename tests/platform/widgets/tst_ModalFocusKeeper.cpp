// Where no window manager runs, the keyboard goes back to the program's window when a modal window over it
// closes.
#include "ModalAnswers.h"
#include "widgets/MessageBoxPrompt.h"
#include "widgets/ModalFocusKeeper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    bool ownedByMain; // the modal window's parent is the main window (else it has none)
    bool messageBox;  // a message box through the prompt service (else a dialog of our own)
};

class ModalFocusKeeperTest : public ::testing::TestWithParam<Case> {};

// No window is active when the modal window opens (an earlier one closed and nothing made a window
// active again, as on a bare X server); when it closes, the main window has the keyboard.
TEST_P(ModalFocusKeeperTest, TheMainWindowIsActiveAgainWhenAModalWindowCloses) {
    tb::ModalFocusKeeper::Install();
    QMainWindow main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);

    ModalAnswers answers;
    answers.add([](QWidget* window) {
        if (auto* box = qobject_cast<QMessageBox*>(window))
            box->button(QMessageBox::Ok)->click();
        else if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->accept();
    });
    if (GetParam().messageBox) {
        tb::MessageBoxPrompt prompt;
        prompt.ask({QStringLiteral("Visitor was NOT Checked In! "), QStringLiteral("Tallowbrook"),
                    tb::PromptIcon::Exclamation});
    } else {
        QDialog dialog(GetParam().ownedByMain ? &main : nullptr);
        dialog.exec();
    }
    EXPECT_TRUE(answers.done());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 2000));
}

INSTANTIATE_TEST_SUITE_P(Windows, ModalFocusKeeperTest,
                         ::testing::Values(Case{"OwnedDialog", true, false},
                                           Case{"DialogWithoutOwner", false, false},
                                           Case{"MessageBox", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A window that is not visible is never given the keyboard; without any visible main window there is
// nothing to give it to.
TEST(ModalFocusKeeper, GivesTheKeyboardOnlyToAVisibleWindow) {
    QMainWindow main;
    QWidget owner;
    EXPECT_EQ(tb::ModalFocusKeeper::TargetFor(&owner), nullptr);
    owner.show();
    EXPECT_EQ(tb::ModalFocusKeeper::TargetFor(&owner), &owner);
    owner.hide();
    main.show();
    EXPECT_EQ(tb::ModalFocusKeeper::TargetFor(&owner), &main);
    EXPECT_EQ(tb::ModalFocusKeeper::TargetFor(nullptr), &main);
}

} // namespace
