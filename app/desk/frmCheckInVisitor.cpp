#include "desk/frmCheckInVisitor.h"

#include "common/AppInfo.h"
#include "common/FormParts.h"

#include "common/FormServices.h"
#include "common/ProfilePrinter.h"
#include "common/ProgramGlobals.h"
#include "desk/DeskSupport.h"
#include "desk/ReturningVisitorOffer.h"

#include "core/Clock.h"
#include "core/ErrorNumbers.h"
#include "core/Formats.h"
#include "core/JetDate.h"
#include "core/Prompt.h"
#include "widgets/BusyCursor.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

struct Field {
    int box; // index of txtBox, or -1 for the pickers and the reason box
    const char* caption;
    int maxLength; // 0 for controls that are not text boxes
};

// The entries in the order of entry (the tab order), with their labels and hard length limits.
constexpr Field kFields[] = {
    {0, " Company Name", 70},
    {1, " * First Name", 35},
    {2, " Middle Name / Initial", 35},
    {3, " * Last Name", 35},
    {4, " Address", 35},
    {5, " Address", 35},
    {6, " * City", 35},
    {7, " * State / Province", 35},
    {8, " Postal (ZIP) Code", 25},
    {9, " Country", 35},
    {10, " Telephone", 25},
    {11, " E-Mail Address", 45},
    {12, " Miles Traveled  (1-Way)", 6},
    {-1, " * Reason For Visit", 0}, // cboBox
    {13, " * Visiting (Person / Dept)", 35},
    {-2, " * Time Checked In", 0}, // timBox
    {-3, " * Date Checked In", 0}, // datBox
    {14, " Badge Number", 25},
};

constexpr int kTextBoxes = 15;
constexpr int kMilesBox = 12;
// The reason is free text; the box shows this many characters of it.
constexpr int kReasonLength = 35;

// The width of a box that shows `characters` average characters of its font, frame included.
int WidthFor(QWidget* box, int characters) {
    return box->fontMetrics().averageCharWidth() * characters + 16;
}

using FormParts::NowToTheSecond;

} // namespace

frmCheckInVisitor::frmCheckInVisitor(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmCheckInVisitor"));
    buildControls();
    Form_Load();
}

frmCheckInVisitor::~frmCheckInVisitor() = default;

QStringList frmCheckInVisitor::reasons() {
    return {QStringLiteral("Delivery"),       QStringLiteral("Event"),      QStringLiteral("Maintenance"),
            QStringLiteral("Meeting"),        QStringLiteral("Opening"),    QStringLiteral("Party"),
            QStringLiteral("Personal Visit"), QStringLiteral("Pick Up"),    QStringLiteral("Promotional"),
            QStringLiteral("Review"),         QStringLiteral("Sales Call"), QStringLiteral("Service Call"),
            QStringLiteral("Tour"),           QStringLiteral("Other")};
}

