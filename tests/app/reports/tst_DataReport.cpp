/*
 * Runs the record-set commands of DataReport against a small visitor register and checks which
 * rows come back, in what order, and what is left after a failure. Each test starts from the eight
 * visits that SetUp writes, calls a command on its own DataReport, and reads the result from the
 * rscmd member that goes with that command. The commands look for the database from the process's
 * current directory, so some tests change that directory to make them fail or to point them at a
 * copy.
 */
#include "ReportTestSupport.h"

#include "core/InstallSettings.h"
#include "reports/DataReport.h"

#include <QDir>
#include <QFile>

namespace {

// A null set gives an empty list, so a comparison with expected rows fails cleanly instead of
// crashing.
QStringList column(const tb::Recordset* set, const QString& name) {
    QStringList out;
    if (!set)
        return out;
    const int c = set->fieldIndex(name);
    for (int r = 0; r < set->RecordCount(); ++r)
        out << set->text(r, c);
    return out;
}

} // namespace

// The expected lists below depend on these exact names, reasons and dates; a visit added here can
// change several tests at once.
class DataReportTest : public ReportFixture {
protected:
    void SetUp() override {
        // The fixture's own setup comes before the first insert, which writes through it.
        ReportFixture::SetUp();
        const QDate today(2026, 12, 17);
        // Present visitors.
        insert({QStringLiteral("V-1"), QStringLiteral("ZED, Amy"), QStringLiteral("Acme"),
                QStringLiteral("B1"), QStringLiteral("Meeting"), QStringLiteral("Sales"), today,
                QTime(9, 0)});
        // Written after ZED but expected first, so the order by name cannot come from the order of
        // insertion.
        insert({QStringLiteral("V-2"), QStringLiteral("ADAMS, Bo"), QStringLiteral(""), QStringLiteral(""),
                QStringLiteral("Tour"), QStringLiteral("HR"), today, QTime(9, 30)});
        // Checked out: today, yesterday, 365 days ago, 400 days ago, and (by a wrong clock) tomorrow.
        const struct {
            int id;
            const char* name;
            const char* reason;
            // Counted back from 17 December 2026, so a negative number lies ahead: -1 is 18
            // December and -2 is 19 December.
            int daysAgo;
        } out[] = {{3, "MILLER, Cy", "Meeting", 0},   {9, "BROWN, Di", "Delivery", 1},
                   {10, "CLARK, Ed", "Meeting", 365}, {11, "OLD, Fay", "Meeting", 400},
                   {12, "SOON, Gus", "Tour", -1},     {13, "LATE, Hal", "Tour", -2}};
        for (const auto& o : out) {
            // Check-in is always the day before check-out: MILLER, with 0 days, comes in on 16
            // December and leaves on the 17th.
            VisitRow row{QStringLiteral("V-%1").arg(o.id),
                         QString::fromLatin1(o.name),
                         QStringLiteral("Co"),
                         QStringLiteral("X"),
                         QString::fromLatin1(o.reason),
                         QStringLiteral("Desk"),
                         today.addDays(-o.daysAgo - 1),
                         QTime(8, 0)};
            row.checkedOut = true;
            row.outDate = today.addDays(-o.daysAgo);
            row.outTime = QTime(17, 0);
            insert(row);
        }
    }
};

TEST_F(DataReportTest, CurrentVisitorsArePresentOnesByName) {
    DataReport env;
    ASSERT_TRUE(env.cmdCurrentVisitors());
    EXPECT_EQ(column(env.rscmdCurrentVisitors.get(), QStringLiteral("FullName")),
              (QStringList{QStringLiteral("ADAMS, Bo"), QStringLiteral("ZED, Amy")}));
    EXPECT_TRUE(DataReport::IsOpen(env.rscmdCurrentVisitors));
}

// Newest means the highest visit number, not the latest check-out: V-10 left 365 days ago, yet it
// comes before V-9 from yesterday and V-3 from today.
TEST_F(DataReportTest, CheckedOutCoversThePastYearNewestFirst) {
    DataReport env;
    ASSERT_TRUE(env.cmdCheckedOut());
    // V-10 is newer than V-9: the order is numeric, not that of the text. 400 days ago and the day after
    // tomorrow are out; tomorrow lies before this time tomorrow.
    EXPECT_EQ(column(env.rscmdCheckedOut.get(), QStringLiteral("VisitorID")),
              (QStringList{QStringLiteral("V-12"), QStringLiteral("V-10"), QStringLiteral("V-9"),
                           QStringLiteral("V-3")}));
    EXPECT_GE(env.rscmdCheckedOut->fieldIndex(QStringLiteral("CheckoutTime")), 0);
}

struct ProfileCase {
    // True runs cmdOutProfile, which finds checked-out visits; false runs cmdProfile, which finds
    // present ones.
    bool outProfile;
    const char* visId;
    int rows;
};

