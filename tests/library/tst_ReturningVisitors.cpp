/*
 * Writes visits straight into the visitor table and checks which persons LoadReturningVisitors
 * offers for the beginning of a last name. Rows go in through addVisit on a TestDatabase of its
 * own; offer reads them back through a fresh Visit as text lines, which a test compares. The order
 * of the calls is part of the data, as a later visit gets a higher number and ranks as newer. The
 * TEST_P tests run once per engine from allEngines, the TEST_F tests once.
 */
#include "LibraryTestSupport.h"

#include "core/JetDate.h"

#include <QFile>

namespace {

struct Person {
    QString last;
    QString first;
    QString company;
    QString city;
};

// Visit number `n` of `p`, stored directly; each a day after the one before, so the newest is the last one
// added.
void addVisit(const QString& folder, int n, const Person& p) {
    TestDatabase db(folder);
    // exec answers with the number of rows stored, so anything but 1 fails with the database's own
    // error. The date runs with n: visit 1 is dated 2 January 2026, visit 4 the 5th. A failed
    // ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(db.exec(QStringLiteral("INSERT INTO tblVisitor (VisitorID, LName, FName, Company, City, "
                                     "CheckInDate, FullName) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {QStringLiteral("V-%1").arg(n), p.last, p.first, p.company, p.city,
                       tb::JetDate::fromDate(QDate(2026, 1, 1).addDays(n)),
                       p.last + QStringLiteral(", ") + p.first}),
              1)
        << db.lastError().toStdString();
}

// The offer as "last|first|company|city|VisitorID" lines.
QStringList offer(const QString& last, const QString& first = {}, const QString& company = {},
                  int limit = 10) {
    Visit v;
    const std::unique_ptr<tb::Recordset> rs = v.LoadReturningVisitors(last, first, company, limit);
    // A null recordset becomes one marker line, which keeps a failed read apart from a successful
    // one that found nobody and gives an empty list.
    if (!rs)
        return {QStringLiteral("<none>")};
    QStringList lines;
    for (int row = 0; row < rs->RecordCount(); ++row) {
        QStringList line;
        for (const char* field : {"LName", "FName", "Company", "City", "VisitorID"})
            line << rs->text(row, rs->fieldIndex(QString::fromLatin1(field)));
        lines << line.join(QLatin1Char('|'));
    }
    return lines;
}

class ReturningVisitorsTest : public RegisterTest {
protected:
    // The count goes up before it is used, so a test's first visit is V-1 and the expected
    // identifiers follow the order of the calls.
    void visit(const Person& p) { addVisit(folder.path(), ++m_visits, p); }

    int m_visits = 0;
};

TEST_P(ReturningVisitorsTest, OneLinePerPersonWithTheLastVisitNewestFirst) {
    visit({"SMITH", "Anne", "Harbour Freight", "Kingston"});
    visit({"SMITHERS", "Bo", "", ""}); // no company, no city
    visit({"SMITH", "Anne", "Harbour Freight", "Ottawa"});
    visit({"SMITH", "Anne", "Quayside Printing", "Leeds"}); // another company: another person
    visit({"SMYTHE", "Cy", "Acme", "York"});
    visit({"SCHMIDT", "Anne", "Harbour Freight", "Bonn"});

    // Last name, first name and company together make a person; the city does not. Visits 1 and 3
    // are therefore one person, shown with the city of visit 3, while visit 4 is another. SMYTHE
    // and SCHMIDT do not begin with SMI and stay out.
    EXPECT_EQ(offer(QStringLiteral("SMI")),
              QStringList({"SMITH|Anne|Quayside Printing|Leeds|V-4", "SMITH|Anne|Harbour Freight|Ottawa|V-3",
                           "SMITHERS|Bo|||V-2"}));
    // Typed in any case: the last name is stored in capitals.
    EXPECT_EQ(offer(QStringLiteral("sm")).size(), 4);
    EXPECT_EQ(offer(QStringLiteral("smi"), {}, {}, 2).size(), 2);
    // First name and company narrow the offer, ignoring case.
    EXPECT_EQ(offer(QStringLiteral("SMI"), QStringLiteral("an"), QStringLiteral("harb")),
              QStringList({"SMITH|Anne|Harbour Freight|Ottawa|V-3"}));
    EXPECT_EQ(offer(QStringLiteral("SMI"), QStringLiteral("b")), QStringList({"SMITHERS|Bo|||V-2"}));
    EXPECT_EQ(offer(QStringLiteral("SMI"), QStringLiteral("zz")), QStringList());
    // The whole typed text must match: SMITHERS shares only its first five letters with SMITHS.
    EXPECT_EQ(offer(QStringLiteral("SMITHS")), QStringList());
    EXPECT_EQ(prompt.count(), 0);
}

