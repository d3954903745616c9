// The library on a register kept on a PostgreSQL server (a private one for these tests): check-in numbers
// from the server's sequence, the start-up checks and the purge there, several programs checking in at
// once, and a server that goes away and comes back under a running data object.
#include "LibraryTestSupport.h"
#include "PrivateServerEnvironment.h"
#include "ProgramFolderSetup.h"

#include "core/InstallSettings.h"
#include "core/JetDate.h"

#include <QElapsedTimer>
#include <QProcess>

#include <memory>
#include <vector>

namespace {

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new PrivateServerEnvironment());

int g_databases = 0;

// The libpq connection setting of a database of the private server, as an administrator gives it to the
// setup tool.
QString connInfo(const QString& database) {
    return QStringLiteral("host='%1' port=%2 dbname=%3 user=%4 password=%5 sslmode=disable")
        .arg(g_server->socketFolder())
        .arg(g_server->port())
        .arg(database, g_server->user(), g_server->password());
}

// A program folder whose register is a new database on the server, laid down by the setup.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_server && g_serverFailure.isEmpty()) << g_serverFailure.toStdString();
        ASSERT_TRUE(g_server->isRunning() || g_server->start()) << g_server->error().toStdString();
        database = QStringLiteral("visits%1").arg(++g_databases);
        ASSERT_TRUE(g_server->createDatabase(database)) << g_server->error().toStdString();
        QStringList messages;
        ASSERT_TRUE(
            ProgramFolderSetup::LayDownForServer(folder.path(), QString(), connInfo(database), &messages))
            << messages.join('\n').toStdString();
    }

    // The register seen directly, beside the library.
    std::unique_ptr<tb::Recordset> query(const QString& sql) {
        tb::Connection con(g_server->connectionString(database));
        EXPECT_TRUE(con.Open()) << con.lastError().description.toStdString();
        auto rs = con.Execute(sql);
        EXPECT_TRUE(rs) << con.lastError().description.toStdString();
        return rs;
    }

    bool checkInNew(Visit& visit, QString* id) {
        return visit.CheckInNewVisitor(visitTexts(QString()), 12, tb::JetDate::dateOnly(QDate(2026, 12, 17)),
                                       tb::JetDate::timeOnly(QTime(9, 5)), id);
    }

    TempProgramFolder folder{false};
    MockClock clock{QDateTime(QDate(2026, 12, 17), QTime(10, 30, 0))};
    ScriptedPrompt prompt;
    QString database;
};

TEST_F(ServerTest, CheckInTakesTheSequencesNumberAndGivesBackWhatWasStored) {
    EXPECT_EQ(Visit::CheckSetting(), Visit::RegisterState::Sound);
    EXPECT_EQ(Visit::CheckRegister(), Visit::RegisterState::Sound);
    Visit visit;
    ASSERT_NE(visit.conDataBase(), nullptr);
    EXPECT_EQ(visit.conDataBase()->engineName(), "PostgreSQL");
    EXPECT_FALSE(visit.strConnect().contains(g_server->password()));
    EXPECT_TRUE(visit.AddMissingIndexes()); // the setup made them; nothing of the file's is run

    QString id;
    ASSERT_TRUE(checkInNew(visit, &id)) << prompt.last().text.toStdString();
    EXPECT_EQ(id, "V-1");
    // Numbers another desk took from the sequence are never taken again, even when no row holds them:
    // the next number is the sequence's, not the largest ID plus one.
    query("SELECT nextval('\"seqVisitorID\"'), nextval('\"seqVisitorID\"'), nextval('\"seqVisitorID\"')");
    ASSERT_TRUE(checkInNew(visit, &id)) << prompt.last().text.toStdString();
    EXPECT_EQ(id, "V-5");
    // A visit stored with its own identifier takes its ID from the sequence too.
    ASSERT_TRUE(visit.CheckInVisitor(visitTexts("V-900"), 1, tb::JetDate::dateOnly(QDate(2026, 12, 17)),
                                     tb::JetDate::timeOnly(QTime(9, 6))));
    ASSERT_TRUE(checkInNew(visit, &id)) << prompt.last().text.toStdString();
    EXPECT_EQ(id, "V-7");
    EXPECT_EQ(prompt.count(), 0);

    const auto rs =
        query("SELECT ID, VisitorID, State, Zip, Email, Miles, CheckInDate, CheckInTime, FullName, "
              "CheckedOut FROM tblVisitor ORDER BY ID");
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->RecordCount(), 4);
    const QStringList ids = {"V-1", "V-5", "V-900", "V-7"};
    const QList<qint64> numbers = {1, 5, 6, 7};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(rs->value(row, 0).toLongLong(), numbers[row]);
        EXPECT_EQ(rs->value(row, 1).toString(), ids[row]);
    }
    EXPECT_EQ(rs->value(3, 2).toString(), "ON");
    EXPECT_EQ(rs->value(3, 3).toString(), "K7L 3N6");
    EXPECT_EQ(rs->value(3, 4).toString(), "anne@harbour.example");
    EXPECT_EQ(rs->value(3, 5).toInt(), 12);
    EXPECT_EQ(rs->value(3, 6).toDateTime(), tb::JetDate::dateOnly(QDate(2026, 12, 17)));
    EXPECT_EQ(rs->value(3, 7).toDateTime(), tb::JetDate::timeOnly(QTime(9, 5)));
    EXPECT_EQ(rs->value(3, 8).toString(), "SMITH, Anne K");
    EXPECT_EQ(rs->value(3, 9).toString(), "NO");
    // The library's own reads find what the check-ins stored.
    EXPECT_TRUE(visit.VisitorExists("V-7"));
    const auto present = visit.LoadCurrentVisitors();
    ASSERT_TRUE(present);
    EXPECT_EQ(present->RecordCount(), 4);
}

