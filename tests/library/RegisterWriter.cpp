// Another program on the same register, for the tests of two desks on one file.
//
//   register_writer FOLDER checkin N   checks N visitors in through the library; prints "refused R" and
//                                       exits 0 when none was refused
//   register_writer FOLDER pairs       until killed: each transaction adds a visit and sets the Miles of
//                                       the oldest visit to the number of visits, so a list read from one
//                                       state of the file always has both agree
#include "ScriptedPrompt.h"
#include "visit.h"

#include "core/InstallSettings.h"
#include "core/JetDate.h"
#include "core/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <cstdio>

namespace {

QStringList texts(int n) {
    const QString name = QStringLiteral("WRITER%1").arg(n);
    QStringList t;
    for (int i = 0; i < 16; ++i)
        t << QStringLiteral("x");
    t[1] = QStringLiteral("Wes");
    t[3] = name;
    t[12] = QStringLiteral("Meeting");
    t[15] = name + QStringLiteral(", Wes ");
    return t;
}

int checkIns(int count) {
    ScriptedPrompt prompt; // an error message is recorded, never shown
    int refused = 0;
    for (int i = 0; i < count; ++i) {
        Visit visit;
        QString id;
        if (!visit.CheckInNewVisitor(texts(i), 1, tb::JetDate::dateOnly(QDate(2026, 12, 17)),
                                     tb::JetDate::timeOnly(QTime(9, 0)), &id))
            ++refused;
    }
    std::printf("refused %d\n", refused);
    for (const tb::PromptRequest& r : prompt.requests())
        std::printf("%s\n", qPrintable(r.text));
    std::fflush(stdout);
    return refused == 0 ? 0 : 1;
}

int pairs(const QString& folder) {
    tb::Connection con(QStringLiteral("Data Source=") +
                       QDir(folder).filePath(QStringLiteral("mdb/visits.mdb")) +
                       QStringLiteral(";Database Password=") + tb::InstallSettings::databasePassword(folder) +
                       QStringLiteral(";"));
    std::printf("started\n");
    std::fflush(stdout);
    for (int n = 0;; ++n) {
        if (con.Open() && con.BeginWriteTrans() &&
            con.ExecuteNonQuery(QStringLiteral("INSERT INTO tblVisitor (VisitorID, FullName) VALUES (?, ?);"),
                                {QStringLiteral("W-%1").arg(n), QStringLiteral("WRITER, Wes")}) == 1 &&
            con.ExecuteNonQuery(
                QStringLiteral("UPDATE tblVisitor SET Miles = (SELECT COUNT(*) FROM tblVisitor) "
                               "WHERE ID = (SELECT MIN(ID) FROM tblVisitor);")) == 1)
            con.CommitTrans();
        con.Close();
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    tb::ProgramFolder::setPath(folder);
    const QByteArray mode = argv[2];
    if (mode == "checkin" && argc > 3)
        return checkIns(QByteArray(argv[3]).toInt());
    if (mode == "pairs")
        return pairs(folder);
    return 2;
}