TEST_P(ReturningVisitorsTest, PersonsLongAgoAndRecentlyComeInTheOrderOfTheirLastVisits) {
    visit({"MARSH", "Bo", "", "Ely"});
    visit({"MARTIN", "Anne", "Harbour", "Kingston"});
    visit({"MASON", "Cy", "", "York"});
    {
        // Thousands of visits of other people since.
        TestDatabase db(folder.path());
        ASSERT_GT(
            db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                                   "i < 6000) INSERT INTO tblVisitor (VisitorID, LName, FName, Company) "
                                   "SELECT 'W-' || i, 'ZED' || i, 'Zoe', '' FROM n")),
            0);
        // Keeps the counter in step with the rows stored in bulk, so the next visit becomes V-6004
        // with a date to match.
        m_visits += 6000;
    }
    visit({"MARTIN", "Anne", "Harbour", "Leeds"}); // back again: the newest person now
    visit({"MAYER", "Di", "", "Bonn"});

    auto people = [&](const QString& typed, int limit) {
        QStringList out;
        for (const QString& line : offer(typed, {}, {}, limit))
            out << line.section(QLatin1Char('|'), 0, 0) + QLatin1Char(' ') +
                       line.section(QLatin1Char('|'), 3, 3);
        return out;
    };
    EXPECT_EQ(people(QStringLiteral("MA"), 2), QStringList({"MAYER Bonn", "MARTIN Leeds"}));
    // MARTIN's first visit lies between those of MARSH and MASON but takes no second place, and
    // MASON is found behind the 6000 newer rows.
    EXPECT_EQ(people(QStringLiteral("MA"), 3), QStringList({"MAYER Bonn", "MARTIN Leeds", "MASON York"}));
    EXPECT_EQ(people(QStringLiteral("MA"), 10),
              QStringList({"MAYER Bonn", "MARTIN Leeds", "MASON York", "MARSH Ely"}));
    EXPECT_EQ(people(QStringLiteral("MARS"), 10), QStringList({"MARSH Ely"}));
    // ZED59, ZED590 to ZED599 and ZED5900 to ZED5999 make 111 matches, so the default limit of 10
    // decides the size.
    EXPECT_EQ(offer(QStringLiteral("ZED59"), QStringLiteral("zo")).size(), 10);
    EXPECT_EQ(prompt.count(), 0);
}

