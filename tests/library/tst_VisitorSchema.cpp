#include "LibraryTestSupport.h"
#include "VisitorSchema.h"

namespace {

// The names of the visit table's own indexes (not the ones the engine makes for a constraint).
QStringList visitIndexes(TestDatabase& db) {
    const auto names = db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                               "tbl_name = 'tblVisitor' AND sql IS NOT NULL ORDER BY name"));
    QStringList indexes;
    for (; names && !names->Eof(); names->MoveNext())
        indexes << names->field(0).toString();
    return indexes;
}

const QStringList kVisitIndexes = {"idxVisitorByReason", "idxVisitorCheckedOut", "idxVisitorPresent",
                                   "idxVisitorReturning", "idxVisitorVisitorID"};

// The register as the setup tool creates it through the library's schema.
TEST_F(LibraryTest, SchemaDefaultsAVisitToPresentAndCarriesOnlyItsOwnIndexes) {
    TestDatabase db(folder.path());
    ASSERT_EQ(db.exec(QStringLiteral("INSERT INTO tblVisitor (VisitorID, FullName) VALUES (?, ?)"),
                      {QStringLiteral("V-1"), QStringLiteral("A")}),
              1)
        << db.lastError().toStdString();
    const auto rs = db.query(QStringLiteral("SELECT CheckedOut, CheckOutDate FROM tblVisitor"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->field(QStringLiteral("CheckedOut")).toString(), QStringLiteral("NO"));
    EXPECT_TRUE(rs->field(QStringLiteral("CheckOutDate")).isNull());
    EXPECT_EQ(VisitorSchema::Statements().size(), 7);
    // The visit table carries only these indexes: each one is paid for on every check-in, check-out and
    // purge.
    EXPECT_EQ(visitIndexes(db), kVisitIndexes);
}

// A register made new and one made by an earlier setup, without the indexes added since, both end with
// every index of the schema once the library has added what is missing; the new one is left as it was.
class SchemaIndexesTest : public LibraryTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SchemaIndexesTest, AddingMissingIndexesLeavesEveryIndexOfTheSchema) {
    if (GetParam()) {
        TestDatabase db(folder.path());
        for (const char* index : {"idxVisitorReturning", "idxVisitorByReason"}) {
            ASSERT_EQ(db.exec(QStringLiteral("DROP INDEX ") + QLatin1String(index)), 0)
                << db.lastError().toStdString();
        }
        ASSERT_FALSE(visitIndexes(db).contains(QStringLiteral("idxVisitorReturning")));
    }
    Visit visit;
    EXPECT_TRUE(visit.AddMissingIndexes());
    // The list by reason's index is made apart, behind the open window.
    EXPECT_TRUE(Visit::BuildReasonListIndex());
    TestDatabase db(folder.path());
    EXPECT_EQ(visitIndexes(db), kVisitIndexes);
    EXPECT_TRUE(VisitorSchema::HoldsReasonListIndex(db.connection()));
    // Made by the schema's one statement: the last name alone, as the offer's search expects.
    const auto sql =
        db.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'idxVisitorReturning'"));
    ASSERT_TRUE(sql && !sql->Eof());
    EXPECT_TRUE(sql->field(0).toString().endsWith(QStringLiteral("ON tblVisitor (LName)")))
        << sql->field(0).toString().toStdString();
    EXPECT_EQ(prompt.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Registers, SchemaIndexesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OlderRegister" : "NewRegister";
                         });

// An index of the list's name that holds something else is not taken for the list's: the list orders its
// keys itself, and the build leaves the file as it is.
TEST_F(LibraryTest, AnIndexOfTheListsNameMadeOtherwiseIsNotTheListsIndex) {
    {
        TestDatabase db(folder.path());
        ASSERT_EQ(db.exec(QStringLiteral("DROP INDEX idxVisitorByReason")), 0);
        ASSERT_EQ(db.exec(QStringLiteral("CREATE INDEX idxVisitorByReason ON tblVisitor (Reason, FullName)")),
                  0);
        EXPECT_FALSE(VisitorSchema::HoldsReasonListIndex(db.connection()));
    }
    const QStringList before = [&] {
        TestDatabase db(folder.path());
        return db.snapshot();
    }();
    EXPECT_TRUE(Visit::BuildReasonListIndex());
    TestDatabase db(folder.path());
    EXPECT_FALSE(VisitorSchema::HoldsReasonListIndex(db.connection()));
    const auto sql =
        db.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'idxVisitorByReason'"));
    ASSERT_TRUE(sql && !sql->Eof());
    EXPECT_TRUE(sql->field(0).toString().endsWith(QStringLiteral("(Reason, FullName)")));
    EXPECT_EQ(db.snapshot(), before);
}

// A file that cannot take the tables leaves a reason and no half-made register.
TEST_F(LibraryTest, CreateOnAFileThatIsNoRegisterGivesTheReason) {
    const QString file = folder.file(QStringLiteral("mdb/other.mdb"));
    QString reason;
    EXPECT_FALSE(VisitorSchema::Create(file, QStringLiteral("pw"), &reason)); // no such file: never created
    EXPECT_TRUE(reason.contains(file)) << reason.toStdString();
}

} // namespace
