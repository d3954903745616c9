#pragma once

#include "MockClock.h"
#include "ScriptedPrompt.h"
#include "TempProgramFolder.h"
#include "TestDatabase.h"

#include <QDate>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

class QWidget;

// A fresh program folder with its empty database, a fixed clock, scripted message boxes, the globals
// reset and the program's end replaced by a counter.
class FormTest : public ::testing::Test {
protected:
    FormTest();
    ~FormTest() override;
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Stores a profile through the library, as the entry form would have.
    void storeProfile(const QStringList& strText);
    static QStringList sampleProfile(const QString& company = QStringLiteral("Harbour View Clinic"));

    // Checks a visitor in on `in` at 09:00 and, when `out` is valid, out on that date at 17:15.
    void addVisit(const QString& visitorId, const QString& lastName, const QDate& in, const QDate& out);

    // Overwrites the database file so that every operation on it fails.
    void spoilDatabase();

    TempProgramFolder folder;
    MockClock clock{QDateTime(QDate(2026, 12, 17), QTime(10, 30, 0))};
    ScriptedPrompt prompt;
    int closeApplicationCalls = 0;
};

// The widgets of a form that take the focus by Tab, in the order Tab visits them.
QStringList TabOrder(QWidget* form);
