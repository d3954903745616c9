/*
 * Gives the desk tests a linked program with a company name and a data object, and ways to put
 * visits into the register and read them back. Visits are seeded through the global objVisit,
 * while reads use a Visit of their own and raw statements a connection of their own, so a check
 * does not depend on the state a form left in objVisit. The remaining helpers drive widgets and
 * collect the texts of the prompts.
 */
#include "DeskTestSupport.h"

#include "common/FormServices.h"
#include "common/ProgramGlobals.h"
#include "shell/SubsystemLinks.h"

#include "core/InstallSettings.h"
#include "data/Connection.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>

void DeskTest::SetUp() {
    ASSERT_TRUE(folder.isValid());
    LinkSubsystems();
    strCompany = QStringLiteral("Harbour Lane Clinic");
    NewVisitObject();
}

void DeskTest::TearDown() {
    ReleaseRecordset();
    objVisit.reset();
    strCompany.clear();
}

void DeskTest::seed(const SeedVisit& visit) {
    QStringList texts;
    // CheckInVisitor takes its texts by position, 0 to 16; places not filled below stay empty.
    for (int i = 0; i < 17; ++i)
        texts << QString();
    texts[0] = visit.company;
    texts[1] = visit.firstName;
    texts[3] = visit.lastName;
    texts[6] = QStringLiteral("Springfield");
    texts[7] = QStringLiteral("IL");
    texts[12] = QStringLiteral("Meeting");
    texts[13] = QStringLiteral("Front office");
    texts[14] = visit.badge;
    // The full name ends in a blank here: SEED2 and Sam give "SEED2, Sam ".
    texts[15] = visit.lastName + QStringLiteral(", ") + visit.firstName + QLatin1Char(' ');
    texts[16] = visit.visitorId;
    // Date and time travel as two values: the day at midnight, and the time on 30 December 1899,
    // day zero of OLE dates.
    ASSERT_TRUE(objVisit->CheckInVisitor(texts, 0, QDateTime(visit.dateIn, QTime(0, 0), Qt::UTC),
                                         QDateTime(QDate(1899, 12, 30), visit.timeIn, Qt::UTC)));
}

int DeskTest::execute(const QString& sql, const QVariantList& params) {
    tb::Connection con(QStringLiteral("Data Source=%1;Database Password=%2")
                           .arg(folder.databaseFile(), tb::InstallSettings::databasePassword(folder.path())));
    // A register that cannot be opened gives -1, which no count of changed rows can be mistaken
    // for.
    if (!con.Open())
        return -1;
    return con.ExecuteNonQuery(sql, params);
}

std::unique_ptr<tb::Recordset> DeskTest::allVisits() {
    auto reader = std::make_unique<Visit>();
    // The reader is destroyed on return, so callers use the record set without it.
    return reader->LoadVisitors();
}

int DeskTest::visitCount() {
    auto rs = allVisits();
    return rs ? rs->RecordCount() : -1;
}

QVariant DeskTest::storedField(const QString& visitorId, const QString& field) {
    auto rs = allVisits();
    if (!rs)
        return {};
    const int idColumn = rs->fieldIndex(QStringLiteral("VisitorID"));
    const int column = rs->fieldIndex(field);
    for (int row = 0; row < rs->RecordCount(); ++row) {
        if (rs->text(row, idColumn) == visitorId)
            return rs->value(row, column);
    }
    return {};
}

void DeskTest::showActive(QWidget* form) {
    form->show();
    QApplication::setActiveWindow(form);
    form->activateWindow();
    (void)QTest::qWaitForWindowActive(form);
}

QStringList DeskTest::promptTexts(const ScriptedPrompt& prompt) {
    QStringList texts;
    for (const tb::PromptRequest& request : prompt.requests())
        texts << request.text;
    return texts;
}

void DeskTest::typeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        // Printable ASCII runs from the blank to the tilde, 0x20 to 0x7e; 0x7f is the delete
        // character.
        if (ch.unicode() >= 0x20 && ch.unicode() < 0x7f) {
            QTest::keyClick(widget, ch.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QCoreApplication::sendEvent(widget, &commit);
        }
    }
}
