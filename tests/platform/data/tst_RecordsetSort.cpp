#include "TempProgramFolder.h"
#include "core/InstallSettings.h"
#include "data/Connection.h"
#include "data/Recordset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

// Readable failure output for texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using tb::Connection;
using tb::Recordset;

namespace {

// Names that sort differently under a careless comparison: letters in both cases (folded), letters
// outside ASCII (not folded: "É" and "é" are different and both come after every ASCII letter), the
// bytes between the upper and lower case letters ("[", "_", "`" sort before "a" once "A" is folded to
// "a", but after "A" when it is not), apostrophes and blanks, prefixes, CJK, empty texts, nulls, and
// equal names that must keep their order.
const QVariant kNames[] = {
    QStringLiteral("O'NEIL, Anne"),
    QStringLiteral("o'neil, anne"),
    QStringLiteral("ONEIL, Anne"),
    QStringLiteral("O NEIL, Anne"),
    QStringLiteral("Émile"),
    QStringLiteral("émile"),
    QStringLiteral("Emile"),
    QStringLiteral("emile"),
    QStringLiteral("EMILE"),
    QStringLiteral("Zoë"),
    QStringLiteral("Zoe"),
    QStringLiteral("ZOE, Zed"),
    QStringLiteral("张伟"),
    QStringLiteral("李娜"),
    QStringLiteral("王芳"),
    QStringLiteral("_under"),
    QStringLiteral("[bracket"),
    QStringLiteral("`tick"),
    QStringLiteral("Abbott"),
    QStringLiteral("abbott"),
    QStringLiteral("Abbott "),
    QStringLiteral("Ab"),
    QStringLiteral("ABBOTTSFORD"),
    QStringLiteral("Müller"),
    QStringLiteral("MULLER"),
    QStringLiteral("Mueller"),
    QStringLiteral(""),
    QVariant(),
    QStringLiteral("1 Smith"),
    QStringLiteral("~tilde"),
    QStringLiteral("Łukasz"),
    QStringLiteral("Ǆ digraph"),
    QStringLiteral("Abbott"),
    QVariant(),
    QStringLiteral(""),
    QStringLiteral("o'neil, anne"),
};

class SortByTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        con = std::make_unique<Connection>(Connection::connectionString(
            folder.databaseFile(), tb::InstallSettings::databasePassword(folder.path())));
        ASSERT_TRUE(con->Open()) << con->lastError().description.toStdString();
    }

    // Fills the register with the names in a shuffled order, each several times, so that equal names
    // lie far apart in row order.
    void fill(unsigned seed) {
        std::vector<QVariant> names;
        for (int copy = 0; copy < 3; ++copy)
            names.insert(names.end(), std::begin(kNames), std::end(kNames));
        std::shuffle(names.begin(), names.end(), std::mt19937(seed));
        ASSERT_TRUE(con->BeginTrans());
        for (std::size_t i = 0; i < names.size(); ++i)
            ASSERT_EQ(con->ExecuteNonQuery(
                          QStringLiteral("INSERT INTO tblVisitor (VisitorID, FullName) VALUES (?, ?)"),
                          {QStringLiteral("V-%1").arg(i + 1), names[i]}),
                      1);
        ASSERT_TRUE(con->CommitTrans());
    }

    static QStringList rows(const Recordset& rs) {
        QStringList out;
        for (int row = 0; row < rs.RecordCount(); ++row)
            out << rs.text(row, rs.fieldIndex(QStringLiteral("ID"))) + QLatin1Char('|') +
                       (rs.value(row, rs.fieldIndex(QStringLiteral("FullName"))).isNull()
                            ? QStringLiteral("<null>")
                            : rs.text(row, rs.fieldIndex(QStringLiteral("FullName"))));
        return out;
    }

    TempProgramFolder folder;
    std::unique_ptr<Connection> con;
};

