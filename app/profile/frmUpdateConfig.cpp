/*
 * Builds the profile editing form in code, fills its boxes from the stored profile and writes them
 * back on Update. The data passes through objVisit and rsData, which are shared program state and
 * not members of the form: the constructor sets up the visit object first, and LoadProfileFields
 * then opens, copies and releases the rows. An update runs in a fixed order: trim, validate,
 * store, and only then change strCompany and the captions. A failed check or a failed store
 * therefore leaves the form open and the shown name as it was.
 */
#include "profile/frmUpdateConfig.h"

#include "common/FormParts.h"

#include "common/AppInfo.h"
#include "common/FormServices.h"
#include "common/MainWindowLink.h"
#include "common/ProgramGlobals.h"
#include "common/ProgramIcon.h"
#include "profile/ProfileFields.h"

#include "core/Prompt.h"
#include "widgets/BusyCursor.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The working windows that carry the company name, and the name of each one's header label.
struct CompanyHeading {
    const char* form;
    // Object name of the header label. findChild compares it with case, so the check-out form's
    // "lblheader" must stay spelled differently from the other two.
    const char* header;
};
constexpr CompanyHeading kHeadedForms[] = {
    {"frmCheckInVisitor", "lblHeader"},
    {"frmCheckOutVisitor", "lblheader"},
    {"frmDeleteVisitors", "lblHeader"},
};

// Open windows already show a company name; once it changes they show the new one alone. Windows that
// are not open build their caption from strCompany when they next load.
void RenameOpenWindows(const QString& company) {
    // Without an MDI area there are no child windows to rename, so this returns quietly.
    QMdiArea* area = MainMdiArea();
    if (!area)
        return;
    for (QMdiSubWindow* sub : area->subWindowList()) {
        QWidget* form = FormParts::FormIn(sub);
        if (!form)
            continue;
        for (const CompanyHeading& headed : kHeadedForms) {
            // A form counts as a match by its class name or by its object name; either one is
            // enough. The names here must follow any renaming of those classes, since the compiler
            // does not check them.
            if (!form->inherits(headed.form) && form->objectName() != QLatin1String(headed.form))
                continue;
            form->setWindowTitle(company);
            // The title is set before the label is looked for, so a form lacking the label still
            // gets its new caption.
            if (auto* header = form->findChild<QLabel*>(QLatin1String(headed.header)))
                header->setText(company);
        }
    }
}

// Does nothing when there is no current main window. No name is passed on, which is why
// cmdUpdate_Click stores strCompany before calling this.
void SetMainCaption() {
    if (MainWindowLink* main = MainWindowLink::current())
        main->SetCaption();
}

} // namespace

