#include "DeskTestSupport.h"

#include "common/FormParts.h"
#include "common/ProgramGlobals.h"
#include "common/VisitorListModel.h"
#include "common/VisitorPickList.h"
#include "shell/frmMain.h"

#include "core/Formats.h"
#include "core/JetDate.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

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

namespace {

using ModelRow = std::array<QByteArray, 4>;

// Fills the model as a read does, from rows of UTF-8 cells in stored order, one list of rows for each
// part of the read; an empty cell is null.
void fillModelInParts(VisitorListModel& model, const std::vector<std::vector<ModelRow>>& parts) {
    tb::RowSink& sink = model.beginFill();
    sink.beginParts(int(parts.size()));
    for (std::size_t part = 0; part < parts.size(); ++part) {
        for (const ModelRow& row : parts[part]) {
            tb::Recordset::CellView cells[VisitorListModel::kColumns];
            for (int c = 0; c < 4; ++c) {
                if (row[c].isEmpty())
                    continue;
                cells[c].kind = tb::Recordset::CellView::Kind::Text;
                cells[c].utf8 = row[c].constData();
                cells[c].bytes = int(row[c].size());
            }
            sink.addRow(int(part), cells, VisitorListModel::kColumns);
        }
        sink.endPart(int(part));
    }
    model.endFill(true);
}

void fillModel(VisitorListModel& model, const std::vector<ModelRow>& rows) {
    fillModelInParts(model, {rows});
}

QStringList modelColumn(const VisitorListModel& model, int c) {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.cell(r, c);
    return out;
}

} // namespace

TEST(VisitorListModel, SortsByTextWithoutRegardToAsciiCaseAndKeepsTiesInTheLibrarysOrder) {
    VisitorListModel model;
    fillModel(model, {{"V-1", "", "beta"},
                      {"V-2", "", "Alpha"},
                      {"V-3", "", "alpha"},
                      {"V-4", "", "Ärger"},
                      {"V-5", "", "alphabet soup longer"},
                      {"V-6", "", ""}});
    // The library's order: a null name first, then ASCII letters without regard to case, equal names in
    // stored order.
    EXPECT_EQ(modelColumn(model, 0), (QStringList{"V-6", "V-2", "V-3", "V-5", "V-1", "V-4"}));
    model.sortByText(0, Qt::DescendingOrder);
    EXPECT_EQ(modelColumn(model, 0), (QStringList{"V-6", "V-5", "V-4", "V-3", "V-2", "V-1"}));
    model.sortByText(2, Qt::AscendingOrder);
    EXPECT_EQ(modelColumn(model, 0), (QStringList{"V-6", "V-2", "V-3", "V-5", "V-1", "V-4"}));
    model.sortByText(2, Qt::DescendingOrder);
    EXPECT_EQ(modelColumn(model, 0), (QStringList{"V-4", "V-1", "V-5", "V-2", "V-3", "V-6"}));
    EXPECT_EQ(model.cell(0, 2), QStringLiteral("Ärger"));
    EXPECT_EQ(model.cell(99, 0), QString());
}

TEST(VisitorListModel, FoldsOnlyAsciiLettersWhereverTheyStandInTheName) {
    // Capitals compare as small letters; the characters beside 'A' and 'Z' keep their place, as the
    // engine's NOCASE rule keeps them, in the first eight bytes and past them.
    VisitorListModel model;
    fillModel(model, {{"V-1", "", "{x"},
                      {"V-2", "", "Zx"},
                      {"V-3", "", "`x"},
                      {"V-4", "", "[x"},
                      {"V-5", "", "@x"},
                      {"V-6", "", "Ax"},
                      {"V-7", "", "\xc3\x84x"},
                      {"V-8", "", "SURNAMES, {"},
                      {"V-9", "", "surnames, Z"},
                      {"V-10", "", "Surnames, @"},
                      {"V-11", "", "SURNAMES, AMELIA-LONGER-THAN-24-BYTES ["},
                      {"V-12", "", "surnames, amelia-longer-than-24-bytes a"}});
    EXPECT_EQ(modelColumn(model, 2),
              (QStringList{"@x", "[x", "`x", "Ax", "Surnames, @", "SURNAMES, AMELIA-LONGER-THAN-24-BYTES [",
                           "surnames, amelia-longer-than-24-bytes a", "surnames, Z", "SURNAMES, {", "Zx",
                           "{x", QStringLiteral("Äx")}));
}

