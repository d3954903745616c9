/*
 * Tests the form that purges visitor records, either one picked visit at a time or every visit
 * checked out before a date. The tests start from the same five stored visits, whose check-out
 * dates sit around one fixed cut-off, with the form already shown. Typically a test picks a row,
 * queues the answers to the coming questions and clicks a button, then compares the recorded
 * questions, the form's list and the rows read back from the database. Answers must be queued
 * before the click, because the questions are asked while the click is being handled.
 */
#include "FormTestSupport.h"
#include "ModalAnswers.h"
#include "TestDatabase.h"
#include "VisitorSchema.h"

#include "common/ProgramGlobals.h"
#include "common/ReasonListIndex.h"
#include "common/VisitorPickList.h"
#include "maintenance/frmDeleteVisitors.h"

#include "core/Formats.h"
#include "widgets/MessageBoxPrompt.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using tb::PromptAnswer;
using tb::PromptButtons;
using tb::PromptIcon;

namespace {

// Checked out the day before this date, on it, after it; one visitor still present.
const QDate kCutOff(2026, 6, 1);

// Makes the form the active window, because QApplication::focusWidget() is null while no window of
// the program is active. Tests that compare only form->focusWidget() can do without this, since
// that answers for the form even when it is inactive. The result of the wait is dropped, so a
// timeout shows up only in a later focus check.
void showActive(QWidget* form) {
    form->show();
    QApplication::setActiveWindow(form);
    form->activateWindow();
    (void)QTest::qWaitForWindowActive(form);
}

// Turns a list of ids into one string such as "V-1 V-3", so that an expected set fits in a const
// char* of a parameter table. Order counts in the comparison: "V-3 V-1" would not match.
QString Ids(const QStringList& ids) {
    return ids.join(QLatin1Char(' '));
}

} // namespace

// The visits are stored before the form is made, so that the form finds them when it fills its
// list. V-1 left on 31 May 2026, V-2 on 1 June, V-4 on 2 January and V-5 on 3 June; V-3 has no
// check-out. The form is destroyed before the FormTest destructor runs, since derived members go
// first. The pointer list leads into the form and is of no use once the form is gone.
class PurgeFormTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        addVisit("V-1", "ADAMS", kCutOff.addDays(-2), kCutOff.addDays(-1));
        addVisit("V-2", "BAKER", kCutOff, kCutOff);
        addVisit("V-3", "CLARK", QDate(2025, 1, 1), QDate()); // never checked out
        addVisit("V-4", "DAVIS", QDate(2026, 1, 1), QDate(2026, 1, 2));
        addVisit("V-5", "EVANS", kCutOff.addDays(1), kCutOff.addDays(2));
        form = std::make_unique<frmDeleteVisitors>();
        form->show();
        list = form->lvVisitors();
    }

    QLabel* label(const QString& name) const { return form->findChild<QLabel*>(name); }
    QPushButton* button(const char* name) const { return form->findChild<QPushButton*>(QLatin1String(name)); }
    // Sorted, so that the checks don't depend on the order in which the list shows its rows.
    QStringList listedIds() const {
        QStringList ids;
        for (int row = 0; row < list->rowCount(); ++row)
            ids << list->cellText(row, 0);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Picks a visit as a click on its row does.
    void pick(const QString& visitorId) {
        for (int row = 0; row < list->rowCount(); ++row) {
            if (list->cellText(row, 0) != visitorId)
                continue;
            list->selectRow(row);
            list->ShowSelectedVisitor();
            return;
        }
        // FAIL leaves only this helper: the test is marked as failed, but its body runs on with
        // whatever was picked before.
        FAIL() << "not listed: " << visitorId.toStdString();
    }
    // Opens a new TestDatabase on each call, so the answer comes from the program folder and not
    // from anything the form keeps in memory.
    QStringList stored() { return TestDatabase(folder.path()).visitorIds(); }

    std::unique_ptr<frmDeleteVisitors> form;
    VisitorPickList* list = nullptr;
};

