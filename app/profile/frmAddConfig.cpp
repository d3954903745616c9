#include "profile/frmAddConfig.h"

#include "common/FormParts.h"

#include "common/AppInfo.h"
#include "common/FormServices.h"
#include "common/ProgramGlobals.h"
#include "common/ProgramIcon.h"
#include "profile/ProfileFields.h"

#include "core/Prompt.h"
#include "widgets/BusyCursor.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

frmAddConfig::frmAddConfig(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmAddConfig"));
    setModal(true);
    FormParts::MakeWhite(this);

    auto* outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    outer->addWidget(FormParts::MakeBanner(this, QStringLiteral("Company  Profile"), 1.5));

    auto* grid = new QGridLayout;
    grid->setColumnMinimumWidth(1, 320);
    outer->addLayout(grid);
    m_fields = new ProfileFields(this, grid, 0, ProfileFields::EnterSelects::No);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    m_cmdSave->setObjectName(QStringLiteral("cmdSave"));
    m_cmdcancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cmdcancel->setObjectName(QStringLiteral("cmdcancel"));
    m_cmdcancel->setToolTip(QStringLiteral(" Clears all fields and resets the form "));
    m_cmdExit = new QPushButton(QStringLiteral("e&Xit"), this);
    m_cmdExit->setObjectName(QStringLiteral("cmdExit"));
    for (QPushButton* button : {m_cmdSave, m_cmdcancel, m_cmdExit})
        buttons->addWidget(button);
    outer->addLayout(buttons);

    m_fields->setAfterLast(m_cmdSave);
    QWidget::setTabOrder(m_fields->box(ProfileFields::kCount - 1), m_cmdSave);
    QWidget::setTabOrder(m_cmdSave, m_cmdcancel);
    QWidget::setTabOrder(m_cmdcancel, m_cmdExit);

    connect(m_cmdSave, &QPushButton::clicked, this, &frmAddConfig::cmdSave_Click);
    connect(m_cmdcancel, &QPushButton::clicked, this, &frmAddConfig::cmdcancel_Click);
    connect(m_cmdExit, &QPushButton::clicked, this, &frmAddConfig::cmdExit_Click);

    // Load: each step stands alone; a missing icon file leaves the built-in one.
    tb::BusyCursor busy;
    setWindowTitle(AppInfo::CaptionWithoutCompany());
    setWindowIcon(ProgramIcon());
    NewVisitObject();
    m_fields->box(0)->setFocus(Qt::OtherFocusReason);
}

frmAddConfig::~frmAddConfig() = default;

void frmAddConfig::cmdSave_Click() {
    TrimTextBoxes(this);
    if (!m_fields->ValidateProfile())
        return;
    const QStringList strText = m_fields->strText();
    tb::BusyCursor busy;
    const bool saved = objVisit && objVisit->AddConfig(strText);
    busy.release();
    if (!saved) {
        tb::PromptOk(QStringLiteral("Company Profile Information was NOT Saved! "), tb::PromptIcon::Critical,
                     QStringLiteral(" ERROR"));
        return;
    }
    tb::PromptOk(QStringLiteral("Company Profile Information Saved! "), tb::PromptIcon::None,
                 tb::kProgramTitle);
    strCompany = strText.at(0);
    // Hiding ends the modal run with Accepted and lets the start-up go on; it is not a close request.
    accept();
}

// The button the entry form was given without an action does what it says on the update form: a fresh
// start of the entries. Nothing is stored either way.
void frmAddConfig::cmdcancel_Click() {
    m_fields->clear();
}

void frmAddConfig::cmdExit_Click() {
    close();
}

bool frmAddConfig::ConfirmClose() {
    const tb::PromptAnswer answer =
        tb::Prompt(QStringLiteral("This form must be completed before Tallowbrook can continue! \r\n\r\n"
                                  "Do you want to close the Tallowbrook program now? "),
                   tb::PromptButtons::YesNo, tb::PromptIcon::Question, QStringLiteral("Continue or Exit"),
                   tb::PromptAnswer::No);
    return answer == tb::PromptAnswer::Yes;
}

void frmAddConfig::reject() {
    if (!ConfirmClose())
        return;
    // Ends the process; it returns only where a test has replaced the final step, and then the close
    // goes ahead as the user asked.
    CloseApplication();
    QDialog::reject();
}
