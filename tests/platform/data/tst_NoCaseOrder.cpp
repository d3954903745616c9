#include "OrderNames.h"
#include "TempProgramFolder.h"
#include "core/InstallSettings.h"
#include "data/Connection.h"
#include "data/NoCaseOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

using tb::NoCaseOrder;

namespace {

int sign(int c) {
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QList<QByteArray> texts() {
    QList<QByteArray> out;
    for (const QVariant& name : orderNames()) {
        if (!name.isNull())
            out << name.toString().toUtf8();
    }
    return out;
}

// Every pair of names compares as the engine's own NOCASE comparison compares it, whether the order
// looks at the keys alone, at the keys and the texts, or at the texts alone; names alike hash alike.
TEST(NoCaseOrder, EveryPairComparesAsTheEngineCompares) {
    TempProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    tb::Connection con(tb::Connection::connectionString(
        folder.databaseFile(), tb::InstallSettings::databasePassword(folder.path())));
    ASSERT_TRUE(con.Open());
    const QList<QByteArray> all = texts();
    int compared = 0;
    for (const QByteArray& a : all) {
        for (const QByteArray& b : all) {
            SCOPED_TRACE(a.toHex().toStdString() + " " + b.toHex().toStdString());
            const QString x = QString::fromUtf8(a), y = QString::fromUtf8(b);
            const auto rs = con.Execute(
                QStringLiteral("SELECT (? > ? COLLATE NOCASE) - (? < ? COLLATE NOCASE)"), {x, y, x, y});
            ASSERT_TRUE(rs);
            const int engine = rs->field(0).toInt();
            EXPECT_EQ(sign(NoCaseOrder::compare(a, b)), engine);
            const NoCaseOrder::Entry ea = NoCaseOrder::entry(a, 0), eb = NoCaseOrder::entry(b, 1);
            EXPECT_EQ(sign(NoCaseOrder::compare(ea, a, eb, b)), engine);
            if (engine == 0) {
                EXPECT_EQ(NoCaseOrder::hash(a), NoCaseOrder::hash(b));
            }
            // The first word of the key never contradicts the order.
            if (NoCaseOrder::prefixWord(a, 0) < NoCaseOrder::prefixWord(b, 0)) {
                EXPECT_EQ(engine, -1);
            }
            ++compared;
        }
    }
    EXPECT_EQ(compared, all.size() * all.size());
}

// The sort, in one thread and in two halves merged, both ways: equal texts by index, every index once.
TEST(NoCaseOrder, SortsBothWaysInOneThreadOrTwoWithEqualTextsByIndex) {
    const QList<QByteArray> all = texts();
    std::mt19937 random(5);
    std::vector<QByteArray> items;
    // Enough for two halves; every name many times, equal names far apart.
    while (items.size() < NoCaseOrder::kInTwoFrom + 1000)
        items.push_back(all[int(random() % all.size())]);
    for (const bool descending : {false, true}) {
        for (const bool inTwo : {false, true}) {
            SCOPED_TRACE(std::string(descending ? "descending" : "ascending") + (inTwo ? ", two" : ", one"));
            std::vector<NoCaseOrder::Entry> entries;
            for (std::size_t i = 0; i < items.size(); ++i)
                entries.push_back(NoCaseOrder::entry(items[i], quint32(i)));
            const std::vector<quint32> order = NoCaseOrder::sort(
                entries, descending, [&](quint32 i) { return QByteArrayView(items[i]); }, inTwo);
            std::vector<quint32> expected(items.size());
            std::iota(expected.begin(), expected.end(), 0u);
            std::stable_sort(expected.begin(), expected.end(), [&](quint32 a, quint32 b) {
                const int c = NoCaseOrder::compare(items[a], items[b]);
                return descending ? c > 0 : c < 0;
            });
            EXPECT_TRUE(order == expected);
            // The entries keep the keys of their texts.
            for (std::size_t i = 0; i < entries.size(); i += 997) {
                const NoCaseOrder::Entry fresh = NoCaseOrder::entry(items[entries[i].index()], 0);
                // Entries are packed: their keys are read by value, never through a reference.
                for (int k = 0; k < 3; ++k) {
                    const quint64 kept = entries[i].key[k], made = fresh.key[k];
                    EXPECT_EQ(kept, made);
                }
                EXPECT_EQ(entries[i].longer(), fresh.longer());
                EXPECT_EQ(entries[i].cut(), fresh.cut());
            }
        }
    }
}

// Runs each in order merge into one order, equal texts in the order of the runs, in one merge or two.
TEST(NoCaseOrder, MergesRunsWithEqualTextsInTheOrderOfTheRuns) {
    const QList<QByteArray> all = texts();
    std::mt19937 random(9);
    std::vector<QByteArray> items;
    while (items.size() < NoCaseOrder::kInTwoFrom + 5000)
        items.push_back(all[int(random() % all.size())]);
    const std::size_t cuts[] = {0, 7, 60'000, 60'001, 90'000, items.size()};
    std::vector<quint32> ids(items.size());
    std::iota(ids.begin(), ids.end(), 0u);
    std::vector<NoCaseOrder::Run> runs;
    for (std::size_t r = 0; r + 1 < std::size(cuts); ++r) {
        std::stable_sort(ids.begin() + std::ptrdiff_t(cuts[r]), ids.begin() + std::ptrdiff_t(cuts[r + 1]),
                         [&](quint32 a, quint32 b) { return NoCaseOrder::compare(items[a], items[b]) < 0; });
        runs.push_back({ids.data() + cuts[r], ids.data() + cuts[r + 1]});
    }
    std::vector<quint32> expected(items.size());
    std::iota(expected.begin(), expected.end(), 0u);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](quint32 a, quint32 b) { return NoCaseOrder::compare(items[a], items[b]) < 0; });
    for (const bool inTwo : {false, true}) {
        std::vector<quint32> merged(items.size());
        NoCaseOrder::merge(
            runs, merged.data(), [&](quint32 i) { return QByteArrayView(items[i]); }, inTwo, [](quint32) {});
        const auto differ = std::mismatch(merged.begin(), merged.end(), expected.begin());
        EXPECT_TRUE(differ.first == merged.end())
            << (inTwo ? "two: " : "one: ") << (differ.first - merged.begin()) << " "
            << items[*differ.first].toHex().toStdString() << " for "
            << items[*differ.second].toHex().toStdString();
    }
}

} // namespace
