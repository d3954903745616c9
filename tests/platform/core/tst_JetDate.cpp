#include "core/JetDate.h"

#include <gtest/gtest.h>

#include <limits>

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
    EXPECT_NEAR(JetDate::fromParts(c.date, c.time), c.days, 1e-9);
    const QDateTime back = JetDate::toDateTime(c.days);
    EXPECT_EQ(back.date(), c.date);
    EXPECT_EQ(back.time(), c.time);
    EXPECT_EQ(back.timeSpec(), Qt::UTC); // naive: no daylight-saving rule may move it
    // The split without a date says the same day and millisecond.
    qint64 day = 0;
    qint64 ms = 0;
    ASSERT_TRUE(JetDate::split(c.days, &day, &ms));
    EXPECT_EQ(JetDate::zeroDate().addDays(day), c.date);
    EXPECT_EQ(ms, c.time.msecsSinceStartOfDay());
    EXPECT_NEAR(JetDate::fromDayAndMs(day, ms), c.days, 1e-9);
}

TEST(JetDate, SplitRefusesValuesFarOutsideAnyRegister) {
    qint64 day = 0;
    qint64 ms = 0;
    EXPECT_FALSE(JetDate::split(2e7, &day, &ms));
    EXPECT_FALSE(JetDate::split(std::numeric_limits<double>::quiet_NaN(), &day, &ms));
    EXPECT_TRUE(JetDate::split(-9.9e6, &day, &ms));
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
                      // Wall-clock times that a zone with daylight saving skips or repeats (the tests
                      // also run in America/New_York): a stored time is naive and must not move.
                      JetCase{"SkippedHourOfSpring", QDate(2026, 3, 8), QTime(2, 30), 46089.0 + 2.5 / 24.0},
                      JetCase{"RepeatedHourOfAutumn", QDate(2026, 11, 1), QTime(1, 30), 46327.0 + 1.5 / 24.0},
                      JetCase{"LastMillisecond", QDate(2000, 1, 1), QTime(23, 59, 59, 999),
                              36526.0 + 86399999.0 / 86400000.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The ISO texts a server gives: a day count where the text is a date of the years 1 to 9999, a
// millisecond of the day where it is a time; nothing for anything else.
struct IsoCase {
    const char* text;
    bool date;    // read as a date
    qint64 value; // its day count, or its millisecond of the day
};

const IsoCase kIsoDates[] = {
    {"2026-12-17", true, 46373},    {"2026-12-17 06:00:00", true, 46373}, // the date of a moment
    {"1899-12-30", true, 0},        {"2024-02-29", true, 45351},
    {"0001-01-01", true, -693593},  {"9999-12-31", true, 2958465},
    {"2023-02-29", false, 0},       {"2026-13-01", false, 0},
    {"2026-00-10", false, 0},       {"0000-01-01", false, 0},
    {"0044-03-15 BC", false, 0},    {"infinity", false, 0},
    {"2026-12-17T06:00", false, 0}, {"2026-1-17", false, 0},
};

const IsoCase kIsoTimes[] = {
    {"06:00:00", true, 21600000},
    {"12:00:00.0005", true, 43200001}, // rounded to the millisecond
    {"00:00:00.123456789", true, 123},
    {"10:00:00+02", true, 36000000}, // a zone is no part of the time of day
    {"24:00:00", true, 86399999},    // never the next day
    {"10:00", false, 0},
    {"1x:00:00", false, 0},
};

TEST(JetDate, ReadsTheServersIsoTexts) {
    for (const IsoCase& c : kIsoDates) {
        SCOPED_TRACE(c.text);
        qint64 day = -1;
        EXPECT_EQ(JetDate::dayOfIso(c.text, int(qstrlen(c.text)), &day), c.date);
        if (c.date) {
            EXPECT_EQ(day, c.value);
        }
    }
    for (const IsoCase& c : kIsoTimes) {
        SCOPED_TRACE(c.text);
        qint64 ms = -1;
        EXPECT_EQ(JetDate::msOfIsoTime(c.text, int(qstrlen(c.text)), &ms), c.date);
        if (c.date) {
            EXPECT_EQ(ms, c.value);
        }
    }
}

TEST(JetDate, RoundsToTheMillisecond) {
    const double halfMsBeforeMidnight = 36526.0 + (86400000.0 - 0.4) / 86400000.0;
    EXPECT_EQ(JetDate::toDateTime(halfMsBeforeMidnight), JetDate::naive(QDate(2000, 1, 2), QTime(0, 0)));
    const double nearOneMs = 36526.0 + 1.4 / 86400000.0;
    EXPECT_EQ(JetDate::toDateTime(nearOneMs).time(), QTime(0, 0, 0, 1));
}

TEST(JetDate, TimeOnlyAndDateOnlyHelpers) {
    EXPECT_EQ(JetDate::fromDateTime(JetDate::timeOnly(QTime(12, 0))), 0.5);
    EXPECT_EQ(JetDate::fromDateTime(JetDate::dateOnly(QDate(1900, 1, 1))), 2.0);
}

} // namespace