TEST_F(SortByTest, NameOrderInMemoryIsTheEnginesOrderRowForRow) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        ASSERT_GE(con->ExecuteNonQuery(QStringLiteral("DELETE FROM tblVisitor")), 0);
        fill(seed);
        // The engine sorts with the column's declared collation; equal names in row order.
        const auto expected = con->Execute(QStringLiteral("SELECT * FROM tblVisitor ORDER BY FullName, ID"));
        auto actual = con->Execute(QStringLiteral("SELECT * FROM tblVisitor ORDER BY ID"));
        ASSERT_TRUE(expected && actual);
        ASSERT_TRUE(
            actual->sortBy(actual->fieldIndex(QStringLiteral("FullName")), Recordset::TextOrder::NoCase));
        EXPECT_EQ(rows(*actual), rows(*expected));

        // And byte order, as the engine's BINARY collation gives it.
        const auto binary =
            con->Execute(QStringLiteral("SELECT * FROM tblVisitor ORDER BY FullName COLLATE BINARY, ID"));
        auto again = con->Execute(QStringLiteral("SELECT * FROM tblVisitor ORDER BY ID"));
        ASSERT_TRUE(binary && again);
        ASSERT_TRUE(
            again->sortBy(again->fieldIndex(QStringLiteral("FullName")), Recordset::TextOrder::Binary));
        EXPECT_EQ(rows(*again), rows(*binary));
        EXPECT_NE(rows(*again), rows(*actual)); // the two orders do differ on these names
    }
}

TEST(SortBy, NullsThenNumbersThenTextsAndTheCursorGoesBackToTheStart) {
    Recordset rs;
    rs.setFields({"N", "Key"}, {false, false});
    int n = 0;
    auto row = [&](const std::function<void()>& key) {
        rs.beginRow();
        rs.addInteger(++n);
        key();
        rs.endRow();
    };
    row([&] { rs.addText(QStringLiteral("b")); });
    row([&] { rs.addReal(2.5); });
    row([&] { rs.addNull(); });
    row([&] { rs.addInteger(3); });
    row([&] { rs.addText(QStringLiteral("B")); });
    row([&] { rs.addInteger(-7); });
    row([&] { rs.addText(QString(200, QLatin1Char('a'))); }); // a text too long for the short form
    row([&] { rs.addNull(); });
    rs.MoveNext();
    ASSERT_TRUE(rs.sortBy(1, Recordset::TextOrder::NoCase));
    QList<qint64> order;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        order << rs.field(0).toLongLong();
    EXPECT_EQ(order, (QList<qint64>{3, 8, 6, 2, 4, 7, 1, 5}));
    EXPECT_EQ(rs.AbsolutePosition(), 8);
    ASSERT_TRUE(rs.sortBy(1, Recordset::TextOrder::Binary));
    EXPECT_EQ(rs.AbsolutePosition(), 0);
    EXPECT_EQ(rs.text(5, 1), QStringLiteral("B")); // "B" before "a..." and "b" in byte order
    EXPECT_EQ(rs.text(7, 1), QStringLiteral("b"));
}

TEST(SortBy, AColumnNotInTheSetChangesNothing) {
    Recordset rs;
    rs.setFields({"Key"}, {false});
    for (const char* key : {"b", "a"}) {
        rs.beginRow();
        rs.addText(QString::fromLatin1(key));
        rs.endRow();
    }
    EXPECT_FALSE(rs.sortBy(1, Recordset::TextOrder::NoCase));
    EXPECT_FALSE(rs.sortBy(-1, Recordset::TextOrder::NoCase));
    EXPECT_EQ(rs.text(0, 0), QStringLiteral("b"));
    rs.Close();
    EXPECT_FALSE(rs.sortBy(0, Recordset::TextOrder::NoCase));
}

} // namespace