void frmCheckInVisitor::buildControls() {
    auto* outer = new QVBoxLayout(this);
    // Fixed single border: the window keeps the size its controls need.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    lblHeader = FormParts::MakeHeaderLabel(this, QStringLiteral("lblHeader"));
    outer->addWidget(lblHeader);
    outer->addWidget(FormParts::MakeBanner(this, QStringLiteral("Check  In  New  Visitor"), 1.3));

    for (int i = 0; i < kTextBoxes; ++i) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtBox%1").arg(i));
        box->installEventFilter(this);
        txtBox.push_back(box);
    }
    cboBox = new QComboBox(this);
    cboBox->setObjectName(QStringLiteral("cboBox"));
    cboBox->setEditable(true);
    cboBox->setInsertPolicy(QComboBox::NoInsert);
    cboBox->addItems(reasons());
    timBox = new QTimeEdit(this);
    timBox->setObjectName(QStringLiteral("timBox"));
    timBox->setDisplayFormat(QStringLiteral("hh:mm:ss AP"));
    datBox = new QDateEdit(this);
    datBox->setObjectName(QStringLiteral("datBox"));
    datBox->setDisplayFormat(tb::Formats::shortDatePattern());
    datBox->setCalendarPopup(true);
    Desk::TabLeavesPicker(datBox);
    Desk::TabLeavesPicker(timBox);

    QGridLayout* grid = FormParts::AddScrollingEntries(this, outer);
    QWidget* body = grid->parentWidget();
    // Rows close together: the whole form fits a laptop screen at one and a half times the size.
    grid->setVerticalSpacing(2);
    int row = 0;
    int index = 0;
    QHBoxLayout* timeRow = nullptr;
    QList<QWidget*> order;
    for (const Field& field : kFields) {
        QWidget* control = nullptr;
        if (field.box >= 0) {
            QLineEdit* box = txtBox[field.box];
            box->setMaxLength(field.maxLength);
            // Each box as wide as what it may hold, so the clerk sees the whole entry.
            box->setFixedWidth(WidthFor(box, field.maxLength));
            if (field.box == kMilesBox)
                box->setAlignment(Qt::AlignCenter);
            control = box;
        } else if (field.box == -1) {
            // A typed reason is shown whole, not just its tail.
            cboBox->setFixedWidth(WidthFor(cboBox, kReasonLength) + 24);
            control = cboBox;
        } else if (field.box == -2) {
            control = timBox;
        } else {
            control = datBox;
        }
        auto* label = new QLabel(QString::fromLatin1(field.caption), body);
        label->setObjectName(QStringLiteral("lblField%1").arg(index++));
        label->setBuddy(control);
        order.push_back(control);
        if (control == datBox && timeRow) {
            // The date in shares the row of the time in.
            timeRow->addSpacing(12);
            timeRow->addWidget(label);
            timeRow->addWidget(datBox);
            timeRow->addStretch();
            continue;
        }
        grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        if (control == timBox) {
            timeRow = new QHBoxLayout;
            timeRow->addWidget(timBox);
            grid->addLayout(timeRow, row, 1);
        } else {
            grid->addWidget(control, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        }
        ++row;
    }
    // Labels beside their boxes: what width the header needs beyond them stays at the right.
    grid->setColumnStretch(2, 1);
    // The offer sits over the entries where the last name was: it goes when they scroll.
    connect(findChild<QScrollArea*>(FormParts::kEntriesName)->verticalScrollBar(), &QScrollBar::valueChanged,
            this, [this] { m_offer->Dismiss(); });

    cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setToolTip(QStringLiteral(" Saves information and marks visitor as Checked In"));
    cmdCancel = FormParts::MakeCancelButton(this);
    cmdExit = FormParts::MakeExitButton(this);
    auto* buttons = new QHBoxLayout;
    FormParts::AddRequiredLegend(this, buttons);
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdExit);
    outer->addLayout(buttons);
    order << cmdSave << cmdCancel << cmdExit;

    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);

    m_offer = new ReturningVisitorOffer(txtBox[3], txtBox[1], txtBox[0], this);
    connect(m_offer, &ReturningVisitorOffer::picked, this, &frmCheckInVisitor::FillFromLastVisit);

    connect(cmdSave, &QPushButton::clicked, this, &frmCheckInVisitor::cmdSave_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmCheckInVisitor::cmdCancel_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmCheckInVisitor::cmdExit_Click);
    FormParts::FinishForm(this);
}

void frmCheckInVisitor::Form_Load() {
    tb::BusyCursor busy;
    FormParts::SetUpWorkingWindow(this, AppInfo::Caption(strCompany));
    lblHeader->setText(strCompany);
    NewVisitObject();
    cboBox->setCurrentIndex(0);
    datBox->setDate(tb::Clock::today());
    timBox->setTime(NowToTheSecond());
}

void frmCheckInVisitor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        txtBox[0]->setFocus();
    }
}

bool frmCheckInVisitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QWidget::eventFilter(watched, event);
    const int index = txtBox.indexOf(static_cast<QLineEdit*>(watched));
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    // Enter moves on to the next entry and is swallowed: no character, no beep.
    QWidget* next = nullptr;
    if (index <= 11)
        next = txtBox[index + 1];
    else if (index == kMilesBox)
        next = cboBox;
    else if (index == 13)
        next = timBox;
    else
        next = cmdSave;
    next->setFocus(Qt::TabFocusReason);
    return true;
}

void frmCheckInVisitor::ShowInvalid(const QString& message, QWidget* focus) {
    tb::PromptOk(message, tb::PromptIcon::Exclamation, tb::kProgramTitle);
    focus->setFocus(Qt::OtherFocusReason);
}

bool frmCheckInVisitor::ValidateCheckIn() {
    struct Required {
        QWidget* control;
        QString text;
        const char* message;
    };
    // The reason box is no text box and is not trimmed, but a reason of blanks alone is no reason.
    const Required required[] = {
        {txtBox[1], txtBox[1]->text(), "Enter visitor's First Name "},
        {txtBox[3], txtBox[3]->text(), "Enter visitor's Last Name "},
        {txtBox[6], txtBox[6]->text(), "Enter visitor's City Name "},
        {txtBox[7], txtBox[7]->text(), "Enter visitor's State or Province Name "},
        {cboBox, cboBox->currentText().trimmed(), "Select or enter reason for this visit "},
        {txtBox[13], txtBox[13]->text(), "Enter person or department being visited "},
    };
    for (const Required& entry : required) {
        if (entry.text.isEmpty()) {
            ShowInvalid(QString::fromLatin1(entry.message), entry.control);
            return false;
        }
    }
    const QTime now = tb::Clock::now().time(); // read once, after the required entries
    return Desk::CheckTodayNotLater(
        timBox, datBox, now, [this](const QString& message, QWidget* focus) { ShowInvalid(message, focus); });
}

