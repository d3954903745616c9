#include "LibraryTestSupport.h"

#include <QThread>

namespace {

// A register whose IDs lie far apart is read in ranges of ID, one per core, each on a connection of its
// own. Rows sit on both sides of every place a range can end (for two, three or four parts), so a row
// lost or read twice at a seam shows.
TEST_P(RegisterTest, FarApartIdsAreReadInPartsAndEveryRowComesOnce) {
    const QList<qint64> ids = {1,      50000,  50001,  66667,  66668,  100000,
                               100001, 133334, 133335, 150000, 150001, 200000};
    {
        TestDatabase db(folder.path());
        ASSERT_TRUE(db.isOpen()) << db.lastError().toStdString();
        for (int i = 0; i < ids.size(); ++i) {
            // Names in the reverse order of the IDs, so the list's name order is not the read order.
            ASSERT_EQ(
                db.exec(QStringLiteral("INSERT INTO tblVisitor (ID, VisitorID, FullName) VALUES (?, ?, ?)"),
                        {ids[i], QStringLiteral("V-%1").arg(ids[i]),
                         QStringLiteral("NAME%1, Pat").arg(ids.size() - i, 2, 10, QLatin1Char('0'))}),
                1)
                << db.lastError().toStdString();
        }
    }
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one core: the register is read in one part";

    Visit visit;
    const auto rs = visit.LoadVisitors();
    ASSERT_NE(rs, nullptr);
    QStringList got;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        got << rs->field(QStringLiteral("VisitorID")).toString();
    QStringList expected;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        expected << QStringLiteral("V-%1").arg(*it);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(prompt.count(), 0);
}

} // namespace
