#include "core/Formats.h"
#include "core/JetDate.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace tb;

namespace {

struct TextCase {
    const char* name;
    QVariant value;
    QString expected;
};

class DefaultText : public ::testing::TestWithParam<TextCase> {};

TEST_P(DefaultText, FormOfValuesWithoutDates) {
    EXPECT_EQ(Formats::defaultText(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, DefaultText,
                         ::testing::Values(TextCase{"Null", QVariant(), ""},
                                           TextCase{"Text", QVariant(QStringLiteral("O'Neil")), "O'Neil"},
                                           TextCase{"Integer", QVariant(qint64(42)), "42"}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the system forms give in each locale the tests run in (see CMakeLists.txt): the short date always
// with a four-digit year, the long time without a zone name.
struct LocaleForms {
    const char* locale;
    const char* december17; // 17 December 2026
    const char* march4;     // 4 March 2026: day and month told apart
    const char* morning;    // 09:05:07
    const char* evening;    // 21:05:07
};

const LocaleForms kLocales[] = {
    {"C", "17 Dec 2026", "4 Mar 2026", "09:05:07", "21:05:07"},
    {"en_US", "12/17/2026", "3/4/2026", "9:05:07 AM", "9:05:07 PM"},
    {"en_GB", "17/12/2026", "04/03/2026", "09:05:07", "21:05:07"},
    {"de_DE", "17.12.2026", "04.03.2026", "09:05:07", "21:05:07"},
    {"ja_JP", "2026/12/17", "2026/03/04", "9時05分07秒", "21時05分07秒"},
};

const LocaleForms* formsOfThisLocale() {
    const QString name = QLocale::system().name();
    for (const LocaleForms& forms : kLocales) {
        if (name == QLatin1String(forms.locale))
            return &forms;
    }
    return nullptr;
}

TEST(SystemForms, FollowTheLocale) {
    const LocaleForms* forms = formsOfThisLocale();
    ASSERT_NE(forms, nullptr) << "no expected forms for the locale "
                              << QLocale::system().name().toStdString();
    const QString dec17 = QString::fromUtf8(forms->december17);
    const QString mar4 = QString::fromUtf8(forms->march4);
    const QString morning = QString::fromUtf8(forms->morning);
    const QString evening = QString::fromUtf8(forms->evening);

    EXPECT_EQ(Formats::shortDate(QDate(2026, 12, 17)), dec17);
    EXPECT_EQ(Formats::shortDate(QDate(2026, 3, 4)), mar4);
    EXPECT_TRUE(Formats::shortDatePattern().contains(QLatin1String("yyyy")));
    EXPECT_EQ(Formats::longTime(QTime(9, 5, 7)), morning);
    EXPECT_EQ(Formats::longTime(QTime(21, 5, 7)), evening);

    // The default text of date/time values: the date alone, the time alone, or both.
    EXPECT_EQ(Formats::defaultText(JetDate::dateOnly(QDate(2026, 12, 17))), dec17);
    EXPECT_EQ(Formats::defaultText(JetDate::timeOnly(QTime(9, 5, 7))), morning);
    EXPECT_EQ(Formats::defaultText(JetDate::naive(QDate(2026, 12, 17), QTime(21, 5, 7))),
              dec17 + QLatin1Char(' ') + evening);
    EXPECT_EQ(Formats::defaultText(JetDate::timeOnly(QTime(0, 0))),
              Formats::longTime(QTime(0, 0))); // midnight on the zero date is a time, not a date
}

// The named forms are the same whatever the locale: the 12-hour clock keeps AM and PM, the
// thousands keep commas.
TEST(NamedForms, DoNotFollowTheLocale) {
    EXPECT_EQ(Formats::shortTime12(QTime(9, 5)), "9:05 AM");
    EXPECT_EQ(Formats::shortTime12(QTime(21, 5)), "9:05 PM");
    EXPECT_EQ(Formats::mediumTime(QTime(21, 5)), "09:05 PM");
    EXPECT_EQ(Formats::usDate(QDate(2026, 3, 7)), "03/07/2026");
    EXPECT_EQ(Formats::thousands(1234567), "1,234,567");
}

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

} // namespace