TEST_F(ServerTest, PurgeOfMostOfTheRegisterRunsOnTheServer) {
    Visit visit;
    QString id;
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(checkInNew(visit, &id)) << prompt.last().text.toStdString();
    for (const char* out : {"V-1", "V-2", "V-3", "V-4", "V-5"})
        ASSERT_TRUE(visit.CheckOutVisitor(out, tb::JetDate::timeOnly(QTime(11, 0)),
                                          tb::JetDate::dateOnly(QDate(2026, 12, 1))));
    // Five of six: the share at which the file drops and remakes its indexes.
    EXPECT_EQ(visit.CountCheckedOutBefore(QDate(2026, 12, 2)), 5);
    EXPECT_EQ(visit.PurgeCheckedOutBefore(QDate(2026, 12, 2)), 5);
    EXPECT_EQ(prompt.count(), 0) << prompt.last().text.toStdString();
    const auto left = query("SELECT VisitorID FROM tblVisitor");
    ASSERT_TRUE(left);
    ASSERT_EQ(left->RecordCount(), 1);
    EXPECT_EQ(left->value(0, 0).toString(), "V-6");
    // The server's indexes are all still there.
    const auto indexes = query("SELECT COUNT(*) FROM pg_indexes WHERE tablename = 'tblVisitor'");
    ASSERT_TRUE(indexes);
    EXPECT_EQ(indexes->value(0, 0).toInt(), 5);
}

// Two desks on one register: a visitor checked in at one desk is in the other's next list; checked out at
// one desk and then at the other, the second is refused and the first check-out's time stays.
TEST_F(ServerTest, TwoDesksSeeEachOthersWorkAndAVisitIsNeverCheckedOutTwice) {
    Visit deskA;
    Visit deskB;
    QString id;
    ASSERT_TRUE(checkInNew(deskA, &id)) << prompt.last().text.toStdString();
    const auto present = deskB.LoadCurrentVisitors();
    ASSERT_TRUE(present);
    ASSERT_EQ(present->RecordCount(), 1);
    EXPECT_EQ(present->field("VisitorID").toString(), id);

    ASSERT_TRUE(deskA.CheckOutVisitor(id, tb::JetDate::timeOnly(QTime(11, 0)),
                                      tb::JetDate::dateOnly(QDate(2026, 12, 17))));
    prompt.clear();
    EXPECT_FALSE(deskB.CheckOutVisitor(id, tb::JetDate::timeOnly(QTime(15, 30)),
                                       tb::JetDate::dateOnly(QDate(2026, 12, 18))));
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, "This visitor was already checked out. ");
    const auto stored = query("SELECT CheckOutDate, CheckOutTime FROM tblVisitor");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(0, 0).toDateTime(), tb::JetDate::dateOnly(QDate(2026, 12, 17)));
    EXPECT_EQ(stored->value(0, 1).toDateTime(), tb::JetDate::timeOnly(QTime(11, 0)));
}

