// Two or more programs on one register file: each is a process of its own (register_writer).
#include "LibraryTestSupport.h"

#include "core/JetDate.h"

#include <QElapsedTimer>
#include <QProcess>

#include <limits>
#include <memory>
#include <vector>

namespace {

const QString kWriter = QStringLiteral(TB_WRITER_PATH);

std::unique_ptr<QProcess> startWriter(const QString& folder, const QStringList& args) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(kWriter, QStringList{folder} + args);
    return process;
}

class SharedFileTest : public LibraryTest {};

// A large register is read in parallel parts on several connections; another program writes all the
// while. Every read must succeed and come from one state of the file: the writer keeps the oldest visit's
// Miles equal to the number of visits in each of its transactions.
TEST_F(SharedFileTest, ParallelReadUnderAnotherProgramsWritesIsWholeAndFromOneState) {
    constexpr int kVisits = 110000; // enough for a read in more than one part
    {
        TestDatabase db(folder.path());
        ASSERT_EQ(
            db.exec(QStringLiteral(
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                        "INSERT INTO tblVisitor (VisitorID, FullName, Miles) "
                        "SELECT 'V-' || i, 'NAME' || (i % 977) || ', Ann', CASE i WHEN 1 THEN %1 ELSE 0 END "
                        "FROM n;")
                        .arg(kVisits)),
            kVisits)
            << db.lastError().toStdString();
    }
    auto writer = startWriter(folder.path(), {QStringLiteral("pairs")});
    ASSERT_TRUE(writer->waitForReadyRead(30000));

    Visit visit;
    int grown = 0;
    int previous = kVisits;
    for (int call = 0; call < 8; ++call) {
        const std::unique_ptr<tb::Recordset> rs = visit.LoadVisitors();
        ASSERT_NE(rs, nullptr) << "call " << call;
        const int idField = rs->fieldIndex(QStringLiteral("ID"));
        const int milesField = rs->fieldIndex(QStringLiteral("Miles"));
        qint64 oldest = std::numeric_limits<qint64>::max();
        int miles = -1;
        for (int row = 0; row < rs->RecordCount(); ++row) {
            const qint64 id = rs->value(row, idField).toLongLong();
            if (id < oldest) {
                oldest = id;
                miles = rs->value(row, milesField).toInt();
            }
        }
        EXPECT_EQ(miles, rs->RecordCount()) << "call " << call << ": parts from two states of the file";
        EXPECT_GE(rs->RecordCount(), previous);
        if (rs->RecordCount() > previous)
            ++grown;
        previous = rs->RecordCount();
    }
    writer->kill();
    writer->waitForFinished();
    EXPECT_GT(grown, 0) << "the other program never wrote during the reads";
}

TEST_F(SharedFileTest, FourProgramsCheckingInTogetherRefuseNoneAndShareNoIdentifier) {
    constexpr int kPrograms = 4;
    constexpr int kEach = 40;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int i = 0; i < kPrograms; ++i)
        writers.push_back(startWriter(folder.path(), {QStringLiteral("checkin"), QString::number(kEach)}));
    for (auto& w : writers) {
        ASSERT_TRUE(w->waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(w->readAll());
        EXPECT_EQ(w->exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.startsWith(QStringLiteral("refused 0"))) << output.toStdString();
    }
    TestDatabase db(folder.path());
    const auto rs = db.query(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT VisitorID), "
                                            "SUM(VisitorID = 'V-' || ID) FROM tblVisitor;"));
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->field(0).toInt(), kPrograms * kEach);
    EXPECT_EQ(rs->field(1).toInt(), kPrograms * kEach); // no duplicate
    EXPECT_EQ(rs->field(2).toInt(), kPrograms * kEach); // each the next number, none V-0
}

TEST_F(SharedFileTest, PurgeQuestionOnScreenDoesNotHoldUpAnotherProgramsCheckIns) {
    Visit visit;
    checkIn(visit, QStringLiteral("V-1"));
    int exitCode = -1;
    QString output;
    qint64 took = 0;
    prompt.onAsk([&](const tb::PromptRequest& request) {
        if (request.title != QStringLiteral("** WARNING **"))
            return;
        QElapsedTimer timer;
        timer.start();
        auto writer = startWriter(folder.path(), {QStringLiteral("checkin"), QStringLiteral("3")});
        writer->waitForFinished(60000);
        took = timer.elapsed();
        exitCode = writer->exitCode();
        output = QString::fromLocal8Bit(writer->readAll());
    });
    prompt.answer(tb::PromptAnswer::Yes);
    EXPECT_TRUE(visit.PurgeVisitors(QStringLiteral("V-1")));
    EXPECT_EQ(exitCode, 0) << output.toStdString();
    EXPECT_LT(took, 20000);
    TestDatabase db(folder.path());
    EXPECT_EQ(db.value(QStringLiteral("V-1"), QStringLiteral("VisitorID")).toString(),
              QStringLiteral("<no row>"));
    EXPECT_EQ(db.count(QStringLiteral("tblVisitor")), 3);
}

// The identifier is made inside the insert's transaction: an empty register starts at V-1, and the
// next number follows the largest ID even after the newest visit was purged (as the register has always
// numbered). A register that cannot be read stores nothing rather than a visit "V-0".
TEST_F(SharedFileTest, CheckInMakesTheNextIdentifierAndNeverV0) {
    Visit visit;
    QString id;
    const auto date = tb::JetDate::dateOnly(QDate(2026, 12, 17));
    const auto time = tb::JetDate::timeOnly(QTime(9, 0));
    ASSERT_TRUE(visit.CheckInNewVisitor(visitTexts(QString()), 0, date, time, &id));
    EXPECT_EQ(id, QStringLiteral("V-1"));
    ASSERT_TRUE(visit.CheckInNewVisitor(visitTexts(QString()), 0, date, time, &id));
    EXPECT_EQ(id, QStringLiteral("V-2"));
    prompt.answer(tb::PromptAnswer::Yes);
    ASSERT_TRUE(visit.PurgeVisitors(QStringLiteral("V-2")));
    ASSERT_TRUE(visit.CheckInNewVisitor(visitTexts(QString()), 0, date, time, &id));
    EXPECT_EQ(id, QStringLiteral("V-2"));

    TestDatabase db(folder.path());
    ASSERT_GE(db.exec(QStringLiteral("BEGIN EXCLUSIVE")), 0) << db.lastError().toStdString();
    prompt.clear();
    id.clear();
    EXPECT_FALSE(visit.CheckInNewVisitor(visitTexts(QString()), 0, date, time, &id));
    EXPECT_TRUE(id.isEmpty());
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_TRUE(prompt.last().text.endsWith(QStringLiteral("Function: CheckInVisitor")));
    ASSERT_GE(db.exec(QStringLiteral("ROLLBACK")), 0);
    EXPECT_EQ(db.value(QStringLiteral("V-0"), QStringLiteral("VisitorID")).toString(),
              QStringLiteral("<no row>"));

    // An identifier of another form is refused, whoever made it.
    prompt.clear();
    for (const char* bad : {"V-0", "V-", "V--3", "V-07", "X-5", ""}) {
        EXPECT_FALSE(visit.CheckInVisitor(visitTexts(QString::fromLatin1(bad)), 0, date, time)) << bad;
    }
    EXPECT_EQ(db.count(QStringLiteral("tblVisitor")), 2);
}

} // namespace