TEST(VisitorListModel, StoresUtf8CellsAsTheTextTheyShowAndKeepsTheFirstOfARepeatedKey) {
    // Bytes that are no UTF-8 (a lone surrogate among them) show as replacement characters, a leading
    // byte-order mark is neither shown nor sorted on, and a key is compared as it shows; of two rows with one
    // key the first in the library's order stays.
    const QByteArray bad("V-\xff");
    const QByteArray badToo("V-\xfe");
    VisitorListModel model;
    fillModel(model, {{bad, "", "Zo\xc3\xab"},
                      {badToo, "", "Other"},
                      {"V-1", "", ""},
                      {"V-2", "\xf0\x9f\x8f\xa2 \xc3\xa9\xe6\xa0\xaa",
                       "\xef\xbb\xbf"
                       "Bom",
                       "Acme \xed\xa0\x80"}});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.totalCount(), 3);
    EXPECT_EQ(model.cell(0, 0), QStringLiteral("V-1"));
    EXPECT_EQ(model.cell(1, 1), QStringLiteral("🏢 é株"));
    EXPECT_EQ(model.cell(1, 2), QStringLiteral("Bom"));
    EXPECT_EQ(model.cell(1, 3), QString::fromUtf8("Acme \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"));
    EXPECT_EQ(model.cell(2, 0), QString::fromUtf8(badToo));
    EXPECT_EQ(model.cell(2, 2), QStringLiteral("Other"));
}

TEST(VisitorListModel, OfAKeyRepeatedInSeveralPartsOfTheReadTheFirstInTheLibrarysOrderStays) {
    // Rows of one key come from different threads of the read, and one key may repeat hundreds of times.
    std::vector<std::vector<ModelRow>> parts = {
        {{"V-1", "", "Zed"}, {"V-2", "", "Amy"}, {"V-3", "", "Cy"}},
        {{"V-1", "", "Bob"}, {"V-2", "", "Abe"}},
        {},
    };
    for (int i = 299; i >= 0; --i)
        parts[static_cast<std::size_t>(i % 3)].push_back(
            {"V-9", "", QByteArray("N") + QByteArray::number(i).rightJustified(3, '0')});
    VisitorListModel model;
    fillModelInParts(model, parts);
    EXPECT_EQ(model.totalCount(), 4);
    EXPECT_EQ(modelColumn(model, 0), (QStringList{"V-2", "V-1", "V-3", "V-9"}));
    EXPECT_EQ(modelColumn(model, 2), (QStringList{"Abe", "Bob", "Cy", "N000"}));
}

