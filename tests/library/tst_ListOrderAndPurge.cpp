#include "LibraryTestSupport.h"
#include "VisitorSchema.h"

#include "core/JetDate.h"

#include <QFile>

namespace {

QStringList idsAndNames(tb::Recordset* rs) {
    QStringList out;
    if (!rs)
        return {QStringLiteral("<none>")};
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        out << rs->field(QStringLiteral("VisitorID")).toString() + QLatin1Char('|') +
                   rs->field(QStringLiteral("FullName")).toString();
    return out;
}

// The indexes of the visit table as the engine's catalogue describes them.
QStringList indexes(TestDatabase& db, Engine engine) {
    QStringList out;
    const auto rs =
        db.query(engine == Engine::File
                     ? QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND "
                                      "tbl_name = 'tblVisitor' ORDER BY name")
                     : QStringLiteral("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = "
                                      "current_schema() AND tablename = 'tblVisitor' ORDER BY 1"));
    for (int row = 0; rs && row < rs->RecordCount(); ++row)
        out << rs->text(row, 0) + QLatin1Char(':') + rs->text(row, 1);
    return out;
}

QString integrity(TestDatabase& db) {
    const auto rs = db.query(QStringLiteral("PRAGMA integrity_check"));
    return rs && !rs->Eof() ? rs->text(0, 0) : QStringLiteral("<unreadable>");
}

// ---- Lists in name order ------------------------------------------------------------------------------

TEST_P(RegisterTest, ListsComeInTheEnginesNameOrderWithEqualNamesInVisitOrder) {
    Visit visit;
    // Checked in out of name order; the names differ in case, accents, apostrophes and scripts, and some
    // are equal (they must come in the order of their visits).
    const QStringList lastNames = {"o'neil", "MÜLLER", "O'NEIL", "muller", "_UNDER", "张",
                                   "abbott", "ABBOTT", "Émile",  "emile",  "o'neil", "ZOË",
                                   "zoe",    "[X",     "李",     "ABBOTT"};
    for (int i = 0; i < lastNames.size(); ++i) {
        checkIn(visit, QStringLiteral("V-%1").arg(i + 1), lastNames[i]);
        if (i % 3 == 0)
            checkOut(visit, QStringLiteral("V-%1").arg(i + 1), QDate(2026, 12, 17));
    }
    TestDatabase db(folder.path());
    const QStringList all =
        idsAndNames(db.query(QStringLiteral("SELECT * FROM tblVisitor ORDER BY FullName, ID")).get());
    const QStringList current = idsAndNames(
        db.query(QStringLiteral("SELECT * FROM tblVisitor WHERE CheckedOut = 'NO' ORDER BY FullName, ID"))
            .get());
    ASSERT_EQ(all.size(), lastNames.size());
    EXPECT_EQ(idsAndNames(visit.LoadVisitors().get()), all);
    EXPECT_EQ(idsAndNames(visit.LoadCurrentVisitors().get()), current);
    EXPECT_EQ(prompt.count(), 0);
}

// ---- Whether a visit is stored --------------------------------------------------------------------------

TEST_P(RegisterTest, VisitorExistsLooksUpOneIdentifierExactly) {
    Visit visit;
    checkIn(visit, QStringLiteral("V-1"));
    checkIn(visit, QStringLiteral("V-2"));
    checkOut(visit, QStringLiteral("V-2"), QDate(2026, 12, 17));
    struct Case {
        QString id;
        bool stored;
    };
    const Case cases[] = {
        {"V-1", true},
        {"V-2", true},
        {"V-3", false},
        {"v-1", false},
        {"V-1 ", false},
        {"", false},
        {"V-1' OR '1'='1", false},
        {"%", false},
        {"V-_", false},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(visit.VisitorExists(c.id, &ok), c.stored) << c.id.toStdString();
        EXPECT_TRUE(ok);
        EXPECT_EQ(visit.VisitorExists(c.id), c.stored); // no answer wanted about the read
    }
    prompt.answer(tb::PromptAnswer::Yes);
    ASSERT_TRUE(visit.PurgeVisitors(QStringLiteral("V-1")));
    EXPECT_FALSE(visit.VisitorExists(QStringLiteral("V-1")));
    EXPECT_FALSE(visit.conDataBase()->isOpen());
}

TEST_P(RegisterTest, VisitorExistsSaysWhenTheRegisterCannotBeRead) {
    Visit visit;
    checkIn(visit, QStringLiteral("V-1"));
    loseRegister();
    bool ok = true;
    EXPECT_FALSE(visit.VisitorExists(QStringLiteral("V-1"), &ok));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(visit.VisitorExists(QStringLiteral("V-1")));
    EXPECT_EQ(prompt.count(), 0); // a read never reports; the caller decides
}

// ---- The dated purge keeps the register's indexes whole -----------------------------------------------