namespace {

// The engine's NOCASE order written plainly: ASCII letters folded to lower case, byte by byte up to a zero
// byte both texts hold, then length.
int plainNoCase(const QByteArray& a, const QByteArray& b) {
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        const auto x = static_cast<unsigned char>(fold(a[i])), y = static_cast<unsigned char>(fold(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            break;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Enough rows for the sort to run in two halves and merge them; names from a few pieces so that many are
// equal, equal but for case, equal beyond the packed bytes, or equal up to a zero byte.
TEST(SortBy, ALargeSetIsInOrderWithEqualNamesInReadOrder) {
    const QByteArray pieces[] = {"a",
                                 "B",
                                 "b",
                                 "_",
                                 "É",
                                 "Macdonald-Williamson, ",
                                 "MACDONALD-WILLIAMSON, ",
                                 "z",
                                 QByteArray("\0", 1)};
    std::mt19937 random(7);
    Recordset rs;
    rs.setFields({"Row", "FullName"}, {false, false});
    constexpr int kRows = 150000;
    for (int row = 0; row < kRows; ++row) {
        QByteArray name;
        const int length = int(random() % 5);
        for (int i = 0; i < length; ++i)
            name += pieces[random() % std::size(pieces)];
        rs.beginRow();
        rs.addInteger(row);
        if (row % 997 == 0)
            rs.addNull();
        else
            rs.addText(name.constData(), int(name.size()));
        rs.endRow();
    }
    ASSERT_TRUE(rs.sortBy(1, Recordset::TextOrder::NoCase));
    ASSERT_EQ(rs.RecordCount(), kRows);
    std::vector<bool> seen(kRows, false);
    int misplaced = 0;
    for (int row = 0; row < kRows; ++row) {
        const qint64 original = rs.value(row, 0).toLongLong();
        seen[std::size_t(original)] = true;
        if (row == 0)
            continue;
        const QVariant a = rs.value(row - 1, 1), b = rs.value(row, 1);
        const qint64 before = rs.value(row - 1, 0).toLongLong();
        int c;
        if (a.isNull() || b.isNull())
            c = a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
        else
            c = plainNoCase(a.toString().toUtf8(), b.toString().toUtf8());
        if (c > 0 || (c == 0 && before > original))
            ++misplaced;
    }
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), kRows); // every row once
}

} // namespace

namespace {

// ---- Reading in parts -------------------------------------------------------------------------------

TEST_F(SortByTest, PartsComeBackInTheOrderOfTheirValuesAsOneSet) {
    fill(5);
    const auto whole = con->Execute(QStringLiteral("SELECT * FROM tblVisitor ORDER BY ID"));
    ASSERT_TRUE(whole);
    const int n = whole->RecordCount();
    ASSERT_TRUE(con->BeginTrans());
    const QString sql = QStringLiteral("SELECT * FROM tblVisitor WHERE ID BETWEEN ? AND ? ORDER BY ID");
    auto parts = con->ExecuteParts(sql, {{1, 10}, {11, 40}, {41, 41}, {42, n}, {n + 1, n + 5}});
    ASSERT_TRUE(con->CommitTrans());
    ASSERT_TRUE(parts) << con->lastError().description.toStdString();
    EXPECT_EQ(rows(*parts), rows(*whole));
    EXPECT_EQ(parts->AbsolutePosition(), 0);
    EXPECT_EQ(parts->fieldCount(), whole->fieldCount());
}

TEST_F(SortByTest, PartsNeedATransactionAndValidStatements) {
    fill(6);
    const QString sql = QStringLiteral("SELECT * FROM tblVisitor WHERE ID BETWEEN ? AND ?");
    EXPECT_EQ(con->ExecuteParts(sql, {{1, 2}, {3, 4}}), nullptr); // no transaction
    EXPECT_TRUE(con->lastError().isError());
    ASSERT_TRUE(con->BeginTrans());
    EXPECT_EQ(con->ExecuteParts(sql, {}), nullptr);
    EXPECT_EQ(con->ExecuteParts(QStringLiteral("SELECT * FROM tblNothing WHERE ? < ?"), {{1, 2}, {3, 4}}),
              nullptr);
    EXPECT_TRUE(con->lastError().description.contains(QStringLiteral("tblNothing")));
    EXPECT_EQ(con->ExecuteParts(sql, {{1, 2}, {3}}), nullptr); // a part with too few values
    EXPECT_TRUE(con->inTransaction());
    ASSERT_TRUE(con->RollbackTrans());
}

// While the reading connection holds its transaction, a write from another connection cannot be
// committed in between the parts: every part reads the state from before the write.
TEST_F(SortByTest, AWriteWaitingToCommitIsSeenByNoPart) {
    fill(8);
    const auto before = con->Execute(QStringLiteral("SELECT * FROM tblVisitor ORDER BY ID"));
    ASSERT_TRUE(before);
    Connection writer(Connection::connectionString(folder.databaseFile(),
                                                   tb::InstallSettings::databasePassword(folder.path())));
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(con->BeginTrans());
    ASSERT_TRUE(con->Execute(QStringLiteral("SELECT COUNT(*) FROM tblVisitor")));
    ASSERT_TRUE(writer.BeginTrans());
    ASSERT_EQ(writer.ExecuteNonQuery(QStringLiteral("DELETE FROM tblVisitor WHERE ID > 3")),
              before->RecordCount() - 3);
    EXPECT_FALSE(writer.CommitTrans()); // refused while the reader holds its lock
    auto parts =
        con->ExecuteParts(QStringLiteral("SELECT * FROM tblVisitor WHERE ID BETWEEN ? AND ? ORDER BY ID"),
                          {{0, 20}, {21, 1000}});
    ASSERT_TRUE(con->CommitTrans());
    ASSERT_TRUE(parts);
    EXPECT_EQ(rows(*parts), rows(*before));
    writer.RollbackTrans();
}

// Collects what a read into a sink delivers, part by part, as "ID|FullName" texts.
class CollectingSink : public tb::RowSink {
public:
    void beginParts(int parts) override {
        rows.assign(static_cast<std::size_t>(parts), {});
        ended.assign(static_cast<std::size_t>(parts), 0);
    }
    void restartPart(int part) override { rows[static_cast<std::size_t>(part)].clear(); }
    void addRow(int part, const Recordset::CellView* cells, int count) override {
        ASSERT_EQ(count, 2);
        const QString name = cells[1].kind == Recordset::CellView::Kind::Null
                                 ? QStringLiteral("<null>")
                                 : QString::fromUtf8(cells[1].utf8, cells[1].bytes);
        rows[static_cast<std::size_t>(part)] << QString::number(cells[0].integer) + QLatin1Char('|') + name;
    }
    void endPart(int part) override { ++ended[static_cast<std::size_t>(part)]; }
    QStringList all() const {
        QStringList out;
        for (const QStringList& part : rows)
            out += part;
        return out;
    }
    std::vector<QStringList> rows;
    std::vector<int> ended;
};

TEST_F(SortByTest, PartsIntoASinkDeliverEveryRowOnceInItsPart) {
    fill(9);
    const auto whole = con->Execute(QStringLiteral("SELECT ID, FullName FROM tblVisitor ORDER BY ID"));
    ASSERT_TRUE(whole);
    const int n = whole->RecordCount();
    CollectingSink sink;
    const QString sql =
        QStringLiteral("SELECT ID, FullName FROM tblVisitor WHERE ID BETWEEN ? AND ? ORDER BY ID");
    ASSERT_TRUE(con->BeginTrans());
    ASSERT_TRUE(con->ExecutePartsInto(sql, {{1, 10}, {11, 40}, {41, 41}, {42, n}, {n + 1, n + 5}}, sink))
        << con->lastError().description.toStdString();
    ASSERT_TRUE(con->CommitTrans());
    EXPECT_EQ(sink.all(), rows(*whole));
    ASSERT_EQ(sink.rows.size(), 5u);
    EXPECT_EQ(sink.rows[0].size(), 10);
    EXPECT_EQ(sink.rows[2].size(), 1);
    EXPECT_TRUE(sink.rows[4].isEmpty());
    EXPECT_EQ(sink.ended, (std::vector<int>{1, 1, 1, 1, 1}));

    // One part needs no transaction of its own.
    CollectingSink one;
    ASSERT_TRUE(con->ExecutePartsInto(sql, {{1, n}}, one));
    EXPECT_EQ(one.all(), rows(*whole));
}

TEST_F(SortByTest, PartsIntoASinkNeedATransactionAndValidStatements) {
    fill(10);
    CollectingSink sink;
    const QString sql = QStringLiteral("SELECT ID, FullName FROM tblVisitor WHERE ID BETWEEN ? AND ?");
    EXPECT_FALSE(con->ExecutePartsInto(sql, {{1, 2}, {3, 4}}, sink)); // no transaction
    EXPECT_TRUE(con->lastError().isError());
    ASSERT_TRUE(con->BeginTrans());
    EXPECT_FALSE(con->ExecutePartsInto(sql, {}, sink));
    EXPECT_FALSE(con->ExecutePartsInto(QStringLiteral("SELECT ID, FullName FROM tblNothing WHERE ? < ?"),
                                       {{1, 2}, {3, 4}}, sink));
    EXPECT_TRUE(con->lastError().description.contains(QStringLiteral("tblNothing")));
    EXPECT_FALSE(con->ExecutePartsInto(sql, {{1, 2}, {3}}, sink)); // a part with too few values
    EXPECT_TRUE(con->inTransaction());
    ASSERT_TRUE(con->RollbackTrans());
}

} // namespace