TEST(VisitorListModel, FindsARepeatedKeyWhereverTheReadPutIt) {
    // A register that numbered its visits as it added them has each part's IDs ascending and the parts
    // one after the other; anything else must still have its repeats found. The names order the rows,
    // so that the first row of a key in the library's order is known: each row's name is its place.
    struct Case {
        const char* name;
        std::vector<std::vector<const char*>> parts;
        QStringList shown; // the keys left, in the library's order
    };
    const Case cases[] = {
        {"AscendingAcrossLengths", {{"V-9", "V-10", "V-11"}, {"V-100"}}, {"V-9", "V-10", "V-11", "V-100"}},
        {"RepeatSideBySide", {{"V-1", "V-2", "V-2", "V-3"}}, {"V-1", "V-2", "V-3"}},
        {"LastOfOnePartFirstOfTheNext", {{"V-1", "V-2"}, {"V-2", "V-3"}}, {"V-1", "V-2", "V-3"}},
        {"PartsOverlapping", {{"V-1", "V-3", "V-9"}, {"V-2", "V-3"}}, {"V-1", "V-3", "V-9", "V-2"}},
        {"AcrossAnEmptyPart", {{"V-1", "V-2"}, {}, {"V-2"}}, {"V-1", "V-2"}},
        {"PartsInFallingOrder", {{"V-5", "V-6"}, {"V-1", "V-2"}}, {"V-5", "V-6", "V-1", "V-2"}},
        {"FallingByLength", {{"V-10", "V-9", "V-10"}}, {"V-10", "V-9"}},
        {"EmptyKeysRepeatFreely", {{"V-1", "", "V-2", ""}}, {"V-1", "", "V-2", ""}},
        {"BytesThatShowAlike", {{"V-\xfe", "V-\xff"}}, {QString::fromUtf8("V-\xfe")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<ModelRow>> parts;
        int place = 0;
        for (const auto& keys : c.parts) {
            parts.emplace_back();
            for (const char* key : keys)
                parts.back().push_back(
                    {key, "", QByteArray("N") + QByteArray::number(place++).rightJustified(3, '0')});
        }
        VisitorListModel model;
        fillModelInParts(model, parts);
        EXPECT_EQ(modelColumn(model, 0), c.shown);
        EXPECT_EQ(model.totalCount(), c.shown.size());
    }
}

TEST(VisitorListModel, ALargeListSortedInRunsAndMergedInHalvesKeepsTheLibrarysOrder) {
    // Enough rows for the parts to be merged in two halves at once: names repeated in every part and
    // run in different cases (so that ties, the pivot among them, cross the halves), some alike over their
    // first 24 or 48 bytes, and nulls.
    const QByteArray stems[] = {"adams",
                                "ADAMS",
                                "o'neil",
                                "Surname-longer-than-24-bytes, ",
                                "SURNAME-LONGER-THAN-24-BYTES, ",
                                "A surname of more than forty-eight bytes in all, ",
                                "a surname of more than forty-eight bytes in ALL, "};
    // The read's most parts, one of them large enough to be sorted in several runs.
    const int partRows[] = {140'000, 0, 5'000, 1, 0, 0, 2'000, 3};
    std::vector<std::vector<ModelRow>> parts(std::size(partRows));
    std::vector<std::pair<QByteArray, QByteArray>> stored; // (name, key) in stored order
    quint32 seed = 17;
    int id = 0;
    for (std::size_t part = 0; part < parts.size(); ++part) {
        for (int i = 0; i < partRows[part]; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const QByteArray key = "V-" + QByteArray::number(++id);
            const QByteArray name = (seed >> 28) == 0
                                        ? QByteArray()
                                        : stems[(seed >> 8) % 7] + QByteArray::number((seed >> 12) % 50);
            parts[part].push_back({key, "", name});
            stored.emplace_back(name, key);
        }
    }
    const auto folded = [](QByteArray text) {
        for (char& c : text)
            c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
        return text;
    };
    std::stable_sort(stored.begin(), stored.end(),
                     [&](const auto& a, const auto& b) { return folded(a.first) < folded(b.first); });
    QStringList expected;
    for (const auto& [name, key] : stored)
        expected << QString::fromUtf8(key);
    VisitorListModel model;
    fillModelInParts(model, parts);
    EXPECT_EQ(modelColumn(model, 0), expected);

    // The header sort the other way: equal names keep the library's order.
    std::stable_sort(stored.begin(), stored.end(),
                     [&](const auto& a, const auto& b) { return folded(b.first) < folded(a.first); });
    expected.clear();
    for (const auto& [name, key] : stored)
        expected << QString::fromUtf8(key);
    model.sortByText(2, Qt::DescendingOrder);
    EXPECT_EQ(modelColumn(model, 0), expected);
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

namespace {

// What the list showed when it was filled from the library's record set: one row per visit in the
// record set's order, the texts as stored, the date and time in their display forms.
QList<QStringList> rowsOf(const tb::Recordset& rs, bool out) {
    const int fields[6] = {
        rs.fieldIndex(QStringLiteral("VisitorID")),
        rs.fieldIndex(QStringLiteral("Badge")),
        rs.fieldIndex(QStringLiteral("FullName")),
        rs.fieldIndex(QStringLiteral("Company")),
        rs.fieldIndex(out ? QStringLiteral("CheckOutDate") : QStringLiteral("CheckInDate")),
        rs.fieldIndex(out ? QStringLiteral("CheckOutTime") : QStringLiteral("CheckInTime"))};
    QList<QStringList> rows;
    for (int r = 0; r < rs.RecordCount(); ++r) {
        QStringList row;
        for (int c = 0; c < 4; ++c)
            row << rs.text(r, fields[c]);
        const QVariant date = rs.value(r, fields[4]);
        const QVariant time = rs.value(r, fields[5]);
        row << (date.isNull() ? QString() : tb::Formats::shortDate(date.toDateTime().date()));
        const QTime t = time.isNull() ? QTime() : time.toDateTime().time();
        row << (t.isValid() ? tb::Formats::mediumTime(QTime(t.hour(), t.minute())) : QString());
        rows << row;
    }
    return rows;
}

QList<QStringList> rowsOf(const VisitorPickList& list) {
    QList<QStringList> rows;
    for (int r = 0; r < list.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < 6; ++c)
            row << list.cellText(r, c);
        rows << row;
    }
    return rows;
}

// Registers that tell orders apart: names in every case, accents, CJK, apostrophes, blanks, repeats,
// nulls, and IDs spread wide enough for the read to run in parts.
struct Register {
    const char* name;
    std::vector<SeedVisit> visits;
    std::vector<const char*> changes; // statements run after the seeding
};

const std::vector<Register>& registers() {
    static const std::vector<Register> table = {
        {"CaseAndAccents",
         {{"V-1", "müller", "Anna", "Café Ltd", "B1"},
          {"V-2", "MÜLLER", "anna", "", "b2"},
          {"V-3", "Muller", "Zoë", "ACME", ""},
          {"V-4", "muller", "Ann", "acme", "B4"},
          {"V-5", "Ølafsdóttir", "Eva", "Ísafold", "B5"},
          {"V-6", "李", "小龍", "北京", "B6"},
          {"V-7", "zed", "Al", "Zeta", "B7"}},
         {}},
        {"ApostrophesBlanksAndRepeats",
         {{"V-1", "O'NEIL", "Ann", "Joe's Diner", "B1"},
          {"V-2", "ONEIL", "Ann", "", ""},
          {"V-3", "O'NEIL", "Ann", "Joe's Diner", "B3"},
          {"V-4", "O NEIL", "Ann", "", ""},
          {"V-5", "O'NEIL", "Ann", "", "B5"},
          {"V-6", "o'neil", "ann", "", ""}},
         {"UPDATE tblVisitor SET CheckedOut = 'YES', CheckOutDate = CheckInDate, CheckOutTime = CheckInTime "
          "WHERE VisitorID IN ('V-2', 'V-5')"}},
        {"NullsAndEmpties",
         {{"V-1", "BAKER", "Bob", "Acme", "B1"},
          {"V-2", "ADAMS", "Al", "Acme", "B2"},
          {"V-3", "CARR", "Cy", "Acme", "B3"},
          {"V-4", "DUNN", "Di", "Acme", "B4"}},
         {"UPDATE tblVisitor SET FullName = NULL, Badge = NULL WHERE VisitorID = 'V-3'",
          "UPDATE tblVisitor SET FullName = '', Company = NULL WHERE VisitorID = 'V-1'",
          "UPDATE tblVisitor SET FullName = NULL, CheckInDate = NULL, CheckInTime = NULL WHERE VisitorID = "
          "'V-4'"}},
        // Names that agree beyond the sort's packed prefix are put in order by the rest of their text.
        {"LongNamesAgreeingInTheirFirstLetters",
         {{"V-1", "RAGHUNATHAN-SUBRAMANIAM", "Zed", "Z", "1"},
          {"V-2", "RAGHUNATHAN-SUBRAMANIAM", "Anna", "A", "2"},
          {"V-3", "RAGHUNATHAN-SUBRAMANIAM", "Mo", "M", "3"},
          {"V-4", "raghunathan-subramaniam", "anna", "a", "4"}},
         {}},
        {"IdsSpreadForAReadInParts",
         {{"V-1", "DAVIS", "Dan", "D", "1"},
          {"V-2", "adams", "Amy", "A", "2"},
          {"V-3", "DAVIS", "Dan", "D", "3"},
          {"V-4", "Baker", "Bo", "B", "4"},
          {"V-5", "adams", "amy", "A", "5"},
          {"V-6", "DAVIS", "Dan", "D", "6"},
          {"V-7", "ÄRGER", "Al", "Ä", "7"},
          {"V-8", "", "", "", "8"}},
         {"UPDATE tblVisitor SET ID = ID * 70000",
          "UPDATE tblVisitor SET CheckedOut = 'YES', CheckOutDate = CheckInDate + 1, CheckOutTime = 0.75 "
          "WHERE ID % 140000 = 0"}},
    };
    return table;
}

} // namespace

TEST_F(PurgeListTest, ShowsTheRowsOfTheLibrarysListInItsOrderForEveryRegister) {
    for (const Register& reg : registers()) {
        SCOPED_TRACE(reg.name);
        execute(QStringLiteral("DELETE FROM tblVisitor"));
        for (const SeedVisit& visit : reg.visits)
            seed(visit);
        for (const char* change : reg.changes)
            ASSERT_GE(execute(QString::fromUtf8(change)), 0) << change;

        auto all = allVisits();
        ASSERT_TRUE(all);
        ASSERT_EQ(all->RecordCount(), int(reg.visits.size()));
        list->FillVisitorList();
        EXPECT_EQ(rowsOf(*list), rowsOf(*all, true));

        auto present = std::make_unique<Visit>()->LoadCurrentVisitors();
        ASSERT_TRUE(present);
        QList<QLabel*> four(lblData.begin(), lblData.begin() + 4);
        VisitorPickList checkOut(PickListKind::CheckOut, four, lblID);
        checkOut.FillVisitorList();
        EXPECT_EQ(rowsOf(checkOut), rowsOf(*present, false));
    }
}

// A small register for the search: accents, case, apostrophes, pattern characters, a statement.
class SearchListTest : public PurgeListTest {
protected:
    void SetUp() override {
        PurgeListTest::SetUp();
        seed({"V-1", "MÜLLER", "Anna", "Café Ltd", "B1"});
        seed({"V-2", "muller", "Bob", "ACME", "B22"});
        seed({"V-3", "O'NEIL", "Ann", "Joe's Diner", "X%1"});
        seed({"V-4", "SMITH", "Jo", "100% Pure_Co", "B_4"});
        seed({"V-5", "李", "小龍", "北京", "*7"});
        seed({"V-12", "BACK\\SLASH", "Al", "Robert'); DROP TABLE tblVisitor;--", "B12"});
        list->FillVisitorList();
        unfiltered = column(0);
        search = list->searchBox();
    }
    QStringList inListOrder(const QStringList& ids) const {
        QStringList out;
        for (const QString& id : unfiltered) {
            if (ids.contains(id))
                out << id;
        }
        return out;
    }
    QStringList unfiltered;
    QLineEdit* search = nullptr;
};

TEST_F(SearchListTest, ShowsTheRowsThatContainTheTypedTextIgnoringCaseAndAccents) {
    struct Case {
        const char* typed;
        QStringList ids;
    };
    const Case cases[] = {
        {"muller", {"V-1", "V-2"}},
        {"MÜLLER", {"V-1", "V-2"}},
        {"cafe", {"V-1"}},
        {"CAFÉ", {"V-1"}},
        {"o'neil", {"V-3"}},
        {"'", {"V-3", "V-12"}},
        {"%", {"V-3", "V-4"}},
        {"_", {"V-4"}},
        {"*", {"V-5"}},
        {"\\", {"V-12"}},
        {"drop table", {"V-12"}},
        {"v-1", {"V-1", "V-12"}},
        {"b2", {"V-2"}},
        {"李", {"V-5"}},
        {"小龍", {"V-5"}},
        {"zzz", {}},
        {"", {"V-1", "V-2", "V-3", "V-4", "V-5", "V-12"}},
        {"r, an", {"V-1"}},
        {" ", {"V-1", "V-2", "V-3", "V-4", "V-5", "V-12"}},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(typed.toStdString());
        search->clear();
        typeText(search, typed);
        EXPECT_EQ(column(0), inListOrder(c.ids));
        EXPECT_EQ(list->countLabel()->text(), QStringLiteral("%1 of 6").arg(c.ids.size()));
    }
    EXPECT_EQ(visitCount(), 6); // the statement was only ever text
}

TEST_F(SearchListTest, EscapeClearsTheSearchAndSortingKeepsIt) {
    typeText(search, QStringLiteral("mul"));
    ASSERT_EQ(list->rowCount(), 2);
    list->ColumnClick(1); // descending by Control
    EXPECT_EQ(column(0), (QStringList{"V-2", "V-1"}));
    EXPECT_EQ(list->countLabel()->text(), QStringLiteral("2 of 6"));
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(list->rowCount(), 6);
    // The whole list stays in the order of the last sort.
    EXPECT_EQ(column(0), (QStringList{"V-5", "V-4", "V-3", "V-2", "V-12", "V-1"}));
    // A refill shows the library's order again and keeps a search in force.
    typeText(search, QStringLiteral("b"));
    list->FillVisitorList();
    EXPECT_EQ(column(0), inListOrder({"V-1", "V-2", "V-4", "V-12"}));
}

TEST_F(SearchListTest, ThePickIsTheHighlightedRowWhereverItMoves) {
    for (int i = 20; i < 60; ++i)
        seed({QStringLiteral("V-%1").arg(i), QStringLiteral("ZED%1").arg(i), "Zo", "Zeta", ""});
    list->FillVisitorList();
    list->setFocus();
    list->selectRow(3);
    auto expectPickIsCurrent = [&](const char* step) {
        SCOPED_TRACE(step);
        const QModelIndex current = list->currentIndex();
        ASSERT_TRUE(current.isValid());
        EXPECT_TRUE(list->selectionModel()->isRowSelected(current.row(), {}));
        EXPECT_EQ(lblID->text(), list->cellText(current.row(), 0));
        EXPECT_EQ(labels(), (QStringList{list->cellText(current.row(), 1), list->cellText(current.row(), 2),
                                         list->cellText(current.row(), 3), list->cellText(current.row(), 4),
                                         list->cellText(current.row(), 5)}));
    };
    const std::pair<Qt::Key, const char*> keys[] = {
        {Qt::Key_Down, "Down"},         {Qt::Key_Up, "Up"},
        {Qt::Key_End, "End"},           {Qt::Key_Home, "Home"},
        {Qt::Key_PageDown, "PageDown"}, {Qt::Key_PageUp, "PageUp"},
    };
    QString before = lblID->text();
    for (const auto& [key, name] : keys) {
        QTest::keyClick(list, key);
        expectPickIsCurrent(name);
        EXPECT_NE(lblID->text(), before) << name;
        before = lblID->text();
    }
    // The arrows in the search box move through the rows shown.
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Down);
    expectPickIsCurrent("Down in the search box");
    EXPECT_EQ(QApplication::focusWidget(), search);
    // A search that still shows the pick keeps it; one that hides it leaves nothing picked.
    const QString picked = lblID->text();
    typeText(search, picked.mid(2));
    expectPickIsCurrent("search showing the pick");
    EXPECT_EQ(lblID->text(), picked);
    typeText(search, QStringLiteral("zzz"));
    EXPECT_FALSE(list->currentIndex().isValid());
    EXPECT_TRUE(lblID->text().isEmpty());
    EXPECT_EQ(labels(), QStringList(5, QString()));
    // A sort moves the pick with its row.
    search->clear();
    list->selectRow(7);
    const QString sortedPick = lblID->text();
    list->ColumnClick(4);
    expectPickIsCurrent("sort");
    EXPECT_EQ(lblID->text(), sortedPick);
}

TEST_F(SearchListTest, TheSearchCopyIsMadeWhenTheClerkComesToTheBoxNotWhenAFormPutsTheFocusThere) {
    const std::size_t listOnly = list->listModel()->memoryBytes();
    auto focusIn = [&](Qt::FocusReason reason) {
        QFocusEvent event(QEvent::FocusIn, reason);
        QApplication::sendEvent(search, &event);
    };
    // A form opening or a window coming back puts the focus in the box by itself.
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::OtherFocusReason, Qt::PopupFocusReason})
        focusIn(reason);
    EXPECT_EQ(list->listModel()->memoryBytes(), listOnly);
    focusIn(Qt::TabFocusReason);
    EXPECT_GT(list->listModel()->memoryBytes(), listOnly);

    // Without the copy made beforehand, the first letter typed makes it and finds as before.
    list->FillVisitorList();
    typeText(search, QStringLiteral("mul"));
    EXPECT_EQ(column(0), inListOrder({"V-1", "V-2"}));
}

