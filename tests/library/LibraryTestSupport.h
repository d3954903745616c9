#pragma once

#include "MockClock.h"
#include "ScriptedPrompt.h"
#include "TempProgramFolder.h"
#include "TestDatabase.h"
#include "visit.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// A check-in array of 17 texts for a visitor, as the check-in form fills it.
QStringList visitTexts(const QString& visitorId, const QString& lastName = QStringLiteral("SMITH"));
// A company profile array of 11 texts.
QStringList profileTexts(const QString& company = QStringLiteral("Marsh Lane School"));

// A fresh program folder with its empty database, a fixed clock and scripted message boxes.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Checks a visitor in at a fixed date and time; the visitor is present afterwards.
    void checkIn(Visit& visit, const QString& visitorId, const QString& lastName = QStringLiteral("SMITH"));
    void checkOut(Visit& visit, const QString& visitorId, const QDate& date);

    TempProgramFolder folder;
    MockClock clock{QDateTime(QDate(2026, 12, 17), QTime(10, 30, 0))};
    ScriptedPrompt prompt;
};
