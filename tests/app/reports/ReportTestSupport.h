#pragma once

#include "MockClock.h"
#include "ScriptedPrompt.h"
#include "TempProgramFolder.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <gtest/gtest.h>

// One visit row as the tests write it straight into the database.
struct VisitRow {
    VisitRow(QString id, QString name, QString company_, QString badge_, QString reason_, QString visiting_,
             QDate in, QTime inAt)
        : visitorId(std::move(id)), fullName(std::move(name)), company(std::move(company_)),
          badge(std::move(badge_)), reason(std::move(reason_)), visiting(std::move(visiting_)), inDate(in),
          inTime(inAt) {}

    QString visitorId;
    QString fullName;
    QString company;
    QString badge;
    QString reason;
    QString visiting;
    QDate inDate;
    QTime inTime;
    bool checkedOut = false;
    QDate outDate;
    QTime outTime;
    QString add1 = QStringLiteral("1 Main St");
    QString city = QStringLiteral("Springfield");
    QString state = QStringLiteral("IL");
    QString zip = QStringLiteral("62701");
    QString country = QStringLiteral("USA");
    QString phone = QStringLiteral("555-0100");
    QString email = QStringLiteral("someone@example.com");
};

// A fresh program folder made the current directory, a company name, a clock at 17 December 2026 10:30,
// a scripted prompt, and helpers to fill the database and read PDFs.
class ReportFixture : public ::testing::Test {
public:
    static QString pdfText(const QString& file);

protected:
    void SetUp() override;
    void TearDown() override;

    void insert(const VisitRow& row);
    void insertMany(int count, bool checkedOut, const QString& reason = QStringLiteral("Meeting"));
    TempProgramFolder folder;
    MockClock clock{QDateTime(QDate(2026, 12, 17), QTime(10, 30, 0))};
    ScriptedPrompt prompt;
    QString savedCurrent;
};