TEST_F(SearchListTest, TheFillForTheNextVisitorEmptiesTheSearchAndFocusesTheBoxWithoutMakingTheCopy) {
    const std::size_t listOnly = list->listModel()->memoryBytes();
    list->setFocus(Qt::MouseFocusReason);
    typeText(search, QStringLiteral("mul"));
    ASSERT_EQ(column(0), inListOrder({"V-1", "V-2"}));
    list->selectRow(0);
    list->FillForNextVisitor();
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(column(0), unfiltered);
    EXPECT_EQ(list->countLabel()->text(), QStringLiteral("6 of 6"));
    EXPECT_EQ(QApplication::focusWidget(), search);
    EXPECT_EQ(list->listModel()->memoryBytes(), listOnly); // the focus came from the program
    typeText(search, QStringLiteral("smi"));
    EXPECT_EQ(column(0), QStringList{"V-4"});
}

TEST_F(SearchListTest, TheModelKeepsTheItemModelRulesThroughFillSortAndSearch) {
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    list->selectRow(2);
    for (int column = 1; column <= 6; ++column)
        list->ColumnClick(column);
    for (const char* typed : {"m", "mu", "mül", "", "zzz", "b"})
        list->search(QString::fromUtf8(typed));
    list->FillVisitorList();
    execute(QStringLiteral("DELETE FROM tblVisitor"));
    list->FillVisitorList();
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_EQ(list->countLabel()->text(), QStringLiteral("0 of 0"));
}

