/*
 * Prepares the process-wide state that form tests share and gives them ways to fill or ruin the
 * register. The constructor resets the globals and counts requests to end the program instead of
 * obeying them; the destructor waits for a running index build first and then clears the same
 * globals. Profiles and visits are written through a local Visit, not through the global objVisit.
 */
#include "FormTestSupport.h"

#include "common/FormServices.h"
#include "common/ProgramGlobals.h"
#include "common/ReasonListIndex.h"

#include "core/JetDate.h"

#include <QFile>
#include <QWidget>

FormTest::FormTest() {
    // The handler captures this fixture, so it must not outlive it; the destructor puts an empty
    // handler in its place.
    SetCloseApplicationHandler([this] { ++closeApplicationCalls; });
    strCompany = QStringLiteral("Harbour View Clinic");
    strCityStateZip.clear();
    rsData.reset();
    objVisit.reset();
}

FormTest::~FormTest() {
    // No index build of this test's register goes on into the next test.
    ReasonListIndex::WaitForBuild();
    SetCloseApplicationHandler({});
    rsData.reset();
    objVisit.reset();
    strCompany.clear();
}

QStringList FormTest::sampleProfile(const QString& company) {
    return {company, "12 Quay Street", "", "Portsmouth",           "NH", "03801",
            "USA",   "603-555-0100",   "", "desk@harbour.example", ""};
}

void FormTest::storeProfile(const QStringList& strText) {
    Visit visit;
    ASSERT_TRUE(visit.AddConfig(strText));
}

void FormTest::addVisit(const QString& visitorId, const QString& lastName, const QDate& in,
                        const QDate& out) {
    QStringList text(Visit::CheckInTextCount);
    text[Visit::Company] = QStringLiteral("Acme Freight");
    text[Visit::FName] = QStringLiteral("Pat");
    text[Visit::LName] = lastName;
    text[Visit::Reason] = QStringLiteral("Delivery");
    // Drops the two-character prefix of the identifier: V-12 gets the badge B-12.
    text[Visit::Badge] = QStringLiteral("B-") + visitorId.mid(2);
    text[Visit::FullName] = lastName + QStringLiteral(", Pat");
    text[Visit::VisitorID] = visitorId;
    Visit visit;
    ASSERT_TRUE(visit.CheckInVisitor(text, 3, tb::JetDate::dateOnly(in), tb::JetDate::timeOnly(QTime(9, 0))));
    if (out.isValid()) {
        ASSERT_TRUE(visit.CheckOutVisitor(visitorId, tb::JetDate::timeOnly(QTime(17, 15)),
                                          tb::JetDate::dateOnly(out)));
    }
}

void FormTest::spoilDatabase() {
    QFile file(folder.databaseFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(4096, 'x'));
}

QStringList TabOrder(QWidget* form) {
    QStringList names;
    QWidget* start = form;
    QWidget* w = form->nextInFocusChain();
    while (w && w != start && names.size() < 200) {
        // Strong focus contains the Tab bit, so the mask accepts it as well as plain Tab focus.
        // The focus chain belongs to the whole window and comes back round to the form, which ends
        // the walk.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->objectName().isEmpty() &&
            w->window() == form->window())
            names << w->objectName();
        w = w->nextInFocusChain();
    }
    return names;
}
