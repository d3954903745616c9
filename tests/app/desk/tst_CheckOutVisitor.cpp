/*
 * Drives the visitor check-out form with mouse clicks and key presses, then checks what it shows,
 * what it asks and what ends up in the visitor table. The fixture seeds three present visits.
 * Because the form reads them as it opens, a test that needs other data changes the table before
 * calling open(). Answers to message boxes are queued before the click or key that raises them,
 * since the questions are asked while that event is still being handled. The clock is under the
 * tests' control and stands at 10:30:00 until a test advances it.
 */
#include "DeskTestSupport.h"

#include "common/ProgramGlobals.h"
#include "common/VisitorPickList.h"
#include "desk/frmCheckOutVisitor.h"
#include "reports/ReportCommands.h"

#include "core/Formats.h"
#include "core/JetDate.h"
#include "report/PrinterCheck.h"
#include "widgets/BusyCursor.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimeEdit>

using tb::PromptAnswer;
using tb::PromptIcon;

class CheckOutTest : public DeskTest {
protected:
    void SetUp() override {
        DeskTest::SetUp();
        // Values run: visitor ID, last name, first name, company, badge, date in, time in. The
        // three differ on purpose: V-2 has neither company nor badge and came in a day earlier,
        // and name order (BAKER, CHANG, O'NEIL) differs from ID order, so a list sorted by the
        // wrong key shows up.
        seed({"V-1", "O'NEIL", "Ann", "Acme", "B7", QDate(2026, 12, 17), QTime(8, 15, 0)});
        seed({"V-2", "BAKER", "Bob", "", "", QDate(2026, 12, 16), QTime(14, 5, 0)});
        seed({"V-3", "CHANG", "Cy", "Zeta Corp", "A1", QDate(2026, 12, 17), QTime(9, 45, 0)});
    }
    void TearDown() override {
        // The form goes before the base fixture is torn down. If it has already closed and been
        // deleted, the QPointer is null and the delete does nothing.
        delete form.data();
        DeskTest::TearDown();
    }

