#pragma once

#include "MockClock.h"
#include "ScriptedPrompt.h"
#include "TempProgramFolder.h"

#include "data/Recordset.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure output for texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

class QWidget;

// One visit as the tests seed it through the library.
struct SeedVisit {
    QString visitorId;
    QString lastName;
    QString firstName;
    QString company;
    QString badge;
    QDate dateIn = QDate(2026, 12, 17);
    QTime timeIn = QTime(9, 5, 0);
};

// A fresh program folder with an empty register, a clock standing at 17 December 2026 10:30:00, a
// scripted prompt, a company name and a fresh data object for every test.
class DeskTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Checks a visit in through the library, as an earlier check-in would have.
    void seed(const SeedVisit& visit);
    // Runs one statement on the register directly; the number of rows changed, or -1.
    int execute(const QString& sql, const QVariantList& params = {});
    // Every visit as the library lists it (by FullName).
    std::unique_ptr<tb::Recordset> allVisits();
    int visitCount();
    // The field of the visit with that VisitorID; an invalid QVariant when there is no such visit.
    QVariant storedField(const QString& visitorId, const QString& field);

    // Shows the form as an active window so that focus and clicks behave as on a desk.
    static void showActive(QWidget* form);
    // Types as the clerk would: ASCII key by key, other characters as an input method commits them.
    static void typeText(QWidget* widget, const QString& text);
    static QStringList promptTexts(const ScriptedPrompt& prompt);

    TempProgramFolder folder;
    MockClock clock;
    ScriptedPrompt prompt;
};

// The text of the profile question every successful save ends with.
inline const QString kProfileQuestion = QStringLiteral("Do you want to print a Visitor profile? ");
