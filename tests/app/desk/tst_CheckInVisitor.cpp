/*
 * Drives the check-in form by keys and clicks on widgets found by object name, then reads the
 * outcome in three places: the recorded prompts, the register and the form itself. A test starts
 * with the form shown over an empty register and the clock at 10:30:00 on 17 December 2026, so the
 * first visit stored is V-1. Answers to the questions must be queued before save(), because they
 * are asked while the click is being handled. Two parameterised fixtures run tables of refused
 * entries and of mileage texts through the same steps.
 */
#include "DeskTestSupport.h"

#include "common/ProgramGlobals.h"
#include "desk/frmCheckInVisitor.h"
#include "reports/ReportCommands.h"

#include "core/JetDate.h"
#include "core/Prompt.h"
#include "report/PrinterCheck.h"
#include "widgets/BusyCursor.h"
#include "widgets/MessageBoxPrompt.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <functional>
#include <map>

using tb::PromptAnswer;
using tb::PromptIcon;

namespace {

// What a clerk types, box by box (txtBox index -> text), plus the reason typed over the drop-down.
using Entries = std::map<int, QString>;

// The required boxes and nothing else; the required reason comes from the drop-down, which starts
// at "Delivery". The last name and the state are in lower case on purpose, so that a stored
// O'BRIEN or IL shows the conversion. Tests change or erase single entries to get a faulty
// visitor.
Entries validVisitor() {
    return {{1, QStringLiteral("Pat")},
            {3, QStringLiteral("o'brien")},
            {6, QStringLiteral("Springfield")},
            {7, QStringLiteral("il")},
            {13, QStringLiteral("Accounts")}};
}

} // namespace

// Holds the form in a QPointer because the form deletes itself when it closes; the pointer then
// turns null and tests can ask whether the form is still there.
class CheckInTest : public DeskTest {
protected:
    // The base set-up has to come first: the form shows the company name as its header when it
    // loads, and the company is set there.
    void SetUp() override {
        DeskTest::SetUp();
        form = new frmCheckInVisitor;
        form->setAttribute(Qt::WA_DeleteOnClose);
        showActive(form);
    }
    void TearDown() override {
        // Deleting null is harmless, so this also serves tests in which the form has already
        // closed and gone. The form goes before the base class releases the data object.
        delete form.data();
        DeskTest::TearDown();
    }

    QLineEdit* box(int i) const { return form->findChild<QLineEdit*>(QStringLiteral("txtBox%1").arg(i)); }
    QComboBox* reason() const { return form->findChild<QComboBox*>(QStringLiteral("cboBox")); }
    QTimeEdit* timBox() const { return form->findChild<QTimeEdit*>(QStringLiteral("timBox")); }
    QDateEdit* datBox() const { return form->findChild<QDateEdit*>(QStringLiteral("datBox")); }
    QPushButton* button(const char* name) const {
        return form->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // The map hands out the boxes in rising index order, whatever order the entries were written
    // in. Text is added to what a box already holds, since nothing is cleared first; a box typed
    // into twice must have been emptied in between.
    void type(const Entries& entries) {
        for (const auto& [index, text] : entries) {
            box(index)->setFocus();
            typeText(box(index), text);
        }
    }
    void typeReason(const QString& text) {
        // The drop-down already holds a reason, so it is emptied first. With an empty text the box
        // stays blank, which is how the ReasonEmpty row gets its fault.
        reason()->lineEdit()->selectAll();
        QTest::keyClick(reason()->lineEdit(), Qt::Key_Delete);
        typeText(reason()->lineEdit(), text);
    }
    // The click is handled before this returns, including the prompts it raises, so results can be
    // checked on the next line.
    void save() { QTest::mouseClick(button("cmdSave"), Qt::LeftButton); }

    QPointer<frmCheckInVisitor> form;
};

TEST_F(CheckInTest, LoadsWithCaptionHeaderReasonsAndNow) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tallowbrook   3.0.0   Harbour Lane Clinic"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblHeader"))->text(), strCompany);
    // The labels are gathered by text alone, so the check covers their wording, blanks included,
    // but not their place or number.
    QStringList shown;
    for (QLabel* label : form->findChildren<QLabel*>())
        shown << label->text();
    for (const char* text :
         {"Check  In  New  Visitor", " * ", " Required", " Company Name", " * First Name",
          " Middle Name / Initial", " Miles Traveled  (1-Way)", " * Reason For Visit",
          " * Visiting (Person / Dept)", " * Time Checked In", " * Date Checked In", " Badge Number"})
        EXPECT_TRUE(shown.contains(QString::fromLatin1(text))) << text;

    QStringList items;
    for (int i = 0; i < reason()->count(); ++i)
        items << reason()->itemText(i);
    // Comparing whole lists fixes the order and the number too: fourteen reasons in alphabetical
    // order, except that Other stands last.
    EXPECT_EQ(items, (QStringList{"Delivery", "Event", "Maintenance", "Meeting", "Opening", "Party",
                                  "Personal Visit", "Pick Up", "Promotional", "Review", "Sales Call",
                                  "Service Call", "Tour", "Other"}));
    EXPECT_EQ(reason()->currentText(), QStringLiteral("Delivery"));
    EXPECT_TRUE(reason()->isEditable());
    EXPECT_EQ(reason()->insertPolicy(), QComboBox::NoInsert);
    EXPECT_EQ(datBox()->date(), QDate(2026, 12, 17));
    EXPECT_EQ(timBox()->time(), QTime(10, 30, 0));
    EXPECT_EQ(QApplication::focusWidget(), box(0));
    EXPECT_EQ(button("cmdSave")->text(), QStringLiteral("&Save"));
    EXPECT_EQ(button("cmdSave")->toolTip(),
              QStringLiteral(" Saves information and marks visitor as Checked In"));
    EXPECT_EQ(button("cmdCancel")->toolTip(), QStringLiteral(" Clears all fields and resets the form "));
    EXPECT_EQ(button("cmdExit")->text(), QStringLiteral("e&Xit"));
    // Depth zero means that each busy cursor set during loading was taken back; the later tests
    // check the same after a save, on failing paths as well.
    EXPECT_EQ(tb::BusyCursor::depth(), 0);
}

