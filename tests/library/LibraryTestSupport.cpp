#include "LibraryTestSupport.h"

#include "core/JetDate.h"

QStringList visitTexts(const QString& visitorId, const QString& lastName) {
    return {QStringLiteral("Harbour Freight Ltd"),  // 0 Company
            QStringLiteral("Anne"),                 // 1 FName
            QStringLiteral("K"),                    // 2 MName
            lastName,                               // 3 LName
            QStringLiteral("12 Mill Road"),         // 4 Add1
            QStringLiteral("Unit 4"),               // 5 Add2
            QStringLiteral("Kingston"),             // 6 City
            QStringLiteral("ON"),                   // 7 State
            QStringLiteral("K7L 3N6"),              // 8 Zip
            QStringLiteral("CANADA"),               // 9 Country
            QStringLiteral("613-555-0142"),         // 10 Phone1
            QStringLiteral("anne@harbour.example"), // 11 Email
            QStringLiteral("Meeting"),              // 12 Reason
            QStringLiteral("Accounts"),             // 13 Visiting
            QStringLiteral("B-7"),                  // 14 Badge
            lastName + QStringLiteral(", Anne K"),  // 15 FullName
            visitorId};                             // 16 VisitorID
}

QStringList profileTexts(const QString& company) {
    return {company,
            QStringLiteral("1 Marsh Lane"),
            QStringLiteral("PO Box 9"),
            QStringLiteral("Tallowbrook"),
            QStringLiteral("VT"),
            QStringLiteral("05401"),
            QStringLiteral("USA"),
            QStringLiteral("802-555-0100"),
            QStringLiteral("802-555-0101"),
            QStringLiteral("office@marsh.example"),
            QStringLiteral("www.marsh.example")};
}

void LibraryTest::checkIn(Visit& visit, const QString& visitorId, const QString& lastName) {
    ASSERT_TRUE(visit.CheckInVisitor(visitTexts(visitorId, lastName), 5,
                                     tb::JetDate::dateOnly(QDate(2026, 12, 17)),
                                     tb::JetDate::timeOnly(QTime(9, 15, 0))));
}

void LibraryTest::checkOut(Visit& visit, const QString& visitorId, const QDate& date) {
    ASSERT_TRUE(visit.CheckOutVisitor(visitorId, tb::JetDate::timeOnly(QTime(16, 45, 0)),
                                      tb::JetDate::dateOnly(date)));
}