// The server stops under a running data object: each operation fails with the usual error message and
// stores nothing; once the server is back the same object checks in again, with no new start.
TEST_F(ServerTest, AServerThatGoesAwayFailsEachOperationAndTheNextCheckInAfterItsReturnWorks) {
    Visit visit;
    QString id;
    ASSERT_TRUE(checkInNew(visit, &id));
    ASSERT_TRUE(g_server->stop()) << g_server->error().toStdString();
    id.clear();
    EXPECT_FALSE(checkInNew(visit, &id));
    EXPECT_TRUE(id.isEmpty());
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().title, "Visitor");
    EXPECT_TRUE(prompt.last().text.startsWith("ERROR # ")) << prompt.last().text.toStdString();
    EXPECT_TRUE(prompt.last().text.endsWith("Function: CheckInVisitor")) << prompt.last().text.toStdString();
    EXPECT_FALSE(prompt.last().text.contains(g_server->password()));
    EXPECT_FALSE(visit.CheckOutVisitor("V-1", tb::JetDate::timeOnly(QTime(11, 0)),
                                       tb::JetDate::dateOnly(QDate(2026, 12, 17))));
    EXPECT_EQ(prompt.count(), 2);
    EXPECT_EQ(visit.LoadVisitors(), nullptr);
    EXPECT_EQ(Visit::CheckRegister(), Visit::RegisterState::ServerUnreachable);

    ASSERT_TRUE(g_server->start()) << g_server->error().toStdString();
    ASSERT_TRUE(checkInNew(visit, &id)) << prompt.last().text.toStdString();
    EXPECT_EQ(prompt.count(), 2);
    // A server stopped at once skips the numbers it had set aside; the number is still new and the one
    // stored.
    const auto all = visit.LoadVisitors();
    ASSERT_TRUE(all);
    ASSERT_EQ(all->RecordCount(), 2);
    EXPECT_EQ(all->value(0, all->fieldIndex("VisitorID")).toString(), "V-1");
    EXPECT_EQ(all->value(1, all->fieldIndex("VisitorID")).toString(), id);
    EXPECT_EQ(QStringLiteral("V-") + all->value(1, all->fieldIndex("ID")).toString(), id);
    EXPECT_NE(id, "V-1");
}

// Several programs check in on one register at once, each a process of its own with its own connection:
// none is refused and no identifier is given twice.
TEST_F(ServerTest, EightProgramsCheckingInTogetherRefuseNoneAndShareNoIdentifier) {
    constexpr int kPrograms = 8;
    constexpr int kEach = 500;
    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int i = 0; i < kPrograms; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral(TB_WRITER_PATH),
                       {folder.path(), QStringLiteral("checkin"), QString::number(kEach)});
        writers.push_back(std::move(process));
    }
    for (auto& w : writers) {
        ASSERT_TRUE(w->waitForFinished(300000));
        const QString output = QString::fromLocal8Bit(w->readAll());
        EXPECT_EQ(w->exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.startsWith(QStringLiteral("refused 0"))) << output.toStdString();
    }
    std::printf("%d programs x %d check-ins on the server: %lld ms\n", kPrograms, kEach,
                static_cast<long long>(timer.elapsed()));
    const auto rs = query("SELECT COUNT(*), COUNT(DISTINCT VisitorID), "
                          "SUM(CASE WHEN VisitorID = 'V-' || ID THEN 1 ELSE 0 END) FROM tblVisitor");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->value(0, 0).toInt(), kPrograms * kEach);
    EXPECT_EQ(rs->value(0, 1).toInt(), kPrograms * kEach); // no duplicate
    EXPECT_EQ(rs->value(0, 2).toInt(), kPrograms * kEach); // each the number stored as its ID
}

} // namespace