TEST_F(CheckInTest, TabWalksTheEntriesInTheirOrder) {
    const QStringList order = {"txtBox0",  "txtBox1",   "txtBox2",  "txtBox3", "txtBox4",  "txtBox5",
                               "txtBox6",  "txtBox7",   "txtBox8",  "txtBox9", "txtBox10", "txtBox11",
                               "txtBox12", "cboBox",    "txtBox13", "timBox",  "datBox",   "txtBox14",
                               "cmdSave",  "cmdCancel", "cmdExit"};
    box(0)->setFocus();
    // Starts at 1 because box 0 already has the focus; each Tab must lead to the next name. A
    // QDateTimeEdit by itself uses Tab to step through its sections, such as from hours to
    // minutes, so this also checks that a single Tab leaves timBox and datBox.
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // The pickers and the drop-down pass the focus to their inner editor.
        while (focus && focus->objectName().isEmpty())
            focus = focus->parentWidget();
        ASSERT_TRUE(focus);
        EXPECT_EQ(focus->objectName(), order[i]) << "after " << order[i - 1].toStdString();
    }
}

TEST_F(CheckInTest, EveryBoxStopsAtItsLimitWhenTypingAndPasting) {
    const std::pair<int, int> limits[] = {{0, 70},  {1, 35},  {2, 35}, {3, 35},  {4, 35},
                                          {5, 35},  {6, 35},  {7, 35}, {8, 25},  {9, 35},
                                          {10, 25}, {11, 45}, {12, 6}, {13, 35}, {14, 25}};
    // Longer than the largest limit, 70, even with the three extra keys typed below, so both
    // typing and pasting run over in each box.
    const QString longText = QString(80, QLatin1Char('x'));
    for (const auto& [index, limit] : limits) {
        SCOPED_TRACE(index);
        // Three keys too many: box 12 with its limit of 6 is sent nine characters and must keep
        // six.
        QTest::keyClicks(box(index), longText.left(limit + 3));
        EXPECT_EQ(box(index)->text().size(), limit);
        // Without this the paste would meet a box that is already full, and the size would be
        // right even if pasting ignored the limit.
        box(index)->clear();
        QApplication::clipboard()->setText(longText);
        box(index)->setFocus();
        QTest::keyClick(box(index), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box(index)->text().size(), limit);
    }
    EXPECT_EQ(box(12)->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
}

TEST_F(CheckInTest, EnterMovesOnAndIsSwallowed) {
    // Boxes 12, 13 and 14 are the cases where the next stop is not the next box number: the
    // drop-down, the time picker and the Save button come in between, as they do for Tab.
    const std::pair<int, const char*> moves[] = {
        {0, "txtBox1"}, {5, "txtBox6"}, {11, "txtBox12"}, {12, "cboBox"}, {13, "timBox"}, {14, "cmdSave"},
    };
    for (const auto& [from, to] : moves) {
        SCOPED_TRACE(from);
        box(from)->setText(QStringLiteral("ab"));
        box(from)->setFocus();
        QTest::keyClick(box(from), Qt::Key_Return);
        QWidget* focus = QApplication::focusWidget();
        while (focus && focus->objectName().isEmpty())
            focus = focus->parentWidget();
        ASSERT_TRUE(focus);
        EXPECT_EQ(focus->objectName(), QString::fromLatin1(to));
        // The text must be unchanged: Enter neither adds a character nor replaces what was there.
        EXPECT_EQ(box(from)->text(), QStringLiteral("ab"));
    }
    // Any other key is typed as it is, without a change of case.
    QTest::keyClicks(box(3), QStringLiteral("mcDonald"));
    EXPECT_EQ(box(3)->text(), QStringLiteral("mcDonald"));
    // Enter in box 14 only moves to the Save button. Had it pressed the button, the missing first
    // name would have raised a message.
    EXPECT_EQ(prompt.count(), 0);
}

// One refused save: what is changed in an otherwise valid visitor, the message expected and the
// object name of the widget that must have the focus afterwards. The rows are filled by position,
// so a member added in the middle shifts the values of the table.
struct ValidationCase {
    const char* name;
    Entries changes;          // over validVisitor(); an empty text leaves the box empty
    const char* reason;       // typed over the drop-down; nullptr keeps "Delivery"
    int timeAheadSeconds = 0; // the time picker against the clock
    int dateOffsetDays = 0;   // the date picker against today
    const char* message;
    const char* focus;
};

// CheckInTest already derives from the test class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class CheckInValidationTest : public CheckInTest, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(CheckInValidationTest, RefusesWithTheFirstFailingCheckAndStoresNothing) {
    const ValidationCase& c = GetParam();
    Entries entries = validVisitor();
    for (const auto& [index, text] : c.changes)
        entries[index] = text;
    type(entries);
    if (c.reason)
        typeReason(QString::fromUtf8(c.reason));
    // An offset of 0 sets the picker to exactly the clock's time, and that must pass: otherwise
    // the DateTomorrow row would show the time message instead of the date message. An offset of
    // 60 gives 10:31:00 and is refused.
    timBox()->setTime(QTime(10, 30, 0).addSecs(c.timeAheadSeconds));
    datBox()->setDate(QDate(2026, 12, 17).addDays(c.dateOffsetDays));

    save();

    // Exactly one prompt, also for rows with several faults: the checks stop at the first failure.
    ASSERT_EQ(prompt.count(), 1) << promptTexts(prompt).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompt.last().text, QString::fromUtf8(c.message));
    EXPECT_EQ(prompt.last().title, QStringLiteral("Tallowbrook"));
    EXPECT_EQ(prompt.last().icon, PromptIcon::Exclamation);
    EXPECT_EQ(prompt.last().buttons, tb::PromptButtons::Ok);
    QWidget* focus = QApplication::focusWidget();
    while (focus && focus->objectName().isEmpty())
        focus = focus->parentWidget();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->objectName(), QString::fromLatin1(c.focus));
    // visitCount gives -1 when the register cannot be read, so 0 also shows that the reading
    // worked.
    EXPECT_EQ(visitCount(), 0);
    // The entries stay (trimmed) for the clerk to put right.
    EXPECT_EQ(box(1)->text(), entries[1].trimmed());
    EXPECT_EQ(tb::BusyCursor::depth(), 0);
}

