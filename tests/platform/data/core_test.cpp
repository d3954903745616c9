/*
 * Pins down the core helpers by value: the conversion between dates and day numbers, the default
 * and named text forms, the lookup of program files, and the settings file that holds the database
 * password. Tables of named cases drive the date, text and lookup tests, so a new case is mostly a
 * new row. The text cases take their dates from JetDate, so a fault there can show in both groups.
 */
#include "core/Formats.h"
#include "core/InstallSettings.h"
#include "core/JetDate.h"
#include "core/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tb;

namespace {

struct JetCase {
    const char* name;
    QDate date;
    QTime time;
    double days;
};

class JetDateRoundTrip : public ::testing::TestWithParam<JetCase> {};

TEST_P(JetDateRoundTrip, DaysAndBack) {
    const JetCase& c = GetParam();
    // The tolerance of 1e-9 days is about 0.09 ms, so a conversion that is off by one millisecond
    // (about 1.16e-8 days) still fails.
    EXPECT_NEAR(JetDate::fromParts(c.date, c.time), c.days, 1e-9);
    const QDateTime back = JetDate::toDateTime(c.days);
    EXPECT_EQ(back.date(), c.date);
    EXPECT_EQ(back.time(), c.time);
    EXPECT_EQ(back.timeSpec(), Qt::UTC); // naive: no daylight-saving rule may move it
}

INSTANTIATE_TEST_SUITE_P(
    Values, JetDateRoundTrip,
    ::testing::Values(JetCase{"ZeroDate", QDate(1899, 12, 30), QTime(0, 0), 0.0},
                      JetCase{"TimeAloneOnZeroDate", QDate(1899, 12, 30), QTime(18, 0), 0.75},
                      JetCase{"DateAloneAtMidnight", QDate(2026, 12, 17), QTime(0, 0), 46373.0},
                      JetCase{"DateAndTime", QDate(2026, 12, 17), QTime(6, 0), 46373.25},
                      // Before the zero date the whole part counts back, the fraction still forward.
                      JetCase{"DayBeforeZeroAtSixAm", QDate(1899, 12, 29), QTime(6, 0), -1.25},
                      JetCase{"CenturyBefore", QDate(1800, 1, 1), QTime(0, 0), -36522.0},
                      JetCase{"LastMillisecond", QDate(2000, 1, 1), QTime(23, 59, 59, 999),
                              36526.0 + 86399999.0 / 86400000.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The rounding can carry: 0.4 ms before midnight is 86399999.6 ms into the day, which rounds to a
// full 86400000 and must give 00:00 on the next day. 1.4 ms rounds down to 1 ms.
TEST(JetDate, RoundsToTheMillisecond) {
    const double halfMsBeforeMidnight = 36526.0 + (86400000.0 - 0.4) / 86400000.0;
    EXPECT_EQ(JetDate::toDateTime(halfMsBeforeMidnight), JetDate::naive(QDate(2000, 1, 2), QTime(0, 0)));
    const double nearOneMs = 36526.0 + 1.4 / 86400000.0;
    EXPECT_EQ(JetDate::toDateTime(nearOneMs).time(), QTime(0, 0, 0, 1));
}

// A time alone sits on the zero date, so noon is 0.5. A date alone is midnight, and 1 January 1900
// is two days after 30 December 1899.
TEST(JetDate, TimeOnlyAndDateOnlyHelpers) {
    EXPECT_EQ(JetDate::fromDateTime(JetDate::timeOnly(QTime(12, 0))), 0.5);
    EXPECT_EQ(JetDate::fromDateTime(JetDate::dateOnly(QDate(1900, 1, 1))), 2.0);
}

struct TextCase {
    const char* name;
    QVariant value;
    QString expected;
};

class DefaultText : public ::testing::TestWithParam<TextCase> {};

// The tests run in the C locale: its short date is "d MMM yyyy", its long time "HH:mm:ss".
TEST_P(DefaultText, Form) {
    EXPECT_EQ(Formats::defaultText(GetParam().value), GetParam().expected);
}

// A part that carries nothing is left out: midnight drops the time, and the zero date drops the
// date. When both apply, as in MidnightOnZeroDate, the time wins, so the text is 00:00:00 and not
// empty.
INSTANTIATE_TEST_SUITE_P(
    Values, DefaultText,
    ::testing::Values(TextCase{"Null", QVariant(), ""},
                      TextCase{"Text", QVariant(QStringLiteral("O'Neil")), "O'Neil"},
                      TextCase{"Integer", QVariant(qint64(42)), "42"},
                      TextCase{"DateAlone", QVariant(JetDate::dateOnly(QDate(2026, 12, 17))), "17 Dec 2026"},
                      TextCase{"TimeAlone", QVariant(JetDate::timeOnly(QTime(9, 5, 7))), "09:05:07"},
                      TextCase{"Both", QVariant(JetDate::naive(QDate(2026, 12, 17), QTime(14, 0))),
                               "17 Dec 2026 14:00:00"},
                      TextCase{"MidnightOnZeroDate", QVariant(JetDate::timeOnly(QTime(0, 0))), "00:00:00"}),
    [](const auto& info) { return std::string(info.param.name); });

// shortTime12 writes the hour without a leading zero and mediumTime with one; half past midnight
// is 12:30 AM, not 0:30. An invalid date gives an empty text.
TEST(Formats, NamedForms) {
    const QDate date(2026, 3, 7);
    EXPECT_EQ(Formats::usDate(date), "03/07/2026");
    EXPECT_EQ(Formats::shortTime12(QTime(9, 5)), "9:05 AM");
    EXPECT_EQ(Formats::shortTime12(QTime(21, 5)), "9:05 PM");
    EXPECT_EQ(Formats::shortTime12(QTime(0, 30)), "12:30 AM");
    EXPECT_EQ(Formats::mediumTime(QTime(9, 5)), "09:05 AM");
    EXPECT_EQ(Formats::thousands(12345), "12,345");
    EXPECT_EQ(Formats::thousands(7), "7");
    EXPECT_EQ(Formats::thousands(-1234567), "-1,234,567");
    EXPECT_TRUE(Formats::shortDatePattern().contains("yyyy"));
    EXPECT_EQ(Formats::usDate(QDate()), "");
}

class ProgramFolderResolve : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests can count on these
    // three files. Their mixed case on disk is what the lookups have to bridge.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir root(dir.path());
        root.mkpath("images");
        root.mkpath("Help");
        root.mkpath("mdb");
        for (const char* f : {"images/lf-00.gif", "Help/Tallowbrook Help.chm", "mdb/visits.mdb"}) {
            QFile file(root.filePath(f));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    QTemporaryDir dir;
};

TEST_F(ProgramFolderResolve, FindsFilesWhateverTheCaseAndSlash) {
    struct Case {
        const char* asked;
        const char* found;
    };
    const Case cases[] = {
        {"Images\\lf-00.gif", "images/lf-00.gif"},
        {"images/LF-00.GIF", "images/lf-00.gif"},
        {"mdb\\Visits.mdb", "mdb/visits.mdb"},
        {"HELP\\tallowbrook help.CHM", "Help/Tallowbrook Help.chm"},
        {"Help/Tallowbrook Help.chm", "Help/Tallowbrook Help.chm"},
        // Nothing matches: the plain joined path, so a message can name the file looked for.
        {"images\\missing.gif", "images/missing.gif"},
        {"Nowhere\\file.txt", "Nowhere/file.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgramFolder::resolveIn(dir.path(), c.asked), dir.path() + "/" + c.found) << c.asked;
    }
}

TEST_F(ProgramFolderResolve, SetPathOverridesAndEmptyRestores) {
    ProgramFolder::setPath(dir.path());
    EXPECT_EQ(ProgramFolder::resolve("IMAGES\\lf-00.gif"), dir.path() + "/images/lf-00.gif");
    // setPath changes state shared by the whole process, so the override is taken back before the
    // temporary folder goes; later tests would otherwise resolve against it.
    ProgramFolder::setPath(QString());
    EXPECT_NE(ProgramFolder::path(), dir.path());
}

TEST(InstallSettings, WritesOwnerOnlyAndNeverOverwrites) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(InstallSettings::databasePassword(dir.path()), ""); // missing setting
    QString error;
    ASSERT_TRUE(InstallSettings::writeNew(dir.path(), "ab1234", &error)) << error.toStdString();
    EXPECT_EQ(InstallSettings::databasePassword(dir.path()), "ab1234");

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("tallowbrook.ini")).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also carries and leaves the permissions: read
    // and write for the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_FALSE(InstallSettings::writeNew(dir.path(), "zz9999", &error));
    EXPECT_TRUE(error.contains("already exists"));
    EXPECT_EQ(InstallSettings::databasePassword(dir.path()), "ab1234");
}

// A folder that does not exist fails even for root, which a folder with its write permission
// removed would not.
TEST(InstallSettings, UnwritableFolderGivesAReason) {
    QString error;
    EXPECT_FALSE(InstallSettings::writeNew("/nonexistent/folder", "ab1234", &error));
    EXPECT_TRUE(error.contains("cannot be written"));
}

} // namespace
