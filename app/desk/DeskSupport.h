#pragma once

#include <QString>
#include <QTime>

#include <functional>

class QAbstractSpinBox;
class QDateEdit;
class QTimeEdit;
class QWidget;

// Small pieces the two desk forms share.
namespace Desk {

// Tab and Shift+Tab leave a date or time picker for the next or previous entry of the form, as on every
// other control, instead of stepping through the picker's own fields (arrow keys still do that).
void TabLeavesPicker(QAbstractSpinBox* picker);

// The date and time of a check-in or check-out must be today and no later than `now`: the first check
// that fails is shown through `showInvalid` (message, the picker to focus) and false returned.
bool CheckTodayNotLater(QTimeEdit* timBox, QDateEdit* datBox, const QTime& now,
                        const std::function<void(const QString&, QWidget*)>& showInvalid);

// The message of a save that failed unexpectedly: "Error ", the code, two blanks, the description;
// no icon, an OK button, the program title.
void ShowUnexpectedError(int code, const QString& description);

// The miles of a check-in from the text of its box: 0 when empty; otherwise the text read as a number
// under the system's regional settings and rounded to a whole number, a half to the even neighbour.
// Text that is no number, or a number outside the 16-bit range, gives an error code and description.
struct MilesResult {
    qint16 value = 0;
    int errorCode = 0; // 0: the value is good
    QString description;
};
MilesResult MilesValue(const QString& text);

} // namespace Desk