TEST_F(PurgeFormTest, ListsEveryVisitWithItsDateOutAndShowsThePick) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tallowbrook   3.0.0   Harbour View Clinic"));
    EXPECT_EQ(label("lblHeader")->text(), QStringLiteral("Harbour View Clinic"));
    EXPECT_EQ(label("Label1")->text(), QStringLiteral("Purge  Old  Visitor  Records"));
    const char* headings[][2] = {{"Label17", "Badge"},
                                 {"Label15", "Visitor"},
                                 {"Label13", "Company"},
                                 {"Label12", "Date Out"},
                                 {"Label11", "Time Out"}};
    for (auto& heading : headings)
        EXPECT_EQ(label(QLatin1String(heading[0]))->text(), QLatin1String(heading[1]));
    EXPECT_TRUE(label("lblID")->isHidden());
    EXPECT_EQ(list->objectName(), QStringLiteral("lvVisitors"));
    EXPECT_EQ(list->toolTip(), QStringLiteral(" Click to select a visitor record to purge "));
    EXPECT_EQ(button("cmdPurge")->text(), QStringLiteral("&Purge"));
    EXPECT_EQ(button("cmdPurge")->toolTip(),
              QStringLiteral(" Permanently remove the record from the database "));
    EXPECT_EQ(button("cmdCancel")->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(button("cmdCancel")->toolTip(), QStringLiteral(" Clears all fields and resets the form "));
    EXPECT_EQ(button("cmdExit")->text(), QStringLiteral("e&Xit"));
    // In a Qt dialog Enter can press a default button from another field, so both flags have to
    // stay off on buttons that delete records.
    for (const char* name : {"cmdPurge", "cmdCancel", "cmdExit", "cmdPurgeBefore"})
        EXPECT_FALSE(button(name)->isDefault() || button(name)->autoDefault()) << name;
    // A year back from today is offered for the dated purge.
    EXPECT_EQ(form->findChild<QDateEdit*>("datPurgeBefore")->date(), QDate(2025, 12, 17));

    EXPECT_EQ(listedIds(), (QStringList{"V-1", "V-2", "V-3", "V-4", "V-5"}));
    pick("V-1");
    EXPECT_EQ(label("lblID")->text(), QStringLiteral("V-1"));
    // These values come from addVisit: the badge is "B-" plus the id from its third character on,
    // so V-1 gives B-1, and the check-out time of 17:15 is shown as 05:15 PM.
    const QStringList shown{"B-1", "ADAMS, Pat", "Acme Freight", tb::Formats::shortDate(kCutOff.addDays(-1)),
                            "05:15 PM"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(label(QStringLiteral("lblData%1").arg(i))->text(), shown.at(i)) << i;
    // A visitor still present has no date or time out.
    pick("V-3");
    EXPECT_EQ(label("lblData3")->text(), QString());
    EXPECT_EQ(label("lblData4")->text(), QString());
}

// One case of the single purge. The form is expected to close only where a deletion is followed by
// No to the second question; declining the warning itself leaves it open.
struct OneAtATime {
    const char* name;
    const char* visitorId;
    PromptAnswer warning;  // the library's own question
    PromptAnswer another;  // "Do you want to delete another Visitor?"
    const char* remaining; // in the database and, while the form is open, in the list
    bool formOpen;
};

class PurgeOneAtATime : public PurgeFormTest, public ::testing::WithParamInterface<OneAtATime> {};

TEST_P(PurgeOneAtATime, RemovesExactlyThePickedVisit) {
    const OneAtATime& c = GetParam();
    pick(QLatin1String(c.visitorId));
    prompt.answer(c.warning);
    prompt.answer(c.another);
    button("cmdPurge")->click();

    // Entries 0 and 1 are read below, so the test has to stop here if fewer than two requests were
    // recorded.
    ASSERT_GE(prompt.count(), 2);
    EXPECT_EQ(prompt.requests().at(0).title, QStringLiteral("** WARNING **"));
    const tb::PromptRequest& after = prompt.requests().at(1);
    if (c.warning == PromptAnswer::Yes) {
        EXPECT_EQ(after.text,
                  QStringLiteral("Visitor Record Deleted! \r\n\r\nDo you want to delete another Visitor? "));
        EXPECT_EQ(after.title, QStringLiteral("Record Purged Successfully"));
        EXPECT_EQ(after.icon, PromptIcon::Question);
        EXPECT_EQ(after.buttons, PromptButtons::YesNo);
        EXPECT_EQ(after.defaultButton, PromptAnswer::No);
    } else {
        EXPECT_EQ(after.text, QStringLiteral("Visitor Was NOT Deleted! "));
        EXPECT_EQ(after.icon, PromptIcon::Exclamation);
        EXPECT_EQ(after.title, QStringLiteral("Tallowbrook"));
        EXPECT_EQ(label("lblID")->text(), QLatin1String(c.visitorId)); // the pick stays
    }
    EXPECT_EQ(Ids(stored()), QLatin1String(c.remaining));
    EXPECT_EQ(form->isVisible(), c.formOpen);
    // After the form has closed, only the database is compared.
    if (c.formOpen) {
        EXPECT_EQ(Ids(listedIds()), QLatin1String(c.remaining));
    }
}

// PresentVisitorAndStop shows that a single purge may remove a visitor who has not checked out,
// which the dated purge must not do. Declined expects all five visits to remain.
INSTANTIATE_TEST_SUITE_P(Maintenance, PurgeOneAtATime,
                         ::testing::Values(OneAtATime{"ConfirmedAndGoOn", "V-2", PromptAnswer::Yes,
                                                      PromptAnswer::Yes, "V-1 V-3 V-4 V-5", true},
                                           OneAtATime{"PresentVisitorAndStop", "V-3", PromptAnswer::Yes,
                                                      PromptAnswer::No, "V-1 V-2 V-4 V-5", false},
                                           OneAtATime{"Declined", "V-1", PromptAnswer::No, PromptAnswer::No,
                                                      "V-1 V-2 V-3 V-4 V-5", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PurgeFormTest, DeletingEveryVisitInTurnLeavesAnEmptyListOnAnOpenForm) {
    // Each round removes the first row and answers Yes to both questions, so the list shrinks from
    // five rows to none while the form stays open.
    while (list->rowCount() > 0) {
        list->selectRow(0);
        list->ShowSelectedVisitor();
        prompt.answer(PromptAnswer::Yes);
        prompt.answer(PromptAnswer::Yes);
        button("cmdPurge")->click();
        // Keeps the loop from running for ever if a purge leaves its row in place. Five good
        // rounds need about ten requests; a stuck row adding two per round reaches 42 in round 21
        // and ends the test.
        ASSERT_LE(prompt.count(), 40);
    }
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(stored(), QStringList());
    EXPECT_EQ(label("lblID")->text(), QString());
}

TEST_F(PurgeFormTest, PurgeWithNothingPickedIsRefusedBeforeAnyQuestion) {
    // Nothing picked yet, and again after Cancel has cleared a pick.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Drops what the first round recorded, so that the count is 1 in both rounds.
        prompt.clear();
        button("cmdPurge")->click();
        ASSERT_EQ(prompt.count(), 1);
        EXPECT_EQ(prompt.last().text, QStringLiteral("Select the visitor record to purge from the list. "));
        EXPECT_EQ(prompt.last().icon, PromptIcon::Exclamation);
        EXPECT_EQ(prompt.last().title, QStringLiteral("Tallowbrook"));
        EXPECT_EQ(form->focusWidget(), list);
        pick("V-4");
        button("cmdCancel")->click();
        EXPECT_EQ(label("lblID")->text(), QString());
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(label(QStringLiteral("lblData%1").arg(i))->text(), QString());
    }
    EXPECT_EQ(stored().size(), 5);
}

TEST_F(PurgeFormTest, APickThatVanishedMeanwhileIsReportedAndTheListRefilled) {
    // Nothing was purged here, so the search the clerk typed stays in force over the refill.
    form->findChild<QLineEdit*>(QStringLiteral("txtSearch"))->setText(QStringLiteral("s"));
    pick("V-4");
    {
        // A separate Visit object deletes V-4 behind the form's back while the form still has it
        // picked. That call asks its own warning, which needs the queued Yes, and prompt.clear()
        // afterwards takes the question out of the count.
        Visit elsewhere;
        prompt.answer(PromptAnswer::Yes);
        ASSERT_TRUE(elsewhere.PurgeVisitors(QStringLiteral("V-4")));
    }
    prompt.clear();
    button("cmdPurge")->click();
    ASSERT_EQ(prompt.count(), 1); // no warning question for a row that is not there
    EXPECT_EQ(prompt.last().text, QStringLiteral("This Visitor Record Is No Longer In The Database! "));
    EXPECT_EQ(prompt.last().icon, PromptIcon::Exclamation);
    EXPECT_EQ(label("lblID")->text(), QString());
    // The letter s occurs in ADAMS, DAVIS and EVANS. With V-4 gone the search leaves V-1 and V-5,
    // which makes 2 of the 4 visits still stored.
    EXPECT_EQ(Ids(listedIds()), QStringLiteral("V-1 V-5"));
    EXPECT_EQ(form->findChild<QLineEdit*>(QStringLiteral("txtSearch"))->text(), QStringLiteral("s"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblCount"))->text(), QStringLiteral("2 of 4"));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(PurgeFormTest, PurgeDeletesTheHighlightedRowHoweverTheHighlightMoved) {
    showActive(form.get());
    pick(QStringLiteral("V-1"));
    QTest::keyClick(list, Qt::Key_End); // the highlight goes to EVANS, and the pick with it
    EXPECT_EQ(label("lblID")->text(), QStringLiteral("V-5"));
    // The label lblData1 shows the name, which is column 2 of the list. Reading the row through
    // currentIndex() proves that the labels and the highlight agree after the key press.
    EXPECT_EQ(label("lblData1")->text(), list->cellText(list->currentIndex().row(), 2));
    prompt.answer(PromptAnswer::Yes);
    prompt.answer(PromptAnswer::No);
    QTest::mouseClick(button("cmdPurge"), Qt::LeftButton);
    EXPECT_EQ(Ids(stored()), QStringLiteral("V-1 V-2 V-3 V-4"));
}

TEST_F(PurgeFormTest, SearchThenEnterPicksTheRowShownAndMovesToPurge) {
    showActive(form.get());
    QLineEdit* search = form->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
    ASSERT_TRUE(search);
    // V-1 is picked first so that the search has a pick to drop: "dav" matches DAVIS alone and
    // hides the row of V-1.
    pick(QStringLiteral("V-1"));
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("dav"));
    // The pick is no longer shown, so nothing is picked.
    EXPECT_EQ(list->rowCount(), 1);
    EXPECT_TRUE(label("lblID")->text().isEmpty());
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblCount"))->text(), QStringLiteral("1 of 5"));
    // Enter in the search box picks the one row left and moves the focus to the purge button, so a
    // second Enter, sent to that button, starts the purge.
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(label("lblID")->text(), QStringLiteral("V-4"));
    EXPECT_EQ(QApplication::focusWidget(), button("cmdPurge"));
    prompt.answer(PromptAnswer::Yes);
    prompt.answer(PromptAnswer::Yes); // another: the form stays, ready for the next search
    QTest::keyClick(button("cmdPurge"), Qt::Key_Return);
    EXPECT_EQ(Ids(stored()), QStringLiteral("V-1 V-2 V-3 V-5"));
    // A completed purge clears the search, which brings the four remaining rows back and gives "4
    // of 4". This differs from a pick that had vanished, where nothing was purged and the search
    // text stays.
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(Ids(listedIds()), QStringLiteral("V-1 V-2 V-3 V-5"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblCount"))->text(), QStringLiteral("4 of 4"));
    EXPECT_TRUE(label("lblID")->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), search);
    // The next letters go to the search.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("eva"));
    EXPECT_EQ(Ids(listedIds()), QStringLiteral("V-5"));
}

TEST_F(PurgeFormTest, ExitClosesTheForm) {
    button("cmdExit")->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(prompt.count(), 0);
    EXPECT_EQ(stored().size(), 5);
}

// One case of the dated purge. In question and report, %1 is replaced by the date in its short
// form, and an empty report means that no message follows the question.
struct Dated {
    const char* name;
    QDate before;
    PromptAnswer answer;
    const char* question; // empty: nothing may be asked
    const char* report;
    const char* remaining;
};

class DatedPurge : public PurgeFormTest, public ::testing::WithParamInterface<Dated> {};

TEST_P(DatedPurge, DeletesOnlyVisitsCheckedOutBeforeTheDate) {
    const Dated& c = GetParam();
    const QString date = tb::Formats::shortDate(c.before);
    pick("V-1");
    form->findChild<QDateEdit*>("datPurgeBefore")->setDate(c.before);
    prompt.answer(c.answer);
    button("cmdPurgeBefore")->click();

    // The whole sequence of messages is compared, so an extra message fails the test just as a
    // missing one does.
    QStringList texts;
    for (const tb::PromptRequest& request : prompt.requests())
        texts << request.text;
    QStringList expected;
    if (*c.question) {
        expected << QString::fromLatin1(c.question).arg(date);
        const tb::PromptRequest& ask = prompt.requests().at(0);
        EXPECT_EQ(ask.buttons, PromptButtons::YesNo);
        EXPECT_EQ(ask.defaultButton, PromptAnswer::No);
        EXPECT_EQ(ask.icon, PromptIcon::Question);
    }
    if (*c.report) {
        // QString::arg() prints a warning when the text has no place marker, so the date is filled
        // in only where %1 occurs. The reports that give a number of deleted records have none.
        const QString report = QString::fromLatin1(c.report);
        expected << (report.contains(QLatin1String("%1")) ? report.arg(date) : report);
    }
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(Ids(stored()), QLatin1String(c.remaining));
    EXPECT_EQ(Ids(listedIds()), QLatin1String(c.remaining));
    // A pick survives only when nothing was deleted.
    const bool deleted = QString::fromLatin1(c.remaining).split(' ').size() < 5;
    // A purge this large drops the list by reason's index; the form has it made again behind it.
    EXPECT_TRUE(ReasonListIndex::WaitForBuild());
    // Opened only after the wait above, because the index can't be looked for while it is still
    // being built.
    TestDatabase db(folder.path());
    EXPECT_TRUE(VisitorSchema::HoldsReasonListIndex(db.connection()));
    // Any deletion clears the pick, even when the picked visit itself survives: in OneVisit only
    // V-4 goes, V-1 is still listed, and the label must be empty all the same. Five ids in
    // remaining mean that nothing was deleted.
    EXPECT_EQ(label("lblID")->text(), deleted ? QString() : QStringLiteral("V-1"));
}

const char* const kAskTwo =
    "Delete 2 Visitor Records Checked Out Before %1?\r\n\r\nVisitors still checked in are "
    "kept. Once deleted the records can't be recovered! ";

// The date itself is excluded. With 2 January 2026 nothing is found, because V-4 left on that very
// day, while 3 January takes V-4 alone. With 2030 the four visits that have a check-out go and V-3
// stays.
INSTANTIATE_TEST_SUITE_P(
    Maintenance, DatedPurge,
    ::testing::Values(
        // V-1 left the day before the date, V-4 months before; V-2 left on the date itself.
        Dated{"DayBeforeGoesOnTheDateStays", kCutOff, PromptAnswer::Yes, kAskTwo,
              "2 Visitor Records Deleted! ", "V-2 V-3 V-5"},
        Dated{"Declined", kCutOff, PromptAnswer::No, kAskTwo, "", "V-1 V-2 V-3 V-4 V-5"},
        Dated{
            "OneVisit", QDate(2026, 1, 3), PromptAnswer::Yes,
            "Delete 1 Visitor Record Checked Out Before %1?\r\n\r\nVisitors still checked in are kept. Once "
            "deleted the records can't be recovered! ",
            "1 Visitor Record Deleted! ", "V-1 V-2 V-3 V-5"},
        Dated{"NoneBeforeTheDate", QDate(2026, 1, 2), PromptAnswer::Yes, "",
              "No Visitor Records Checked Out Before %1 Were Found! ", "V-1 V-2 V-3 V-4 V-5"},
        // Far in the future: every visit that has left, never the one still present.
        Dated{
            "PresentVisitorNeverGoes", QDate(2030, 1, 1), PromptAnswer::Yes,
            "Delete 4 Visitor Records Checked Out Before %1?\r\n\r\nVisitors still checked in are kept. Once "
            "deleted the records can't be recovered! ",
            "4 Visitor Records Deleted! ", "V-3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PurgeFormTest, ADatedPurgeOnAnUnreadableDatabaseAsksNothing) {
    spoilDatabase();
    form->findChild<QDateEdit*>("datPurgeBefore")->setDate(kCutOff);
    button("cmdPurgeBefore")->click();
    // A single request means that the failed read was reported without a Yes/No question before
    // it.
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text,
              QStringLiteral("The visitor records could not be read. Nothing was deleted. "));
    EXPECT_EQ(prompt.last().icon, PromptIcon::Critical);
    EXPECT_EQ(prompt.last().title, QStringLiteral(" ERROR"));
}

// The same dated purge answered in real message boxes.
TEST_F(PurgeFormTest, DatedPurgeWithRealMessageBoxes) {
    tb::MessageBoxPrompt real;
    // The object real is local to this test, so the fixture's prompt has to be put back before the
    // test returns. That happens ahead of the ASSERT below, which may leave early.
    tb::setPromptService(&real);
    form->findChild<QDateEdit*>("datPurgeBefore")->setDate(kCutOff);
    ModalAnswers boxes;
    // Both answers are prepared in the order of the boxes, since click() returns only after the
    // last box has been closed.
    boxes.add(boxes.press(QMessageBox::Yes));
    boxes.add(boxes.press(QMessageBox::Ok));
    button("cmdPurgeBefore")->click();
    tb::setPromptService(&prompt);
    const QStringList seen = boxes.texts();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen.at(0).startsWith(QStringLiteral("Delete 2 Visitor Records")));
    EXPECT_EQ(seen.at(1), QStringLiteral("2 Visitor Records Deleted! "));
    EXPECT_EQ(Ids(stored()), QStringLiteral("V-2 V-3 V-5"));
}