// Three rows with several faults fix the order of the checks. SeveralMissingGiveTheFirst puts the
// last name before city, reason and person visited; RequiredBeforeTime puts the required entries
// before time and date; TimeAndDateWrong puts the time before the date. The first member becomes
// part of the test's name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckInValidationTest,
    ::testing::Values(
        ValidationCase{
            "FirstNameMissing", {{1, ""}}, nullptr, 0, 0, "Enter visitor's First Name ", "txtBox1"},
        ValidationCase{
            "FirstNameBlanks", {{1, "   "}}, nullptr, 0, 0, "Enter visitor's First Name ", "txtBox1"},
        ValidationCase{"LastNameBlanks", {{3, "  "}}, nullptr, 0, 0, "Enter visitor's Last Name ", "txtBox3"},
        ValidationCase{"CityMissing", {{6, ""}}, nullptr, 0, 0, "Enter visitor's City Name ", "txtBox6"},
        ValidationCase{
            "StateBlanks", {{7, " "}}, nullptr, 0, 0, "Enter visitor's State or Province Name ", "txtBox7"},
        ValidationCase{"ReasonEmpty", {}, "", 0, 0, "Select or enter reason for this visit ", "cboBox"},
        ValidationCase{"ReasonBlanks", {}, "   ", 0, 0, "Select or enter reason for this visit ", "cboBox"},
        ValidationCase{"VisitingBlanks",
                       {{13, "    "}},
                       nullptr,
                       0,
                       0,
                       "Enter person or department being visited ",
                       "txtBox13"},
        ValidationCase{"TimeOneMinuteAhead",
                       {},
                       nullptr,
                       60,
                       0,
                       "Check In Time is later than the current time ",
                       "timBox"},
        ValidationCase{
            "DateTomorrow", {}, nullptr, 0, 1, "Check In Date is later than the current date ", "datBox"},
        ValidationCase{
            "DateYesterday", {}, nullptr, 0, -1, "Check In Date is earlier than the current date ", "datBox"},
        ValidationCase{"TimeAndDateWrong",
                       {},
                       nullptr,
                       60,
                       1,
                       "Check In Time is later than the current time ",
                       "timBox"},
        ValidationCase{"SeveralMissingGiveTheFirst",
                       {{3, ""}, {6, ""}, {13, ""}},
                       "",
                       0,
                       0,
                       "Enter visitor's Last Name ",
                       "txtBox3"},
        ValidationCase{"RequiredBeforeTime",
                       {{13, ""}},
                       nullptr,
                       60,
                       -1,
                       "Enter person or department being visited ",
                       "txtBox13"}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

// The picker is one second ahead of the clock, the smallest lead it can show in whole seconds. The
// clock starts to step only just before the save, so readings made while typing cannot use up that
// second.
TEST_F(CheckInTest, TimeIsCheckedAgainstOneReadingOfTheClock) {
    type(validVisitor());
    timBox()->setTime(QTime(10, 30, 1));
    // Every reading moves the clock on a second: a second reading for the time check would let 10:30:01
    // pass, the one reading after the required entries does not.
    clock.setStep(1000);
    save();
    ASSERT_GE(prompt.count(), 1);
    EXPECT_EQ(prompt.requests().first().text,
              QStringLiteral("Check In Time is later than the current time "));
}

// Only the first name is typed again before the second save. The city message therefore also shows
// that the other boxes kept their text: a lost last name would have been reported before the city.
TEST_F(CheckInTest, SecondSaveAfterAFixShowsTheNextMessage) {
    Entries entries = validVisitor();
    entries.erase(1);
    entries.erase(6);
    type(entries);
    save();
    type({{1, QStringLiteral("Pat")}});
    save();
    EXPECT_EQ(promptTexts(prompt),
              (QStringList{"Enter visitor's First Name ", "Enter visitor's City Name "}));
}

// One mileage text with its outcome. The stored number counts only when errorText is null; in the
// error rows it is a filler.
struct MilesCase {
    const char* typed;
    int stored;            // when it is stored
    const char* errorText; // the message when it is not
};

class CheckInMilesTest : public CheckInTest, public ::testing::WithParamInterface<MilesCase> {};

TEST_P(CheckInMilesTest, MilesAreConvertedOrTheSaveEnds) {
    const MilesCase& c = GetParam();
    Entries entries = validVisitor();
    entries[12] = QString::fromUtf8(c.typed);
    type(entries);
    // Both answers are queued for every row. In the error rows the save ends before either
    // question, and the error text is the only prompt.
    prompt.answer(PromptAnswer::No); // another visitor?
    prompt.answer(PromptAnswer::No); // the profile?
    save();
    if (c.errorText) {
        ASSERT_EQ(prompt.count(), 1);
        EXPECT_EQ(prompt.last().text, QString::fromUtf8(c.errorText));
        // No icon here, unlike the exclamation mark of the refused entries: a text that cannot be
        // converted is reported as an error, not as a failed check.
        EXPECT_EQ(prompt.last().icon, PromptIcon::None);
        EXPECT_EQ(prompt.last().title, QStringLiteral("Tallowbrook"));
        EXPECT_EQ(visitCount(), 0);
        ASSERT_TRUE(form);
        EXPECT_EQ(box(12)->text(), QString::fromUtf8(c.typed).trimmed());
        // Still in lower case: the conversion to O'BRIEN is not written back into the box when the
        // save fails.
        EXPECT_EQ(box(3)->text(), QStringLiteral("o'brien"));
    } else {
        ASSERT_EQ(visitCount(), 1);
        EXPECT_EQ(storedField(QStringLiteral("V-1"), QStringLiteral("Miles")).toInt(), c.stored);
    }
    EXPECT_EQ(tb::BusyCursor::depth(), 0);
}

// Halves go to the even neighbour, so 2.5 is stored as 2 but 3.5 as 4. The range is that of a
// signed 16-bit number: 32767 is the last value accepted, while 40000 and -32769 overflow. An
// empty box counts as 0, blanks around a number are ignored and a negative number is accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckInMilesTest,
    ::testing::Values(
        MilesCase{"", 0, nullptr}, MilesCase{"12", 12, nullptr}, MilesCase{"2.5", 2, nullptr},
        MilesCase{"3.5", 4, nullptr}, MilesCase{"-1", -1, nullptr}, MilesCase{" 7 ", 7, nullptr},
        MilesCase{"32767", 32767, nullptr},
        MilesCase{"40000", 0, "Error 6  Overflow: Miles Traveled must lie between -32768 and 32767"},
        MilesCase{"-32769", 0, "Error 6  Overflow: Miles Traveled must lie between -32768 and 32767"},
        MilesCase{"twelve", 0, "Error 13  Type mismatch: Miles Traveled must be a number"},
        MilesCase{"1.2.3", 0, "Error 13  Type mismatch: Miles Traveled must be a number"}));

