#pragma once

#include "MockClock.h"
#include "ScriptedPrompt.h"
#include "TempProgramFolder.h"
#include "visit.h"

#include "data/Connection.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// Direct access to a test folder's database beside the library, to seed rows and to look at what the
// library stored, with the installation's own password.
class RawDb {
public:
    explicit RawDb(const QString& programFolder);
    ~RawDb();

    std::unique_ptr<tb::Recordset> query(const QString& sql, const QVariantList& params = {});
    int exec(const QString& sql, const QVariantList& params = {}); // rows changed, -1 on failure
    int count(const QString& table);
    QVariant value(const QString& visitorId, const QString& column);
    // Every row of both tables, every column as text: two snapshots differ when anything changed.
    QStringList snapshot();
    QString lastError() const;

private:
    tb::Connection m_con;
};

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
