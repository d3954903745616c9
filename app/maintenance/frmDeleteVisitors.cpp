#include "maintenance/frmDeleteVisitors.h"

#include "common/AppInfo.h"
#include "common/FormParts.h"
#include "common/FormServices.h"
#include "common/ProgramGlobals.h"
#include "common/ProgramIcon.h"
#include "common/ReasonListIndex.h"
#include "common/VisitorPickList.h"

#include "core/Clock.h"
#include "core/Formats.h"
#include "core/Prompt.h"
#include "widgets/BusyCursor.h"

#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Headings over the five value labels lblData0 .. lblData4, in the order the pick list fills them.
const QList<FormParts::Heading> kHeadings = {
    {"Label17", "Badge", 90},    {"Label15", "Visitor", 160}, {"Label13", "Company", 160},
    {"Label12", "Date Out", 90}, {"Label11", "Time Out", 90},
};

using FormParts::MakeLabel;

QString VisitRecords(int count) {
    return tb::Formats::thousands(count) +
           (count == 1 ? QStringLiteral(" Visitor Record") : QStringLiteral(" Visitor Records"));
}

} // namespace

frmDeleteVisitors::frmDeleteVisitors(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmDeleteVisitors"));

    auto* outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    m_lblHeader = FormParts::MakeHeaderLabel(this, QStringLiteral("lblHeader"));
    outer->addWidget(m_lblHeader);
    outer->addWidget(FormParts::MakeBanner(this, QStringLiteral("Purge  Old  Visitor  Records"), 1.0));

    // The value labels exist before the list, which is handed them to fill.
    auto* picked = new QGridLayout;
    m_lblData = FormParts::AddPickDetails(this, picked, kHeadings);
    m_lblID = MakeLabel(this, QStringLiteral("lblID"), QString());
    m_lblID->setVisible(false);

    m_lvVisitors = new VisitorPickList(PickListKind::Purge, m_lblData, m_lblID, this);
    m_lvVisitors->setObjectName(QStringLiteral("lvVisitors"));
    m_lvVisitors->setToolTip(QStringLiteral(" Click to select a visitor record to purge "));
    m_lvVisitors->setMinimumWidth(720);
    outer->addWidget(m_lvVisitors->searchBar());
    outer->addWidget(m_lvVisitors);
    // On a low screen the list shows fewer rows, and the rest of the form stays in sight.
    FormParts::SetElasticPart(this, m_lvVisitors);
    outer->addLayout(picked);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cmdPurge = new QPushButton(QStringLiteral("&Purge"), this);
    m_cmdPurge->setObjectName(QStringLiteral("cmdPurge"));
    m_cmdPurge->setToolTip(QStringLiteral(" Permanently remove the record from the database "));
    m_cmdCancel = FormParts::MakeCancelButton(this);
    m_cmdExit = FormParts::MakeExitButton(this);
    for (QPushButton* button : {m_cmdPurge, m_cmdCancel, m_cmdExit})
        buttons->addWidget(button);
    outer->addLayout(buttons);

    // Clearing out old visits in one go, as a retention rule asks for; visits still present stay.
    auto* dated = new QHBoxLayout;
    m_datPurgeBefore = new QDateEdit(this);
    m_datPurgeBefore->setObjectName(QStringLiteral("datPurgeBefore"));
    m_datPurgeBefore->setCalendarPopup(true);
    m_datPurgeBefore->setDisplayFormat(tb::Formats::shortDatePattern());
    m_datPurgeBefore->setMinimumDate(QDate(1900, 1, 1));
    m_datPurgeBefore->setDate(tb::Clock::today().addYears(-1));
    m_datPurgeBefore->setToolTip(QStringLiteral(" Visits checked out before this date are purged "));
    m_cmdPurgeBefore = new QPushButton(QStringLiteral("Purge &All Checked Out Before"), this);
    m_cmdPurgeBefore->setObjectName(QStringLiteral("cmdPurgeBefore"));
    m_cmdPurgeBefore->setToolTip(
        QStringLiteral(" Permanently remove every visit checked out before the date from the database "));
    dated->addWidget(m_cmdPurgeBefore);
    dated->addWidget(m_datPurgeBefore);
    dated->addStretch();
    outer->addLayout(dated);

    m_lvVisitors->setEnterTarget(m_cmdPurge);
    setTabOrder(m_lvVisitors->searchBox(), m_lvVisitors);

    connect(m_cmdPurge, &QPushButton::clicked, this, &frmDeleteVisitors::cmdPurge_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmDeleteVisitors::cmdCancel_Click);
    connect(m_cmdExit, &QPushButton::clicked, this, &frmDeleteVisitors::cmdExit_Click);
    connect(m_cmdPurgeBefore, &QPushButton::clicked, this, &frmDeleteVisitors::cmdPurgeBefore_Click);
    // Neither the list nor the date has a label of its own: the title band and the button name them.
    m_lvVisitors->setAccessibleName(QStringLiteral("Checked Out Visitor Records"));
    m_datPurgeBefore->setAccessibleName(QStringLiteral("Purge All Checked Out Before"));
    FormParts::FinishForm(this);

    // Load: each step stands alone; a missing icon file leaves the built-in one.
    tb::BusyCursor busy;
    FormParts::SetUpWorkingWindow(this, AppInfo::Caption(strCompany));
    m_lblHeader->setText(strCompany);
    NewVisitObject();
    m_lvVisitors->FillVisitorList();
}

