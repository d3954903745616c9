#include "DeskTestSupport.h"

#include "common/FormParts.h"
#include "common/ProgramGlobals.h"
#include "desk/frmCheckInVisitor.h"
#include "shell/frmMain.h"

#include "core/Formats.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

namespace {

// One earlier visit as the check-in stored it: the 15 box texts (reason, person visited and badge
// included) and the miles.
struct EarlierVisit {
    QStringList boxes; // txtBox0 .. txtBox14 except 12 (miles), in element order 0..11, 13, 14
    QString reason;
    qint16 miles = 0;
    QDate date;
};

} // namespace

class OfferTest : public DeskTest {
protected:
    void SetUp() override {
        DeskTest::SetUp();
        // Oldest first: each person's last visit is the one that counts.
        add("V-1",
            {"Harbour Freight", "Anne", "K", "MARTIN", "1 Old Road", "", "Oldtown", "ON", "K0K 0K0", "CANADA",
             "613-555-0100", "anne@old.example", "Accounts", "B-1"},
            "Meeting", 3, QDate(2026, 3, 2));
        add("V-2",
            {"", "Bo", "", "MARSH", "9 Fen Lane", "Flat 2", "Ely", "CAMBS", "CB7 4AA", "UK", "01353 555",
             "bo@fen.example", "Stores", "B-2"},
            "Delivery", 12, QDate(2026, 6, 9));
        add("V-3",
            {"Harbour Freight", "Anne", "K", "MARTIN", "12 Mill Road", "Unit 4", "Kingston", "ON", "K7L 3N6",
             "CANADA", "613-555-0142", "anne@harbour.example", "Accounts", "B-7"},
            "Meeting", 5, QDate(2026, 9, 1));
        add("V-4",
            {"Quayside Printing", "Cy", "", "MARTÍNEZ", "4 Quay", "", "", "", "", "", "", "", "Print", "B-9"},
            "Tour", 0, QDate(2026, 11, 30));
        form = new frmCheckInVisitor;
        form->setAttribute(Qt::WA_DeleteOnClose);
        showActive(form);
    }
    void TearDown() override {
        delete form.data();
        DeskTest::TearDown();
    }

    void add(const char* id, const QStringList& boxes, const char* reason, qint16 miles, const QDate& date) {
        QStringList texts = boxes.mid(0, 12);
        texts << QString::fromLatin1(reason) << boxes.at(12) << boxes.at(13);
        texts << boxes.at(3) + QStringLiteral(", ") + boxes.at(1) + QLatin1Char(' ') + boxes.at(2);
        texts << QString::fromLatin1(id);
        ASSERT_TRUE(objVisit->CheckInVisitor(texts, miles, QDateTime(date, QTime(0, 0), Qt::UTC),
                                             QDateTime(QDate(1899, 12, 30), QTime(9, 0), Qt::UTC)));
    }

    QLineEdit* box(int i) const { return form->findChild<QLineEdit*>(QStringLiteral("txtBox%1").arg(i)); }
    QComboBox* reason() const { return form->findChild<QComboBox*>(QStringLiteral("cboBox")); }
    QTreeWidget* offer() const {
        return form->findChild<QTreeWidget*>(QStringLiteral("lstReturningVisitors"));
    }
    bool offered() const { return offer()->isVisible() && offer()->topLevelItemCount() > 0; }
    QStringList lines() const {
        QStringList out;
        for (int i = 0; i < offer()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = offer()->topLevelItem(i);
            out << QStringList{item->text(0), item->text(1), item->text(2), item->text(3)}.join(
                QLatin1Char('|'));
        }
        return out;
    }
    QStringList boxTexts() const {
        QStringList out;
        for (int i = 0; i < 15; ++i)
            out << box(i)->text();
        return out;
    }
    QWidget* focused() const {
        QWidget* focus = QApplication::focusWidget();
        while (focus && focus->objectName().isEmpty())
            focus = focus->parentWidget();
        return focus;
    }

    QPointer<frmCheckInVisitor> form;
};

