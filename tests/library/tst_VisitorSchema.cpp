#include "LibraryTestSupport.h"
#include "VisitorSchema.h"

namespace {

// The register as the setup tool creates it through the library's schema.
TEST_F(LibraryTest, SchemaDefaultsAVisitToPresentAndCarriesOnlyTheNarrowIndexes) {
    TestDatabase db(folder.path());
    ASSERT_EQ(db.exec(QStringLiteral("INSERT INTO tblVisitor (VisitorID, FullName) VALUES (?, ?)"),
                      {QStringLiteral("V-1"), QStringLiteral("A")}),
              1)
        << db.lastError().toStdString();
    const auto rs = db.query(QStringLiteral("SELECT CheckedOut, CheckOutDate FROM tblVisitor"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->field(QStringLiteral("CheckedOut")).toString(), QStringLiteral("NO"));
    EXPECT_TRUE(rs->field(QStringLiteral("CheckOutDate")).isNull());
    EXPECT_EQ(VisitorSchema::Statements().size(), 6);
    // The visit table carries only the narrow indexes: each one is paid for on every check-in and purge.
    const auto names = db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                               "tbl_name = 'tblVisitor' AND sql IS NOT NULL ORDER BY name"));
    ASSERT_TRUE(names);
    QStringList indexes;
    for (; !names->Eof(); names->MoveNext())
        indexes << names->field(0).toString();
    EXPECT_EQ(indexes, QStringList({"idxVisitorCheckedOut", "idxVisitorPresent", "idxVisitorReturning",
                                    "idxVisitorVisitorID"}));
}

// A file that cannot take the tables leaves a reason and no half-made register.
TEST_F(LibraryTest, CreateOnAFileThatIsNoRegisterGivesTheReason) {
    const QString file = folder.file(QStringLiteral("mdb/other.mdb"));
    QString reason;
    EXPECT_FALSE(VisitorSchema::Create(file, QStringLiteral("pw"), &reason)); // no such file: never created
    EXPECT_TRUE(reason.contains(file)) << reason.toStdString();
}

} // namespace