class ProfileCommands : public DataReportTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(ProfileCommands, FindOnlyTheVisitInTheRightState) {
    const ProfileCase& c = GetParam();
    DataReport env;
    const QString id = QString::fromUtf8(c.visId);
    // The command must succeed even when no visit matches: zero rows is a result, not an error.
    ASSERT_TRUE(c.outProfile ? env.cmdOutProfile(id) : env.cmdProfile(id));
    const auto& set = c.outProfile ? env.rscmdOutProfile : env.rscmdProfile;
    ASSERT_TRUE(set);
    EXPECT_EQ(set->RecordCount(), c.rows);
    // Only a set with a row has a first row to read.
    if (c.rows == 1) {
        EXPECT_EQ(set->text(0, set->fieldIndex(QStringLiteral("VisitorID"))), id);
    }
}

// V-1 is present and V-3 is checked out, so each is found by one command and missed by the other.
// The IDs with quotes must match nothing, which shows that they are compared as plain values and
// not read as SQL.
INSTANTIATE_TEST_SUITE_P(Visits, ProfileCommands,
                         ::testing::Values(ProfileCase{false, "V-1", 1}, ProfileCase{false, "V-3", 0},
                                           ProfileCase{true, "V-3", 1}, ProfileCase{true, "V-1", 0},
                                           ProfileCase{false, "V-1' OR '1'='1", 0},
                                           ProfileCase{true, "' OR CheckedOut = 'YES' --", 0},
                                           ProfileCase{false, "", 0}));

// Only checked-out visits are grouped, so ADAMS and ZED are missing. The one-year limit of the
// checked-out list does not apply: OLD, from 400 days ago, and LATE both appear.
TEST_F(DataReportTest, ReasonGroupingHasOneParentPerReasonWithChildrenByName) {
    DataReport env;
    ASSERT_TRUE(env.cmdReason_Grouping());
    const auto& parents = env.rscmdReason_Grouping;
    EXPECT_EQ(column(parents.get(), QStringLiteral("Reason")),
              (QStringList{QStringLiteral("Delivery"), QStringLiteral("Meeting"), QStringLiteral("Tour")}));
    QList<QStringList> names;
    // Each parent row holds its visits as a nested set, reached by the chapter name cmdReason.
    for (int r = 0; r < parents->RecordCount(); ++r)
        names << column(parents->chapter(r, QStringLiteral("cmdReason")), QStringLiteral("FullName"));
    EXPECT_EQ(names, (QList<QStringList>{{QStringLiteral("BROWN, Di")},
                                         {QStringLiteral("CLARK, Ed"), QStringLiteral("MILLER, Cy"),
                                          QStringLiteral("OLD, Fay")},
                                         {QStringLiteral("LATE, Hal"), QStringLiteral("SOON, Gus")}}));
}

TEST_F(DataReportTest, ConnectionStringNamesTheFileAndMasksThePassword) {
    DataReport env;
    const QString password = tb::InstallSettings::databasePassword(folder.path());
    // Every string contains the empty one, so an empty password would make the checks below fail
    // for the wrong reason.
    ASSERT_FALSE(password.isEmpty());
    const QString shown = env.ConnectionString();
    EXPECT_FALSE(shown.contains(password));
    EXPECT_TRUE(shown.contains(QStringLiteral("Data Source=")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Database Password=********;")));
    EXPECT_TRUE(shown.contains(QDir::toNativeSeparators(folder.databaseFile())));
    // A failure never shows it either.
    QDir::setCurrent(QDir::tempPath());
    EXPECT_FALSE(env.cmdCurrentVisitors());
    EXPECT_FALSE(env.LastError().description.contains(password));
}

TEST_F(DataReportTest, AMissingOrForeignDatabaseLeavesTheSetClosed) {
    DataReport env;
    // Opened successfully first, so that the failure below has an open set to close and cannot
    // leave the old rows showing.
    ASSERT_TRUE(env.cmdCurrentVisitors());
    // Another folder with no database below it.
    QDir::setCurrent(QDir::tempPath());
    EXPECT_FALSE(env.cmdCurrentVisitors());
    EXPECT_FALSE(DataReport::IsOpen(env.rscmdCurrentVisitors));
    EXPECT_TRUE(env.LastError().isError());
    // A file that is no database at all.
    QDir::setCurrent(folder.path());
    QFile::remove(folder.databaseFile());
    QFile junk(folder.databaseFile());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    // Closing flushes the buffered bytes, so the command meets the full junk file.
    junk.close();
    EXPECT_FALSE(env.cmdReason_Grouping());
    EXPECT_FALSE(DataReport::IsOpen(env.rscmdReason_Grouping));
}

// A semicolon separates the parts of a connection string and a double quote can delimit a value; a
// folder name holding both must still reach the database whole.
TEST_F(DataReportTest, AFolderWithASemicolonStillOpens) {
    QDir(folder.path()).mkpath(QStringLiteral("a;b\"c/mdb"));
    ASSERT_TRUE(QFile::copy(folder.databaseFile(), folder.file(QStringLiteral("a;b\"c/mdb/visits.mdb"))));
    QDir::setCurrent(folder.file(QStringLiteral("a;b\"c")));
    DataReport env;
    ASSERT_TRUE(env.cmdCurrentVisitors()) << env.LastError().description.toStdString();
    // The two present visitors show that the copied register was really read.
    EXPECT_EQ(env.rscmdCurrentVisitors->RecordCount(), 2);
}