TEST_F(OfferTest, ClerkTypesThreeLettersPicksTheSecondOfferAndSaves) {
    box(3)->setFocus();
    typeText(box(3), QStringLiteral("mar"));
    ASSERT_TRUE(offered());
    // One line per person, the last visit of each, newest first; the older visit of Anne is not offered.
    const auto day = [](int month, int day) { return tb::Formats::shortDate(QDate(2026, month, day)); };
    EXPECT_EQ(lines(), QStringList({"MARTÍNEZ, Cy|Quayside Printing||" + day(11, 30),
                                    "MARTIN, Anne K|Harbour Freight|Kingston|" + day(9, 1),
                                    "MARSH, Bo||Ely|" + day(6, 9)}));
    EXPECT_EQ(QApplication::focusWidget(), box(3)); // the offer never takes the focus

    QTest::keyClick(box(3), Qt::Key_Down);
    QTest::keyClick(box(3), Qt::Key_Down);
    QTest::keyClick(box(3), Qt::Key_Return);
    EXPECT_FALSE(offer()->isVisible());
    EXPECT_EQ(boxTexts(),
              QStringList({"Harbour Freight", "Anne", "K", "MARTIN", "12 Mill Road", "Unit 4", "Kingston",
                           "ON", "K7L 3N6", "CANADA", "613-555-0142", "anne@harbour.example", "5", "", ""}));
    EXPECT_EQ(reason()->currentText(), QStringLiteral("Delivery")); // this visit's reason is the clerk's
    EXPECT_EQ(form->findChild<QDateEdit*>(QStringLiteral("datBox"))->date(), QDate(2026, 12, 17));
    EXPECT_EQ(form->findChild<QTimeEdit*>(QStringLiteral("timBox"))->time(), QTime(10, 30, 0));
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused()->objectName(), QStringLiteral("cboBox"));

    box(13)->setText(QStringLiteral("Payroll"));
    prompt.answer(tb::PromptAnswer::No); // no other visitor
    prompt.answer(tb::PromptAnswer::No); // no profile
    QTest::mouseClick(form->findChild<QWidget*>(QStringLiteral("cmdSave")), Qt::LeftButton);
    EXPECT_EQ(storedField("V-5", "FullName"), QStringLiteral("MARTIN, Anne K"));
    EXPECT_EQ(storedField("V-5", "Add1"), QStringLiteral("12 Mill Road"));
    EXPECT_EQ(storedField("V-5", "Email"), QStringLiteral("anne@harbour.example"));
    EXPECT_EQ(storedField("V-5", "Miles").toInt(), 5);
    EXPECT_EQ(storedField("V-5", "Reason"), QStringLiteral("Delivery"));
    EXPECT_EQ(storedField("V-5", "Visiting"), QStringLiteral("Payroll"));
    EXPECT_EQ(storedField("V-5", "Badge"), QString());
}

