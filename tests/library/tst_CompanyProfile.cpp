/*
 * Checks how the company profile is written, read back and changed through Visit, on both the file
 * and the server. The tests write with AddConfig or UpdateConfig and read the result through
 * LoadConfig, which profileRows turns into plain rows of text that can be compared whole. A table
 * of cases puts one changed text at a time through both writes, so that the two cannot come to
 * differ in how they trim, change case or drop characters.
 */
#include "LibraryTestSupport.h"

namespace {

// The order is that of the array given to AddConfig and UpdateConfig, so a row read back can be
// compared with that array directly. ProfileCase::element is an index into the same order: 4 is
// State, 9 is Email.
const QStringList kColumns = {QStringLiteral("Company"), QStringLiteral("Add1"),   QStringLiteral("Add2"),
                              QStringLiteral("City"),    QStringLiteral("State"),  QStringLiteral("Zip"),
                              QStringLiteral("Country"), QStringLiteral("Phone1"), QStringLiteral("Phone2"),
                              QStringLiteral("Email"),   QStringLiteral("URL")};

QList<QStringList> profileRows(Visit& visit) {
    QList<QStringList> rows;
    const auto rs = visit.LoadConfig();
    if (!rs)
        return {{QStringLiteral("<none>")}};
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        QStringList row;
        for (const QString& column : kColumns)
            row << rs->field(column).toString();
        rows << row;
    }
    return rows;
}

// An empty table must give a set with no rows, not a null pointer, because null is how a read
// reports failure.
TEST_P(RegisterTest, LoadConfigOnAnEmptyTableGivesAnEmptySet) {
    Visit visit;
    const auto rs = visit.LoadConfig();
    ASSERT_TRUE(rs);
    EXPECT_TRUE(rs->Eof());
    EXPECT_TRUE(rs->Bof());
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_EQ(prompt.count(), 0);
}

// Both writes store the same values from the same array; each case is run through both.
struct ProfileCase {
    const char* name;
    int element;
    QString passed;
    QString stored;
};

class ProfileStoresTest : public RegisterCaseTest<ProfileCase> {};

TEST_P(ProfileStoresTest, AddAndUpdateStoreTheTextTrimmedAndCased) {
    const ProfileCase& c = testCase();
    Visit visit;
    QStringList texts = profileTexts();
    texts[c.element] = c.passed;
    // Kept so that the test can show that neither write alters the caller's array.
    const QStringList passed = texts;
    QStringList expected = profileTexts();
    // State is stored in upper case whatever the case tests. The case's own value goes in
    // afterwards, so that for element 4 it is c.stored that counts.
    expected[4] = expected[4].toUpper();
    expected[c.element] = c.stored;

    ASSERT_TRUE(visit.AddConfig(texts));
    EXPECT_EQ(texts, passed);
    EXPECT_EQ(profileRows(visit), QList<QStringList>{expected});

    // Rewrite from a different profile to the case's values.
    ASSERT_TRUE(visit.UpdateConfig(profileTexts(QStringLiteral("Other"))));
    ASSERT_TRUE(visit.UpdateConfig(texts));
    EXPECT_EQ(texts, passed);
    EXPECT_EQ(profileRows(visit), QList<QStringList>{expected});
    EXPECT_EQ(prompt.count(), 0);
}

// Nine cases on two engines make 18 tests, and EngineCaseName puts the engine after the case's
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileStoresTest,
    ::testing::Combine(
        allEngines(),
        ::testing::Values(
            ProfileCase{"CompanyApostropheOnce", 0, QStringLiteral(" Joe's Diner  "),
                        QStringLiteral("Joe's Diner")},
            ProfileCase{"StateUpper", 4, QStringLiteral("vt"), QStringLiteral("VT")},
            ProfileCase{"ZipUpper", 5, QStringLiteral("sw1a 1aa"), QStringLiteral("SW1A 1AA")},
            ProfileCase{"EmailLower", 9, QStringLiteral("Office@Marsh.EXAMPLE"),
                        QStringLiteral("office@marsh.example")},
            ProfileCase{"UrlLower", 10, QStringLiteral("WWW.MARSH.Example/Ünterricht"),
                        QStringLiteral("www.marsh.example/ünterricht")},
            ProfileCase{"CountryAsPassed", 6, QStringLiteral("Canada"), QStringLiteral("Canada")},
            ProfileCase{"NulRemoved", 7, QStringLiteral("802") + QChar(u'\0') + QStringLiteral("555"),
                        QStringLiteral("802555")},
            ProfileCase{"SqlFragmentAsText", 3, QStringLiteral("x'); DROP TABLE tblConfig; --"),
                        QStringLiteral("x'); DROP TABLE tblConfig; --")},
            ProfileCase{"LongText", 0, QString(10000, QLatin1Char('c')), QString(10000, QLatin1Char('c'))})),
    EngineCaseName());

TEST_P(RegisterTest, UpdateConfigSetsEveryRowAndChangesNoCount) {
    Visit visit;
    // Without a row the update changes nothing and still succeeds.
    EXPECT_TRUE(visit.UpdateConfig(profileTexts(QStringLiteral("Nobody"))));
    EXPECT_TRUE(profileRows(visit).isEmpty());

    ASSERT_TRUE(visit.AddConfig(profileTexts(QStringLiteral("First"))));
    ASSERT_TRUE(visit.AddConfig(profileTexts(QStringLiteral("Second")))); // no check for an existing row
    ASSERT_TRUE(visit.UpdateConfig(profileTexts(QStringLiteral("Marsh Lane School"))));
    // Two rows were added and one update followed, so both must now hold the third profile and
    // neither may have gone.
    const QList<QStringList> rows = profileRows(visit);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], rows[1]);
    EXPECT_EQ(rows[0][0], QStringLiteral("Marsh Lane School"));
}

} // namespace