TEST_F(CheckInTest, IdentifierFollowsTheLargestId) {
    // An empty register gives V-1.
    type(validVisitor());
    // Yes keeps the form open, which the second check-in below needs.
    prompt.answer(PromptAnswer::Yes); // another visitor
    prompt.answer(PromptAnswer::No);  // no profile
    save();
    EXPECT_EQ(storedField(QStringLiteral("V-1"), QStringLiteral("LName")).toString(),
              QStringLiteral("O'BRIEN"));

    // Sixteen more visits make the largest ID 17; the next check-in is V-18.
    for (int i = 2; i <= 17; ++i)
        seed({QStringLiteral("V-%1").arg(i), QStringLiteral("SEED%1").arg(i), QStringLiteral("Sam"), "", ""});
    // The form was emptied by the Yes above, so the same entries can be typed again without being
    // added to old text.
    type(validVisitor());
    prompt.answer(PromptAnswer::No);
    prompt.answer(PromptAnswer::No);
    save();
    // One visit from the form, sixteen seeded, one more from the form.
    EXPECT_EQ(visitCount(), 18);
    // storedField gives an invalid value when no visit has the identifier, so this alone shows
    // that V-18 exists.
    EXPECT_TRUE(storedField(QStringLiteral("V-18"), QStringLiteral("FullName")).isValid());
}

