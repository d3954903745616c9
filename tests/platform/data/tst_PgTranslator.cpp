/*
 * Checks, as plain text and without a server, how statements in SQLite's dialect become
 * PostgreSQL's. A table pairs each input with the exact statement expected and its parameter
 * numbers, and one parameterised test runs every row against a small catalogue of schema names.
 * Separate tests cover statements that must be refused, translation with an empty catalogue, and
 * the column names handed back beside the SQL. The two print helpers only shape what GoogleTest
 * shows when a check fails.
 */
#include "data/PgTranslator.h"

#include <gtest/gtest.h>

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the global namespace,
// where QString lives, and not move into the unnamed one below. Without it a failed comparison
// would not show the SQL as one readable string.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using tb::PgTranslator;

namespace {

// Builds the schema knowledge the translator works from. Each key is the lower-case name and each
// value the schema's spelling, so a statement's CheckOutdate is looked up as checkoutdate and
// comes out as "CheckOutDate". A word that is not listed, such as pg_class, is left unquoted. A
// new table row that uses another column needs that column added here first.
PgTranslator::Catalogue registerCatalogue() {
    PgTranslator::Catalogue catalogue;
    for (const char* name :
         {"tblVisitor", "tblConfig", "ID", "VisitorID", "Company", "LName", "FName", "Badge", "Reason",
          "Visiting", "FullName", "CheckedOut", "CheckInDate", "CheckInTime", "CheckOutDate", "CheckOutTime"})
        catalogue.names.insert(QString::fromLatin1(name).toLower(), QString::fromLatin1(name));
    // Also keyed in lower case. It makes a plain ORDER BY FullName fold case, while Reason or
    // Company is folded only where the statement says COLLATE NOCASE. An explicit COLLATE BINARY
    // overrides it.
    catalogue.noCase.insert(QStringLiteral("fullname"));
    return catalogue;
}

// The tail of the expected translate(...) call; each row writes the opening and the column itself.
// Only A to Z are folded, and the "C" collation then compares by bytes, so accented letters keep
// their case. It must stay above kCases, whose rows join it into their text while the file's
// statics are initialised in order.
const QString kFold =
    QStringLiteral(", 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') COLLATE \"C\"");

// One row of the table: a statement and everything its translation must report.
struct Case {
    // Serves both as the printed value and as the source of the test's name, so it must be unique
    // even after punctuation is replaced.
    const char* name;
    QString in;
    // Compared character for character: spacing, SQL comments and the closing semicolon count too.
    QString out;
    // How many values the caller binds, leaving out the one for Now(). In the numbered row, ?2 and
    // ?1 keep their numbers and the bare ? after them takes the next one, $3, which gives 3.
    int placeholders;
    // The parameter number that stands for the current time, or 0 when the statement has no Now().
    // It follows the caller's values, and repeated calls share it: with one ? and two Now() calls,
    // the ? is $1 and both calls are $2, even where Now() is written first.
    int nowParameter;
};

// Must share a namespace with Case to be found by GoogleTest; it shows the row's name in place of
// its raw content.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The statements the library and the reports run, and the rules' corners.
const Case kCases[] = {
    {"expressions are named as written", "SELECT MIN(ID), MAX(ID) FROM tblVisitor;",
     R"x(SELECT MIN("ID") AS "MIN(ID)", MAX("ID") AS "MAX(ID)" FROM "tblVisitor";)x", 0, 0},
    {"placeholders and nulls first", "SELECT * FROM tblVisitor WHERE ID BETWEEN ? AND ? ORDER BY ID;",
     R"x(SELECT * FROM "tblVisitor" WHERE "ID" BETWEEN $1 AND $2 ORDER BY "ID" NULLS FIRST;)x", 2, 0},
    {"a name in another case gets the schema's spelling",
     "UPDATE tblVisitor SET CheckedOut = 'YES',CheckOutTime = ?,CheckOutdate = ? WHERE VisitorID = ?;",
     R"x(UPDATE "tblVisitor" SET "CheckedOut" = 'YES',"CheckOutTime" = $1,"CheckOutDate" = $2 WHERE "VisitorID" = $3;)x",
     3, 0},
    {"bracketed alias", "SELECT MAX(ID) AS [NewVisitorID] FROM tblVisitor",
     R"x(SELECT MAX("ID") AS "NewVisitorID" FROM "tblVisitor")x", 0, 0},
    {"Now() plus a day",
     "SELECT VisitorID FROM tblVisitor WHERE CheckedOut = 'YES' AND CheckOutDate < Now() + 1;",
     R"x(SELECT "VisitorID" FROM "tblVisitor" WHERE "CheckedOut" = 'YES' AND "CheckOutDate" < ($1::timestamp + 1 * interval '1 day');)x",
     0, 1},
    {"Now() comes after the caller's values",
     "SELECT Badge FROM tblVisitor WHERE CheckOutDate < Now() + 1 AND CheckOutDate >= ? AND CheckedOut = "
     "'YES' "
     "ORDER BY ID DESC",
     R"x(SELECT "Badge" FROM "tblVisitor" WHERE "CheckOutDate" < ($2::timestamp + 1 * interval '1 day') AND "CheckOutDate" >= $1 AND "CheckedOut" = 'YES' ORDER BY "ID" DESC NULLS LAST)x",
     1, 2},
    {"Now() alone, and less half a day", "SELECT Now(), ? FROM tblVisitor WHERE CheckInDate > now() - 0.5",
     R"x(SELECT $2::timestamp AS "Now()", $1 AS "?" FROM "tblVisitor" WHERE "CheckInDate" > ($2::timestamp - 0.5 * interval '1 day'))x",
     1, 2},
    {"a constant column and LIMIT", "SELECT 1 FROM tblVisitor WHERE VisitorID = ? LIMIT 1;",
     R"x(SELECT 1 AS "1" FROM "tblVisitor" WHERE "VisitorID" = $1 LIMIT 1;)x", 1, 0},
    {"a subquery named as written, its placeholder kept in the name",
     "SELECT (SELECT COUNT(*) FROM tblVisitor WHERE CheckedOut = 'YES' AND CheckOutDate < ?), COUNT(*) FROM "
     "tblVisitor;",
     R"x(SELECT (SELECT COUNT(*) FROM "tblVisitor" WHERE "CheckedOut" = 'YES' AND "CheckOutDate" < $1) AS "(SELECT COUNT(*) FROM tblVisitor WHERE CheckedOut = 'YES' AND CheckOutDate < ?)", COUNT(*) AS "COUNT(*)" FROM "tblVisitor";)x",
     1, 0},
    {"ORDER BY inside a subquery, unary plus",
     "SELECT ID, LName FROM tblVisitor WHERE ID IN (SELECT ID FROM tblVisitor WHERE LName >= ? AND LName < ? "
     "AND "
     "+ID < ? ORDER BY +ID DESC LIMIT ?) ORDER BY ID DESC;",
     R"x(SELECT "ID", "LName" FROM "tblVisitor" WHERE "ID" IN (SELECT "ID" FROM "tblVisitor" WHERE "LName" >= $1 AND "LName" < $2 AND +"ID" < $3 ORDER BY +"ID" DESC NULLS LAST LIMIT $4) ORDER BY "ID" DESC NULLS LAST;)x",
     4, 0},
    {"a nocase column is ordered with ASCII folded",
     "SELECT Badge, FullName FROM tblVisitor WHERE CheckedOut = 'NO' ORDER BY FullName",
     R"x(SELECT "Badge", "FullName" FROM "tblVisitor" WHERE "CheckedOut" = 'NO' ORDER BY translate("FullName")x" +
         kFold + " NULLS FIRST",
     0, 0},
    {"NOT INDEXED dropped, several terms",
     "SELECT ID, Reason, FullName IS NOT NULL FROM tblVisitor NOT INDEXED WHERE CheckedOut = 'YES' ORDER BY "
     "Reason, FullName, ID",
     R"x(SELECT "ID", "Reason", "FullName" IS NOT NULL AS "FullName IS NOT NULL" FROM "tblVisitor" WHERE "CheckedOut" = 'YES' ORDER BY "Reason" NULLS FIRST, translate("FullName")x" +
         kFold + R"x( NULLS FIRST, "ID" NULLS FIRST)x",
     0, 0},
    {"INDEXED BY dropped", "SELECT ID FROM tblVisitor INDEXED BY idxVisitorPresent WHERE CheckedOut = 'NO'",
     R"x(SELECT "ID" FROM "tblVisitor" WHERE "CheckedOut" = 'NO')x", 0, 0},
    {"WHERE 0 is false", "SELECT Badge, FullName FROM tblVisitor WHERE 0",
     R"x(SELECT "Badge", "FullName" FROM "tblVisitor" WHERE FALSE)x", 0, 0},
    {"a number in a comparison stays", "SELECT ID FROM tblVisitor WHERE 0 < ID",
     R"x(SELECT "ID" FROM "tblVisitor" WHERE 0 < "ID")x", 0, 0},
    {"explicit COLLATE NOCASE on another column",
     "SELECT Company FROM tblVisitor ORDER BY Company COLLATE NOCASE DESC",
     R"x(SELECT "Company" FROM "tblVisitor" ORDER BY translate("Company")x" + kFold + " DESC NULLS LAST", 0,
     0},
    {"COLLATE NOCASE on an expression", "SELECT ID FROM tblVisitor ORDER BY Company || Badge COLLATE NOCASE",
     R"x(SELECT "ID" FROM "tblVisitor" ORDER BY translate(("Company" || "Badge"))x" + kFold + " NULLS FIRST",
     0, 0},
    {"a call in a term, and a subquery's ORDER BY ending at its parenthesis",
     "SELECT ID FROM (SELECT ID, FullName FROM tblVisitor ORDER BY COALESCE(FullName, '') COLLATE NOCASE "
     "DESC, "
     "ID) ORDER BY ID",
     R"x(SELECT "ID" FROM (SELECT "ID", "FullName" FROM "tblVisitor" ORDER BY translate((COALESCE("FullName", '')))x" +
         kFold + R"x( DESC NULLS LAST, "ID" NULLS FIRST) ORDER BY "ID" NULLS FIRST)x",
     0, 0},
    {"COLLATE BINARY and NULLS as written",
     "SELECT ID FROM tblVisitor ORDER BY FullName COLLATE BINARY NULLS LAST",
     R"x(SELECT "ID" FROM "tblVisitor" ORDER BY "FullName" COLLATE "C" NULLS LAST)x", 0, 0},
    {"quoted texts, identifiers and comments are left alone",
     "SELECT 'What? [x] Now() ID' AS [A?], \"ID\" -- why? Now()\nFROM tblVisitor /* ? */ WHERE Company = "
     "'O''Hara?' AND Reason = ?",
     "SELECT 'What? [x] Now() ID' AS \"A?\", \"ID\" -- why? Now()\nFROM \"tblVisitor\" /* ? */ WHERE "
     "\"Company\" = "
     "'O''Hara?' AND \"Reason\" = $1",
     1, 0},
    {"numbered placeholders", "SELECT ID FROM tblVisitor WHERE Badge = ?2 OR Reason = ?1 OR Company = ?",
     R"x(SELECT "ID" FROM "tblVisitor" WHERE "Badge" = $2 OR "Reason" = $1 OR "Company" = $3)x", 3, 0},
    {"a bare alias keeps its case", "SELECT COUNT(*) AS Visits FROM tblVisitor",
     R"x(SELECT COUNT(*) AS "Visits" FROM "tblVisitor")x", 0, 0},
    {"DISTINCT and a qualified column", "SELECT DISTINCT tblVisitor.Reason, tblVisitor.* FROM tblVisitor",
     R"x(SELECT DISTINCT "tblVisitor"."Reason", "tblVisitor".* FROM "tblVisitor")x", 0, 0},
    {"an insert", "INSERT INTO tblVisitor (VisitorID,FullName) VALUES (?,?);",
     R"x(INSERT INTO "tblVisitor" ("VisitorID","FullName") VALUES ($1,$2);)x", 2, 0},
    {"unknown words keep the server's own rule", "SELECT count(*) FROM pg_class WHERE relname = ?",
     R"x(SELECT count(*) AS "count(*)" FROM pg_class WHERE relname = $1)x", 1, 0},
};

class Translation : public ::testing::TestWithParam<Case> {};

TEST_P(Translation, GivesTheServersStatement) {
    const Case& c = GetParam();
    const PgTranslator::Result result = PgTranslator::translate(c.in, registerCatalogue());
    // Fatal on purpose: a refused statement reports its error text and skips the comparisons,
    // which would only add noise.
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.sql, c.out);
    EXPECT_EQ(result.placeholders, c.placeholders);
    EXPECT_EQ(result.nowParameter, c.nowParameter);
}

