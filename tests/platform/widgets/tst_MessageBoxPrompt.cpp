#include "ModalAnswers.h"
#include "widgets/MessageBoxPrompt.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

// The program speaks English: each line of a message box reads left to right, also where a visitor's name
// in a right-to-left script comes first, and the words shown are the message's own.
TEST(MessageBoxPrompt, EveryLineReadsLeftToRightWhateverScriptItBeginsWith) {
    const char* const cases[] = {
        "فاطمة عبد الرحمن is now Checked In! \r\n\r\nDo you want to print a Visitor profile? ",
        "דוד כהן is now Checked Out! ",
        "김민준 is now Checked In! ",
        "Company Profile Information Updated! ",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const QString message = QString::fromUtf8(text);
        ModalAnswers answers;
        answers.add([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            // The box's label lays its text out as a document of one block a line.
            QTextDocument shown;
            shown.setPlainText(box->text());
            for (QTextBlock line = shown.begin(); line.isValid(); line = line.next())
                EXPECT_EQ(line.textDirection(), Qt::LeftToRight) << line.text().toStdString();
            EXPECT_EQ(QString(box->text()).remove(tb::kLeftToRightMark), message);
            box->button(QMessageBox::Ok)->click();
        });
        tb::MessageBoxPrompt prompt;
        EXPECT_EQ(prompt.ask({message, QStringLiteral("Tallowbrook"), tb::PromptIcon::None}),
                  tb::PromptAnswer::Ok);
        EXPECT_TRUE(answers.done());
    }
}