TEST_F(CheckInTest, SaveStoresEveryEntryWithItsCasingAndAsksTheRightQuestions) {
    // Each box gets a text of its own, so that an entry stored in the wrong field shows. The mixed
    // case and the blanks around Accounts are there to be changed by the save.
    Entries entries = {{0, "Acme Tools"},
                       {1, "Pat"},
                       {2, ""},
                       {3, "o'brien"},
                       {4, "12 Elm St"},
                       {5, "Suite 4"},
                       {6, "Springfield"},
                       {7, "il"},
                       {8, "62704-ab"},
                       {9, "usa"},
                       {10, "555-0100"},
                       {11, "Pat.OBrien@Example.COM"},
                       {12, "15"},
                       {13, "  Accounts  "},
                       {14, "b-12x"}};
    type(entries);
    // A reason that is not in the drop-down list must be stored as typed.
    typeReason(QStringLiteral("Interview"));
    prompt.answer(PromptAnswer::No); // another visitor?
    prompt.answer(PromptAnswer::No); // the profile?
    save();

    ASSERT_EQ(prompt.count(), 2) << promptTexts(prompt).join(QLatin1Char('|')).toStdString();
    const tb::PromptRequest& saved = prompt.requests()[0];
    // The question names the visitor as stored, with the last name in upper case, and leaves no
    // blank behind the first name when the middle name is empty.
    EXPECT_EQ(saved.text, QStringLiteral("O'BRIEN, Pat is now Checked In! \r\n\r\nDo you want to check in "
                                         "another Visitor? "));
    EXPECT_EQ(saved.title, QStringLiteral("Record Saved Successfully"));
    EXPECT_EQ(saved.icon, PromptIcon::Question);
    EXPECT_EQ(saved.buttons, tb::PromptButtons::YesNo);
    // No is the default, so pressing Enter by habit does not start another check-in.
    EXPECT_EQ(saved.defaultButton, PromptAnswer::No);
    EXPECT_EQ(prompt.requests()[1].text, kProfileQuestion);

    // The entries are treated in different ways. Last name, state, zip, country and badge go to
    // upper case, the e-mail goes to lower case, Accounts loses its outer blanks, and company,
    // first name, address and city keep their casing.
    const std::pair<const char*, const char*> stored[] = {
        {"VisitorID", "V-1"},
        {"Company", "Acme Tools"},
        {"FName", "Pat"},
        {"MName", ""},
        {"LName", "O'BRIEN"},
        {"Add1", "12 Elm St"},
        {"Add2", "Suite 4"},
        {"City", "Springfield"},
        {"State", "IL"},
        {"Zip", "62704-AB"},
        {"Country", "USA"},
        {"Phone1", "555-0100"},
        {"Email", "pat.obrien@example.com"},
        {"Reason", "Interview"},
        {"Visiting", "Accounts"},
        {"Badge", "B-12X"},
        {"FullName", "O'BRIEN, Pat"},
        {"CheckedOut", "NO"},
    };
    for (const auto& [field, value] : stored)
        EXPECT_EQ(storedField(QStringLiteral("V-1"), QString::fromLatin1(field)).toString(),
                  QString::fromUtf8(value))
            << field;
    EXPECT_EQ(storedField(QStringLiteral("V-1"), QStringLiteral("Miles")).toInt(), 15);
    // Day and time are stored in two fields, so each is compared with a value that has only its
    // own half.
    EXPECT_EQ(storedField(QStringLiteral("V-1"), QStringLiteral("CheckInDate")).toDateTime(),
              tb::JetDate::dateOnly(QDate(2026, 12, 17)));
    EXPECT_EQ(storedField(QStringLiteral("V-1"), QStringLiteral("CheckInTime")).toDateTime(),
              tb::JetDate::timeOnly(QTime(10, 30, 0)));

    // No: the form closes after the profile question.
    QTest::qWait(0);
    // A form that deletes itself on closing does so by a deferred delete, which is not carried out
    // by ordinary event processing at this level; it has to be asked for by type. The check below
    // accepts a form that is gone or merely hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull() || !form->isVisible());
    EXPECT_EQ(tb::BusyCursor::depth(), 0);
}