TEST_F(OfferTest, EmptyCompanyOrCityStillFillsTheRestAndAClickPicksToo) {
    box(3)->setFocus();
    typeText(box(3), QStringLiteral("mar"));
    ASSERT_TRUE(offered());
    const QRect first = offer()->visualItemRect(offer()->topLevelItem(0));
    QTest::mouseClick(offer()->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(boxTexts(), QStringList({"Quayside Printing", "Cy", "", "MARTÍNEZ", "4 Quay", "", "", "", "",
                                       "", "", "", "0", "", ""}));

    form->cmdCancel_Click();
    box(3)->setFocus();
    typeText(box(3), QStringLiteral("mars"));
    ASSERT_TRUE(offered());
    QTest::keyClick(box(3), Qt::Key_Down);
    QTest::keyClick(box(3), Qt::Key_Enter);
    EXPECT_EQ(box(0)->text(), QString());
    EXPECT_EQ(box(6)->text(), QStringLiteral("Ely"));
    EXPECT_EQ(box(5)->text(), QStringLiteral("Flat 2"));
}

TEST_F(OfferTest, NeverForOneLetterNeverStealsAKeyAndTypingOnChangesNothing) {
    box(3)->setFocus();
    typeText(box(3), QStringLiteral(" m"));
    EXPECT_FALSE(offered());
    typeText(box(3), QStringLiteral("a"));
    EXPECT_TRUE(offered());
    EXPECT_EQ(lines().size(), 3);
    // Typing goes on into the box while the offer is shown, and narrows it.
    typeText(box(3), QStringLiteral("rt"));
    EXPECT_EQ(box(3)->text(), QStringLiteral(" mart"));
    EXPECT_EQ(lines().size(), 2);
    // The first name already typed narrows it further, ignoring case.
    box(1)->setText(QStringLiteral("an"));
    typeText(box(3), QStringLiteral("i"));
    EXPECT_EQ(lines().size(), 1);
    // Enter without a line chosen moves on as ever and fills nothing.
    QTest::keyClick(box(3), Qt::Key_Return);
    EXPECT_FALSE(offer()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), box(4));
    EXPECT_EQ(boxTexts(), QStringList({"", "an", "", " marti", "", "", "", "", "", "", "", "", "", "", ""}));

    // Escape closes the offer and leaves the box as typed; deleting below two letters closes it too.
    box(3)->setFocus();
    box(3)->clear();
    typeText(box(3), QStringLiteral("ma"));
    box(1)->clear();
    typeText(box(3), QStringLiteral("r"));
    ASSERT_TRUE(offered());
    QTest::keyClick(box(3), Qt::Key_Escape);
    EXPECT_FALSE(offer()->isVisible());
    typeText(box(3), QStringLiteral("s"));
    EXPECT_TRUE(offered());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(box(3), Qt::Key_Backspace);
    EXPECT_EQ(box(3)->text(), QStringLiteral("m"));
    EXPECT_FALSE(offer()->isVisible());
    // Leaving the box closes it.
    typeText(box(3), QStringLiteral("a"));
    ASSERT_TRUE(offered());
    QTest::keyClick(box(3), Qt::Key_Tab);
    EXPECT_FALSE(offer()->isVisible());
    EXPECT_EQ(prompt.count(), 0);
}

TEST_F(OfferTest, PatternCharactersAndStatementsAreTypedText) {
    add("V-5", {"", "Pat", "", "O'BRIEN", "", "", "Cork", "CO", "", "", "", "", "Front", ""}, "Tour", 0,
        QDate(2026, 12, 1));
    box(3)->setFocus();
    for (const QString& typed :
         {QStringLiteral("%%"), QStringLiteral("__"), QStringLiteral("**"), QStringLiteral("m%"),
          QStringLiteral("\\\\"), QStringLiteral("' OR 1=1; --"), QStringLiteral("zz")}) {
        box(3)->clear();
        typeText(box(3), typed);
        EXPECT_FALSE(offered()) << typed.toStdString();
    }
    box(3)->clear();
    typeText(box(3), QStringLiteral("o'"));
    EXPECT_EQ(lines(), QStringList({"O'BRIEN, Pat||Cork|" + tb::Formats::shortDate(QDate(2026, 12, 1))}));
    EXPECT_EQ(visitCount(), 5);
    EXPECT_EQ(prompt.count(), 0);
}

TEST_F(OfferTest, AnUnreadableRegisterOffersNothingAndTheFormWorksOn) {
    ASSERT_TRUE(QFile::remove(folder.databaseFile()));
    box(3)->setFocus();
    typeText(box(3), QStringLiteral("mar"));
    EXPECT_FALSE(offered());
    EXPECT_EQ(box(3)->text(), QStringLiteral("mar"));
    QTest::keyClick(box(3), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), box(4));
    EXPECT_EQ(prompt.count(), 0);
}