frmDeleteVisitors::~frmDeleteVisitors() = default;

// Whether the visit is still in the register; true when the register cannot be read, so that the
// library's own purge (and its error report) decides.
bool frmDeleteVisitors::StillStored(const QString& visitorId) const {
    if (!objVisit)
        return true;
    bool readable = false;
    const bool stored = objVisit->VisitorExists(visitorId, &readable);
    return stored || !readable;
}

void frmDeleteVisitors::cmdPurge_Click() {
    const QString visitorId = m_lblID->text();
    if (visitorId.isEmpty()) {
        // Without a pick the library would delete nothing and still ask, and a Yes would be reported as
        // a deletion.
        tb::PromptOk(QStringLiteral("Select the visitor record to purge from the list. "),
                     tb::PromptIcon::Exclamation, tb::kProgramTitle);
        m_lvVisitors->setFocus(Qt::OtherFocusReason);
        return;
    }
    tb::BusyCursor busy;
    if (!StillStored(visitorId)) {
        // Purged meanwhile (by the dated purge, for one): there is nothing left to confirm or delete.
        busy.release();
        tb::PromptOk(QStringLiteral("This Visitor Record Is No Longer In The Database! "),
                     tb::PromptIcon::Exclamation, tb::kProgramTitle);
        cmdCancel_Click();
        m_lvVisitors->FillVisitorList();
        return;
    }
    busy.release();
    if (!objVisit || !objVisit->PurgeVisitors(visitorId)) {
        tb::PromptOk(QStringLiteral("Visitor Was NOT Deleted! "), tb::PromptIcon::Exclamation,
                     tb::kProgramTitle);
        return;
    }
    const tb::PromptAnswer another =
        tb::Prompt(QStringLiteral("Visitor Record Deleted! \r\n\r\nDo you want to delete another Visitor? "),
                   tb::PromptButtons::YesNo, tb::PromptIcon::Question,
                   QStringLiteral("Record Purged Successfully"), tb::PromptAnswer::No);
    if (another == tb::PromptAnswer::Yes) {
        cmdCancel_Click();
        // The deleted visit is gone from the list; the search that found it is done with.
        m_lvVisitors->FillForNextVisitor();
    } else {
        CloseForm(this);
    }
}

void frmDeleteVisitors::cmdCancel_Click() {
    for (QLabel* value : m_lblData)
        value->clear();
    m_lblID->clear();
    m_lvVisitors->clearPick();
    m_lvVisitors->setFocus(Qt::OtherFocusReason);
}

void frmDeleteVisitors::cmdExit_Click() {
    CloseForm(this);
}

void frmDeleteVisitors::cmdPurgeBefore_Click() {
    const QDate before = m_datPurgeBefore->date();
    const QString shown = tb::Formats::shortDate(before);
    tb::BusyCursor busy;
    const int count = objVisit ? objVisit->CountCheckedOutBefore(before) : -1;
    busy.release();
    if (count < 0) {
        tb::PromptOk(QStringLiteral("The visitor records could not be read. Nothing was deleted. "),
                     tb::PromptIcon::Critical, QStringLiteral(" ERROR"));
        return;
    }
    if (count == 0) {
        tb::PromptOk(QStringLiteral("No Visitor Records Checked Out Before %1 Were Found! ").arg(shown),
                     tb::PromptIcon::Exclamation, tb::kProgramTitle);
        return;
    }
    const QString question = QStringLiteral("Delete %1 Checked Out Before %2?\r\n\r\n"
                                            "Visitors still checked in are kept. "
                                            "Once deleted the records can't be recovered! ")
                                 .arg(VisitRecords(count), shown);
    if (tb::Prompt(question, tb::PromptButtons::YesNo, tb::PromptIcon::Question,
                   QStringLiteral("** WARNING **"), tb::PromptAnswer::No) != tb::PromptAnswer::Yes)
        return;

    tb::BusyCursor deleting;
    // A build of the list index this program started holds the write lock the purge needs.
    ReasonListIndex::WaitForBuild();
    const int deleted = objVisit ? objVisit->PurgeCheckedOutBefore(before) : -1;
    deleting.release();
    if (deleted < 0) {
        tb::PromptOk(QStringLiteral("Visitor Records Were NOT Deleted! "), tb::PromptIcon::Exclamation,
                     tb::kProgramTitle);
        return;
    }
    tb::PromptOk(QStringLiteral("%1 Deleted! ").arg(VisitRecords(deleted)), tb::PromptIcon::None,
                 QStringLiteral("Records Purged Successfully"));
    // The pick may have been one of the deleted visits.
    cmdCancel_Click();
    m_lvVisitors->FillVisitorList();
    // A large purge drops the list by reason's index; it is made again behind the list just shown, not
    // beside its fill: each takes a hundred megabytes or more at a million visits.
    ReasonListIndex::BuildInBackground();
}
