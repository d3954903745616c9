/*
 * Tests the two company profile forms: the entry form, which has to be completed before the
 * program can continue, and the update form, which runs inside the main window. Tests with a Form
 * parameter cover what both share, such as box limits, the Enter key, Cancel and the required
 * entries. The others follow a save from the typed text through trimming and casing to the stored
 * row, the global company name and the open windows' captions. The failure tests spoil the
 * database only after the form is filled, so that the save is the step that fails.
 */
#include "FormTestSupport.h"
#include "ModalAnswers.h"

#include "common/AppInfo.h"
#include "common/ProgramGlobals.h"
#include "desk/frmCheckInVisitor.h"
#include "desk/frmCheckOutVisitor.h"
#include "maintenance/frmDeleteVisitors.h"
#include "profile/ProfileFields.h"
#include "profile/frmAddConfig.h"
#include "profile/frmUpdateConfig.h"
#include "shell/frmMain.h"

#include "widgets/MessageBoxPrompt.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using tb::PromptAnswer;
using tb::PromptButtons;
using tb::PromptIcon;

namespace {

// Selects the form that a parameterised test builds, and with it the name of its save button.
enum class Form { Entry, Update };

std::string FormName(Form form) {
    return form == Form::Entry ? "Entry" : "Update";
}

// What a clerk types, and what the register must keep of it.
const QStringList kTyped = {"  Harbour View Clinic ",
                            "12 Quay Street",
                            "",
                            "Portsmouth",
                            "nh",
                            "03801-ab",
                            "usa",
                            "603-555-0100",
                            "",
                            "Desk@Harbour.Example",
                            "WWW.Harbour.Example/Visit"};
// Expected result of saving kTyped, entry by entry. The outer blanks of the company name go;
// state, postal code and country become upper case, so "03801-ab" gives "03801-AB"; e-mail and web
// address become lower case. The remaining entries are kept as typed, and entries 2 and 8 stay
// empty.
const QStringList kStored = {"Harbour View Clinic",
                             "12 Quay Street",
                             "",
                             "Portsmouth",
                             "NH",
                             "03801-AB",
                             "USA",
                             "603-555-0100",
                             "",
                             "desk@harbour.example",
                             "www.harbour.example/visit"};

// The boxes are named txtBox0 to txtBox10, in the order of the profile lists. The result is null
// when the form has no such box.
QLineEdit* Box(QWidget* form, int i) {
    return form->findChild<QLineEdit*>(QStringLiteral("txtBox%1").arg(i));
}

QPushButton* Button(QWidget* form, const char* name) {
    return form->findChild<QPushButton*>(QLatin1String(name));
}

// Sends real key events, so the text passes through the same key handling as a clerk's typing. The
// events go straight to each box, which therefore needs no focus. The list may not hold more
// entries than the form has boxes.
void Type(QWidget* form, const QStringList& texts) {
    for (int i = 0; i < texts.size(); ++i) {
        Box(form, i)->clear();
        QTest::keyClicks(Box(form, i), texts.at(i));
    }
}

QStringList Shown(QWidget* form) {
    QStringList texts;
    for (int i = 0; i < ProfileFields::kCount; ++i)
        texts << Box(form, i)->text();
    return texts;
}

// A log that can't be opened reads as empty, so a test looking for an entry simply fails.
QString ErrorLog(const TempProgramFolder& folder) {
    QFile log(folder.file(QStringLiteral("error.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// What the two forms share: the boxes, the Enter key, the required entries.

class BothProfileForms : public FormTest, public ::testing::WithParamInterface<Form> {
protected:
    // Returns the form as a plain QWidget, so the shared tests reach its parts by object name and
    // not through members of either class.
    std::unique_ptr<QWidget> make() {
        if (GetParam() == Form::Entry)
            return std::make_unique<frmAddConfig>();
        return std::make_unique<frmUpdateConfig>();
    }
    const char* saveButton() const { return GetParam() == Form::Entry ? "cmdSave" : "cmdUpdate"; }
};

TEST_P(BothProfileForms, BoxesCarryTheirLabelsLengthsAndTabOrder) {
    struct Expected {
        const char* label;
        int length;
    };
    // The position in this table is the number of the box.
    const Expected expected[] = {{" Company Name", 70},   {" Address", 35},          {" Address", 35},
                                 {" City", 35},           {" State / Province", 35}, {" Postal Code", 25},
                                 {" Country", 35},        {" Telephone", 25},        {" FAX Phone", 25},
                                 {" E-Mail Address", 45}, {" Web Site URL", 45}};
    auto form = make();
    for (int i = 0; i < ProfileFields::kCount; ++i) {
        SCOPED_TRACE(i);
        QLineEdit* box = Box(form.get(), i);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->maxLength(), expected[i].length);
        auto* label = form->findChild<QLabel*>(QStringLiteral("lblBox%1").arg(i));
        ASSERT_NE(label, nullptr);
        // The first-run form marks the entries it demands; the update form keeps the plain labels.
        const bool required = GetParam() == Form::Entry && i != 2 && i < 8;
        EXPECT_EQ(label->text(),
                  (required ? QStringLiteral(" *") : QString()) + QLatin1String(expected[i].label));
        EXPECT_EQ(label->buddy(), box);
        // The limit holds for typing, too.
        QTest::keyClicks(box, QString(80, QLatin1Char('w')));
        EXPECT_EQ(box->text().size(), expected[i].length);
    }
    QStringList order;
    for (int i = 0; i < ProfileFields::kCount; ++i)
        order << QStringLiteral("txtBox%1").arg(i);
    if (GetParam() == Form::Entry)
        order << "cmdSave"
              << "cmdcancel"
              << "cmdExit";
    else
        order << "cmdUpdate"
              << "cmdcancel"
              << "cmdExit"
              << "cmdRefresh";
    // Object names are compared exactly, which is why cmdcancel is written with a small c here and
    // wherever the button is looked up.
    EXPECT_EQ(TabOrder(form.get()), order);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tallowbrook   3.0.0"));
    EXPECT_EQ(Button(form.get(), "cmdcancel")->toolTip(),
              QStringLiteral(" Clears all fields and resets the form "));
}

TEST_P(BothProfileForms, EnterMovesOnAndOnlyTheUpdateFormSelectsTheReachedBox) {
    // The update form works on a stored profile, so one is written before either form is made.
    storeProfile(sampleProfile());
    auto form = make();
    Type(form.get(), kTyped);
    for (int from = 0; from < ProfileFields::kCount - 1; ++from) {
        SCOPED_TRACE(from);
        Box(form.get(), from)->setFocus();
        QTest::keyClick(Box(form.get(), from), Qt::Key_Return);
        QLineEdit* reached = Box(form.get(), from + 1);
        EXPECT_EQ(form->focusWidget(), reached);
        // The entry form only moves the focus, so nothing is selected there. Where the reached box
        // is empty, as box 2 is, both forms give an empty selection.
        const QString selected = GetParam() == Form::Update ? reached->text() : QString();
        EXPECT_EQ(reached->selectedText(), selected);
        EXPECT_EQ(Box(form.get(), from)->text(), kTyped.at(from)); // the key does not reach the box
    }
    // The keypad's Enter counts too; from the last box it goes to the button, which it does not press.
    QTest::keyClick(Box(form.get(), 10), Qt::Key_Enter);
    EXPECT_EQ(form->focusWidget(), Button(form.get(), saveButton()));
    EXPECT_EQ(prompt.count(), 0);
    // Other keys are left to the box.
    QTest::keyClick(Box(form.get(), 2), Qt::Key_Z);
    EXPECT_EQ(Box(form.get(), 2)->text(), QStringLiteral("z"));
}

TEST_P(BothProfileForms, CancelEmptiesEveryBoxAndStoresNothing) {
    storeProfile(sampleProfile());
    auto form = make();
    Type(form.get(), kTyped);
    Button(form.get(), "cmdcancel")->click();
    EXPECT_EQ(Shown(form.get()), QStringList(ProfileFields::kCount, QString()));
    EXPECT_EQ(form->focusWidget(), Box(form.get(), 0));
    // The sample profile stored at the start must still be the only row, although the boxes held
    // other text before Cancel.
    EXPECT_EQ(TestDatabase(folder.path()).profileRows(), QList<QStringList>{sampleProfile()});
    EXPECT_EQ(prompt.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Profile, BothProfileForms, ::testing::Values(Form::Entry, Form::Update),
                         [](const auto& info) { return FormName(info.param); });

// One required box of one form, with the exact message that its absence must bring up.
struct Requirement {
    Form form;
    int box;
    const char* message;
};

class RequiredEntries : public FormTest, public ::testing::WithParamInterface<Requirement> {};

TEST_P(RequiredEntries, AnEmptiedRequiredBoxIsNamedAndNothingIsWritten) {
    const Requirement& rule = GetParam();
    // The stored name differs from the typed one, so a write that slipped through would show up in
    // the row comparison below.
    storeProfile(sampleProfile(QStringLiteral("Stored Name")));
    TestDatabase db(folder.path());
    const auto before = db.profileRows();

    std::unique_ptr<QWidget> form;
    if (rule.form == Form::Entry)
        form = std::make_unique<frmAddConfig>();
    else
        form = std::make_unique<frmUpdateConfig>();
    Type(form.get(), kTyped);
    // Blanks only count as empty once the save has trimmed them.
    Box(form.get(), rule.box)->setText(QStringLiteral("   "));
    Button(form.get(), rule.form == Form::Entry ? "cmdSave" : "cmdUpdate")->click();

    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QLatin1String(rule.message));
    EXPECT_EQ(prompt.last().icon, PromptIcon::Exclamation);
    EXPECT_EQ(prompt.last().title, QStringLiteral("Tallowbrook"));
    EXPECT_EQ(prompt.last().buttons, PromptButtons::Ok);
    EXPECT_EQ(form->focusWidget(), Box(form.get(), rule.box));
    // The trimmed text is written back into the box, so the three blanks are gone after the
    // refused save. The refusal must also put the focus on that box.
    EXPECT_EQ(Box(form.get(), rule.box)->text(), QString());
    EXPECT_EQ(db.profileRows(), before);
    EXPECT_EQ(strCompany, QStringLiteral("Harbour View Clinic"));
}

// Each form has the same seven required boxes. Boxes 2, 8, 9 and 10 have no row here because they
// may stay empty; kTyped leaves 2 and 8 empty and still saves.
const Requirement kRequirements[] = {
    {Form::Entry, 0, "Enter Company Name "},
    {Form::Entry, 1, "Enter Company Address in first address field "},
    {Form::Entry, 3, "Enter City Name "},
    {Form::Entry, 4, "Enter State or Province Name "},
    {Form::Entry, 5, "Enter Postal (ZIP) Code "},
    {Form::Entry, 6, "Enter Country "},
    {Form::Entry, 7, "Enter Telephone Number "},
    {Form::Update, 0, "Enter Company Name "},
    {Form::Update, 1, "Enter Company Address in first address field "},
    {Form::Update, 3, "Enter City Name "},
    {Form::Update, 4, "Enter State or Province Name "},
    {Form::Update, 5, "Enter Postal (ZIP) Code "},
    {Form::Update, 6, "Enter Country "},
    {Form::Update, 7, "Enter Telephone Number "},
};

// Builds names such as EntryBox0 or UpdateBox7. Form and box together are unique in the table, as
// GoogleTest demands of parameter names.
INSTANTIATE_TEST_SUITE_P(Profile, RequiredEntries, ::testing::ValuesIn(kRequirements), [](const auto& info) {
    return FormName(info.param.form) + "Box" + std::to_string(info.param.box);
});

// The checks run in order: with everything empty the company name comes first.
TEST_F(FormTest, AnEmptyEntryFormAsksForTheCompanyNameFirst) {
    frmAddConfig form;
    form.findChild<QPushButton*>("cmdSave")->click();
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QStringLiteral("Enter Company Name "));
    // The refused save must not leave a blank profile behind; the table starts out empty in this
    // test.
    EXPECT_EQ(TestDatabase(folder.path()).count("tblConfig"), 0);
}

// ---------------------------------------------------------------------------------------------------------
// The entry form on first run.

using EntryFormTest = FormTest;

TEST_F(EntryFormTest, SavingStoresTheCasedProfileSetsTheCompanyAndHides) {
    // The fixture sets the very name that the save should produce, so it is cleared first.
    // Otherwise the later check would pass even if the form never set it.
    strCompany.clear();
    frmAddConfig form;
    form.show();
    EXPECT_EQ(form.focusWidget(), Box(&form, 0));
    Type(&form, kTyped);
    Button(&form, "cmdSave")->click();

    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QStringLiteral("Company Profile Information Saved! "));
    EXPECT_EQ(prompt.last().icon, PromptIcon::None);
    EXPECT_EQ(prompt.last().title, QStringLiteral("Tallowbrook"));
    // Comparing the whole list also proves that there is exactly one row.
    EXPECT_EQ(TestDatabase(folder.path()).profileRows(), QList<QStringList>{kStored});
    EXPECT_EQ(strCompany, QStringLiteral("Harbour View Clinic"));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The boxes keep what was typed (trimmed); only the stored values are cased.
    EXPECT_EQ(Box(&form, 4)->text(), QStringLiteral("nh"));
    EXPECT_EQ(Box(&form, 9)->text(), QStringLiteral("Desk@Harbour.Example"));
    EXPECT_EQ(closeApplicationCalls, 0);
}

TEST_F(EntryFormTest, AFailedSaveKeepsTheEntriesAndTheCompany) {
    strCompany.clear();
    frmAddConfig form;
    form.show();
    Type(&form, kTyped);
    // Spoiled only after typing, so the form opens normally and the failure comes from the save
    // itself.
    spoilDatabase();
    Button(&form, "cmdSave")->click();

    ASSERT_EQ(prompt.count(), 2);
    EXPECT_EQ(prompt.requests().at(0).title, QStringLiteral("Visitor")); // the library's own report first
    EXPECT_EQ(prompt.last().text, QStringLiteral("Company Profile Information was NOT Saved! "));
    EXPECT_EQ(prompt.last().icon, PromptIcon::Critical);
    EXPECT_EQ(prompt.last().title, QStringLiteral(" ERROR"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(strCompany, QString());
    // The box has lost the outer blanks that were typed, because trimming comes before the attempt
    // to store. The entry is otherwise kept, so the clerk can try again.
    EXPECT_EQ(Box(&form, 0)->text(), QStringLiteral("Harbour View Clinic"));
    EXPECT_TRUE(ErrorLog(folder).contains(QStringLiteral("AddConfig - DLL Function")));
}

enum class CloseBy { ExitButton, CloseBox, EscapeKey };

struct CloseCase {
    CloseBy by;
    PromptAnswer answer;
};

class EntryFormClosing : public FormTest, public ::testing::WithParamInterface<CloseCase> {};

// Runs three ways of closing, each with No and Yes. Exactly one question may appear for each: a
// button that closes the form must not make it ask a second time. No leaves the form open, while
// Yes hides it and calls the close handler once.
TEST_P(EntryFormClosing, EveryCloseRequestAsksAndOnlyYesEndsTheProgram) {
    frmAddConfig form;
    form.show();
    Type(&form, kTyped);
    prompt.answer(GetParam().answer);
    switch (GetParam().by) {
    case CloseBy::ExitButton:
        Button(&form, "cmdExit")->click();
        break;
    case CloseBy::CloseBox:
        form.close();
        break;
    case CloseBy::EscapeKey:
        // The key is sent to a text box, not to the form, to show that Escape still reaches the
        // dialog from where a clerk would be typing.
        QTest::keyClick(Box(&form, 3), Qt::Key_Escape);
        break;
    }
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text,
              QStringLiteral("This form must be completed before Tallowbrook can continue! "
                             "\r\n\r\nDo you want to close the Tallowbrook program now? "));
    EXPECT_EQ(prompt.last().title, QStringLiteral("Continue or Exit"));
    EXPECT_EQ(prompt.last().icon, PromptIcon::Question);
    EXPECT_EQ(prompt.last().buttons, PromptButtons::YesNo);
    EXPECT_EQ(prompt.last().defaultButton, PromptAnswer::No);
    const bool ends = GetParam().answer == PromptAnswer::Yes;
    EXPECT_EQ(closeApplicationCalls, ends ? 1 : 0);
    EXPECT_EQ(form.isVisible(), !ends);
    // The first entry still has its outer blanks, so closing does not run the trimming that a save
    // does.
    EXPECT_EQ(Shown(&form).first(), kTyped.first());
    EXPECT_EQ(TestDatabase(folder.path()).count("tblConfig"), 0);
}

INSTANTIATE_TEST_SUITE_P(Profile, EntryFormClosing,
                         ::testing::Values(CloseCase{CloseBy::ExitButton, PromptAnswer::No},
                                           CloseCase{CloseBy::ExitButton, PromptAnswer::Yes},
                                           CloseCase{CloseBy::CloseBox, PromptAnswer::No},
                                           CloseCase{CloseBy::CloseBox, PromptAnswer::Yes},
                                           CloseCase{CloseBy::EscapeKey, PromptAnswer::No},
                                           CloseCase{CloseBy::EscapeKey, PromptAnswer::Yes}));

// The start-up runs the form with exec(); real message boxes, answered as a person would.
TEST_F(EntryFormTest, RunModallyWithRealMessageBoxes) {
    tb::MessageBoxPrompt real;
    tb::setPromptService(&real);
    frmAddConfig form;
    ModalAnswers boxes;
    // While exec() runs the form is itself a modal window, so the helper is told about it before
    // any box appears.
    boxes.leave(&form);
    // exec() blocks until the form is finished, so the steps are put on a zero timer that fires
    // once its event loop runs. The lambda refers to locals by reference, which is sound because
    // they outlive exec().
    QTimer::singleShot(0, &form, [&] {
        // First a change of mind: Escape, then No; then the profile and Save.
        boxes.add(boxes.press(QMessageBox::No));
        boxes.add(boxes.press(QMessageBox::Ok));
        QTest::keyClick(Box(&form, 0), Qt::Key_Escape);
        Type(&form, kTyped);
        Button(&form, "cmdSave")->click();
    });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    // The fixture's prompt goes back before the first ASSERT, since a failing ASSERT returns at
    // once and real would be destroyed while still in use.
    tb::setPromptService(&prompt);
    const QStringList seen = boxes.texts();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen.at(0).startsWith(QStringLiteral("This form must be completed")));
    EXPECT_EQ(seen.at(1), QStringLiteral("Company Profile Information Saved! "));
    EXPECT_EQ(closeApplicationCalls, 0);
    EXPECT_EQ(TestDatabase(folder.path()).count("tblConfig"), 1);
}

TEST_F(EntryFormTest, RunModallyAndGiveUpEndsTheProgram) {
    tb::MessageBoxPrompt real;
    tb::setPromptService(&real);
    frmAddConfig form;
    ModalAnswers boxes;
    boxes.leave(&form);
    QTimer::singleShot(0, &form, [&] {
        boxes.add(boxes.press(QMessageBox::Yes));
        Button(&form, "cmdExit")->click();
    });
    // Yes to the closing question ends the dialog as Rejected, and the fixture's handler counts
    // the request to end the program, so the test itself carries on.
    EXPECT_EQ(form.exec(), QDialog::Rejected);
    tb::setPromptService(&prompt);
    EXPECT_EQ(closeApplicationCalls, 1);
    EXPECT_EQ(TestDatabase(folder.path()).count("tblConfig"), 0);
}

// ---------------------------------------------------------------------------------------------------------
// The update form inside the main window, beside the working windows that show the company name.

class UpdateFormTest : public FormTest {
protected:
    // The profile is stored before the main window is made, so that forms opened in it find a row
    // to show.
    void SetUp() override {
        FormTest::SetUp();
        storeProfile(sampleProfile());
        main = std::make_unique<frmMain>();
        main->show();
    }
    // Destroys the main window while the fixture's folder and prompt still exist. Forms that were
    // closed may only be marked for deletion, and deferred deletes wait for the event loop, so
    // they are delivered here by hand.
    void TearDown() override {
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The pointer is not owned by the caller. A test that lets the form close holds it in a
    // QPointer, which turns null when the form is deleted.
    frmUpdateConfig* openUpdate() { return main->showChildWindow<frmUpdateConfig>(); }
    // Lists the main window's title first, then one entry per child window such as
    // "frmCheckInVisitor: Tidewater Clinic". The default order of subWindowList() is that of
    // creation, so expected lists follow the order in which a test opens its windows.
    QStringList captions() const {
        QStringList titles{main->windowTitle()};
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            // The child window's own caption follows its form's.
            titles << FormParts::FormIn(sub)->objectName() + QStringLiteral(": ") + sub->windowTitle();
        return titles;
    }

    std::unique_ptr<frmMain> main;
};

TEST_F(UpdateFormTest, OpensWithTheStoredProfileAndTheCompanyNameSelected) {
    frmUpdateConfig* form = openUpdate();
    EXPECT_EQ(Shown(form), sampleProfile());
    EXPECT_EQ(form->focusWidget(), Box(form, 0));
    EXPECT_EQ(Box(form, 0)->selectedText(), QStringLiteral("Harbour View Clinic"));
    // With the whole name selected and the cursor at its end, the first key typed replaces the
    // name, as the next step shows.
    EXPECT_EQ(Box(form, 0)->cursorPosition(), Box(form, 0)->text().size());
    QTest::keyClicks(Box(form, 0), QStringLiteral("Tidewater"));
    EXPECT_EQ(Box(form, 0)->text(), QStringLiteral("Tidewater"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tallowbrook   3.0.0"));
    EXPECT_EQ(form->findChild<QLabel*>("Label1")->text(), QStringLiteral(" Update  Company  Profile "));
    EXPECT_EQ(Button(form, "cmdUpdate")->text(), QStringLiteral("&Update"));
    EXPECT_EQ(Button(form, "cmdUpdate")->toolTip(), QStringLiteral(" Saves the updated information "));
    EXPECT_EQ(Button(form, "cmdRefresh")->text(), QStringLiteral("Refresh"));
    EXPECT_EQ(Button(form, "cmdRefresh")->toolTip(),
              QStringLiteral(" Resets the form with original information "));
    EXPECT_EQ(Button(form, "cmdExit")->text(), QStringLiteral("e&Xit"));
}

TEST_F(UpdateFormTest, AnUpdateRenamesTheMainWindowAndTheOpenWorkingWindowsThenCloses) {
    main->showChildWindow<frmCheckInVisitor>();
    main->showChildWindow<frmCheckOutVisitor>();
    main->showChildWindow<frmDeleteVisitors>();
    // A successful update closes and deletes this form, so a plain pointer would dangle by the
    // time it is checked.
    QPointer<frmUpdateConfig> form = openUpdate();
    Type(form, kTyped);
    // The blanks around the new name must disappear everywhere: in the stored row, in the global
    // name and in the captions.
    Box(form, 0)->setText(QStringLiteral(" Tidewater Clinic  "));
    Button(form, "cmdUpdate")->click();

    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QStringLiteral("Company Profile Information Updated! "));
    EXPECT_EQ(prompt.last().icon, PromptIcon::None);
    EXPECT_EQ(prompt.last().title, QStringLiteral("Tallowbrook"));
    EXPECT_EQ(strCompany, QStringLiteral("Tidewater Clinic"));
    QStringList stored = kStored;
    stored[0] = QStringLiteral("Tidewater Clinic");
    EXPECT_EQ(TestDatabase(folder.path()).profileRows(), QList<QStringList>{stored});

    // The closed form is only marked for deletion until this call. Without it the QPointer would
    // not be null yet, and the closed window could still turn up in the captions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(captions(),
              (QStringList{"Tallowbrook   3.0.0   Tidewater Clinic", "frmCheckInVisitor: Tidewater Clinic",
                           "frmCheckOutVisitor: Tidewater Clinic", "frmDeleteVisitors: Tidewater Clinic"}));
    // The header label is spelled lblheader in the check-out form. The search by object name is
    // case-sensitive, so each form is paired with its own spelling.
    for (auto [name, header] :
         {std::pair{"frmCheckInVisitor", "lblHeader"}, std::pair{"frmCheckOutVisitor", "lblheader"},
          std::pair{"frmDeleteVisitors", "lblHeader"}}) {
        SCOPED_TRACE(name);
        QWidget* window = main->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->findChild<QLabel*>(QLatin1String(header))->text(),
                  QStringLiteral("Tidewater Clinic"));
    }

    // A window opened afterwards builds its caption from the new name in the usual form.
    auto* later = main->showChildWindow<frmUpdateConfig>();
    // Read back from the database by a new form, so the new name is proved to be stored and not
    // just shown.
    EXPECT_EQ(Box(later, 0)->text(), QStringLiteral("Tidewater Clinic"));
}

TEST_F(UpdateFormTest, AFailedUpdateChangesNoNameAnywhereAndIsLogged) {
    main->showChildWindow<frmCheckInVisitor>();
    frmUpdateConfig* form = openUpdate();
    // Taken after both windows are open, so the comparison covers the main window, the check-in
    // window and the update form.
    const QStringList before = captions();
    Box(form, 0)->setText(QStringLiteral("Tidewater Clinic"));
    spoilDatabase();
    Button(form, "cmdUpdate")->click();

    ASSERT_EQ(prompt.count(), 2);
    EXPECT_EQ(prompt.requests().at(0).title, QStringLiteral("Visitor"));
    EXPECT_TRUE(prompt.requests().at(0).text.endsWith(QStringLiteral("Function: Update Config")));
    EXPECT_EQ(prompt.last().text, QStringLiteral("Company Profile Information was NOT Updated! "));
    EXPECT_EQ(prompt.last().icon, PromptIcon::Critical);
    EXPECT_EQ(prompt.last().title, QStringLiteral(" ERROR"));
    EXPECT_EQ(strCompany, QStringLiteral("Harbour View Clinic"));
    EXPECT_EQ(captions(), before);
    EXPECT_TRUE(form->isVisible());
    // The rejected name stays in the box for another try, although the global name and the
    // captions keep the old one.
    EXPECT_EQ(Box(form, 0)->text(), QStringLiteral("Tidewater Clinic"));
    EXPECT_TRUE(ErrorLog(folder).contains(QStringLiteral("Update Config - DLL Function")));
}

TEST_F(UpdateFormTest, CancelThenUpdateAsksForTheNameAndRefreshBringsTheStoredProfileBack) {
    frmUpdateConfig* form = openUpdate();
    Button(form, "cmdcancel")->click();
    EXPECT_EQ(Shown(form), QStringList(ProfileFields::kCount, QString()));
    Button(form, "cmdUpdate")->click();
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QStringLiteral("Enter Company Name "));

    // The title is changed on purpose, so that the check below can only pass if Refresh sets it
    // again.
    main->setWindowTitle(QStringLiteral("something else"));
    Button(form, "cmdRefresh")->click();
    EXPECT_EQ(Shown(form), sampleProfile());
    EXPECT_EQ(form->focusWidget(), Box(form, 0));
    EXPECT_EQ(Box(form, 0)->selectedText(), QStringLiteral("Harbour View Clinic"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Tallowbrook   3.0.0   Harbour View Clinic"));
    // Cancel, the refused update and Refresh together must leave the stored row untouched.
    EXPECT_EQ(TestDatabase(folder.path()).profileRows(), QList<QStringList>{sampleProfile()});
}

TEST_F(UpdateFormTest, RefreshLeavesABoxAloneWhenItsStoredFieldIsNull) {
    TestDatabase db(folder.path());
    // One changed row is expected because the table holds a single profile. The two columns belong
    // to boxes 2 and 8.
    ASSERT_EQ(db.exec(QStringLiteral("UPDATE tblConfig SET Add2 = NULL, Phone2 = NULL;")), 1);
    frmUpdateConfig* form = openUpdate();
    Type(form, kTyped);
    // Refresh skips a box whose field is null, so "Suite 4" has to survive. Box 8 is left empty
    // for the same reason: Refresh would not empty it, and the expected list has nothing there.
    Box(form, 2)->setText(QStringLiteral("Suite 4"));
    Box(form, 8)->setText(QString());
    Button(form, "cmdRefresh")->click();
    QStringList expected = sampleProfile();
    expected[2] = QStringLiteral("Suite 4");
    EXPECT_EQ(Shown(form), expected);
}

TEST_F(UpdateFormTest, ExitClosesWithoutAskingOrStoring) {
    QPointer<frmUpdateConfig> form = openUpdate();
    Box(form, 0)->setText(QStringLiteral("Tidewater Clinic"));
    Button(form, "cmdExit")->click();
    // Delivers the pending delete so that the QPointer can turn null. The unsaved name must then
    // be found neither in the table nor in the global company name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(prompt.count(), 0);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 0);
    EXPECT_EQ(TestDatabase(folder.path()).profileRows(), QList<QStringList>{sampleProfile()});
    EXPECT_EQ(strCompany, QStringLiteral("Harbour View Clinic"));
}