// Every key a clerk presses for a visitor who has been here before, from the form's opening to the
// visit saved, against the same visitor typed in full.
TEST_F(OfferTest, AReturningVisitorTakesFewerThanFifteenKeys) {
    int keys = 0;
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        ++keys;
    };
    // A button's access key presses it the way a click does, a moment later.
    auto saveKey = [&](int visitsAfter) {
        press(Qt::Key_S, Qt::AltModifier);
        return QTest::qWaitFor([&] { return visitCount() == visitsAfter; }, 2000);
    };
    auto type = [&](const QString& text) {
        typeText(QApplication::focusWidget(), text);
        keys += int(text.size());
    };
    // In full: every box of the earlier visit typed, Enter after each, the reason, the person visited.
    ASSERT_EQ(QApplication::focusWidget(), box(0));
    const QStringList full = {"Harbour Freight",
                              "Anne",
                              "K",
                              "martin",
                              "12 Mill Road",
                              "Unit 4",
                              "Kingston",
                              "ON",
                              "K7L 3N6",
                              "CANADA",
                              "613-555-0142",
                              "anne@harbour.example",
                              "5"};
    for (const QString& text : full) {
        type(text);
        press(Qt::Key_Return);
    }
    type(QStringLiteral("me")); // the reason box completes "Meeting"
    press(Qt::Key_Tab);
    type(QStringLiteral("Ann"));
    prompt.answer(tb::PromptAnswer::Yes); // another visitor follows: the form clears itself
    prompt.answer(tb::PromptAnswer::No);  // no profile
    ASSERT_TRUE(saveKey(5)) << promptTexts(prompt).join(QLatin1Char('|')).toStdString();
    const int inFull = keys;

    // Returning: to the last name, two letters, the first line, the reason, the person visited, save.
    keys = 0;
    ASSERT_EQ(QApplication::focusWidget(), box(0));
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Tab);
    type(QStringLiteral("ma"));
    ASSERT_TRUE(offered());
    ASSERT_EQ(offer()->topLevelItem(0)->text(0), QStringLiteral("MARTIN, Anne K")); // the visit just saved
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    type(QStringLiteral("me"));
    press(Qt::Key_Tab);
    type(QStringLiteral("Ann"));
    ASSERT_TRUE(saveKey(6)) << promptTexts(prompt).join(QLatin1Char('|')).toStdString();
    const int returning = keys;

    const QStringList columns = {"Company", "FName", "MName", "LName",  "Add1",
                                 "Add2",    "City",  "State", "Zip",    "Country",
                                 "Phone1",  "Email", "Miles", "Reason", "Visiting"};
    for (const QString& column : columns)
        EXPECT_EQ(storedField("V-6", column), storedField("V-5", column)) << column.toStdString();
    EXPECT_EQ(storedField("V-6", "Reason"), QStringLiteral("Meeting"));
    std::printf("Keys for a returning visitor: %d typed in full, %d through the offer\n", inFull, returning);
    EXPECT_LT(returning, 15);
    EXPECT_GT(inFull, 100);
}

// A large screen font (a display at 1.5x, say) must not cut the date of the last visit.
TEST_F(OfferTest, TheLastVisitDateStaysWholeInALargeFont) {
    QFont large = form->font();
    large.setPointSizeF(large.pointSizeF() * 1.5);
    form->setFont(large);
    box(3)->setFocus();
    typeText(box(3), QStringLiteral("mar"));
    ASSERT_TRUE(offered());
    const QFontMetrics metrics(offer()->font());
    int widest = 0;
    for (int i = 0; i < offer()->topLevelItemCount(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(offer()->topLevelItem(i)->text(3)));
    EXPECT_GT(offer()->header()->sectionSize(3), widest);
    EXPECT_LE(offer()->header()->sectionPosition(3) + offer()->header()->sectionSize(3),
              offer()->viewport()->width());
    // The first time the offer shows, its columns share its whole width (the names are not squeezed
    // into a corner of it).
    EXPECT_GE(offer()->header()->sectionPosition(3) + offer()->header()->sectionSize(3),
              offer()->viewport()->width() - 2);
}

// The offer in the check-in window as the program shows it: a child window of the main window, opened
// with F2.
class OfferInMainWindowTest : public DeskTest {
protected:
    void SetUp() override {
        DeskTest::SetUp();
        seed({"V-1", "KOWALSKI", "Dana", "Harbour Freight", "", QDate(2026, 11, 28)});
        seed({"V-2", "KO", "Lee", "", "", QDate(2026, 12, 1)});
        seed({"V-3", kLongLastName, "Maria-Magdalena Alexandra", "Quayside Printing and Binding Company", "",
              QDate(2026, 12, 2)});
        seed({"V-4", "MUNRO", "Ian", "Quay Ltd", "", QDate(2026, 12, 3)});
        seed({"V-5", "MURPHY", "Kate", "Fen Works", "", QDate(2026, 12, 4)});
        main = std::make_unique<frmMain>();
        main->resize(1280, 1000);
        showActive(main.get());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(), Qt::Key_F2);
        ASSERT_NE(main->mdiArea()->activeSubWindow(), nullptr);
        form = FormParts::FormIn(main->mdiArea()->activeSubWindow());
        ASSERT_STREQ(form->metaObject()->className(), "frmCheckInVisitor");
        lastName = form->findChild<QLineEdit*>(QStringLiteral("txtBox3"));
        offer = form->findChild<QTreeWidget*>(QStringLiteral("lstReturningVisitors"));
        ASSERT_TRUE(lastName && offer);
        lastName->setFocus(Qt::TabFocusReason);
    }
    void TearDown() override {
        main.reset();
        DeskTest::TearDown();
    }

    static inline const QString kLongLastName = QStringLiteral("KONSTANTINOPOULOU-PAPADIMITRIOU");
    std::unique_ptr<frmMain> main;
    QWidget* form = nullptr;
    QLineEdit* lastName = nullptr;
    QTreeWidget* offer = nullptr;
};

