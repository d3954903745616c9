/*
 * Gives report tests a program folder of their own as the current directory, puts visit rows into
 * its database and reads rendered PDFs back as text. The two insert helpers each open their own
 * connection to the folder's database file, so they need the folder that SetUp has checked.
 * TearDown lets go of the report objects and shared globals before the old directory returns.
 */
#include "ReportFixture.h"

#include "common/ProgramGlobals.h"
#include "core/InstallSettings.h"
#include "core/JetDate.h"
#include "data/Connection.h"
#include "reports/ReportCommands.h"

#include <QDir>
#include <QProcess>

void ReportFixture::SetUp() {
    ASSERT_TRUE(folder.isValid());
    savedCurrent = QDir::currentPath();
    QDir::setCurrent(folder.path());
    strCompany = QStringLiteral("Acme Widgets & Co");
}

// rsData and objVisit are not members of the fixture, so without these resets they would carry
// over into the next test.
void ReportFixture::TearDown() {
    ReportCommands::ReleaseReports();
    rsData.reset();
    objVisit.reset();
    QDir::setCurrent(savedCurrent);
}

// A failed ASSERT leaves only this helper: the failure is recorded, but the calling test runs on.
void ReportFixture::insert(const VisitRow& row) {
    const QString password = tb::InstallSettings::databasePassword(folder.path());
    tb::Connection con(
        QStringLiteral("Data Source=\"%1\";Database Password=\"%2\";").arg(folder.databaseFile(), password));
    ASSERT_TRUE(con.Open()) << con.lastError().description.toStdString();
    // An invalid date becomes an empty QVariant. VisitRow leaves outDate and outTime invalid by
    // default, so a visit still open gets no check-out values.
    auto dateOrNull = [](const QDate& d) {
        return d.isValid() ? QVariant(tb::JetDate::dateOnly(d)) : QVariant();
    };
    auto timeOrNull = [](const QTime& t) {
        return t.isValid() ? QVariant(tb::JetDate::timeOnly(t)) : QVariant();
    };
    const int changed = con.ExecuteNonQuery(
        QStringLiteral(
            "INSERT INTO tblVisitor (VisitorID, FullName, Company, Badge, Reason, Visiting, CheckInDate, "
            "CheckInTime, CheckedOut, CheckOutDate, CheckOutTime, Add1, City, State, Zip, Country, "
            "Phone1, Email, Miles) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
        {row.visitorId, row.fullName, row.company, row.badge, row.reason, row.visiting,
         dateOrNull(row.inDate), timeOrNull(row.inTime),
         row.checkedOut ? QStringLiteral("YES") : QStringLiteral("NO"), dateOrNull(row.outDate),
         timeOrNull(row.outTime), row.add1, row.city, row.state, row.zip, row.country, row.phone, row.email});
    ASSERT_EQ(changed, 1) << con.lastError().description.toStdString();
}

// All rows go in under one transaction, and a failed row returns before the commit. Row 7 becomes
// V-7, "VISITOR000007, Pat", badge B7; the zero padding makes names sort as text in the order of
// their numbers, which the IDs do not (V-10 comes before V-2).
void ReportFixture::insertMany(int count, bool checkedOut, const QString& reason) {
    const QString password = tb::InstallSettings::databasePassword(folder.path());
    tb::Connection con(
        QStringLiteral("Data Source=\"%1\";Database Password=\"%2\";").arg(folder.databaseFile(), password));
    ASSERT_TRUE(con.Open());
    ASSERT_TRUE(con.BeginTrans());
    for (int i = 1; i <= count; ++i) {
        ASSERT_EQ(
            con.ExecuteNonQuery(
                QStringLiteral("INSERT INTO tblVisitor (VisitorID, FullName, Company, Badge, Reason, "
                               "Visiting, CheckInDate, CheckInTime, CheckedOut, CheckOutDate, CheckOutTime) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {QStringLiteral("V-%1").arg(i),
                 QStringLiteral("VISITOR%1, Pat").arg(i, 6, 10, QLatin1Char('0')),
                 QStringLiteral("Company %1").arg(i), QStringLiteral("B%1").arg(i), reason,
                 QStringLiteral("Front Office"), tb::JetDate::dateOnly(QDate(2026, 12, 1)),
                 tb::JetDate::timeOnly(QTime(9, 15)),
                 checkedOut ? QStringLiteral("YES") : QStringLiteral("NO"),
                 checkedOut ? QVariant(tb::JetDate::dateOnly(QDate(2026, 12, 2))) : QVariant(),
                 checkedOut ? QVariant(tb::JetDate::timeOnly(QTime(16, 45, 30))) : QVariant()}),
            1);
    }
    ASSERT_TRUE(con.CommitTrans());
}

// The final "-" sends the text to standard output, and -layout keeps columns side by side as on
// the page.
QString ReportFixture::pdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
