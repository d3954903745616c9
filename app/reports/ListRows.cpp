#include "reports/ListRows.h"

#include "common/HeapPolicy.h"
#include "reports/CountingSort.h"
#include "reports/GroupedKeys.h"

#include "data/Recordset.h"
#include "data/Transaction.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>

using tb::Recordset;
using tb::report::PageRows;
using tb::report::RowRef;
using tb::report::RowSpan;

// Rows read by identifier: the set as the engine gave it, and for each position of the window the row
// of the set that holds it (-1: the visit is gone).
struct ListRows::Window {
    qsizetype first = 0;
    std::vector<int> rowAt;
    std::unique_ptr<Recordset> set;
};

namespace {

// A date of the summary line: a cell that is a number (a date kept as text is no date there).
bool dayOf(const Recordset::CellView& cell, double* day) {
    if (cell.kind == Recordset::CellView::Kind::Real)
        *day = cell.real;
    else if (cell.kind == Recordset::CellView::Kind::Integer)
        *day = double(cell.integer);
    else
        return false;
    return true;
}

} // namespace

// Takes the keys of a list that is not grouped as the engine steps them, without a record set in between.
class ListRows::KeySink : public tb::RowSink {
public:
    explicit KeySink(ListRows& list) : m_list(list) {}

    void beginParts(int) override { restartPart(0); }
    void restartPart(int) override {
        m_list.m_ids.clear();
        m_list.m_facts = {};
    }
    void addRow(int, const Recordset::CellView* cells, int count) override {
        if (count < 2 || cells[0].kind != Recordset::CellView::Kind::Integer)
            return;
        m_list.m_ids.push_back(cells[0].integer);
        double day = 0;
        const bool dated = dayOf(cells[1], &day);
        m_list.m_facts.add(dated, day);
    }

private:
    ListRows& m_list;
};

namespace {

// Highest first. The IDs of a million visits are sorted by their 16-bit digits, lowest digit first: two
// passes over the array for IDs below 2^32, about ten times faster than comparing them.
void sortNewestFirst(std::vector<qint64>& ids) {
    if (ids.empty())
        return;
    const auto [lowest, highest] = std::minmax_element(ids.begin(), ids.end());
    const qint64 low = *lowest, high = *highest;
    if (low < 0) {
        std::sort(ids.begin(), ids.end(), std::greater<>());
        return;
    }
    // Counting the digits from the top, so that the highest land first.
    int passes = 0;
    while (passes < 4 && (quint64(high) >> (16 * passes)) != 0)
        ++passes;
    countingSort(ids, passes, [](qint64 id, int pass) {
        return std::size_t(0xffff - ((quint64(id) >> (16 * pass)) & 0xffff));
    });
}

// Takes the IDs of a list read in its order, each as it comes.
class IdSink : public tb::RowSink {
public:
    explicit IdSink(std::vector<qint64>& ids) : m_ids(ids) {}
    void beginParts(int) override { m_ids.clear(); }
    void restartPart(int) override { m_ids.clear(); }
    void addRow(int, const Recordset::CellView* cells, int count) override {
        if (count > 0 && cells[0].kind == Recordset::CellView::Kind::Integer)
            m_ids.push_back(cells[0].integer);
    }

private:
    std::vector<qint64>& m_ids;
};

// The date of a set's one row and column, as dayOf takes it.
bool dayValue(const tb::Recordset* set, double* day) {
    Recordset::CellView cell;
    return set && !set->Eof() && set->cellViews(0, &cell, 1) == 1 && dayOf(cell, day);
}

} // namespace

// A connection and the read transaction open on it, handed on together: the transaction ends (rolled
// back unless committed) before the connection goes.
struct ListRows::OpenRead {
    std::unique_ptr<tb::Connection> connection;
    std::unique_ptr<tb::Transaction> transaction;
};

