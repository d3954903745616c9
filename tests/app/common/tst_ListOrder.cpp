#include "OrderNames.h"
#include "PrivateServerEnvironment.h"
#include "TempProgramFolder.h"
#include "VisitorSchema.h"

#include "common/VisitorListModel.h"
#include "reports/GroupedKeys.h"

#include "core/InstallSettings.h"
#include "data/Connection.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

// Every list that puts names in order in memory, run against the engine's own ORDER BY ... COLLATE NOCASE
// over the same register: the record set's sort (the library's lists), the pick list's order and its
// header sort, and the grouped report's keys; on the file and on a private PostgreSQL server.

using tb::Connection;

// Readable failure output for texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new PrivateServerEnvironment());

enum class Engine { File, Server };

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::File ? "File" : "Server";
}

class ListOrderTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (GetParam() == Engine::Server) {
            ASSERT_TRUE(g_server && g_serverFailure.isEmpty()) << g_serverFailure.toStdString();
            static int databases = 0;
            const QString name = QStringLiteral("orders%1").arg(++databases);
            ASSERT_TRUE(g_server->createDatabase(name)) << g_server->error().toStdString();
            QString reason;
            ASSERT_TRUE(VisitorSchema::CreateOnServer(g_server->connectionString(name), &reason))
                << reason.toStdString();
            con = std::make_unique<Connection>(g_server->connectionString(name));
        } else {
            ASSERT_TRUE(folder.isValid());
            con = std::make_unique<Connection>(Connection::connectionString(
                folder.databaseFile(), tb::InstallSettings::databasePassword(folder.path())));
        }
        ASSERT_TRUE(con->Open()) << con->lastError().description.toStdString();
        fill();
    }

    // Each name three times in a shuffled order (equal names far apart in ID order), as the visitor's name
    // and as another visit's company; reasons that differ in case, and none; two of three checked out, on
    // two days, so that visits of one name and reason are told apart by date, VisitorID and ID.
    void fill() {
        // The server's texts cannot hold a zero character.
        const QList<QVariant> names = orderNames(GetParam() == Engine::File);
        std::vector<QVariant> visits;
        for (int copy = 0; copy < 3; ++copy)
            visits.insert(visits.end(), names.begin(), names.end());
        std::shuffle(visits.begin(), visits.end(), std::mt19937(3));
        const QVariant reasons[] = {QStringLiteral("Meeting"), QStringLiteral("meeting"),
                                    QStringLiteral("Delivery"), QVariant()};
        ASSERT_TRUE(con->BeginTrans());
        for (std::size_t i = 0; i < visits.size(); ++i) {
            const bool out = i % 3 != 0;
            ASSERT_EQ(
                con->ExecuteNonQuery(
                    QStringLiteral("INSERT INTO tblVisitor (VisitorID, FullName, Company, Reason, "
                                   "CheckedOut, CheckOutDate, CheckOutTime) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("V-%1").arg(i + 1), visits[i], visits[(i * 7) % visits.size()],
                     reasons[i % 4], out ? QStringLiteral("YES") : QStringLiteral("NO"),
                     out ? QVariant(46000.0 + double(i % 2)) : QVariant(), out ? QVariant(0.5) : QVariant()}),
                1)
                << con->lastError().description.toStdString();
        }
        ASSERT_TRUE(con->CommitTrans());
        rows = int(visits.size());
        if (GetParam() == Engine::File) {
            // The zero characters are stored as written.
            const auto rs = con->Execute(QStringLiteral(
                "SELECT COUNT(*) FROM tblVisitor WHERE instr(CAST(FullName AS BLOB), x'00') > 0"));
            ASSERT_TRUE(rs);
            ASSERT_EQ(rs->field(0).toInt(), 3 * 14);
        }
    }

    // One column of a statement's rows, as texts.
    QStringList column(const QString& sql) const {
        QStringList out;
        const auto rs = con->Execute(sql);
        EXPECT_TRUE(rs) << sql.toStdString() << ": " << con->lastError().description.toStdString();
        for (int r = 0; rs && r < rs->RecordCount(); ++r)
            out << rs->text(r, 0);
        return out;
    }

    // The register's IDs in three ranges, for reads in parts.
    QList<QVariantList> parts() const {
        const auto rs = con->Execute(QStringLiteral("SELECT MIN(ID), MAX(ID) FROM tblVisitor"));
        EXPECT_TRUE(rs);
        const qint64 low = rs->field(0).toLongLong(), high = rs->field(1).toLongLong();
        const qint64 third = (high - low) / 3;
        return {{low, low + third}, {low + third + 1, low + 2 * third}, {low + 2 * third + 1, high}};
    }

    TempProgramFolder folder;
    std::unique_ptr<Connection> con;
    int rows = 0;
};

