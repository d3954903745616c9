/*
 * Gives the form tests their common ground: a fixture that sets the program's global state and
 * stores sample data through Visit, a direct reader for the database, and helpers for tab order
 * and modal boxes. The fixture writes through the program's own calls, while StoredDb reads with
 * plain SQL, so a test can check what a form really stored.
 */
#include "FormTestSupport.h"

#include "common/FormServices.h"
#include "common/ProgramGlobals.h"

#include "core/InstallSettings.h"
#include "core/JetDate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {
// The multi-argument arg() fills both markers in one pass, so a percent sign in the folder name
// can't be taken for a marker.
QString ConnectionString(const QString& folder) {
    return QStringLiteral("Data Source=%1;Database Password=%2;")
        .arg(QDir(folder).filePath(QStringLiteral("mdb/visits.mdb")),
             tb::InstallSettings::databasePassword(folder));
}

// The order is that of the profile lists and of the numbered text boxes: Company is 0, Add2 is 2,
// URL is 10.
const char* const kProfileColumns[] = {"Company", "Add1",   "Add2",   "City",  "State", "Zip",
                                       "Country", "Phone1", "Phone2", "Email", "URL"};
} // namespace

StoredDb::StoredDb(const QString& programFolder) : m_con(ConnectionString(programFolder)) {
    m_con.Open();
}

int StoredDb::exec(const QString& sql, const QVariantList& params) {
    return m_con.ExecuteNonQuery(sql, params);
}

// Returns -1 when the query gives no row, so a failure can't be mistaken for an empty table.
int StoredDb::count(const QString& table, const QString& where) {
    auto rs = m_con.Execute(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                            (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    return rs && !rs->Eof() ? rs->field(0).toInt() : -1;
}

QList<QStringList> StoredDb::profileRows() {
    QList<QStringList> rows;
    auto rs = m_con.Execute(QStringLiteral("SELECT * FROM tblConfig;"));
    if (!rs)
        return rows;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        QStringList row;
        for (const char* column : kProfileColumns)
            row << rs->field(QString::fromLatin1(column)).toString();
        rows << row;
    }
    return rows;
}

QStringList StoredDb::visitorIds() {
    QStringList ids;
    auto rs = m_con.Execute(QStringLiteral("SELECT VisitorID FROM tblVisitor;"));
    if (!rs)
        return ids;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        ids << rs->field(0).toString();
    // The query has no ORDER BY, so sorting gives a fixed order. It compares text: "V-10" comes
    // before "V-2".
    std::sort(ids.begin(), ids.end());
    return ids;
}

FormTest::FormTest() {
    // Counts close requests instead of ending the test process. The handler holds this, so the
    // destructor must replace it.
    SetCloseApplicationHandler([this] { ++closeApplicationCalls; });
    strCompany = QStringLiteral("Harbour View Clinic");
    strCityStateZip.clear();
    rsData.reset();
    objVisit.reset();
}

FormTest::~FormTest() {
    SetCloseApplicationHandler({});
    rsData.reset();
    objVisit.reset();
    strCompany.clear();
}

QStringList FormTest::sampleProfile(const QString& company) {
    return {company, "12 Quay Street", "", "Portsmouth",           "NH", "03801",
            "USA",   "603-555-0100",   "", "desk@harbour.example", ""};
}

// A failed ASSERT leaves only this helper; the calling test runs on.
void FormTest::storeProfile(const QStringList& strText) {
    Visit visit;
    ASSERT_TRUE(visit.AddConfig(strText));
}

// Stores a visit from 9:00 on the day in until 17:15 on the day out. An invalid out date skips the
// check-out and leaves the visitor present.
void FormTest::addVisit(const QString& visitorId, const QString& lastName, const QDate& in,
                        const QDate& out) {
    QStringList text;
    for (int i = 0; i < 17; ++i)
        text << QString();
    text[0] = QStringLiteral("Acme Freight");
    text[1] = QStringLiteral("Pat");
    text[3] = lastName;
    text[12] = QStringLiteral("Delivery");
    text[14] = QStringLiteral("B-") + visitorId.mid(2);
    text[15] = lastName + QStringLiteral(", Pat");
    text[16] = visitorId;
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

// Follows the focus chain once round the form. Visibility isn't tested, so a form that was never
// shown works too.
QStringList TabOrder(QWidget* form) {
    QStringList names;
    QWidget* start = form;
    QWidget* w = form->nextInFocusChain();
    while (w && w != start && names.size() < 200) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->objectName().isEmpty() &&
            w->window() == form->window())
            names << w->objectName();
        w = w->nextInFocusChain();
    }
    return names;
}

// Call this before opening the box: the opening call blocks, and the timer ticks inside the box's
// own event loop. The list seen must outlive the last answer.
void AnswerBoxes(QList<int> buttons, QStringList* seen) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, buttons, seen]() mutable {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || buttons.isEmpty())
            return;
        if (seen)
            seen->append(box->text());
        const auto button = QMessageBox::StandardButton(buttons.takeFirst());
        // The timer stops before the last click, so no later tick finds an empty list.
        if (buttons.isEmpty()) {
            poll->stop();
            poll->deleteLater();
        }
        box->button(button)->click();
    });
    poll->start();
}