bool ListRows::openIndexed(std::unique_ptr<OpenRead> read, tb::DbError* error) {
    tb::Connection* con = read->connection.get();
    const auto fail = [&] {
        if (error)
            *error = con->lastError();
        return false;
    };
    // Every group's size and how many of its visits have the counted field, in the list's order.
    const std::unique_ptr<Recordset> groups = con->Execute(m_statement.indexedGroups);
    if (!groups)
        return fail();
    m_groupStart.assign(1, 0);
    for (int row = 0, n = groups->RecordCount(); row < n; ++row) {
        const qint64 visits = groups->value(row, 1).toLongLong();
        if (visits <= 0)
            continue;
        m_groupValues.push_back(groups->value(row, 0));
        m_groupCounted.push_back(groups->value(row, 2).toLongLong());
        m_groupStart.push_back(m_groupStart.back() + int(visits));
    }
    m_facts = {};
    m_facts.count = m_groupStart.back();
    double first = 0, last = 0;
    {
        const std::unique_ptr<Recordset> low = con->Execute(m_statement.firstDate);
        const std::unique_ptr<Recordset> high = low ? con->Execute(m_statement.lastDate) : nullptr;
        if (!high)
            return fail();
        if (dayValue(low.get(), &first) && dayValue(high.get(), &last)) {
            m_facts.dated = true;
            m_facts.first = std::floor(first);
            m_facts.last = std::floor(last);
        }
    }
    // The first rows at once: enough for the pages a desk looks at first.
    {
        IdSink head(m_ids);
        if (!con->ExecutePartsInto(m_statement.indexedKeys + QStringLiteral(" LIMIT ?"),
                                   {{QVariant(qint64(kWindowRows))}}, head))
            return fail();
    }
    if (qint64(m_ids.size()) >= m_facts.count) {
        read->transaction->commit();
        return true;
    }
    // The rest on the same transaction, so the IDs are the ones counted; the list waits for them only
    // where a page needs a row beyond the first ones.
    m_rest =
        std::async(std::launch::async,
                   [read = std::move(read),
                    sql = m_statement.indexedKeys]() mutable -> std::shared_ptr<const std::vector<qint64>> {
                       auto all = std::make_shared<std::vector<qint64>>();
                       IdSink sink(*all);
                       const bool done = read->connection->ExecutePartsInto(sql, {QVariantList{}}, sink);
                       if (done)
                           read->transaction->commit();
                       // Ended and closed now: the task itself is kept as long as the list.
                       read.reset();
                       if (!done)
                           return nullptr;
                       all->shrink_to_fit();
                       return all;
                   })
            .share();
    return true;
}

std::shared_ptr<ListRows> ListRows::Open(const QString& connectionString, Statement statement,
                                         tb::DbError* error) {
    std::shared_ptr<ListRows> list(new ListRows);
    list->m_connection = connectionString;
    list->m_statement = std::move(statement);
    auto con = std::make_unique<tb::Connection>(connectionString);
    bool read = con->Open();
    tb::DbError failure;
    if (read && list->grouped()) {
        // One read transaction: the look for the index (a purge dropping it cannot come between the look
        // and the read), the bounds and every part see the same register.
        auto transaction = std::make_unique<tb::Transaction>(*con, tb::Transaction::Kind::Read);
        const bool began = transaction->began();
        if (began && list->m_statement.indexed && list->m_statement.indexed(*con)) {
            auto open = std::make_unique<OpenRead>();
            open->connection = std::move(con);
            open->transaction = std::move(transaction);
            return list->openIndexed(std::move(open), error) ? list : nullptr;
        }
        GroupedKeys keys;
        QList<QVariantList> parts;
        qint64 span = 0;
        if (began)
            parts = con->IdRanges(QStringLiteral("SELECT MIN(ID), MAX(ID) FROM ") + list->m_statement.table,
                                  kRowsPerKeyPart, kMaxKeyParts, &span);
        if (!parts.isEmpty())
            keys.expectRows(span / parts.size() + 1);
        for (QVariantList& range : parts)
            range = list->m_statement.params + range;
        read = began && !parts.isEmpty() && con->ExecutePartsInto(list->m_statement.keys, parts, keys);
        // The error of the read, not of the end of its transaction.
        failure = con->lastError();
        if (read)
            read = transaction->commit();
        transaction.reset();
        if (read) {
            GroupedKeys::Result ordered = keys.finish();
            list->m_ids = std::move(ordered.ids);
            list->m_groupStart = std::move(ordered.groupStart);
            list->m_groupValues = std::move(ordered.groupValues);
            list->m_groupCounted = std::move(ordered.namedCounts);
            list->m_facts = ordered.facts;
        }
    } else if (read) {
        KeySink sink(*list);
        read = con->ExecutePartsInto(list->m_statement.keys, {list->m_statement.params}, sink);
        if (read)
            list->m_groupStart.push_back(int(list->m_ids.size()));
    }
    if (!read) {
        if (error)
            *error = failure.isError() ? failure : con->lastError();
        return nullptr;
    }
    con->Close();
    if (list->m_statement.newestFirst)
        sortNewestFirst(list->m_ids);
    list->m_ids.shrink_to_fit();
    // The keys of a large list passed through memory that is free again.
    if (list->m_ids.size() >= std::size_t(kRowsPerKeyPart))
        HeapPolicy::GiveBackFreed();
    return list;
}

