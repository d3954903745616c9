#include "DeskTestSupport.h"

#include "common/ProgramGlobals.h"
#include "common/VisitorListModel.h"
#include "common/VisitorPickList.h"

#include "core/Formats.h"
#include "core/JetDate.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <memory>

// The purge configuration of the list: every visit, the date and time out, five labels.
class PurgeListTest : public DeskTest {
protected:
    void SetUp() override {
        DeskTest::SetUp();
        host = std::make_unique<QWidget>();
        for (int i = 0; i < 5; ++i)
            lblData << new QLabel(host.get());
        lblID = new QLabel(host.get());
        list = new VisitorPickList(PickListKind::Purge, lblData, lblID, host.get());
        list->resize(800, 400);
        showActive(host.get());
    }
    QStringList column(int c) const {
        QStringList texts;
        for (int row = 0; row < list->rowCount(); ++row)
            texts << list->cellText(row, c);
        return texts;
    }
    QStringList labels() const {
        QStringList texts;
        for (QLabel* label : lblData)
            texts << label->text();
        return texts;
    }

    std::unique_ptr<QWidget> host;
    QList<QLabel*> lblData;
    QLabel* lblID = nullptr;
    VisitorPickList* list = nullptr;
};

TEST_F(PurgeListTest, ShowsDateAndTimeOutBlankForVisitsStillPresent) {
    seed({"V-1", "O'NEIL", "Ann", "Acme", "B7"});
    seed({"V-2", "BAKER", "Bob", "", ""});
    execute(QStringLiteral("UPDATE tblVisitor SET CheckedOut = 'YES', CheckOutDate = ?, CheckOutTime = ? "
                           "WHERE VisitorID = 'V-1'"),
            {tb::JetDate::dateOnly(QDate(2026, 1, 5)), tb::JetDate::timeOnly(QTime(17, 45, 59))});
    list->FillVisitorList();
    EXPECT_EQ(list->toolTip(), QStringLiteral(" Click to select a visitor record to purge "));
    QStringList headers;
    for (int c = 0; c < 6; ++c)
        headers << list->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Control", "Badge", "Visitor", "Company", "Date Out", "Time Out"}));
    EXPECT_EQ(column(0), (QStringList{"V-2", "V-1"}));
    const QString dateOut = tb::Formats::shortDate(QDate(2026, 1, 5));
    EXPECT_EQ(column(4), (QStringList{"", dateOut}));
    EXPECT_EQ(column(5), (QStringList{"", "05:45 PM"}));
    EXPECT_FALSE(rsData);

    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        lblID->clear();
        list->setFocus();
        list->selectRow(1);
        QTest::keyClick(list, Qt::Key(key));
        EXPECT_EQ(lblID->text(), QStringLiteral("V-1"));
        EXPECT_EQ(labels(), (QStringList{"B7", "O'NEIL, Ann", "Acme", dateOut, "05:45 PM"}));
    }
}

TEST_F(PurgeListTest, WithoutASelectionClickAndEnterChangeNothing) {
    seed({"V-1", "ADAMS", "Al", "", ""});
    list->FillVisitorList();
    lblID->setText(QStringLiteral("kept"));
    list->ShowSelectedVisitor();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(lblID->text(), QStringLiteral("kept"));
}

TEST_F(PurgeListTest, ARowWhoseKeyIsAlreadyListedIsLeftOut) {
    // A register made elsewhere may lack the unique index that keeps identifiers apart.
    ASSERT_EQ(execute(QStringLiteral("DROP INDEX idxVisitorVisitorID")), 0);
    seed({"V-5", "ADAMS", "Al", "First", ""});
    seed({"V-5", "BROWN", "Bea", "Second", ""});
    seed({"V-6", "COLE", "Cy", "Third", ""});
    list->FillVisitorList();
    EXPECT_EQ(column(0), (QStringList{"V-5", "V-6"}));
    EXPECT_EQ(column(3), (QStringList{"First", "Third"}));
}

