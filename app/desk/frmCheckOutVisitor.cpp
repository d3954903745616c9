/*
 * Drives the check-out of one visit from pick to stored record. The pick list writes the chosen
 * visit into the value labels and the hidden lblID, and the OK handler reads them back from there,
 * so those labels are the form's only record of the pick. OK then validates the pickers, hands
 * identifier, time and date to objVisit, and asks whether to go on. A Yes resets the form and
 * refills the list, any other answer closes it, and the profile is printed in both cases. Prompts
 * and event processing can run other code meanwhile, so the handler guards against re-entry and
 * against the form's own destruction.
 */
#include "desk/frmCheckOutVisitor.h"

#include "common/AppInfo.h"
#include "common/FormParts.h"

#include "common/FormServices.h"
#include "common/ProfilePrinter.h"
#include "common/ProgramGlobals.h"
#include "common/VisitorPickList.h"
#include "desk/DeskSupport.h"

#include "core/Clock.h"
#include "core/ErrorNumbers.h"
#include "core/Formats.h"
#include "core/JetDate.h"
#include "core/Prompt.h"
#include "widgets/BusyCursor.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Headings over lblData0 .. lblData3, in the order the pick list fills them.
const QList<FormParts::Heading> kHeadings = {
    {"Label6", "Badge Number", 110},
    {"Label4", "Visitor Name", 240},
    {"Label2", "Date In", 110},
    {"Label15", "Time In", 110},
};

using FormParts::MakeLabel;
using FormParts::NowToTheSecond;

} // namespace

// The controls must exist before Form_Load, which writes the company name, the date, the time and
// the list into them.
frmCheckOutVisitor::frmCheckOutVisitor(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmCheckOutVisitor"));
    buildControls();
    Form_Load();
}

frmCheckOutVisitor::~frmCheckOutVisitor() = default;

void frmCheckOutVisitor::buildControls() {
    auto* outer = new QVBoxLayout(this);
    // Ties the window to its layout's size hint, so it can't be resized by hand.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    lblheader = FormParts::MakeHeaderLabel(this, QStringLiteral("lblheader"));
    outer->addWidget(lblheader);
    outer->addWidget(FormParts::MakeBanner(this, QStringLiteral("Check  Out  Visitors"), 1.3));

    // The value labels exist before the list, which is handed them to fill.
    auto* picked = new QGridLayout;
    lblData = FormParts::AddPickDetails(this, picked, kHeadings);
    lblID = MakeLabel(this, QStringLiteral("lblID"), QString());
    // lblID never shows; it carries the identifier of the picked visit, and an empty text means
    // that nothing is picked.
    lblID->setVisible(false);

    lvVisitors = new VisitorPickList(PickListKind::CheckOut, lblData, lblID, this);
    lvVisitors->setMinimumWidth(760);
    outer->addWidget(lvVisitors->searchBar());
    outer->addWidget(lvVisitors);
    // On a low screen the list shows fewer rows, and the rest of the form stays in sight.
    FormParts::SetElasticPart(this, lvVisitors);
    outer->addLayout(picked);

    datBox = new QDateEdit(this);
    datBox->setObjectName(QStringLiteral("datBox"));
    datBox->setDisplayFormat(tb::Formats::shortDatePattern());
    datBox->setCalendarPopup(true);
    timBox = new QTimeEdit(this);
    timBox->setObjectName(QStringLiteral("timBox"));
    // With AP in the pattern hh counts twelve hours: 14:05:09 shows as 02:05:09 PM.
    timBox->setDisplayFormat(QStringLiteral("hh:mm:ss AP"));
    Desk::TabLeavesPicker(datBox);
    Desk::TabLeavesPicker(timBox);
    auto* pickers = new QGridLayout;
    QLabel* dateOut = MakeLabel(this, QStringLiteral("Label13"), QStringLiteral("Date Out"));
    dateOut->setBuddy(datBox);
    pickers->addWidget(dateOut, 0, 0);
    pickers->addWidget(datBox, 1, 0);
    QLabel* timeOut = MakeLabel(this, QStringLiteral("Label12"), QStringLiteral("Time Out"));
    timeOut->setBuddy(timBox);
    pickers->addWidget(timeOut, 0, 1);
    pickers->addWidget(timBox, 1, 1);
    // The empty column 2 takes all spare width, which keeps the pickers left and pushes the
    // buttons in columns 3 to 5 to the right edge.
    pickers->setColumnStretch(2, 1);

    cmdCheckOut = new QPushButton(QStringLiteral("&OK"), this);
    cmdCheckOut->setObjectName(QStringLiteral("cmdCheckOut"));
    cmdCheckOut->setToolTip(QStringLiteral(" Saves information and marks visitor as Checked Out "));
    cmdCancel = FormParts::MakeCancelButton(this);
    cmdExit = FormParts::MakeExitButton(this);
    pickers->addWidget(cmdCheckOut, 1, 3);
    pickers->addWidget(cmdCancel, 1, 4);
    pickers->addWidget(cmdExit, 1, 5);
    outer->addLayout(pickers);

    lvVisitors->setEnterTarget(cmdCheckOut);
    // Each call places its second widget right after its first, so the pairs must overlap to form
    // one chain; a new control has to be linked in at both sides.
    setTabOrder(lvVisitors->searchBox(), lvVisitors);
    setTabOrder(lvVisitors, datBox);
    setTabOrder(datBox, timBox);
    setTabOrder(timBox, cmdCheckOut);
    setTabOrder(cmdCheckOut, cmdCancel);
    setTabOrder(cmdCancel, cmdExit);

    connect(cmdCheckOut, &QPushButton::clicked, this, &frmCheckOutVisitor::cmdCheckOut_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmCheckOutVisitor::cmdCancel_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmCheckOutVisitor::cmdExit_Click);
    // The list has no label of its own: the title band names it.
    lvVisitors->setAccessibleName(QStringLiteral("Visitors Not Checked Out"));
    FormParts::FinishForm(this);
}