const std::vector<qint64>& ListRows::ids() const {
    if (m_rest.valid()) {
        if (const std::shared_ptr<const std::vector<qint64>>& all = m_rest.get())
            return *all;
    }
    return m_ids;
}

int ListRows::rowCount() const {
    return grouped() ? int(m_groupValues.size()) : int(m_ids.size());
}

int ListRows::childCount(int group) const {
    if (!grouped() || group < 0 || group >= int(m_groupValues.size()))
        return 0;
    return m_groupStart[std::size_t(group) + 1] - m_groupStart[std::size_t(group)];
}

bool ListRows::groupValue(int group, const QString& field, QVariant* value) const {
    if (!grouped() || group < 0 || group >= int(m_groupValues.size()) ||
        field.compare(m_statement.groupField, Qt::CaseInsensitive) != 0)
        return false;
    *value = m_groupValues[std::size_t(group)];
    return true;
}

qint64 ListRows::countValues(int group, const QString& field) const {
    if (grouped() && group >= 0 && group < int(m_groupCounted.size()) &&
        field.compare(m_statement.countedField, Qt::CaseInsensitive) == 0)
        return m_groupCounted[std::size_t(group)];
    return ReportRows::countValues(group, field);
}

qsizetype ListRows::position(int group, int row) const {
    if (row < 0)
        return -1;
    if (!grouped())
        return group < 0 && row < int(m_ids.size()) ? qsizetype(row) : -1;
    if (group < 0 || row >= childCount(group))
        return -1;
    return qsizetype(m_groupStart[std::size_t(group)]) + row;
}

std::shared_ptr<const ListRows::Window> ListRows::readWindow(qsizetype first, qsizetype count,
                                                             tb::DbError* error) const {
    auto window = std::make_shared<Window>();
    window->first = first;
    QString sql = QStringLiteral("SELECT ID, ") + m_statement.columns + QStringLiteral(" FROM ") +
                  m_statement.table + QStringLiteral(" WHERE ID IN (");
    // The first rows are at hand at once; a window beyond them waits for the rest.
    const std::vector<qint64>& all = first + count <= qsizetype(m_ids.size()) ? m_ids : ids();
    count = std::max<qsizetype>(0, std::min(count, qsizetype(all.size()) - first));
    QVariantList params;
    params.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        sql += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
        params << QVariant(all[std::size_t(first + i)]);
    }
    sql += QLatin1Char(')');
    tb::Connection con(m_connection);
    if (!con.Open() || !(window->set = con.Execute(sql, params))) {
        if (error)
            *error = con.lastError();
        return nullptr;
    }
    con.Close();
    QHash<qint64, int> rowOf;
    rowOf.reserve(window->set->RecordCount());
    std::vector<Recordset::CellView> id(1);
    for (int r = 0, n = window->set->RecordCount(); r < n; ++r) {
        if (window->set->cellViews(r, id.data(), 1) == 1 && id[0].kind == Recordset::CellView::Kind::Integer)
            rowOf.insert(id[0].integer, r);
    }
    window->rowAt.resize(std::size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        window->rowAt[std::size_t(i)] = rowOf.value(all[std::size_t(first + i)], -1);
    return window;
}

