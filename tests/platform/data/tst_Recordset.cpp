/*
 * Exercises the in-memory record set on its own, with no database behind it. Sets are built by
 * hand in the order the class expects: setFields first, then beginRow, one add call per cell and
 * endRow for each row. They are read back in two ways, through the cursor (MoveFirst, MoveNext,
 * field) and directly by row and column (value, text), and both answer null outside the data. The
 * last tests split a set into a parent with one row per distinct value, where each parent row
 * leads to a child set holding its rows.
 */
#include "core/JetDate.h"
#include "data/Recordset.h"

#include <gtest/gtest.h>

using tb::Recordset;

namespace {

// Three visits: ID, FullName, CheckInDate (a date/time column).
std::unique_ptr<Recordset> threeVisits() {
    auto rs = std::make_unique<Recordset>();
    // The flags match the columns by position. Only the third is true, so the reals added for
    // CheckInDate come back as dates and times rather than as plain numbers.
    rs->setFields({"ID", "FullName", "CheckInDate"}, {false, false, true});
    const struct {
        qint64 id;
        const char* name;
        double date;
    } rows[] = {{1, "ALDER, Ann", 46373.5}, {2, "BIRCH, Bo", 46374.0}, {3, "CEDAR, Cy", 0.25}};
    for (const auto& r : rows) {
        rs->beginRow();
        rs->addInteger(r.id);
        rs->addText(QString::fromUtf8(r.name));
        rs->addReal(r.date);
        rs->endRow();
    }
    rs->MoveFirst();
    return rs;
}

TEST(Recordset, EmptySetIsAtBothEnds) {
    Recordset rs;
    rs.setFields({"VisitorID"}, {false});
    EXPECT_TRUE(rs.Eof());
    EXPECT_TRUE(rs.Bof());
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_TRUE(rs.field("VisitorID").isNull());
    rs.MoveNext(); // harmless at the end
    EXPECT_TRUE(rs.Eof());
}

TEST(Recordset, CursorWalksEveryRowOnce) {
    auto rs = threeVisits();
    EXPECT_FALSE(rs->Eof());
    EXPECT_FALSE(rs->Bof());
    EXPECT_EQ(rs->RecordCount(), 3);
    QStringList seen;
    while (!rs->Eof()) {
        // Positions count from zero, so before each append the number of names already seen equals
        // the current position: 0, 1, then 2.
        EXPECT_EQ(rs->AbsolutePosition(), seen.size());
        seen << rs->field("fullname").toString(); // field names ignore case
        rs->MoveNext();
    }
    EXPECT_EQ(seen, QStringList({"ALDER, Ann", "BIRCH, Bo", "CEDAR, Cy"}));
    // Past the last row the position equals the row count, here 3, and a further MoveNext leaves
    // it there instead of counting on.
    EXPECT_EQ(rs->AbsolutePosition(), 3);
    EXPECT_TRUE(rs->field("ID").isNull()); // no current row at the end
    rs->MoveNext();
    EXPECT_EQ(rs->AbsolutePosition(), 3);
    rs->MoveFirst();
    EXPECT_EQ(rs->field(0).toLongLong(), 1);
}

TEST(Recordset, ValuesByTypeAndDefaultText) {
    auto rs = threeVisits();
    struct Case {
        int row, column;
        QVariant value;
        QString text;
    };
    // The whole part of a stored date counts days and the fraction is the time of day. 46373.5 is
    // therefore noon on 17 Dec 2026, 46374.0 has no fraction and shows as a bare date, and 0.25
    // has no day part and shows as 06:00:00 alone.
    const Case cases[] = {
        {0, 0, QVariant(qint64(1)), "1"},
        {0, 1, QVariant(QStringLiteral("ALDER, Ann")), "ALDER, Ann"},
        {0, 2, QVariant(tb::JetDate::naive(QDate(2026, 12, 17), QTime(12, 0))), "17 Dec 2026 12:00:00"},
        {1, 2, QVariant(tb::JetDate::dateOnly(QDate(2026, 12, 18))), "18 Dec 2026"},
        {2, 2, QVariant(tb::JetDate::timeOnly(QTime(6, 0))), "06:00:00"},
        // Outside the set: null, never a crash.
        {3, 0, QVariant(), ""},
        {-1, 0, QVariant(), ""},
        {0, 3, QVariant(), ""},
        {0, -1, QVariant(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rs->value(c.row, c.column), c.value) << c.row << "," << c.column;
        // Null and empty text both display as "", so the text check below cannot tell them apart;
        // nullness is compared separately.
        EXPECT_EQ(rs->value(c.row, c.column).isNull(), c.value.isNull()) << c.row << "," << c.column;
        EXPECT_EQ(rs->text(c.row, c.column), c.text) << c.row << "," << c.column;
    }
    EXPECT_EQ(rs->fieldIndex("CHECKINDATE"), 2);
    EXPECT_EQ(rs->fieldIndex("Nope"), -1);
    EXPECT_TRUE(rs->field("Nope").isNull());
}

TEST(Recordset, CellsOfEveryKindAndLength) {
    // Makes 300,000 bytes of UTF-8 from 100,000 characters, so a length counted in characters
    // instead of bytes would cut the text short.
    const QString longText(100000, QChar(0x674E)); // 李, three UTF-8 bytes each
    // 127 is the largest number that fits in seven bits and 128 the first that does not, so these
    // two lengths sit on either side of that boundary.
    const QString edge127(127, 'x');
    const QString edge128(128, 'y');
    Recordset rs;
    // With an empty flag list no column is a date, so the real added below reads back as the plain
    // number -0.5.
    rs.setFields({"a", "b", "c", "d", "e", "f", "g", "h"}, {});
    rs.beginRow();
    rs.addNull();
    rs.addInteger(std::numeric_limits<qint64>::min());
    rs.addInteger(-2147483648LL);
    rs.addReal(-0.5);
    rs.addText(edge127);
    rs.addText(edge128);
    rs.addText(longText);
    rs.addText(QString());
    rs.endRow();
    rs.MoveFirst();
    EXPECT_TRUE(rs.field(0).isNull());
    EXPECT_EQ(rs.field(1).toLongLong(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(rs.field(2).toLongLong(), -2147483648LL);
    EXPECT_EQ(rs.field(3).toDouble(), -0.5);
    EXPECT_EQ(rs.field(4).toString(), edge127);
    EXPECT_EQ(rs.field(5).toString(), edge128);
    EXPECT_EQ(rs.field(6).toString(), longText);
    EXPECT_EQ(rs.field(7).toString(), "");
    EXPECT_FALSE(rs.field(7).isNull()); // an empty text is not a null
}

// A row need not receive exactly one cell per field: missing cells are filled with null and
// surplus ones dropped. With two fields, the row given 1, 2, 3 keeps 1 and 2, and the 3 must not
// spill over into another row.
TEST(Recordset, ShortAndLongRowsAreSquaredToTheFields) {
    Recordset rs;
    rs.setFields({"a", "b"}, {});
    rs.beginRow();
    rs.addText(QStringLiteral("only"));
    rs.endRow();
    rs.beginRow();
    rs.addInteger(1);
    rs.addInteger(2);
    rs.addInteger(3);
    rs.endRow();
    EXPECT_EQ(rs.value(0, 0).toString(), "only");
    EXPECT_TRUE(rs.value(0, 1).isNull());
    EXPECT_EQ(rs.value(1, 1).toLongLong(), 2);
    EXPECT_EQ(rs.RecordCount(), 2);
}

TEST(Recordset, ClosedSetReadsNullAndReleasesItsRows) {
    auto rs = threeVisits();
    // Taken while the rows are still held; after Close only a smaller figure is required, not
    // zero.
    const std::size_t before = rs->memoryBytes();
    EXPECT_TRUE(rs->Close());
    EXPECT_FALSE(rs->isOpen());
    EXPECT_FALSE(rs->Close()); // already closed
    EXPECT_TRUE(rs->field("ID").isNull());
    EXPECT_TRUE(rs->value(0, 0).isNull());
    EXPECT_EQ(rs->text(0, 1), "");
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_EQ(rs->fieldCount(), 0);
    EXPECT_TRUE(rs->Eof());
    EXPECT_LT(rs->memoryBytes(), before);
}

// Reasons in inner order (the inner select is ordered by FullName).
std::unique_ptr<Recordset> visitsWithReasons() {
    auto rs = std::make_unique<Recordset>();
    rs->setFields({"FullName", "Reason"}, {});
    const char* rows[][2] = {{"A", "Meeting"},  {"B", "Delivery"}, {"C", nullptr},    {"D", "Meeting"},
                             {"E", "delivery"}, {"F", "Äpfel"},    {"G", "Delivery"}, {"H", nullptr}};
    for (const auto& r : rows) {
        rs->beginRow();
        rs->addText(QString::fromUtf8(r[0]));
        // A null pointer in the table stands for a null cell, which must stay distinct from an
        // empty reason because the grouping gives nulls a group of their own.
        if (r[1])
            rs->addText(QString::fromUtf8(r[1]));
        else
            rs->addNull();
        rs->endRow();
    }
    return rs;
}

TEST(Recordset, GroupByMakesOneParentPerValueWithItsChapter) {
    auto inner = visitsWithReasons();
    // Groups on column 1, Reason. The name given here is the one the child sets are later looked
    // up by, without regard to case, and it does not count as a field of the parent.
    auto parent = Recordset::groupBy(*inner, 1, "cmdReason");
    ASSERT_TRUE(parent);
    ASSERT_EQ(parent->fieldCount(), 1);
    EXPECT_EQ(parent->fieldName(0), "Reason");

    struct Group {
        QVariant reason;
        QStringList names;
    };
    // Nulls first, then by the characters' code points (case-sensitive), each group in inner order.
    const Group expected[] = {{QVariant(), {"C", "H"}},
                              {QVariant(QStringLiteral("Delivery")), {"B", "G"}},
                              {QVariant(QStringLiteral("Meeting")), {"A", "D"}},
                              {QVariant(QStringLiteral("delivery")), {"E"}},
                              {QVariant(QString::fromUtf8("Äpfel")), {"F"}}};
    // Stops the test on a wrong group count, since the loop below indexes expected by the parent's
    // row and would otherwise run past its end.
    ASSERT_EQ(parent->RecordCount(), int(std::size(expected)));
    int i = 0;
    for (parent->MoveFirst(); !parent->Eof(); parent->MoveNext(), ++i) {
        EXPECT_EQ(parent->field("Reason"), expected[i].reason) << i;
        // Without a row number the chapter is that of the parent's current row, so the lookup
        // depends on the cursor moving in step with i.
        const Recordset* child = parent->chapter("CMDREASON");
        ASSERT_TRUE(child) << i;
        EXPECT_EQ(child->fieldCount(), 2);
        QStringList names;
        for (int r = 0; r < child->RecordCount(); ++r) {
            names << child->value(r, 0).toString();
            EXPECT_EQ(child->value(r, 1), expected[i].reason);
        }
        EXPECT_EQ(names, expected[i].names) << i;
    }
    EXPECT_EQ(parent->chapter("other"), nullptr);

    // Row 1 is the "Delivery" group. The pointer is owned by the parent, so it is used here only
    // while the parent object still exists, even though that has been closed.
    const Recordset* kept = parent->chapter(1, "cmdReason");
    ASSERT_TRUE(kept);
    parent->Close();
    EXPECT_EQ(parent->chapter(1, "cmdReason"), nullptr);
    EXPECT_FALSE(kept->isOpen()); // a chapter kept across the close reads nulls, never freed memory
    EXPECT_TRUE(kept->value(0, 0).isNull());
}

// No rows is a valid input and gives a parent without rows, while a column outside the set gives
// no parent at all. The set has only column 0, so 1 is already out of range.
TEST(Recordset, GroupByOfAnEmptySetAndOfABadColumn) {
    Recordset empty;
    empty.setFields({"Reason"}, {});
    auto parent = Recordset::groupBy(empty, 0, "child");
    ASSERT_TRUE(parent);
    EXPECT_TRUE(parent->Eof() && parent->Bof());
    EXPECT_EQ(Recordset::groupBy(empty, 1, "child"), nullptr);
}

} // namespace
