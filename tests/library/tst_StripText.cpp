/*
 * Runs StripTic and StripSpaces of Visit over two tables of inputs and expected results. Each row
 * of a table becomes a test of its own, which makes a program folder and a Visit, calls the method
 * once and checks both the result and that the argument is unchanged. StripTic doubles
 * apostrophes, drops NULs and trims blanks at the ends; StripSpaces removes blanks everywhere.
 */
#include "TempProgramFolder.h"
#include "visit.h"

#include <gtest/gtest.h>

namespace {

// The name becomes part of the test's name, so googletest needs it unique within its table and
// made of letters, digits or underscores.
struct TextCase {
    const char* name;
    QString input;
    QString expected;
};

// fromUtf16 without a length stops at the first NUL, so the NUL is joined on as a character
// between two separate pieces.
QString withNul(const char16_t* before, const char16_t* after) {
    return QString::fromUtf16(before) + QChar(u'\0') + QString::fromUtf16(after);
}

class StripTicTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(StripTicTest, EscapesAsTheStatementTextNeeds) {
    TempProgramFolder folder(false);
    Visit visit;
    const QString argument = GetParam().input;
    // Qt compares a null and an empty QString as equal, so the rows expecting QString() accept
    // either.
    EXPECT_EQ(visit.StripTic(argument), GetParam().expected);
    EXPECT_EQ(argument, GetParam().input); // works on a copy
}

// A NUL followed by two blanks and "lead" must give "lead", so NULs have to go before the blanks
// are trimmed. Only the plain blank is trimmed; tabs and no-break spaces at the ends stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripTicTest,
    ::testing::Values(
        TextCase{"ApostropheDoubledAndBlanksTrimmed", QStringLiteral("  Joe's Diner "),
                 QStringLiteral("Joe''s Diner")},
        TextCase{"TwoApostrophesBecomeFour", QStringLiteral("''"), QStringLiteral("''''")},
        TextCase{"PlainTextUnchanged", QStringLiteral("Harbour Freight Ltd"),
                 QStringLiteral("Harbour Freight Ltd")},
        TextCase{"EveryApostropheOnce", QStringLiteral("O'Neil's 'x'"), QStringLiteral("O''Neil''s ''x''")},
        TextCase{"NulInTheMiddleRemoved", withNul(u"Ma", u"rsh"), QStringLiteral("Marsh")},
        TextCase{"NulBetweenApostrophes", withNul(u"'", u"'"), QStringLiteral("''''")},
        TextCase{"NulBeforeBlanksThenTrimmed", withNul(u"", u"  lead"), QStringLiteral("lead")},
        TextCase{"TabAtTheEndKept", QStringLiteral("Suite 4\t"), QStringLiteral("Suite 4\t")},
        TextCase{"OnlyBlanksTrimmedNotTabs", QStringLiteral(" \t x \t "), QStringLiteral("\t x \t")},
        TextCase{"NoBreakSpaceKept", QStringLiteral("\u00a0A\u00a0"), QStringLiteral("\u00a0A\u00a0")},
        TextCase{"EmptyStaysEmpty", QString(), QString()},
        TextCase{"BlanksOnlyBecomeEmpty", QStringLiteral("     "), QString()},
        TextCase{"SqlFragmentEscaped", QStringLiteral("x'); DROP TABLE tblVisitor; --"),
                 QStringLiteral("x''); DROP TABLE tblVisitor; --")},
        TextCase{"UnicodeUntouched", QStringLiteral(" Zoë d'Été "), QStringLiteral("Zoë d''Été")}),
    [](const auto& info) { return std::string(info.param.name); });

class StripSpacesTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(StripSpacesTest, RemovesEveryBlank) {
    TempProgramFolder folder(false);
    Visit visit;
    const QString argument = GetParam().input;
    EXPECT_EQ(visit.StripSpaces(argument), GetParam().expected);
    EXPECT_EQ(argument, GetParam().input);
}

// In the first row five blanks go, one of them leading and one trailing, and "abc" is left.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripSpacesTest,
    ::testing::Values(TextCase{"BeforeBetweenAfter", QStringLiteral(" a b  c "), QStringLiteral("abc")},
                      TextCase{"TabsAndOtherWhiteSpaceKept", QStringLiteral("a\tb\u00a0c d"),
                               QStringLiteral("a\tb\u00a0cd")},
                      TextCase{"NothingToRemove", QStringLiteral("V-17"), QStringLiteral("V-17")},
                      TextCase{"OnlyBlanks", QStringLiteral("   "), QString()},
                      TextCase{"Empty", QString(), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