TEST_P(ReturningVisitorsTest, TypedLettersAreTextNeverAPattern) {
    // Names with a special character stand beside a near twin that a pattern would also catch:
    // read as a LIKE pattern, 100% would find 1000 PURE as well, and a_ would find AXB.
    const QStringList lastNames = {"O'BRIEN",
                                   "OXBRIEN",
                                   "100% PURE",
                                   "1000 PURE",
                                   "A_B",
                                   "AXB",
                                   "ST*R",
                                   "STAR",
                                   "BACK\\SLASH",
                                   "BACKXSLASH",
                                   "X'; DROP TABLE TBLVISITOR; --",
                                   "X",
                                   "ÉMILE",
                                   "EMILE",
                                   "李明",
                                   "ZOË"};
    for (const QString& last : lastNames)
        visit({last, QStringLiteral("Pat"), QString(), QStringLiteral("Town")});

    const struct {
        QString typed;
        QStringList lastNames;
    } cases[] = {
        {"o'", {"O'BRIEN"}},
        {"100%", {"100% PURE"}},
        {"a_", {"A_B"}},
        {"st*", {"ST*R"}},
        {"back\\", {"BACK\\SLASH"}},
        {"x'; drop", {"X'; DROP TABLE TBLVISITOR; --"}},
        {"x' OR '1'='1", {}},
        {"%", {}},
        {"é", {"ÉMILE"}}, // one letter is enough for the library; the form asks for two
        {"émi", {"ÉMILE"}},
        {"李明", {"李明"}},
        {"zoë", {"ZOË"}},
        {"\"", {}},
    };
    for (const auto& c : cases) {
        QStringList found;
        for (const QString& line : offer(c.typed))
            found << line.section(QLatin1Char('|'), 0, 0);
        EXPECT_EQ(found, c.lastNames) << c.typed.toStdString();
    }
    TestDatabase db(folder.path());
    EXPECT_EQ(db.count(QStringLiteral("tblVisitor")), lastNames.size());
    EXPECT_EQ(prompt.count(), 0);
}

TEST_P(ReturningVisitorsTest, AnUnreadableRegisterOffersNothingAndSaysNothing) {
    visit({"SMITH", "Anne", "Harbour Freight", "Kingston"});
    loseRegister();
    EXPECT_EQ(offer(QStringLiteral("SM")), QStringList({"<none>"}));
    EXPECT_EQ(prompt.count(), 0);
}

TEST_F(LibraryTest, AnOlderRegisterGetsTheReturningIndexAndTheOfferUsesIt) {
    {
        TestDatabase db(folder.path());
        ASSERT_EQ(db.exec(QStringLiteral("DROP INDEX idxVisitorReturning")), 0);
    }
    addVisit(folder.path(), 1, {"SMITH", "Anne", "Harbour Freight", "Kingston"});
    Visit v;
    EXPECT_TRUE(v.AddMissingIndexes());
    EXPECT_TRUE(v.AddMissingIndexes()); // a second time changes nothing
    TestDatabase db(folder.path());
    // The visits of a beginning are found through the index, their IDs sorted, not the table walked.
    const auto plan = db.query(
        QStringLiteral(
            "EXPLAIN QUERY PLAN SELECT ID FROM tblVisitor WHERE LName >= ? AND LName < ? AND +ID < ? "
            "ORDER BY +ID DESC LIMIT ?"),
        {QStringLiteral("SM"), QStringLiteral("SN"), 1000000, 256});
    ASSERT_TRUE(plan);
    // Column 3 of EXPLAIN QUERY PLAN is the text of a step. The unary plus on ID above keeps
    // SQLite from searching or sorting by ID's own index, so the range on LName picks the index;
    // COVERING means that the table's rows are not read.
    EXPECT_TRUE(plan->text(0, 3).contains(QStringLiteral("COVERING INDEX idxVisitorReturning")))
        << plan->text(0, 3).toStdString();
    EXPECT_EQ(offer(QStringLiteral("SM")).size(), 1);
    EXPECT_EQ(prompt.count(), 0);
}

TEST_F(LibraryTest, AddingIndexesToAnUnreadableRegisterFailsQuietly) {
    ASSERT_TRUE(QFile::remove(folder.databaseFile()));
    Visit v;
    EXPECT_FALSE(v.AddMissingIndexes());
    // SQLite by default creates a missing file when it opens one, so this shows that the failed
    // call left no empty register behind.
    EXPECT_FALSE(QFile::exists(folder.databaseFile()));
    EXPECT_EQ(prompt.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReturningVisitorsTest, allEngines(), EngineName());

} // namespace