frmUpdateConfig::frmUpdateConfig(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmUpdateConfig"));

    auto* outer = new QVBoxLayout(this);
    // Ties the form's size to the layout's size hint, so the user cannot resize it and it follows
    // its contents.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    outer->addWidget(FormParts::MakeBanner(this, QStringLiteral(" Update  Company  Profile "), 1.5));

    QGridLayout* grid = FormParts::AddScrollingEntries(this, outer);
    grid->setColumnMinimumWidth(1, 320);
    m_fields = new ProfileFields(this, grid, 0, ProfileFields::EnterSelects::Yes);

    auto* buttons = new QHBoxLayout;
    m_cmdRefresh = new QPushButton(QStringLiteral("Refresh"), this);
    m_cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    m_cmdRefresh->setToolTip(QStringLiteral(" Resets the form with original information "));
    buttons->addWidget(m_cmdRefresh);
    buttons->addStretch();
    m_cmdUpdate = new QPushButton(QStringLiteral("&Update"), this);
    m_cmdUpdate->setObjectName(QStringLiteral("cmdUpdate"));
    m_cmdUpdate->setToolTip(QStringLiteral(" Saves the updated information "));
    m_cmdcancel = FormParts::MakeCancelButton(this, QStringLiteral("cmdcancel"));
    m_cmdExit = FormParts::MakeExitButton(this);
    for (QPushButton* button : {m_cmdUpdate, m_cmdcancel, m_cmdExit})
        buttons->addWidget(button);
    outer->addLayout(buttons);

    m_fields->setAfterLast(m_cmdUpdate);
    // Each call links one pair, so together they form the chain last box, Update, Cancel, Exit,
    // Refresh. Refresh is created before the other buttons and would otherwise come ahead of them
    // in the tab order.
    QWidget::setTabOrder(m_fields->box(ProfileFields::kCount - 1), m_cmdUpdate);
    QWidget::setTabOrder(m_cmdUpdate, m_cmdcancel);
    QWidget::setTabOrder(m_cmdcancel, m_cmdExit);
    QWidget::setTabOrder(m_cmdExit, m_cmdRefresh);

    connect(m_cmdUpdate, &QPushButton::clicked, this, &frmUpdateConfig::cmdUpdate_Click);
    connect(m_cmdcancel, &QPushButton::clicked, this, &frmUpdateConfig::cmdcancel_Click);
    connect(m_cmdExit, &QPushButton::clicked, this, &frmUpdateConfig::cmdExit_Click);
    connect(m_cmdRefresh, &QPushButton::clicked, this, &frmUpdateConfig::cmdRefresh_Click);
    FormParts::FinishForm(this);

    // Load: each step stands alone; a missing icon file leaves the built-in one.
    tb::BusyCursor busy;
    FormParts::SetUpWorkingWindow(this, AppInfo::CaptionWithoutCompany());
    // Must come before LoadProfileFields, which reads through objVisit and loads nothing when it
    // is null.
    NewVisitObject();
    LoadProfileFields();
    m_fields->focusSelected(0);
}

frmUpdateConfig::~frmUpdateConfig() = default;

// Used for the first load and again by Refresh. It reads the database each time and keeps no copy
// of the original values.
void frmUpdateConfig::LoadProfileFields() {
    tb::BusyCursor busy;
    rsData = objVisit ? objVisit->LoadConfig() : nullptr;
    if (rsData) {
        // With several rows the boxes end with the last one's values; an empty set leaves them alone.
        for (rsData->MoveFirst(); !rsData->Eof(); rsData->MoveNext())
            m_fields->loadRow(*rsData);
    }
    // Runs whether or not rows came back, so rsData is not left holding this form's rows for other
    // users of the shared variable.
    ReleaseRecordset();
}

void frmUpdateConfig::cmdUpdate_Click() {
    // Trimming comes first so that the text that is validated is also the text that is stored.
    TrimTextBoxes(this);
    if (!m_fields->ValidateProfile())
        return;
    const QStringList strText = m_fields->strText();
    tb::BusyCursor busy;
    const bool updated = objVisit && objVisit->UpdateConfig(strText);
    // Gives the normal cursor back before either message box waits for the user; the object itself
    // lives on to the end of the method.
    busy.release();
    if (!updated) {
        // strCompany and every caption keep the old name: the stored profile has not changed.
        tb::PromptOk(QStringLiteral("Company Profile Information was NOT Updated! "),
                     tb::PromptIcon::Critical, QStringLiteral(" ERROR"));
        return;
    }
    tb::PromptOk(QStringLiteral("Company Profile Information Updated! "), tb::PromptIcon::None,
                 tb::kProgramTitle);
    // Entry 0 of the list is the company name. It is taken from the text that was stored, not read
    // from the boxes again.
    strCompany = strText.at(0);
    SetMainCaption();
    RenameOpenWindows(strCompany);
    // Comes last because the form has nothing more to do once it is asked to close.
    CloseForm(this);
}

// Empties the boxes only. The stored profile and strCompany are untouched, and Refresh brings the
// stored values back.
void frmUpdateConfig::cmdcancel_Click() {
    m_fields->clear();
}

void frmUpdateConfig::cmdExit_Click() {
    CloseForm(this);
}

// Replaces unsaved edits with the stored values. If the load returns no rows, the boxes keep what
// was typed.
void frmUpdateConfig::cmdRefresh_Click() {
    LoadProfileFields();
    m_fields->focusSelected(0);
    SetMainCaption();
}