// Runs once, from the constructor. The pickers therefore keep the opening moment, however long the
// form stands open, until the clerk changes them or ClearForm sets them again.
void frmCheckOutVisitor::Form_Load() {
    tb::BusyCursor busy;
    FormParts::SetUpWorkingWindow(this, AppInfo::Caption(strCompany));
    lblheader->setText(strCompany);
    NewVisitObject();
    datBox->setDate(tb::Clock::today());
    timBox->setTime(NowToTheSecond());
    lvVisitors->FillVisitorList();
}

void frmCheckOutVisitor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events also come when a minimised window is restored; the flag keeps those from pulling
    // the focus away from where the clerk was working.
    if (!m_shown) {
        m_shown = true;
        // The clerk types a few letters of the visitor at once.
        lvVisitors->searchBox()->setFocus();
    }
}

// The focus moves after the message has been dismissed, so the clerk lands on the control to
// correct.
void frmCheckOutVisitor::ShowInvalid(const QString& message, QWidget* focus) {
    tb::PromptOk(message, tb::PromptIcon::Exclamation, tb::kProgramTitle);
    focus->setFocus(Qt::OtherFocusReason);
}

// The clock is read at each call, not when the form opened. The check reports through the
// callback, so its refusals look like the one for a missing pick, and a false return means the
// clerk has already been told.
bool frmCheckOutVisitor::ValidateCheckOut() {
    // The messages speak of "Check In" on this form too; they are the ones the desk knows.
    return Desk::CheckTodayNotLater(
        timBox, datBox, tb::Clock::now().time(),
        [this](const QString& message, QWidget* focus) { ShowInvalid(message, focus); });
}

