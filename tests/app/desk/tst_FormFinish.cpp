// What every working form owes a clerk whatever it shows: fixed windows that keep their size and their
// buttons, Enter on a focused button, and a name for every entry a screen reader can announce.
#include "DeskTestSupport.h"

#include "common/FormParts.h"
#include "common/ProgramGlobals.h"
#include "common/VisitorPickList.h"
#include "desk/frmCheckInVisitor.h"
#include "desk/frmCheckOutVisitor.h"
#include "maintenance/frmDeleteVisitors.h"
#include "profile/frmAddConfig.h"
#include "profile/frmUpdateConfig.h"

#include "widgets/ElidedLabel.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// 35 + 35 characters in several scripts, as a register holds them.
const QString kLongLast = QStringLiteral("RAGHUNATHAN-SUBRAMANIAM-ÓLAFSDÓTTIR");
const QString kLongFirst = QStringLiteral("Anna-María 李明 김민준 محمد Wolfeschle");

// The last return is the fallback, not a match: a name that equals none of the four strings yields
// frmUpdateConfig. A form added to kForms therefore needs its own branch here, or the tests would
// build the update form under the new name.
std::unique_ptr<QWidget> makeForm(const QString& name) {
    if (name == QLatin1String("frmCheckInVisitor"))
        return std::make_unique<frmCheckInVisitor>();
    if (name == QLatin1String("frmCheckOutVisitor"))
        return std::make_unique<frmCheckOutVisitor>();
    if (name == QLatin1String("frmDeleteVisitors"))
        return std::make_unique<frmDeleteVisitors>();
    if (name == QLatin1String("frmAddConfig"))
        return std::make_unique<frmAddConfig>();
    return std::make_unique<frmUpdateConfig>();
}

const QStringList kForms = {"frmCheckInVisitor", "frmCheckOutVisitor", "frmDeleteVisitors", "frmAddConfig",
                            "frmUpdateConfig"};

// The entries a clerk fills or picks from: boxes, drop-downs, pickers and lists, not the parts inside
// a drop-down or picker.
bool isEntry(QWidget* widget) {
    // isVisibleTo(window) asks whether the widget would show once its window does, so an entry
    // hidden on purpose drops out even if the window itself is not on screen.
    if (!widget->isVisibleTo(widget->window()))
        return false;
    // The walk starts at the parent, so a drop-down still counts itself while the line edit inside
    // it does not; without this, one entry would be counted and named twice.
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<QComboBox*>(up) || qobject_cast<QAbstractSpinBox*>(up) ||
            qobject_cast<QAbstractItemView*>(up))
            return false;
    // Date and time pickers need no test of their own: QDateEdit and QTimeEdit derive from
    // QAbstractSpinBox.
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
           qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QAbstractItemView*>(widget);
}

// What a screen reader announces for an entry: its name; for a drop-down, whose name on Linux is its
// value, the label that the platform reports as labelling it.
QString accessibleName(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface)
        return QStringLiteral("<no interface>");
    if (!qobject_cast<QComboBox*>(widget))
        return iface->text(QAccessible::Name);
    // The body returns on its first pass, so only the first label reported counts. A drop-down
    // that no label points to skips the loop and gets the empty string below, which fails the test
    // for a missing name.
    for (const auto& [label, relation] : iface->relations(QAccessible::Label))
        return FormParts::NameOfLabel(label->text(QAccessible::Name));
    return QString();
}

} // namespace

class FormFinishTest : public DeskTest {
protected:
    // The data puts the long name among both the open visits (V-1) and the checked-out ones (V-3),
    // with the short BAKER as a second checked-out visitor, so a test has to look for the long row
    // instead of taking the first.
    void SetUp() override {
        DeskTest::SetUp();
        // Qt reads a single ampersand in label and button text as the mark of a shortcut letter,
        // so this name and the seeded "Harbour & Dock" companies carry one.
        strCompany = QStringLiteral("Administration & Services");
        seed({"V-1", kLongLast, kLongFirst, QStringLiteral("Harbour & Dock Freight Consolidated Holdings"),
              "B-77", QDate(2026, 12, 17), QTime(8, 15, 0)});
        seed({"V-2", "BAKER", "Bob", "", "", QDate(2026, 12, 17), QTime(9, 0, 0)});
        // One of them gone already, for the purge list.
        execute(QStringLiteral("UPDATE tblVisitor SET CheckedOut = 'YES', CheckOutDate = CheckInDate, "
                               "CheckOutTime = CheckInTime WHERE VisitorID = 'V-2'"));
        seed({"V-3", kLongLast, kLongFirst, QStringLiteral("Harbour & Dock"), "B-78", QDate(2026, 12, 16),
              QTime(8, 15, 0)});
        execute(QStringLiteral("UPDATE tblVisitor SET CheckedOut = 'YES', CheckOutDate = CheckInDate, "
                               "CheckOutTime = CheckInTime WHERE VisitorID = 'V-3'"));
    }
};