TEST_F(CheckInTest, YesClearsTheFormForTheNextVisitorAndStillOffersTheProfile) {
    type(validVisitor());
    // Fills two optional boxes as well, so that the clearing has more than the required entries to
    // remove.
    type({{0, QStringLiteral("Acme")}, {12, QStringLiteral("3")}});
    typeReason(QStringLiteral("Interview"));
    datBox()->setDate(QDate(2026, 12, 17));
    // Sets a time that differs from the clock. With the clock moved on five minutes, only a form
    // that reads it afresh shows 10:35; 10:00 would be the old entry and 10:30 the time of
    // loading.
    timBox()->setTime(QTime(10, 0, 0));
    clock.advance(5 * 60 * 1000);
    QStringList boxesDuringProfile;
    // The callback runs while a question is being asked, so it sees the boxes at that moment.
    // Looking after save() could not tell whether the form was cleared before or after the profile
    // question.
    prompt.onAsk([&](const tb::PromptRequest& request) {
        if (request.text == kProfileQuestion)
            for (int i = 0; i < 15; ++i)
                boxesDuringProfile << box(i)->text();
    });
    prompt.answer(PromptAnswer::Yes);
    prompt.answer(PromptAnswer::No);
    save();

    ASSERT_EQ(promptTexts(prompt).size(), 2);
    EXPECT_EQ(prompt.requests()[1].text, kProfileQuestion);
    // The form was cleared before the profile question came.
    EXPECT_EQ(boxesDuringProfile, QStringList(15, QString()));
    // The form must still exist after Yes, before its widgets are looked at.
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(reason()->currentText(), QStringLiteral("Delivery"));
    EXPECT_EQ(timBox()->time(), QTime(10, 35, 0));
    EXPECT_EQ(QApplication::focusWidget(), box(0));
    EXPECT_EQ(visitCount(), 1);
    EXPECT_EQ(tb::BusyCursor::depth(), 0);
}