PageRows ListRows::readRows(const std::vector<RowSpan>& spans) const {
    std::vector<qsizetype> positions;
    for (const RowSpan& span : spans) {
        for (int i = 0; i < span.count; ++i)
            positions.push_back(position(span.group, span.first + i));
    }
    qsizetype low = -1, high = -1;
    for (qsizetype p : positions) {
        if (p < 0)
            continue;
        low = low < 0 ? p : std::min(low, p);
        high = std::max(high, p);
    }
    PageRows out;
    out.rows.resize(positions.size());
    if (low < 0)
        return out;
    std::shared_ptr<const Window> window = m_window;
    const auto holds = [&](const Window* w) {
        return w && low >= w->first && high < w->first + qsizetype(w->rowAt.size());
    };
    if (!holds(window.get())) {
        // A window runs on from the page asked for; going back through the pages, it ends there.
        const qsizetype size = qsizetype(visitCount());
        const qsizetype count = std::min(size, std::max<qsizetype>(kWindowRows, high - low + 1));
        qsizetype first = low;
        if (window && high < window->first)
            first = std::max<qsizetype>(0, high + 1 - count);
        first = std::min(first, size - count);
        window = readWindow(first, count, nullptr);
        if (!window)
            return out; // the rows print empty; the next page tries again
        m_window = window;
    }
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const qsizetype p = positions[i];
        // Outside the window only when the rest of a list's IDs could not be read: the row prints empty.
        const qsizetype at = p - window->first;
        const int row = p < 0 || at >= qsizetype(window->rowAt.size()) ? -1 : window->rowAt[std::size_t(at)];
        if (row >= 0)
            out.rows[i] = RowRef{window->set.get(), row};
    }
    out.keep = window;
    return out;
}

std::unique_ptr<Recordset> ListRows::ReadAll(tb::DbError* error) const {
    // The fields as the command names them (the identifier is read only to place the rows).
    std::unique_ptr<Recordset> all;
    {
        tb::Connection con(m_connection);
        if (!con.Open() ||
            !(all = con.Execute(QStringLiteral("SELECT ") + m_statement.columns + QStringLiteral(" FROM ") +
                                m_statement.table + QStringLiteral(" WHERE 0")))) {
            if (error)
                *error = con.lastError();
            return nullptr;
        }
    }
    std::vector<Recordset::CellView> cells(std::size_t(all->fieldCount() + 1));
    const qsizetype size = qsizetype(ids().size());
    for (qsizetype first = 0; first < size; first += kWindowRows) {
        const std::shared_ptr<const Window> window =
            readWindow(first, std::min<qsizetype>(kWindowRows, size - first), error);
        if (!window)
            return nullptr;
        for (int row : window->rowAt) {
            if (row < 0)
                continue; // purged since the list opened
            const int n = window->set->cellViews(row, cells.data(), int(cells.size()));
            all->beginRow();
            for (int c = 1; c < n; ++c) {
                const Recordset::CellView& cell = cells[std::size_t(c)];
                switch (cell.kind) {
                case Recordset::CellView::Kind::Null:
                    all->addNull();
                    break;
                case Recordset::CellView::Kind::Integer:
                    all->addInteger(cell.integer);
                    break;
                case Recordset::CellView::Kind::Real:
                    all->addReal(cell.real);
                    break;
                case Recordset::CellView::Kind::Text:
                    all->addText(cell.utf8, cell.bytes);
                    break;
                }
            }
            all->endRow();
        }
    }
    all->MoveFirst();
    if (!grouped())
        return all;
    return Recordset::groupBy(*all, all->fieldIndex(m_statement.groupField), m_statement.chapter);
}