// GoogleTest accepts only letters, digits and underscores in these names, so every other character
// becomes an underscore: "Now() plus a day" turns into Now___plus_a_day.
INSTANTIATE_TEST_SUITE_P(Statements, Translation, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    // The cast in the loop matters because isalnum is undefined for a negative char.
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(TranslationRefuses, WhatBelongsToTheFileEngine) {
    for (const char* sql :
         {"PRAGMA cache_size = -65536;", "  pragma user_version",
          "SELECT name, sql FROM sqlite_master WHERE type = 'index'", "SELECT seq FROM SQLITE_SEQUENCE"}) {
        const PgTranslator::Result result =
            PgTranslator::translate(QString::fromLatin1(sql), registerCatalogue());
        // Non-fatal checks, so one accepted statement does not hide the results for the rest; the
        // SQL is printed to tell them apart.
        EXPECT_FALSE(result.ok()) << sql;
        EXPECT_FALSE(result.error.isEmpty()) << sql;
    }
    // The same words inside a text are only text.
    EXPECT_TRUE(PgTranslator::translate(QStringLiteral("SELECT 'PRAGMA sqlite_master'"), {}).ok());
}

// With no names known, nothing is quoted and FullName is not folded. NULLS FIRST is still added,
// since that rule depends on the sort direction and not on the catalogue.
TEST(TranslationWithoutCatalogue, LeavesNamesToTheServer) {
    const PgTranslator::Result result =
        PgTranslator::translate(QStringLiteral("SELECT ID FROM tblVisitor ORDER BY FullName"), {});
    EXPECT_EQ(result.sql, QStringLiteral("SELECT ID FROM tblVisitor ORDER BY FullName NULLS FIRST"));
}

} // namespace

namespace {

TEST(TranslationNames, TheColumnsNamedAfterTheirTextKeepTheWholeText) {
    // At 79 characters this is longer than the 63 bytes PostgreSQL keeps of an identifier by
    // default, so the alias in the SQL alone could not carry the whole name back.
    const QString count = "(SELECT COUNT(*) FROM tblVisitor WHERE CheckedOut = 'YES' AND CheckOutDate < ?)";
    PgTranslator::Result result = PgTranslator::translate(
        "SELECT ID, " + count + ", COUNT(*) AS [All] FROM tblVisitor", registerCatalogue());
    // One entry for each selected column, by position. An empty entry means the name needs no
    // replacing: ID is a plain column and All is an explicit alias.
    EXPECT_EQ(result.fieldNames, QStringList({"", count, ""}));
    // With a "*" the columns are the server's to say.
    result = PgTranslator::translate("SELECT *, MAX(ID) FROM tblVisitor", registerCatalogue());
    // The star stands for an unknown number of columns here, so MAX(ID) has no fixed position and
    // the whole list is left empty.
    EXPECT_TRUE(result.fieldNames.isEmpty());
}

} // namespace