class DatedPurgeTest : public RegisterTest {
protected:
    // `out` visits checked out on 1 Dec 2026, `kept` checked out on 20 Dec 2026, `present` still in.
    void fill(int out, int kept, int present) {
        TestDatabase db(folder.path());
        int n = 0;
        auto add = [&](const QVariant& checkOut) {
            ++n;
            ASSERT_EQ(db.exec(QStringLiteral(
                                  "INSERT INTO tblVisitor (VisitorID, FullName, CheckedOut, CheckOutDate) "
                                  "VALUES (?, ?, ?, ?)"),
                              {QStringLiteral("V-%1").arg(n), QStringLiteral("NAME %1").arg(n % 7),
                               checkOut.isNull() ? QStringLiteral("NO") : QStringLiteral("YES"), checkOut}),
                      1)
                << db.lastError().toStdString();
        };
        // Interleaved, so the rows to delete are spread over the table.
        const int total = out + kept + present;
        for (int i = 0; i < total; ++i) {
            const int kind = i % 3;
            if (kind == 0 && out > 0) {
                --out;
                add(tb::JetDate::fromDate(QDate(2026, 12, 1)));
            } else if (kind == 1 && kept > 0) {
                --kept;
                add(tb::JetDate::fromDate(QDate(2026, 12, 20)));
            } else if (present > 0) {
                --present;
                add(QVariant());
            } else if (out > 0) {
                --out;
                add(tb::JetDate::fromDate(QDate(2026, 12, 1)));
            } else {
                --kept;
                add(tb::JetDate::fromDate(QDate(2026, 12, 20)));
            }
        }
    }
};

TEST_P(DatedPurgeTest, LargeAndSmallPurgesLeaveEveryIndexAsItWas) {
    struct Case {
        int out, kept, present;
    };
    // Most of the register, a share just over the line, and a small share.
    for (const Case& c : {Case{60, 20, 10}, Case{25, 80, 10}, Case{3, 90, 10}}) {
        SCOPED_TRACE(c.out);
        {
            TestDatabase db(folder.path());
            ASSERT_GE(db.exec(QStringLiteral("DELETE FROM tblVisitor")), 0);
            // An index this program never made (an older layout's) is remade as the file describes it.
            db.exec(
                QStringLiteral("CREATE INDEX IF NOT EXISTS \"idx Older\" ON tblVisitor (FullName, Company)"));
        }
        fill(c.out, c.kept, c.present);
        TestDatabase db(folder.path());
        const QStringList before = indexes(db, engine);
        // The file: the schema's five and the older one. The server: its four, the older one and the
        // primary key's.
        ASSERT_EQ(before.size(), 6);
        Visit visit;
        EXPECT_EQ(visit.PurgeCheckedOutBefore(QDate(2026, 12, 2)), c.out);
        // A large purge of the file leaves the list by reason's index to a build of its own, afterwards.
        QStringList left = before;
        const bool large = c.out * 5 >= c.out + c.kept + c.present;
        if (engine == Engine::File && large) {
            left.removeIf([](const QString& index) {
                return index.startsWith(QLatin1String(VisitorSchema::kReasonListIndex) + QLatin1Char(':'));
            });
            ASSERT_EQ(left.size(), before.size() - 1);
        }
        EXPECT_EQ(indexes(db, engine), left);
        EXPECT_TRUE(Visit::BuildReasonListIndex());
        EXPECT_EQ(indexes(db, engine), before);
        if (engine == Engine::File) {
            EXPECT_EQ(integrity(db), QStringLiteral("ok"));
        }
        EXPECT_EQ(db.count(QStringLiteral("tblVisitor")), c.kept + c.present);
        EXPECT_EQ(visit.LoadCurrentVisitors()->RecordCount(), c.present);
        // The unique index works again: a second visit with a kept identifier is refused.
        const QString keptId = visit.LoadVisitors()->field(QStringLiteral("VisitorID")).toString();
        EXPECT_EQ(db.exec(QStringLiteral("INSERT INTO tblVisitor (VisitorID) VALUES (?)"), {keptId}), -1);
        EXPECT_EQ(prompt.count(), 0);
    }
}

TEST_P(DatedPurgeTest, AFailedPurgeGivesBackEveryRowAndEveryIndex) {
    fill(60, 20, 10);
    // A visit the deletion cannot take fails the statement halfway, after the file's indexes were dropped.
    refuseVisit("DELETE", QStringLiteral("V-88"), QStringLiteral("held"));
    TestDatabase db(folder.path());
    const QStringList rows = db.snapshot();
    const QStringList before = indexes(db, engine);
    Visit visit;
    EXPECT_EQ(visit.PurgeCheckedOutBefore(QDate(2026, 12, 2)), -1);
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_TRUE(prompt.last().text.contains(QStringLiteral("held")));
    EXPECT_TRUE(prompt.last().text.endsWith(QStringLiteral("Function: PurgeCheckedOutBefore")));
    EXPECT_FALSE(visit.conDataBase()->isOpen());
    EXPECT_EQ(db.snapshot(), rows);
    EXPECT_EQ(indexes(db, engine), before);
    if (engine == Engine::PostgreSQL)
        return; // the server never drops its indexes; what follows is the file's own check of them
    EXPECT_EQ(integrity(db), QStringLiteral("ok"));
    // The indexes are in use, not only described: the engine finds the present visits through one.
    const auto plan = db.query(
        QStringLiteral("EXPLAIN QUERY PLAN SELECT VisitorID FROM tblVisitor WHERE VisitorID = 'V-3'"));
    ASSERT_TRUE(plan && !plan->Eof());
    EXPECT_TRUE(plan->text(0, 3).contains(QStringLiteral("idxVisitorVisitorID")))
        << plan->text(0, 3).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, DatedPurgeTest, allEngines(), EngineName());

} // namespace