TEST_F(SearchListTest, RowsAreTallEnoughForAccentsAndTheNamesTakeTheWidth) {
    const QFontMetrics metrics(list->font());
    const QRect high = metrics.tightBoundingRect(QStringLiteral("ÁÂÄÅÉÊÌÎÑÓÔÖÚÜŃŚŽ"));
    const QRect low = metrics.tightBoundingRect(QStringLiteral("gjpqyÇŞ"));
    const int rowHeight = list->visualRect(list->model()->index(0, 2)).height();
    // Text sits in the middle of its row: the room above and below must hold what reaches out of the
    // font's own height.
    const int room = (rowHeight - metrics.height()) / 2;
    EXPECT_GE(room, -high.top() - metrics.ascent());
    EXPECT_GE(room, low.bottom() + 1 - metrics.descent());
    EXPECT_GE(rowHeight, metrics.lineSpacing());

    list->resize(1000, 400);
    QCoreApplication::processEvents();
    QHeaderView* head = list->header();
    int total = 0;
    for (int c = 0; c < 6; ++c)
        total += head->sectionSize(c);
    EXPECT_EQ(total, list->viewport()->width()); // no unused width beside the columns
    for (int c : {0, 1, 4, 5}) {
        EXPECT_GT(head->sectionSize(2), head->sectionSize(c));
        EXPECT_GT(head->sectionSize(3), head->sectionSize(c));
    }
    EXPECT_EQ(list->textElideMode(), Qt::ElideRight); // a cut cell ends in "…"
    EXPECT_GE(list->sizeHint().height(), 20 * rowHeight);
}

