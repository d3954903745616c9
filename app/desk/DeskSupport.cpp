/*
 * Gives the desk forms their shared window set-up, keyboard handling and input checks. A filter
 * installed on a date or time picker catches Tab before the picker does and walks the form's focus
 * chain itself. The other functions keep no state between calls. Bad input comes back as a result:
 * the date check reports through the caller's callback and returns false, and the miles conversion
 * fills in an error code.
 */
#include "desk/DeskSupport.h"

#include "common/FormParts.h"
#include "core/Clock.h"
#include <QDateEdit>
#include <QTimeEdit>

#include "common/AppInfo.h"
#include "common/ProgramGlobals.h"

#include "core/ProgramFolder.h"
#include "core/Prompt.h"

#include <QAbstractSpinBox>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace {

// A widget with a focus proxy is passed over because it only hands the focus on, and the picker's
// own children because landing there would not leave it.
bool takesTabFocus(QWidget* widget, QWidget* picker) {
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && widget->isVisible() &&
           widget->isEnabled() && !picker->isAncestorOf(widget);
}

// The picker is also the filter's parent, so the filter is deleted with it and m_picker does not
// outlive its target.
class PickerTabFilter : public QObject {
public:
    explicit PickerTabFilter(QAbstractSpinBox* picker) : QObject(picker), m_picker(picker) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        // Qt usually reports Shift+Tab as Key_Backtab, but Key_Tab with Shift held is accepted
        // too.
        const bool backward = key->key() == Qt::Key_Backtab ||
                              (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if ((!forward && !backward) || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        QWidget* next = m_picker;
        // The focus chain is a ring, so coming back to the picker means nothing else can take the
        // focus; the key then goes to the picker as usual.
        do {
            next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
        } while (next && next != m_picker && !takesTabFocus(next, m_picker));
        if (!next || next == m_picker)
            return false;
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    QAbstractSpinBox* m_picker;
};

} // namespace

namespace Desk {

void TabLeavesPicker(QAbstractSpinBox* picker) {
    picker->installEventFilter(new PickerTabFilter(picker));
}

void SetUpWindow(QWidget* form) {
    form->setWindowTitle(AppInfo::Caption(strCompany));
    const QString icon = tb::ProgramFolder::resolve(QStringLiteral("images\\marrowfen.ico"));
    if (QFileInfo(icon).isFile())
        form->setWindowIcon(QIcon(icon));
    FormParts::MakeWhite(form);
}

void FixChildWindowFrame(QWidget* form) {
    FormParts::FixChildWindowFrame(form);
}

// The time is compared first and without its date: yesterday at 17:00, checked at 09:00, gets the
// time message.
bool CheckTodayNotLater(QTimeEdit* timBox, QDateEdit* datBox, const QTime& now,
                        const std::function<void(const QString&, QWidget*)>& showInvalid) {
    if (timBox->time() > now) {
        showInvalid(QStringLiteral("Check In Time is later than the current time "), timBox);
        return false;
    }
    if (datBox->date() > tb::Clock::today()) {
        showInvalid(QStringLiteral("Check In Date is later than the current date "), datBox);
        return false;
    }
    if (datBox->date() < tb::Clock::today()) {
        showInvalid(QStringLiteral("Check In Date is earlier than the current date "), datBox);
        return false;
    }
    return true;
}

void ShowUnexpectedError(int code, const QString& description) {
    tb::PromptOk(QStringLiteral("Error ") + QString::number(code) + QStringLiteral("  ") + description,
                 tb::PromptIcon::None, tb::kProgramTitle);
}

MilesResult MilesValue(const QString& text) {
    MilesResult result;
    if (text.isEmpty())
        return result;
    bool ok = false;
    const double number = QLocale::system().toDouble(text, &ok);
    if (!ok || std::isnan(number)) {
        result.errorCode = kErrorTypeMismatch;
        result.description = QStringLiteral("Type mismatch: Miles Traveled must be a number");
        return result;
    }
    // The default rounding mode rounds a half to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    const double whole = std::nearbyint(number);
    // Tested after rounding and before the cast, which is undefined outside the range: 32767.4
    // becomes 32767 and passes, 32767.5 becomes 32768 and fails, as does infinity.
    if (!(whole >= -32768.0 && whole <= 32767.0)) {
        result.errorCode = kErrorOverflow;
        result.description = QStringLiteral("Overflow: Miles Traveled must lie between -32768 and 32767");
        return result;
    }
    result.value = static_cast<qint16>(whole);
    return result;
}

} // namespace Desk