void frmCheckOutVisitor::cmdCheckOut_Click() {
    // The prompts and processEvents below let further clicks arrive while this handler is still
    // running; a second one ends here instead of checking out the same visit again.
    if (m_busy)
        return;
    m_busy = true;
    QPointer<frmCheckOutVisitor> self(this);
    // Clears the flag on every way out, early returns included. It is declared after self, so it
    // runs while self can still tell whether the form exists; writing m_busy in a destroyed form
    // would corrupt memory.
    auto done = qScopeGuard([&] {
        if (self)
            m_busy = false;
    });

    // With nothing picked the update would match no row and still report success: refuse it instead.
    if (lblID->text().isEmpty()) {
        ShowInvalid(QStringLiteral("Select the visitor to check out from the list. "), lvVisitors);
        return;
    }
    if (!ValidateCheckOut())
        return;

    tb::BusyCursor busy;
    // Copies are taken now because ClearForm empties these labels before the profile is printed.
    // Element 1 of lblData is the value under the Visitor Name heading.
    const QString visitorId = lblID->text();
    const QString name = lblData[1]->text();
    const QTime time = timBox->time();
    const QDate date = datBox->date();
    if (!time.isValid() || !date.isValid()) {
        // The busy pointer is released before each message, so that no dialog waits for an answer
        // under an hourglass.
        busy.release();
        Desk::ShowUnexpectedError(tb::ErrorNumber::kInvalidValue,
                                  QStringLiteral("The date or time checked out cannot be read"));
        return;
    }
    if (!objVisit) {
        busy.release();
        Desk::ShowUnexpectedError(tb::ErrorNumber::kNoObject, QStringLiteral("The data object is missing"));
        return;
    }
    // The order is identifier, time, date, although the form shows the date first.
    if (!objVisit->CheckOutVisitor(visitorId, tb::JetDate::timeOnly(time), tb::JetDate::dateOnly(date))) {
        busy.release();
        // The pick, the pickers and the list stay, so the clerk can try again.
        tb::PromptOk(QStringLiteral("Visitor was NOT Checked Out! "), tb::PromptIcon::Critical,
                     QStringLiteral(" ERROR"));
        return;
    }

    busy.release();
    const QString question = name + QStringLiteral(" is now Checked Out! \r\n\r\n") +
                             QStringLiteral("Do you want to check out another Visitor? ");
    const tb::PromptAnswer another =
        tb::Prompt(question, tb::PromptButtons::YesNo, tb::PromptIcon::Question,
                   QStringLiteral("Record Updated Successfully"), tb::PromptAnswer::No);
    // The form may have been destroyed while the question was open. From here on its members may
    // be touched only if self still holds; the local copies stay valid.
    if (!self)
        return;
    if (another == tb::PromptAnswer::Yes) {
        ClearForm();
        // The visit just checked out is no longer listed; the search that found it is done with.
        lvVisitors->FillForNextVisitor();
        // Lets the cleared form and the refilled list repaint before the profile takes over.
        QCoreApplication::processEvents();
        ProfilePrinter::PrintVisitorProfile(VisitorProfile::CheckedOut, visitorId);
    } else {
        QCoreApplication::processEvents();
        ProfilePrinter::PrintVisitorProfile(VisitorProfile::CheckedOut, visitorId);
        // Events were processed since the last test of self, so it is tested again before the form
        // is closed.
        if (self)
            CloseForm(this);
    }
}

// Shared by Cancel and by a Yes after a check-out. Emptying lblID makes OK refuse until a new
// visitor is picked, so an old identifier can't be submitted twice.
void frmCheckOutVisitor::ClearForm() {
    for (QLabel* label : lblData)
        label->clear();
    lblID->clear();
    lvVisitors->clearPick();
    datBox->setDate(tb::Clock::today());
    timBox->setTime(NowToTheSecond());
    lvVisitors->setFocus(Qt::OtherFocusReason);
}

// Drops the pick and resets the pickers; the window stays open and no visit is updated.
void frmCheckOutVisitor::cmdCancel_Click() {
    ClearForm();
}

void frmCheckOutVisitor::cmdExit_Click() {
    CloseForm(this);
}