void frmCheckInVisitor::cmdSave_Click() {
    // Answers and the profile preview let window events run; a second click meanwhile must not start a
    // second save of the same visitor.
    if (m_saving)
        return;
    m_saving = true;
    QPointer<frmCheckInVisitor> self(this);
    auto done = qScopeGuard([&] {
        if (self)
            m_saving = false;
    });

    TrimTextBoxes(this);
    if (!ValidateCheckIn())
        return;

    tb::BusyCursor busy;
    // The text boxes up to the e-mail sit at the positions of their texts; the reason comes from the
    // list, box 12 holds the miles.
    QStringList strText(Visit::CheckInTextCount);
    for (int i = Visit::Company; i <= Visit::Email; ++i)
        strText[i] = txtBox[i]->text();
    strText[Visit::Reason] = cboBox->currentText();
    strText[Visit::Visiting] = txtBox[Visit::Visiting]->text();
    strText[Visit::Badge] = txtBox[Visit::Badge]->text();
    for (const int upper : {Visit::LName, Visit::State, Visit::Zip, Visit::Country, Visit::Badge})
        strText[upper] = strText[upper].toUpper();
    strText[Visit::Email] = strText[Visit::Email].toLower();
    strText[Visit::FullName] = strText[Visit::LName] + QStringLiteral(", ") + strText[Visit::FName] +
                               QLatin1Char(' ') + strText[Visit::MName];

    if (!objVisit) {
        busy.release();
        Desk::ShowUnexpectedError(tb::ErrorNumber::kNoObject, QStringLiteral("The data object is missing"));
        return;
    }

    const Desk::MilesResult miles = Desk::MilesValue(txtBox[kMilesBox]->text());
    if (miles.errorCode != 0) {
        busy.release();
        Desk::ShowUnexpectedError(miles.errorCode, miles.description);
        return;
    }
    const QDate date = datBox->date();
    const QTime time = timBox->time();
    if (!date.isValid() || !time.isValid()) {
        busy.release();
        Desk::ShowUnexpectedError(tb::ErrorNumber::kInvalidValue,
                                  QStringLiteral("The date or time checked in cannot be read"));
        return;
    }

    // The library makes the visitor's identifier inside the insert's own transaction, so two desks on
    // one register never take the same one.
    QString visitorId;
    if (!objVisit->CheckInNewVisitor(strText, miles.value, tb::JetDate::dateOnly(date),
                                     tb::JetDate::timeOnly(time), &visitorId)) {
        busy.release();
        // The entries stay as they are, so the clerk can try again.
        tb::PromptOk(QStringLiteral("Visitor was NOT Checked In! "), tb::PromptIcon::Critical,
                     QStringLiteral(" ERROR"));
        return;
    }

    busy.release();
    const QString question = strText[Visit::FullName].trimmed() +
                             QStringLiteral(" is now Checked In! \r\n\r\n") +
                             QStringLiteral("Do you want to check in another Visitor? ");
    const tb::PromptAnswer another =
        tb::Prompt(question, tb::PromptButtons::YesNo, tb::PromptIcon::Question,
                   QStringLiteral("Record Saved Successfully"), tb::PromptAnswer::No);
    if (!self)
        return;
    if (another == tb::PromptAnswer::Yes) {
        ClearForm();
        QCoreApplication::processEvents();
        ProfilePrinter::PrintVisitorProfile(VisitorProfile::CheckedIn, visitorId);
    } else {
        ProfilePrinter::PrintVisitorProfile(VisitorProfile::CheckedIn, visitorId);
        if (self)
            CloseForm(this);
    }
}

void frmCheckInVisitor::ClearForm() {
    m_offer->Dismiss();
    for (QLineEdit* box : txtBox)
        box->clear();
    datBox->setDate(tb::Clock::today());
    timBox->setTime(NowToTheSecond());
    cboBox->setCurrentIndex(0);
    cboBox->setEditText(cboBox->itemText(0)); // a typed reason is replaced too
    txtBox[0]->setFocus(Qt::OtherFocusReason);
}

void frmCheckInVisitor::FillFromLastVisit(const QVariantMap& visit) {
    // Box index and the column of the visit it shows.
    static const std::pair<int, const char*> kFilled[] = {
        {0, "Company"}, {1, "FName"},  {2, "MName"},         {3, "LName"}, {4, "Add1"},
        {5, "Add2"},    {6, "City"},   {7, "State"},         {8, "Zip"},   {9, "Country"},
        {10, "Phone1"}, {11, "Email"}, {kMilesBox, "Miles"},
    };
    for (const auto& [box, column] : kFilled) {
        txtBox[box]->setText(visit.value(QString::fromLatin1(column)).toString());
        // The beginning of a long entry shows, as it does when typed into an empty box and left.
        txtBox[box]->setCursorPosition(0);
    }
    cboBox->setFocus(Qt::OtherFocusReason);
    cboBox->lineEdit()->selectAll();
}

void frmCheckInVisitor::cmdCancel_Click() {
    ClearForm();
}

void frmCheckInVisitor::cmdExit_Click() {
    CloseForm(this);
}