TEST_F(CheckInTest, CancelClearsAndExitClosesWithoutSaving) {
    type(validVisitor());
    typeReason(QStringLiteral("Interview"));
    // Moves the clock on so that the time picker shows whether Cancel reads it again: 10:31 rather
    // than the 10:30 of loading.
    clock.advance(60 * 1000);
    QTest::mouseClick(button("cmdCancel"), Qt::LeftButton);
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(box(i)->text().isEmpty()) << i;
    EXPECT_EQ(reason()->currentText(), QStringLiteral("Delivery"));
    EXPECT_EQ(timBox()->time(), QTime(10, 31, 0));
    EXPECT_EQ(QApplication::focusWidget(), box(0));

    // Fills the form again so that Exit has entries to throw away; no prompt may ask about them
    // and no visit may be stored.
    type(validVisitor());
    QTest::mouseClick(button("cmdExit"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull() || !form->isVisible());
    EXPECT_EQ(prompt.count(), 0);
    EXPECT_EQ(visitCount(), 0);
}

// Goes through both ways of typing: the apostrophes and plain letters as keys, the accented and
// Chinese characters as input method commits.
TEST_F(CheckInTest, NamesWithAccentsApostrophesAndCjkAreStoredExactly) {
    const QString first = QStringLiteral("Zoë-Åsa d'Arcy Müller Ñúñez Øster 林"); // 35 characters
    // The first name fills its box to the limit of 35, so a box that counted accented characters
    // as more than one would cut it short.
    ASSERT_EQ(first.size(), 35);
    const QString last = QStringLiteral("山田太郎 o'neil-éàè");
    Entries entries = validVisitor();
    entries[1] = first;
    entries[3] = last;
    type(entries);
    prompt.answer(PromptAnswer::No);
    prompt.answer(PromptAnswer::No);
    save();
    EXPECT_EQ(storedField(QStringLiteral("V-1"), QStringLiteral("FName")).toString(), first);
    // Upper case changes the accented letters too, é to É, and leaves the Chinese characters as
    // they are. The first name keeps its casing in both fields.
    EXPECT_EQ(storedField(QStringLiteral("V-1"), QStringLiteral("LName")).toString(), last.toUpper());
    EXPECT_EQ(storedField(QStringLiteral("V-1"), QStringLiteral("FullName")).toString(),
              last.toUpper() + QStringLiteral(", ") + first);
    EXPECT_TRUE(prompt.requests()[0].text.startsWith(last.toUpper() + QStringLiteral(", ") + first +
                                                     QStringLiteral(" is now Checked In! ")));
}

// The entries are valid and the file goes only after the form has loaded, so the save gets past
// its checks and fails at the register.
TEST_F(CheckInTest, ADatabaseThatDisappearedKeepsTheEntries) {
    type(validVisitor());
    ASSERT_TRUE(QFile::remove(folder.databaseFile()));
    save();
    const QStringList texts = promptTexts(prompt);
    ASSERT_FALSE(texts.isEmpty());
    // The form's own message comes last.
    EXPECT_EQ(prompt.last().text, QStringLiteral("Visitor was NOT Checked In! "));
    EXPECT_EQ(prompt.last().title, QStringLiteral(" ERROR"));
    EXPECT_EQ(prompt.last().icon, PromptIcon::Critical);
    // The library reported its own failures first.
    EXPECT_GE(texts.size(), 2);
    // The form stays open with the entries as typed, so the clerk can try again.
    ASSERT_TRUE(form);
    EXPECT_EQ(box(3)->text(), QStringLiteral("o'brien"));
    EXPECT_EQ(box(13)->text(), QStringLiteral("Accounts"));
    EXPECT_EQ(tb::BusyCursor::depth(), 0);
}

// Runs the save with real message boxes. Each box blocks save() in an event loop of its own, so
// the answers have to come from a timer that fires inside that loop.
TEST_F(CheckInTest, RealMessageBoxesShowAndAnswer) {
    tb::MessageBoxPrompt boxes;
    // The service now points to a local object, so the scripted prompt has to be put back before
    // this test returns.
    tb::setPromptService(&boxes);
    QStringList seen;
    // A std::function, because the lambda passes itself to the next timer; a plain lambda held by
    // auto could not name itself.
    std::function<void()> answer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // No box is open yet: looks again in 10 ms.
        if (!box) {
            QTimer::singleShot(10, answer);
            return;
        }
        seen << box->windowTitle() + QLatin1Char('|') + box->text();
        // The validation message offers OK; the two questions are answered No.
        QAbstractButton* button = box->button(QMessageBox::No);
        if (!button)
            button = box->button(QMessageBox::Ok);
        button->click();
        // Three boxes are expected. After the first, the timer is set again and finds the second
        // box during the second save; after the third it is not set again, so no timer is left
        // looking for a box.
        if (seen.size() < 3)
            QTimer::singleShot(10, answer);
    };
    QTimer::singleShot(10, answer);
    save(); // nothing entered: the first-name message
    type(validVisitor());
    save(); // saved: the success question and the profile question
    tb::setPromptService(&prompt);
    EXPECT_EQ(seen, (QStringList{"Tallowbrook|Enter visitor's First Name ",
                                 "Record Saved Successfully|O'BRIEN, Pat is now Checked In! \r\n\r\nDo you "
                                 "want to check in another Visitor? ",
                                 "Tallowbrook|" + kProfileQuestion}));
    EXPECT_EQ(visitCount(), 1);
}

