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
        con = std::make_unique<Connection>(QStringLiteral("Data Source=") + folder.databaseFile() +
                                           QStringLiteral(";Database Password=") +
                                           tb::InstallSettings::databasePassword(folder.path()));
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