TEST_P(ListOrderTest, TheRecordSetsSortIsTheEnginesOrderBy) {
    auto rs = con->Execute(QStringLiteral("SELECT ID, FullName FROM tblVisitor ORDER BY ID"));
    ASSERT_TRUE(rs);
    ASSERT_TRUE(rs->sortBy(1, tb::Recordset::TextOrder::NoCase));
    QStringList ids;
    for (int r = 0; r < rs->RecordCount(); ++r)
        ids << rs->text(r, 0);
    EXPECT_EQ(ids, column(QStringLiteral("SELECT ID FROM tblVisitor ORDER BY FullName COLLATE NOCASE, ID")));
}

TEST_P(ListOrderTest, ThePickListsOrderAndHeaderSortAreTheEnginesOrderBy) {
    VisitorListModel model;
    ASSERT_TRUE(con->BeginTrans());
    ASSERT_TRUE(con->ExecutePartsInto(
        QStringLiteral("SELECT VisitorID, Badge, FullName, Company, CheckOutDate, CheckOutTime "
                       "FROM tblVisitor WHERE ID BETWEEN ? AND ? ORDER BY ID"),
        parts(), model.beginFill()))
        << con->lastError().description.toStdString();
    ASSERT_TRUE(con->CommitTrans());
    model.endFill(true);
    ASSERT_EQ(model.rowCount(), rows);
    const auto ids = [&] {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.cell(r, 0);
        return out;
    };
    EXPECT_EQ(ids(), column(QStringLiteral(
                         "SELECT VisitorID FROM tblVisitor ORDER BY FullName COLLATE NOCASE, ID")));
    // A header sort compares the cells as shown (a null name is blank); equal cells keep the library's
    // order, in which null names come before blank ones and equal names in ID order.
    model.sortByText(2, Qt::DescendingOrder);
    EXPECT_EQ(ids(), column(QStringLiteral(
                         "SELECT VisitorID FROM tblVisitor ORDER BY COALESCE(FullName, '') "
                         "COLLATE NOCASE DESC, CASE WHEN FullName IS NULL THEN 0 ELSE 1 END, ID")));
    model.sortByText(2, Qt::AscendingOrder);
    EXPECT_EQ(ids(),
              column(QStringLiteral("SELECT VisitorID FROM tblVisitor ORDER BY COALESCE(FullName, '') "
                                    "COLLATE NOCASE, CASE WHEN FullName IS NULL THEN 0 ELSE 1 END, ID")));
}

TEST_P(ListOrderTest, TheGroupedReportsKeysAreTheEnginesOrderBy) {
    GroupedKeys keys;
    ASSERT_TRUE(con->BeginTrans());
    ASSERT_TRUE(con->ExecutePartsInto(
        QStringLiteral("SELECT ID, CheckOutDate, Reason, FullName, VisitorID FROM tblVisitor "
                       "WHERE CheckedOut = 'YES' AND ID BETWEEN ? AND ?"),
        parts(), keys))
        << con->lastError().description.toStdString();
    ASSERT_TRUE(con->CommitTrans());
    QStringList ids;
    for (const qint64 id : keys.finish().ids)
        ids << QString::number(id);
    EXPECT_EQ(
        ids, column(QStringLiteral("SELECT ID FROM tblVisitor WHERE CheckedOut = 'YES' "
                                   "ORDER BY Reason, FullName COLLATE NOCASE, CheckOutDate, VisitorID, ID")));
}

INSTANTIATE_TEST_SUITE_P(Engines, ListOrderTest, ::testing::Values(Engine::File, Engine::Server), engineName);

} // namespace