    void open() {
        form = new frmCheckOutVisitor;
        // Closing the form also deletes it, which sets the guarded pointer to null. Tests
        // therefore assert on form before touching it after an action that could have closed it.
        form->setAttribute(Qt::WA_DeleteOnClose);
        showActive(form);
    }
    VisitorPickList* list() const { return form->pickList(); }
    // Looks the label up by object name and gives null when there is none. The object names in the
    // form are thus part of what these tests rely on.
    QLabel* label(const QString& name) const { return form->findChild<QLabel*>(name); }
    // Collects lblData0 to lblData3, which hold badge, name, date in and time in of the picked
    // visit, in that order. All four are empty when nothing is picked.
    QStringList labels() const {
        QStringList texts;
        for (int i = 0; i < 4; ++i)
            texts << label(QStringLiteral("lblData%1").arg(i))->text();
        return texts;
    }
    // Reads one column from top to bottom as displayed, so the result reflects both filtering and
    // sorting. Column 0 holds the visitor IDs, which is why most tests compare column(0).
    QStringList column(int c) const {
        QStringList texts;
        for (int row = 0; row < list()->rowCount(); ++row)
            texts << list()->cellText(row, c);
        return texts;
    }
    // Clicks the middle of the name cell. visualRect answers in viewport coordinates, so the event
    // has to go to the viewport and not to the list itself.
    void clickRow(int row) {
        const QRect rect = list()->visualRect(list()->model()->index(row, 2));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Aims at the middle of the section, away from its edges, where a press could start a resize
    // instead of a sort click.
    void clickHeader(int section) {
        QHeaderView* header = list()->header();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    QPushButton* button(const char* name) const {
        return form->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QDateEdit* datBox() const { return form->findChild<QDateEdit*>(QStringLiteral("datBox")); }
    QTimeEdit* timBox() const { return form->findChild<QTimeEdit*>(QStringLiteral("timBox")); }
    // Gives the row as currently shown, or -1 if the visit is not listed. A sort or refill makes
    // an earlier result stale, so look the row up again before each click.
    int rowOf(const QString& visitorId) const { return column(0).indexOf(visitorId); }

    // Guarded because the form can delete itself on closing; a plain pointer would dangle in
    // TearDown and in the checks that follow a close.
    QPointer<frmCheckOutVisitor> form;
};

TEST_F(CheckOutTest, LoadListsThePresentVisitsInNameOrder) {
    // Marked before the form opens, so V-3 has to be missing from every column checked below.
    execute(QStringLiteral("UPDATE tblVisitor SET CheckedOut = 'YES' WHERE VisitorID = 'V-3'"));
    // Midnight is the edge case of the 12-hour display: 0:00 has to read "12:00 AM", neither blank
    // nor "00:00 AM".
    seed({"V-4", "ADAMS", "Al", "", "", QDate(2026, 12, 17), QTime(0, 0, 0)});
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tallowbrook   3.0.0   Harbour Lane Clinic"));
    EXPECT_EQ(label(QStringLiteral("lblheader"))->text(), strCompany);
    EXPECT_EQ(label(QStringLiteral("Label1"))->text(), QStringLiteral("Check  Out  Visitors"));
    EXPECT_EQ(list()->objectName(), QStringLiteral("lvVisitors"));
    EXPECT_EQ(list()->toolTip(), QStringLiteral(" Click to select a visitor to check out "));
    QStringList headers;
    for (int c = 0; c < 6; ++c)
        headers << list()->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Control", "Badge", "Visitor", "Company", "Date In", "Time In"}));
    EXPECT_EQ(column(0), (QStringList{"V-4", "V-2", "V-1"}));
    EXPECT_EQ(column(1), (QStringList{"", "", "B7"}));
    EXPECT_EQ(column(2), (QStringList{"ADAMS, Al", "BAKER, Bob", "O'NEIL, Ann"}));
    EXPECT_EQ(column(3), (QStringList{"", "", "Acme"}));
    const QString today = tb::Formats::shortDate(QDate(2026, 12, 17));
    EXPECT_EQ(column(4), (QStringList{today, tb::Formats::shortDate(QDate(2026, 12, 16)), today}));
    EXPECT_EQ(column(5), (QStringList{"12:00 AM", "02:05 PM", "08:15 AM"}));
    EXPECT_EQ(datBox()->date(), QDate(2026, 12, 17));
    EXPECT_EQ(timBox()->time(), QTime(10, 30, 0));
    EXPECT_EQ(button("cmdCheckOut")->text(), QStringLiteral("&OK"));
    EXPECT_EQ(button("cmdCheckOut")->toolTip(),
              QStringLiteral(" Saves information and marks visitor as Checked Out "));
    EXPECT_FALSE(label(QStringLiteral("lblID"))->isVisible());
    // A depth of zero means each busy cursor set during loading was also taken back.
    EXPECT_EQ(tb::BusyCursor::depth(), 0);
}

TEST_F(CheckOutTest, ClickAndEnterFillTheLabelsAlike) {
    open();
    const int row = rowOf(QStringLiteral("V-1"));
    clickRow(row);
    EXPECT_EQ(label(QStringLiteral("lblID"))->text(), QStringLiteral("V-1"));
    EXPECT_EQ(labels(),
              (QStringList{"B7", "O'NEIL, Ann", tb::Formats::shortDate(QDate(2026, 12, 17)), "08:15 AM"}));
    EXPECT_EQ(QApplication::focusWidget(), list());

    // The pick follows the highlight: an arrow key moves both; Enter picks and goes no further.
    QTest::keyClick(list(), row > 0 ? Qt::Key_Up : Qt::Key_Down);
    const int before = list()->currentIndex().row();
    EXPECT_NE(before, row);
    EXPECT_EQ(label(QStringLiteral("lblID"))->text(), list()->cellText(before, 0));
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(label(QStringLiteral("lblID"))->text(), list()->cellText(before, 0));
    EXPECT_EQ(list()->currentIndex().row(), before);
    EXPECT_EQ(labels()[1], list()->cellText(before, 2));
    EXPECT_EQ(prompt.count(), 0);
}

TEST_F(CheckOutTest, AVisitorIsCheckedOutWithAFewLettersAndTwoEnters) {
    open();
    // The form opens with the focus in the search box: the clerk types at once.
    QLineEdit* search = form->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
    ASSERT_TRUE(search);
    EXPECT_EQ(QApplication::focusWidget(), search);
    // Both answers are queued ahead because the second Enter raises both questions before keyClick
    // returns.
    prompt.answer(PromptAnswer::No); // no further visitor
    prompt.answer(PromptAnswer::No); // no profile
    int keys = 0;
    for (const QChar c : QStringLiteral("chan")) {
        // Each key goes to whichever widget has the focus at that moment, as with a real keyboard.
        // If filtering moved the focus out of the search box, the remaining letters would miss it
        // and the test would fail.
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        ++keys;
    }
    EXPECT_EQ(column(0), QStringList{"V-3"});
    // Enter in the search box picks the match and moves the focus to the OK button, so the next
    // Enter presses that button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ++keys;
    EXPECT_EQ(label(QStringLiteral("lblID"))->text(), QStringLiteral("V-3"));
    EXPECT_EQ(QApplication::focusWidget(), button("cmdCheckOut"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ++keys;
    ASSERT_GE(prompt.count(), 1);
    EXPECT_EQ(prompt.requests().at(0).title, QStringLiteral("Record Updated Successfully"));
    EXPECT_EQ(storedField(QStringLiteral("V-3"), QStringLiteral("CheckedOut")).toString(),
              QStringLiteral("YES"));
    // Four letters and two Enters make the six keys.
    EXPECT_EQ(keys, 6);
}

TEST_F(CheckOutTest, AfterACheckOutAndYesTheSearchIsEmptyAndTheFocusInItForTheNextVisitor) {
    seed({"V-4", "DIAZ", "Di", "AT&T", "C3"});
    seed({"V-5", "EVANS", "Ed", "AT&T", "C4"});
    open();
    auto* search = form->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
    auto* count = form->findChild<QLabel*>(QStringLiteral("lblCount"));
    ASSERT_TRUE(search && count);
    // Matches the company and not the name, in lower case against "AT&T", and includes an
    // ampersand that has to be taken literally.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("at&t"));
    ASSERT_EQ(column(0), (QStringList{"V-4", "V-5"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // picks DIAZ, the first shown
    ASSERT_EQ(QApplication::focusWidget(), button("cmdCheckOut"));
    prompt.answer(PromptAnswer::Yes); // another visitor
    prompt.answer(PromptAnswer::No);  // no profile
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    ASSERT_EQ(prompt.count(), 2);
    EXPECT_EQ(storedField(QStringLiteral("V-4"), QStringLiteral("CheckedOut")).toString(),
              QStringLiteral("YES"));
    // search and count are plain pointers to children of the form, so the form must be known to be
    // alive before they are used again.
    ASSERT_TRUE(form);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(column(0), (QStringList{"V-2", "V-3", "V-5", "V-1"}));
    // The filter is gone and the list was read again: five visits less the one checked out leaves
    // four shown of four.
    EXPECT_EQ(count->text(), QStringLiteral("4 of 4"));
    EXPECT_EQ(QApplication::focusWidget(), search);
    EXPECT_TRUE(label(QStringLiteral("lblID"))->text().isEmpty());
    // The clerk's next letters find the next visitor.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zeta"));
    EXPECT_EQ(column(0), QStringList{"V-3"});
}

TEST_F(CheckOutTest, HeaderClicksFlipOneDirectionAndARefillRestoresLibraryOrder) {
    // Adds Z4 to Z10, giving ten visits. The number 10 is there to tell text order from numeric
    // order.
    for (int i = 4; i <= 10; ++i)
        seed({QStringLiteral("V-%1").arg(i), QStringLiteral("Z%1").arg(i), "Zed", "", ""});
    open();
    const QStringList libraryOrder = column(0);
    // One header click and the state expected after it. The rows of the table depend on each
    // other, since each click starts from the direction the previous one left.
    struct Click {
        int section;
        Qt::SortOrder direction;
        QStringList firstThreeIds;
    };
    // Identifiers compare as text: V-10 comes before V-2.
    const Click clicks[] = {
        {0, Qt::DescendingOrder, {"V-9", "V-8", "V-7"}},
        {0, Qt::AscendingOrder, {"V-1", "V-10", "V-2"}},
        {2, Qt::DescendingOrder, {"V-9", "V-8", "V-7"}}, // Z9, Z8, Z7 by name
        {3, Qt::AscendingOrder, {"V-2", "V-10", "V-4"}}, // blank companies first, in library order
    };
    for (const Click& click : clicks) {
        clickHeader(click.section);
        EXPECT_EQ(list()->sortOrder(), click.direction);
        // sortColumn counts from 1 while header sections count from 0.
        EXPECT_EQ(list()->sortColumn(), click.section + 1);
        EXPECT_EQ(column(0).mid(0, 3), click.firstThreeIds) << click.section;
    }
    // The selection follows its visit through a sort.
    clickRow(rowOf(QStringLiteral("V-3")));
    clickHeader(0);
    EXPECT_EQ(list()->cellText(list()->currentIndex().row(), 0), QStringLiteral("V-3"));

    // Refilling puts the rows back in the order they were first loaded but leaves the direction
    // alone. The four clicks ended ascending and the fifth, on section 0, made it descending.
    list()->FillVisitorList();
    EXPECT_EQ(column(0), libraryOrder);
    EXPECT_EQ(list()->sortOrder(), Qt::DescendingOrder); // the direction stays as flipped
}

// One refused entry: how far time and date are moved from the current ones, the message expected,
// and the object name of the box that should receive the focus.
struct CheckOutValidation {
    const char* name;
    int timeAheadSeconds;
    int dateOffsetDays;
    const char* message;
    const char* focus;
};

// Joins the check-out fixture with a gtest parameter, so each table row gets its own seeded visits
// and its own form.
class CheckOutValidationTest : public CheckOutTest,
                               public ::testing::WithParamInterface<CheckOutValidation> {};

TEST_P(CheckOutValidationTest, RefusesAndStoresNothing) {
    const CheckOutValidation& c = GetParam();
    open();
    clickRow(rowOf(QStringLiteral("V-1")));
    // Offsets count from the clock's 10:30:00, so 60 seconds gives 10:31:00, one minute in the
    // future.
    timBox()->setTime(QTime(10, 30, 0).addSecs(c.timeAheadSeconds));
    datBox()->setDate(QDate(2026, 12, 17).addDays(c.dateOffsetDays));
    QTest::mouseClick(button("cmdCheckOut"), Qt::LeftButton);
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QString::fromLatin1(c.message));
    EXPECT_EQ(prompt.last().icon, PromptIcon::Exclamation);
    EXPECT_EQ(prompt.last().title, QStringLiteral("Tallowbrook"));
    QWidget* focus = QApplication::focusWidget();
    // The focus may sit on an unnamed inner widget, so climb to the nearest ancestor that has a
    // name before comparing.
    while (focus && focus->objectName().isEmpty())
        focus = focus->parentWidget();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->objectName(), QString::fromLatin1(c.focus));
    EXPECT_EQ(storedField(QStringLiteral("V-1"), QStringLiteral("CheckedOut")).toString(),
              QStringLiteral("NO"));
    // A refusal keeps the pick, so the clerk can correct the entry and press OK again.
    EXPECT_EQ(label(QStringLiteral("lblID"))->text(), QStringLiteral("V-1"));
}

// BothWrong fixes the order of the checks: with time and date both invalid, only the time message
// appears, so time is tested first. The last argument names each case from its name field; gtest
// requires these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckOutValidationTest,
    ::testing::Values(
        CheckOutValidation{"TimeOneMinuteAhead", 60, 0, "Check In Time is later than the current time ",
                           "timBox"},
        CheckOutValidation{"DateTomorrow", 0, 1, "Check In Date is later than the current date ", "datBox"},
        CheckOutValidation{"DateYesterday", 0, -1, "Check In Date is earlier than the current date ",
                           "datBox"},
        CheckOutValidation{"BothWrong", 60, -1, "Check In Time is later than the current time ", "timBox"}),
    [](const ::testing::TestParamInfo<CheckOutValidation>& info) { return std::string(info.param.name); });

TEST_F(CheckOutTest, OkWithNothingPickedIsRefused) {
    open();
    QTest::mouseClick(button("cmdCheckOut"), Qt::LeftButton);
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QStringLiteral("Select the visitor to check out from the list. "));
    EXPECT_EQ(prompt.last().icon, PromptIcon::Exclamation);
    EXPECT_EQ(prompt.last().title, QStringLiteral("Tallowbrook"));
    EXPECT_EQ(QApplication::focusWidget(), list());
    // The update serves as a count: it reports the rows it touched, and 3 means that no seeded
    // visit was checked out.
    EXPECT_EQ(execute(QStringLiteral("UPDATE tblVisitor SET Miles = 0 WHERE CheckedOut = 'NO'")), 3);
}

TEST_F(CheckOutTest, YesStoresClearsRefillsAndOffersTheProfile) {
    open();
    clickRow(rowOf(QStringLiteral("V-1")));
    timBox()->setTime(QTime(8, 0, 0)); // earlier than the time in: accepted
    // Moves the clock to 10:31:30, so the time box can be seen to take the current time again
    // after the check-out and not the 10:30:00 of opening or the 8:00 typed here.
    clock.advance(90 * 1000);
    QStringList listDuringProfile;
    // Captures the list at the moment the profile question is asked. Finding V-1 already gone
    // proves that the refill comes before that question, which the state after the click could not
    // show.
    prompt.onAsk([&](const tb::PromptRequest& request) {
        if (request.text == kProfileQuestion)
            listDuringProfile = column(0);
    });
    prompt.answer(PromptAnswer::Yes);
    prompt.answer(PromptAnswer::No);
    QTest::mouseClick(button("cmdCheckOut"), Qt::LeftButton);

    ASSERT_EQ(prompt.count(), 2);
    EXPECT_EQ(prompt.requests()[0].text,
              QStringLiteral("O'NEIL, Ann is now Checked Out! \r\n\r\nDo you want to "
                             "check out another Visitor? "));
    EXPECT_EQ(prompt.requests()[0].title, QStringLiteral("Record Updated Successfully"));
    EXPECT_EQ(prompt.requests()[0].icon, PromptIcon::Question);
    EXPECT_EQ(prompt.requests()[0].defaultButton, PromptAnswer::No);
    EXPECT_EQ(prompt.requests()[1].text, kProfileQuestion);
    EXPECT_EQ(listDuringProfile, (QStringList{"V-2", "V-3"}));

    EXPECT_EQ(storedField(QStringLiteral("V-1"), QStringLiteral("CheckedOut")).toString(),
              QStringLiteral("YES"));
    // Time and date are stored in separate fields, each holding only its own part, and the time is
    // the one typed, not the clock's.
    EXPECT_EQ(storedField(QStringLiteral("V-1"), QStringLiteral("CheckOutTime")).toDateTime(),
              tb::JetDate::timeOnly(QTime(8, 0, 0)));
    EXPECT_EQ(storedField(QStringLiteral("V-1"), QStringLiteral("CheckOutDate")).toDateTime(),
              tb::JetDate::dateOnly(QDate(2026, 12, 17)));
    EXPECT_EQ(storedField(QStringLiteral("V-2"), QStringLiteral("CheckedOut")).toString(),
              QStringLiteral("NO"));

    ASSERT_TRUE(form);
    EXPECT_EQ(labels(), QStringList(4, QString()));
    EXPECT_TRUE(label(QStringLiteral("lblID"))->text().isEmpty());
    EXPECT_EQ(timBox()->time(), QTime(10, 31, 30));
    EXPECT_EQ(column(0), (QStringList{"V-2", "V-3"}));
    EXPECT_EQ(tb::BusyCursor::depth(), 0);
}

TEST_F(CheckOutTest, CheckingOutTheLastVisitorLeavesAnEmptyListOnAnOpenForm) {
    // Leaves V-2 as the only visit present, so checking it out empties the list.
    execute(QStringLiteral("UPDATE tblVisitor SET CheckedOut = 'YES' WHERE VisitorID <> 'V-2'"));
    open();
    ASSERT_EQ(list()->rowCount(), 1);
    list()->setFocus();
    list()->selectRow(0);
    // Picks with the keypad Enter, a different key code from the Return used in the other tests.
    QTest::keyClick(list(), Qt::Key_Enter);
    prompt.answer(PromptAnswer::Yes);
    prompt.answer(PromptAnswer::No);
    QTest::mouseClick(button("cmdCheckOut"), Qt::LeftButton);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(list()->rowCount(), 0);
    EXPECT_EQ(promptTexts(prompt).last(), kProfileQuestion);
}

TEST_F(CheckOutTest, NoAsksForTheProfileBeforeTheFormCloses) {
    open();
    clickRow(rowOf(QStringLiteral("V-3")));
    bool openDuringProfile = false;
    // Records whether the form is still on screen during the profile question. The check after the
    // click cannot tell, because by then the form has closed either way.
    prompt.onAsk([&](const tb::PromptRequest& request) {
        if (request.text == kProfileQuestion)
            openDuringProfile = form && form->isVisible();
    });
    prompt.answer(PromptAnswer::No);
    prompt.answer(PromptAnswer::No);
    QTest::mouseClick(button("cmdCheckOut"), Qt::LeftButton);
    EXPECT_TRUE(openDuringProfile);
    // Deletion on close is deferred, and no event loop runs here to carry it out, so the pending
    // deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull() || !form->isVisible());
    EXPECT_EQ(storedField(QStringLiteral("V-3"), QStringLiteral("CheckedOut")).toString(),
              QStringLiteral("YES"));
}

TEST_F(CheckOutTest, AFailedCheckOutKeepsThePickAndTheList) {
    open();
    clickRow(rowOf(QStringLiteral("V-3")));
    // Removed only after the list has loaded and a visit is picked, so the read succeeds and it is
    // the write that fails.
    ASSERT_TRUE(QFile::remove(folder.databaseFile()));
    QTest::mouseClick(button("cmdCheckOut"), Qt::LeftButton);
    ASSERT_GE(prompt.count(), 2); // the library's message, then the form's
    EXPECT_EQ(prompt.last().text, QStringLiteral("Visitor was NOT Checked Out! "));
    EXPECT_EQ(prompt.last().title, QStringLiteral(" ERROR"));
    EXPECT_EQ(prompt.last().icon, PromptIcon::Critical);
    ASSERT_TRUE(form);
    EXPECT_EQ(label(QStringLiteral("lblID"))->text(), QStringLiteral("V-3"));
    EXPECT_EQ(list()->rowCount(), 3);
    // The busy cursor has to be released on the failure path too.
    EXPECT_EQ(tb::BusyCursor::depth(), 0);

    // Cancel clears the pick and gives the list the focus.
    clock.advance(60 * 1000);
    QTest::mouseClick(button("cmdCancel"), Qt::LeftButton);
    EXPECT_TRUE(label(QStringLiteral("lblID"))->text().isEmpty());
    EXPECT_EQ(labels(), QStringList(4, QString()));
    // Cancel takes the time afresh from the clock: 10:30:00 plus the 60 seconds advanced above.
    EXPECT_EQ(timBox()->time(), QTime(10, 31, 0));
    EXPECT_EQ(QApplication::focusWidget(), list());
}

TEST_F(CheckOutTest, AFailedReadLeavesTheListEmpty) {
    // Removed before opening this time, so it is the form's first read that fails.
    ASSERT_TRUE(QFile::remove(folder.databaseFile()));
    open();
    EXPECT_EQ(list()->rowCount(), 0);
    EXPECT_EQ(prompt.count(), 0); // a failed read is silent
    EXPECT_FALSE(rsData);
    EXPECT_EQ(tb::BusyCursor::depth(), 0);
}

TEST_F(CheckOutTest, ProfileAnsweredYesShowsTheCheckedOutVisitOrThePrinterMessage) {
    QDir::setCurrent(folder.path());
    // The probe outlives the test unless reset, and it refers to a local loop variable. The guard
    // clears it on every way out, including an early return from a failed ASSERT.
    auto restore = qScopeGuard([] { tb::report::setPrinterProbe(nullptr); });
    open();
    // One check-out with the printer reported present or absent, and the last message expected.
    // With a printer the profile question is the last one and a preview opens; without one the
    // printer message follows and there is no preview.
    struct Run {
        const char* visitorId;
        bool printer;
        const char* lastMessage;
    };
    const Run runs[] = {{"V-1", true, "Do you want to print a Visitor profile? "},
                        {"V-3", false, "Make sure your printer is ON and has paper! "}};
    for (const Run& run : runs) {
        tb::report::setPrinterProbe([&] { return run.printer; });
        clickRow(rowOf(QString::fromLatin1(run.visitorId)));
        // Yes here also keeps the form open, which the second run needs.
        prompt.answer(PromptAnswer::Yes); // another visitor
        prompt.answer(PromptAnswer::Yes); // print the profile
        QTest::mouseClick(button("cmdCheckOut"), Qt::LeftButton);
        EXPECT_EQ(promptTexts(prompt).last(), QString::fromLatin1(run.lastMessage));
        EXPECT_EQ(ReportCommands::OpenPreview(QStringLiteral("rptOutProfile")) != nullptr, run.printer);
        // Drops the first run's preview; otherwise the second run could find it and seem to have
        // opened a report without a printer.
        ReportCommands::ReleaseReports();
    }
    ASSERT_TRUE(form);
    EXPECT_EQ(column(0), (QStringList{"V-2"}));
}
