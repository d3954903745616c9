#include "widgets/MessageBoxPrompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tb {

namespace {
QMessageBox::Icon toIcon(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::Critical:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::Exclamation:
        return QMessageBox::Warning;
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The program speaks English, so every line of a message reads left to right, also one that begins with
// a name in a right-to-left script: without the mark the line would take the name's direction and show
// "!now Checked In … is" with its full stop at the wrong end.
QString leftToRightLines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line.prepend(kLeftToRightMark);
    return lines.join(QLatin1Char('\n'));
}
} // namespace

PromptAnswer MessageBoxPrompt::ask(const PromptRequest& request) {
    QMessageBox box(toIcon(request.icon), request.title, leftToRightLines(request.text),
                    QMessageBox::NoButton, QApplication::activeWindow());
    // The arrow while the user reads, whatever the handler behind it had set.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    PromptAnswer answer = PromptAnswer::Ok;
    if (request.buttons == PromptButtons::YesNo) {
        QPushButton* yes = box.addButton(QMessageBox::Yes);
        QPushButton* no = box.addButton(QMessageBox::No);
        box.setDefaultButton(request.defaultButton == PromptAnswer::Yes ? yes : no);
        box.setEscapeButton(no);
        box.exec();
        answer = box.clickedButton() == yes ? PromptAnswer::Yes : PromptAnswer::No;
    } else {
        box.setDefaultButton(box.addButton(QMessageBox::Ok));
        box.exec();
    }
    QApplication::restoreOverrideCursor();
    return answer;
}

} // namespace tb