TEST_F(CheckInTest, ProfileAnsweredYesShowsThePreviewOfTheNewVisit) {
    // The report engine opens the register relative to the current folder, which start-up sets.
    QDir::setCurrent(folder.path());
    // Reports a printer as present, so the outcome does not depend on the machine the test runs
    // on. The guard takes the probe away again even when an assertion ends the test early.
    tb::report::setPrinterProbe([] { return true; });
    auto restore = qScopeGuard([] { tb::report::setPrinterProbe(nullptr); });
    type(validVisitor());
    // Yes to another visitor clears the form before the profile question, so the preview has to
    // come from the stored visit and not from the boxes.
    prompt.answer(PromptAnswer::Yes); // another visitor: the form stays
    prompt.answer(PromptAnswer::Yes); // print the profile
    save();
    EXPECT_EQ(promptTexts(prompt),
              (QStringList{"O'BRIEN, Pat is now Checked In! \r\n\r\nDo you want to check in "
                           "another Visitor? ",
                           kProfileQuestion}));
    auto* preview = ReportCommands::OpenPreview(QStringLiteral("rptInProfile"));
    ASSERT_NE(preview, nullptr);
    ReportCommands::ReleaseReports();
    EXPECT_EQ(tb::BusyCursor::depth(), 0);
}

TEST_F(CheckInTest, InAChildWindowTheFormCannotBeMaximised) {
    QMdiArea area;
    // The form from SetUp was already shown as a window of its own, so a new one is made for the
    // MDI area. The area takes ownership of it and destroys it at the end of the test; the
    // QPointer is then null when TearDown deletes it.
    delete form.data();
    form = new frmCheckInVisitor;
    QMdiSubWindow* window = area.addSubWindow(form);
    area.show();
    window->show();
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    const QSize before = form->size();
    // The child window is made 200 pixels larger each way, and the form inside must keep its size.
    window->resize(window->size() + QSize(200, 200));
    EXPECT_EQ(form->size(), before);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdExit")), Qt::LeftButton);
    // Exit has to close the surrounding child window too, not leave an empty frame in the area.
    EXPECT_FALSE(window->isVisible());
}