// Two letters, the first the offer shows in a fresh form: every column sized to what it shows.
TEST_F(OfferInMainWindowTest, TheFirstOfferIsSizedToItsLinesNameFirstAndWidestDateWhole) {
    typeText(lastName, QStringLiteral("Ko"));
    ASSERT_TRUE(offer->isVisible());
    ASSERT_EQ(offer->topLevelItemCount(), 3);
    QHeaderView* head = offer->header();
    const QFontMetrics metrics(offer->font());
    int total = 0;
    for (int c = 0; c < 4; ++c)
        total += head->sectionSize(c);
    EXPECT_EQ(total, offer->viewport()->width());
    for (int c = 1; c < 4; ++c)
        EXPECT_GT(head->sectionSize(0), head->sectionSize(c)) << c;
    for (int line = 0; line < offer->topLevelItemCount(); ++line) {
        const QTreeWidgetItem* item = offer->topLevelItem(line);
        SCOPED_TRACE(item->text(0).toStdString());
        EXPECT_GT(head->sectionSize(3), metrics.horizontalAdvance(item->text(3))); // the date whole
        EXPECT_EQ(item->toolTip(0), item->text(0)); // the whole name, cut or not
        const bool whole = head->sectionSize(0) > metrics.horizontalAdvance(item->text(0));
        EXPECT_EQ(whole, !item->text(0).startsWith(kLongLastName)) << head->sectionSize(0);
    }
    EXPECT_EQ(offer->textElideMode(), Qt::ElideRight); // a name too long ends in "…"
}

TEST_F(OfferInMainWindowTest, AClickOnALinePicksItAsDownAndEnterDo) {
    typeText(lastName, QStringLiteral("Mu"));
    ASSERT_TRUE(offer->isVisible());
    ASSERT_EQ(offer->topLevelItemCount(), 2);
    ASSERT_EQ(offer->topLevelItem(1)->text(0), QStringLiteral("MUNRO, Ian"));
    const QRect second = offer->visualItemRect(offer->topLevelItem(1));
    QTest::mouseClick(offer->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_FALSE(offer->isVisible());
    EXPECT_EQ(form->findChild<QLineEdit*>(QStringLiteral("txtBox1"))->text(), QStringLiteral("Ian"));
    EXPECT_EQ(lastName->text(), QStringLiteral("MUNRO"));
    EXPECT_EQ(form->findChild<QLineEdit*>(QStringLiteral("txtBox0"))->text(), QStringLiteral("Quay Ltd"));
    // On to this visit's own entries, as after Enter.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->objectName() == QStringLiteral("cboBox") ||
                focus->parentWidget()->objectName() == QStringLiteral("cboBox"));
}