// Sizes are taken before the pick and compared after it. A plain label asks for more room as its
// text grows, which could widen the window or push buttons out; here the text has to be cut
// instead.
TEST_F(FormFinishTest, ALongPickKeepsTheDetailWidthAndTheButtonsInsideTheWindow) {
    for (const QString& name : {QStringLiteral("frmCheckOutVisitor"), QStringLiteral("frmDeleteVisitors")}) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<QWidget> form = makeForm(name);
        showActive(form.get());
        VisitorPickList* list = form->findChild<VisitorPickList*>();
        ASSERT_TRUE(list);
        const QSize before = form->size();
        QList<int> widths;
        // The same list serves before and after the pick, so widths[i] belongs to values[i]. The
        // minimum of four keeps the loops below from passing on a form where no such label was
        // found.
        const QList<tb::ElidedLabel*> values = form->findChildren<tb::ElidedLabel*>();
        ASSERT_GE(values.size(), 4);
        for (tb::ElidedLabel* value : values)
            widths << value->width();
        // The name may stand in column 2 or column 1, and a cell may hold more than the last name,
        // so only its start is compared: the ten characters "RAGHUNATHA". With no match row ends
        // equal to rowCount(), and the assertion stops the test before selectRow gets a row that
        // does not exist.
        int row = 0;
        while (row < list->rowCount() && !list->cellText(row, 2).startsWith(kLongLast.left(10)) &&
               !list->cellText(row, 1).startsWith(kLongLast.left(10)))
            ++row;
        ASSERT_LT(row, list->rowCount());
        list->selectRow(row);
        list->ShowSelectedVisitor();
        // Qt posts layout changes as events. Without handling them here, the sizes below would be
        // read before the new text could have moved anything.
        QApplication::processEvents();

        EXPECT_EQ(form->size(), before);
        bool someElided = false;
        for (int i = 0; i < values.size(); ++i) {
            EXPECT_EQ(values[i]->width(), widths[i]) << values[i]->objectName().toStdString();
            someElided = someElided || values[i]->isElided();
        }
        // At least one value must really be cut; if all of them fitted, unchanged widths would
        // prove nothing.
        EXPECT_TRUE(someElided);
        // The whole name stays the label's text: what a screen reader or a copy gets.
        const QString fullName = kLongLast + QStringLiteral(", ") + kLongFirst;
        bool whole = false;
        for (tb::ElidedLabel* value : values)
            whole = whole || value->text() == fullName;
        EXPECT_TRUE(whole);
        // contains() with a rectangle wants all of it inside, so a button cut by the window's edge
        // fails just as one wholly outside does.
        for (QPushButton* button : form->findChildren<QPushButton*>())
            EXPECT_TRUE(form->rect().contains(button->geometry())) << button->objectName().toStdString();
    }
}