// The list in the two forms as the program shows them, child windows of the main window.
class PickListInFormTest : public DeskTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        DeskTest::SetUp();
        // More rows than the list shows at once; one visit checked out, so the purge form opens too.
        for (int i = 1; i <= 60; ++i) {
            seed({QStringLiteral("V-%1").arg(i), QStringLiteral("NAME%1").arg(i, 2, 10, QLatin1Char('0')),
                  "Al", "", ""});
        }
        ASSERT_TRUE(objVisit->CheckOutVisitor(QStringLiteral("V-60"), tb::JetDate::timeOnly(QTime(10, 0)),
                                              tb::JetDate::dateOnly(QDate(2026, 12, 17))));
        main = std::make_unique<frmMain>();
        main->resize(1280, 1000);
        showActive(main.get());
        main->findChild<QAction*>(QString::fromLatin1(GetParam()))->trigger();
        QApplication::processEvents();
        ASSERT_NE(main->mdiArea()->activeSubWindow(), nullptr);
        form = FormParts::FormIn(main->mdiArea()->activeSubWindow());
        list = form->findChild<VisitorPickList*>(QStringLiteral("lvVisitors"));
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->rowCount(),
                  2 * list->viewport()->height() / list->verticalHeader()->defaultSectionSize());
    }
    void TearDown() override {
        main.reset();
        DeskTest::TearDown();
    }
    void clickRow(int row) {
        list->scrollTo(list->model()->index(row, 0));
        const QRect rect = list->visualRect(list->model()->index(row, 2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    QString text(const char* name) const {
        return form->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }

    std::unique_ptr<frmMain> main;
    QWidget* form = nullptr;
    VisitorPickList* list = nullptr;
};

TEST_P(PickListInFormTest, HomeEndAndThePageKeysGoWhereTheySayFromAnyStateAndTheDetailsFollow) {
    enum class State { NoRowByTab, NoRowAfterCancel, FirstRow, LastRow };
    enum class Target { First, Last, PageBelowFirst, PageAboveLast };
    struct Case {
        State state;
        Qt::Key key;
        Target target;
    };
    const Case cases[] = {
        {State::NoRowByTab, Qt::Key_Home, Target::First},
        {State::NoRowByTab, Qt::Key_End, Target::Last},
        {State::NoRowByTab, Qt::Key_PageUp, Target::First},
        {State::NoRowByTab, Qt::Key_PageDown, Target::PageBelowFirst},
        {State::NoRowAfterCancel, Qt::Key_Home, Target::First},
        {State::NoRowAfterCancel, Qt::Key_End, Target::Last},
        {State::NoRowAfterCancel, Qt::Key_PageUp, Target::First},
        {State::NoRowAfterCancel, Qt::Key_PageDown, Target::PageBelowFirst},
        {State::FirstRow, Qt::Key_Home, Target::First},
        {State::FirstRow, Qt::Key_End, Target::Last},
        {State::FirstRow, Qt::Key_PageUp, Target::First},
        {State::FirstRow, Qt::Key_PageDown, Target::PageBelowFirst},
        {State::LastRow, Qt::Key_Home, Target::First},
        {State::LastRow, Qt::Key_End, Target::Last},
        {State::LastRow, Qt::Key_PageUp, Target::PageAboveLast},
        {State::LastRow, Qt::Key_PageDown, Target::Last},
    };
    const int last = list->rowCount() - 1;
    const int page = list->viewport()->height() / list->verticalHeader()->defaultSectionSize();
    auto* cancel = form->findChild<QPushButton*>(QStringLiteral("cmdCancel"));
    for (const Case& c : cases) {
        const char* const states[] = {"no row (Tab from Find)", "no row (after Cancel)", "the first row",
                                      "the last row"};
        SCOPED_TRACE(::testing::Message()
                     << QKeySequence(c.key).toString().toStdString() << " from " << states[int(c.state)]);
        QTest::mouseClick(cancel, Qt::LeftButton);
        list->scrollToTop();
        switch (c.state) {
        case State::NoRowByTab:
            list->searchBox()->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(list->searchBox(), Qt::Key_Tab);
            break;
        case State::NoRowAfterCancel:
            clickRow(0);
            QTest::mouseClick(cancel, Qt::LeftButton);
            break;
        case State::FirstRow:
            clickRow(0);
            break;
        case State::LastRow:
            clickRow(last);
            break;
        }
        ASSERT_EQ(QApplication::focusWidget(), list);
        const bool none = c.state == State::NoRowByTab || c.state == State::NoRowAfterCancel;
        ASSERT_EQ(list->currentIndex().isValid(), !none);
        ASSERT_EQ(text("lblID").isEmpty(), none);

        QTest::keyClick(list, c.key);
        const int row = list->currentIndex().row();
        switch (c.target) {
        case Target::First:
            EXPECT_EQ(row, 0);
            break;
        case Target::Last:
            EXPECT_EQ(row, last);
            break;
        case Target::PageBelowFirst:
            EXPECT_GE(row, page - 1);
            EXPECT_LE(row, page + 1);
            break;
        case Target::PageAboveLast:
            EXPECT_GE(row, last - page - 1);
            EXPECT_LE(row, last - page + 1);
            break;
        }
        // The row the key went to is the pick: highlighted, and its details shown.
        ASSERT_GE(row, 0);
        EXPECT_TRUE(list->selectionModel()->isRowSelected(row, {}));
        EXPECT_EQ(text("lblID"), list->cellText(row, 0));
        EXPECT_EQ(text("lblData1"), list->cellText(row, 2));
    }
}

// A screen reader reads the label by its accessible name: the count with what it counts, after every
// search; the search box, where the clerk types, describes its result the same way.
TEST_P(PickListInFormTest, TheCountBesideFindIsReadAloudAsShown) {
    auto* count = form->findChild<QLabel*>(QStringLiteral("lblCount"));
    ASSERT_NE(count, nullptr);
    auto read = [](QWidget* widget, QAccessible::Text what) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        return face ? face->text(what) : QString();
    };
    const QString all = QString::number(list->rowCount());
    EXPECT_EQ(count->text(), all + " of " + all);
    EXPECT_EQ(read(count, QAccessible::Name), all + " of " + all + " rows shown");
    typeText(list->searchBox(), QStringLiteral("name0"));
    EXPECT_EQ(count->text(), "9 of " + all);
    EXPECT_EQ(read(count, QAccessible::Name), "9 of " + all + " rows shown");
    EXPECT_EQ(read(list->searchBox(), QAccessible::Description), "9 of " + all + " rows shown");
    QTest::keyClick(list->searchBox(), Qt::Key_Escape);
    EXPECT_EQ(read(count, QAccessible::Name), all + " of " + all + " rows shown");
}

INSTANTIATE_TEST_SUITE_P(CheckOutAndPurge, PickListInFormTest,
                         ::testing::Values("mnuFileCheckOutVisitor", "mnuUtilitiesDeleteVisitorRecords"));