TEST_F(PurgeListTest, AnEmptyRegisterGivesAnEmptyList) {
    seed({"V-1", "ADAMS", "Al", "", ""});
    list->FillVisitorList();
    ASSERT_EQ(list->rowCount(), 1);
    execute(QStringLiteral("DELETE FROM tblVisitor"));
    list->FillVisitorList();
    EXPECT_EQ(list->rowCount(), 0);
    list->ColumnClick(2); // sorting nothing is harmless
    EXPECT_EQ(list->rowCount(), 0);
}

TEST(VisitorListModel, SortsByTextWithoutRegardToAsciiCaseAndKeepsTiesInOrder) {
    VisitorListModel model;
    const char* names[][2] = {{"V-1", "beta"},
                              {"V-2", "Alpha"},
                              {"V-3", "alpha"},
                              {"V-4", "Ärger"},
                              {"V-5", "alphabet soup longer"},
                              {"V-6", ""}};
    model.beginRows(6);
    for (const auto& [id, name] : names) {
        QString cells[VisitorListModel::kColumns] = {QString::fromUtf8(id), {}, QString::fromUtf8(name)};
        EXPECT_TRUE(model.addRow(cells));
    }
    model.endRows();
    auto ids = [&] {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.cell(r, 0);
        return out;
    };
    model.sortByText(2, Qt::AscendingOrder);
    EXPECT_EQ(ids(), (QStringList{"V-6", "V-2", "V-3", "V-5", "V-1", "V-4"}));
    model.sortByText(2, Qt::DescendingOrder);
    EXPECT_EQ(ids(), (QStringList{"V-4", "V-1", "V-5", "V-2", "V-3", "V-6"}));
    EXPECT_EQ(model.cell(0, 2), QStringLiteral("Ärger"));
    EXPECT_EQ(model.cell(99, 0), QString());
}

TEST_F(PurgeListTest, ShowsNonAsciiTextsAsStoredAndLeavesNonDateValuesInDateColumnsBlank) {
    seed({"V-1", "ØRSTED", "Zoë", "Café Ltd", "B1"});
    seed({"V-2", "BAKER", "Bob", "", ""});
    // A register made elsewhere may hold a text, or a date with seconds, where a date/time belongs.
    execute(QStringLiteral(
                "UPDATE tblVisitor SET CheckOutDate = 'soon', CheckOutTime = ? WHERE VisitorID = 'V-1'"),
            {tb::JetDate::naive(QDate(2025, 12, 31), QTime(23, 59, 59, 999))});
    list->FillVisitorList();
    EXPECT_EQ(column(0), (QStringList{"V-2", "V-1"}));
    EXPECT_EQ(column(2), (QStringList{"BAKER, Bob", "ØRSTED, Zoë"}));
    EXPECT_EQ(column(3), (QStringList{"", "Café Ltd"}));
    EXPECT_EQ(column(4), (QStringList{"", ""}));
    EXPECT_EQ(column(5), (QStringList{"", "11:59 PM"}));
}

TEST(VisitorListModel, StoresUtf8CellsAsTheTextTheyShow) {
    // Bytes that are no UTF-8 show as replacement characters, and a key is compared as it shows.
    const QByteArray bad("V-\xff");
    const QByteArray badToo("V-\xfe");
    const QByteArray name("Zo\xc3\xab");
    VisitorListModel model;
    model.beginRows(3);
    const QByteArrayView first[VisitorListModel::kColumns] = {bad, {}, name};
    const QByteArrayView second[VisitorListModel::kColumns] = {badToo, {}, "Other"};
    const QByteArrayView third[VisitorListModel::kColumns] = {"V-1", {}, {}};
    EXPECT_TRUE(model.addRowUtf8(first));
    EXPECT_FALSE(model.addRowUtf8(second));
    EXPECT_TRUE(model.addRowUtf8(third));
    model.endRows();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.cell(0, 0), QString::fromUtf8(bad));
    EXPECT_EQ(model.cell(0, 2), QStringLiteral("Zoë"));
    EXPECT_EQ(model.cell(1, 0), QStringLiteral("V-1"));
}