TEST_F(FormFinishTest, EnterOnAFocusedButtonPressesIt) {
    // Check-in: Enter through the last box reaches Save, and Enter there saves (here: says what is missing).
    {
        frmCheckInVisitor form;
        showActive(&form);
        auto* badge = form.findChild<QLineEdit*>(QStringLiteral("txtBox14"));
        badge->setFocus();
        QTest::keyClick(badge, Qt::Key_Return);
        // The next key goes to whichever widget has the focus, so the test stops here unless that
        // is Save.
        ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("cmdSave"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Exactly one prompt must exist before last() is read. The recorder is emptied afterwards
        // so that the count of 0 at the end speaks for the later parts alone.
        ASSERT_EQ(prompt.count(), 1);
        EXPECT_EQ(prompt.last().text, QStringLiteral("Enter visitor's First Name "));
        prompt.clear();
    }
    // Every form's clearing button, pressed with Enter and with the keypad's Enter.
    const struct {
        const char* form;
        const char* button;
    } cases[] = {
        {"frmCheckInVisitor", "cmdCancel"}, {"frmUpdateConfig", "cmdcancel"}, {"frmAddConfig", "cmdcancel"}};
    for (const auto& c : cases) {
        // Qt reports the main Enter as Key_Return and the keypad's as Key_Enter with
        // KeypadModifier, so code that handles one may miss the other. Each key gets a fresh form,
        // so the cleared box is that key's own doing.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(std::string(c.form) + (key == Qt::Key_Enter ? " keypad" : ""));
            std::unique_ptr<QWidget> form = makeForm(QString::fromLatin1(c.form));
            showActive(form.get());
            auto* first = form->findChild<QLineEdit*>(QStringLiteral("txtBox0"));
            first->setText(QStringLiteral("typed"));
            auto* button = form->findChild<QPushButton*>(QString::fromLatin1(c.button));
            button->setFocus();
            QTest::keyClick(button, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_EQ(first->text(), QString());
        }
    }
    // Check-out and purge: Enter on eXit closes the form.
    for (const QString& name : {QStringLiteral("frmCheckOutVisitor"), QStringLiteral("frmDeleteVisitors")}) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<QWidget> form = makeForm(name);
        showActive(form.get());
        auto* exit = form->findChild<QPushButton*>(QStringLiteral("cmdExit"));
        exit->setFocus();
        QTest::keyClick(exit, Qt::Key_Return);
        // Closing only hides the form as far as this check goes; the unique_ptr still owns it
        // until the turn ends, so it can be asked.
        EXPECT_FALSE(form->isVisible());
    }
    EXPECT_EQ(prompt.count(), 0);
}

TEST_F(FormFinishTest, EveryEntryOfEveryFormHasItsLabelAsItsAccessibleName) {
    for (const QString& name : kForms) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<QWidget> form = makeForm(name);
        showActive(form.get());
        int entries = 0;
        // findChildren goes through all levels and also returns labels, buttons and inner parts;
        // isEntry sifts them. A name made of spaces counts as missing because of trimmed().
        for (QWidget* widget : form->findChildren<QWidget*>()) {
            if (!isEntry(widget))
                continue;
            ++entries;
            EXPECT_FALSE(accessibleName(widget).trimmed().isEmpty())
                << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        }
        // Guards the loop above: if isEntry turned everything away, no name would be checked and
        // the form would pass.
        EXPECT_GE(entries, 2);
    }
    // The labels themselves, without the required mark; a required entry says so.
    frmCheckInVisitor checkIn;
    // This form is never shown; names and label relations can be read without that. Text boxes
    // take the direct route through accessibleName.
    EXPECT_EQ(accessibleName(checkIn.findChild<QWidget*>(QStringLiteral("txtBox1"))),
              QStringLiteral("First Name"));
    EXPECT_EQ(checkIn.findChild<QWidget*>(QStringLiteral("txtBox1"))->accessibleDescription(),
              QStringLiteral("Required"));
    EXPECT_EQ(accessibleName(checkIn.findChild<QWidget*>(QStringLiteral("txtBox12"))),
              QStringLiteral("Miles Traveled (1-Way)"));
    // A drop-down takes the other route, through its label's text and FormParts::NameOfLabel, and
    // must arrive at the same kind of plain name.
    EXPECT_EQ(accessibleName(checkIn.findChild<QWidget*>(QStringLiteral("cboBox"))),
              QStringLiteral("Reason For Visit"));
    EXPECT_EQ(accessibleName(checkIn.findChild<QWidget*>(QStringLiteral("timBox"))),
              QStringLiteral("Time Checked In"));
    frmCheckOutVisitor checkOut;
    EXPECT_EQ(accessibleName(checkOut.findChild<QWidget*>(QStringLiteral("datBox"))),
              QStringLiteral("Date Out"));
    // The object name timBox occurs in both forms, but the announced name differs: "Time Checked
    // In" there, "Time Out" here.
    EXPECT_EQ(accessibleName(checkOut.findChild<QWidget*>(QStringLiteral("timBox"))),
              QStringLiteral("Time Out"));
}
