#include "reports/GroupedKeys.h"

#include "reports/CountingSort.h"

#include "data/NoCaseOrder.h"

#include <algorithm>
#include <cstring>
#include <map>

using Kind = tb::Recordset::CellView::Kind;

namespace {

// A distinct name's place in the sort of the names: its first sixteen folded bytes as numbers, and the
// row that holds it.
struct NameEntry {
    quint64 prefix[2];
    quint32 row;
};

// One row's place in the sort: its group's rank, its name's rank, its date when the date is a number,
// and the row.
struct SortEntry {
    quint32 group;
    quint32 name;
    double date;
    quint32 row;
    quint8 dateKind;
};

} // namespace

void GroupedKeys::beginParts(int parts) {
    m_parts.assign(std::size_t(std::max(parts, 1)), Part{});
    for (std::size_t p = 0; p < m_parts.size(); ++p)
        restartPart(int(p));
}

void GroupedKeys::restartPart(int part) {
    Part& fresh = m_parts[std::size_t(part)];
    fresh = Part{};
    // A name and a VisitorID take about 48 bytes.
    const qint64 rows = std::clamp<qint64>(m_expectedRows, 0, qint64(1) << 21);
    fresh.rows.reserve(std::size_t(rows));
    fresh.text.reserve(rows * 48);
}

namespace {

// A text cell's bytes; a number in a text column (which the register's columns never hold) as its text.
QByteArray textOf(const tb::Recordset::CellView& cell) {
    switch (cell.kind) {
    case Kind::Text:
        return QByteArray::fromRawData(cell.utf8, cell.bytes);
    case Kind::Integer:
        return QByteArray::number(cell.integer);
    case Kind::Real:
        return QByteArray::number(cell.real, 'g', 17);
    case Kind::Null:
        break;
    }
    return {};
}

// Byte by byte, the shorter first where one begins the other (the engine's BINARY order).
int compareBytes(const char* p, quint32 m, const char* q, quint32 n) {
    const quint32 common = std::min(m, n);
    const int c = common ? std::memcmp(p, q, common) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    return m < n ? -1 : n < m ? 1 : 0;
}

} // namespace

void GroupedKeys::addRow(int partIndex, const tb::Recordset::CellView* cells, int count) {
    if (count < kCells || cells[0].kind != Kind::Integer)
        return;
    Part& part = m_parts[std::size_t(partIndex)];
    Row row;
    row.id = cells[0].integer;
    row.textAt = quint32(part.text.size());
    const tb::Recordset::CellView& name = cells[3];
    const tb::Recordset::CellView& tie = cells[4];
    const tb::Recordset::CellView& date = cells[1];
    // A text after the row's texts before it (a name or an identifier is far shorter than the 64 KiB
    // kept); how many bytes it took.
    const auto keepText = [&part](const tb::Recordset::CellView& cell) {
        const QByteArray text = textOf(cell);
        const quint16 bytes = quint16(std::min<qsizetype>(text.size(), 0xffff));
        part.text.append(text.constData(), bytes);
        return bytes;
    };
    row.nulls = (name.kind == Kind::Null ? 1 : 0) | (tie.kind == Kind::Null ? 2 : 0);
    if (name.kind != Kind::Null)
        row.nameBytes = keepText(name);
    if (tie.kind != Kind::Null)
        row.tieBytes = keepText(tie);
    if (date.kind == Kind::Integer || date.kind == Kind::Real) {
        row.dateKind = Number;
        row.date = date.kind == Kind::Integer ? double(date.integer) : date.real;
    } else if (date.kind == Kind::Text) {
        row.dateKind = Text;
        row.dateBytes = keepText(date);
    }
    // Few distinct values: the last row's matches nearly always.
    const tb::Recordset::CellView& group = cells[2];
    const bool isNull = group.kind == Kind::Null;
    const QByteArray value = textOf(group);
    quint32 index = 0;
    if (!part.rows.empty() && part.groupIsNull[part.rows.back().group] == isNull &&
        part.groups[part.rows.back().group] == value) {
        index = part.rows.back().group;
    } else if (isNull) {
        if (part.nullGroup == kNoGroup) {
            part.nullGroup = quint32(part.groups.size());
            part.groups.emplace_back();
            part.groupIsNull.push_back(true);
        }
        index = part.nullGroup;
    } else {
        const auto found = part.groupIndex.constFind(value);
        if (found != part.groupIndex.cend()) {
            index = found.value();
        } else {
            index = quint32(part.groups.size());
            part.groups.push_back(QByteArray(value.constData(), value.size())); // a copy that owns its bytes
            part.groupIsNull.push_back(false);
            part.groupIndex.insert(part.groups.back(), index);
        }
    }
    row.group = index;
    part.rows.push_back(row);
}

std::pair<const GroupedKeys::Part*, const GroupedKeys::Row*> GroupedKeys::locate(quint32 dense) const {
    const auto it = std::upper_bound(m_partBase.begin(), m_partBase.end(), dense) - 1;
    const Part& part = m_parts[std::size_t(it - m_partBase.begin())];
    return {&part, &part.rows[dense - *it]};
}

int GroupedKeys::compareNames(quint32 a, quint32 b) const {
    const auto [pa, ra] = locate(a);
    const auto [pb, rb] = locate(b);
    return tb::NoCaseOrder::compare(QByteArrayView(pa->text.constData() + ra->textAt, ra->nameBytes),
                                    QByteArrayView(pb->text.constData() + rb->textAt, rb->nameBytes));
}

// Rows of one group, of one name and of one date when that is a number: a date that is a text, the tie
// column, the ID.
int GroupedKeys::compareTail(quint32 a, quint32 b) const {
    const auto [pa, ra] = locate(a);
    const auto [pb, rb] = locate(b);
    const char* ta = pa->text.constData() + ra->textAt + ra->nameBytes;
    const char* tb = pb->text.constData() + rb->textAt + rb->nameBytes;
    if (ra->dateKind == Text && rb->dateKind == Text) {
        if (const int c = compareBytes(ta + ra->tieBytes, ra->dateBytes, tb + rb->tieBytes, rb->dateBytes))
            return c;
    }
    const bool nullA = ra->nulls & 2, nullB = rb->nulls & 2;
    if (nullA != nullB)
        return nullA ? -1 : 1;
    if (const int c = compareBytes(ta, ra->tieBytes, tb, rb->tieBytes))
        return c;
    return ra->id < rb->id ? -1 : rb->id < ra->id ? 1 : 0;
}

std::vector<quint32> GroupedKeys::rankNames(std::size_t total) const {
    // Each named row as one number, the top half of the hash of its folded name above the row, put in
    // the order of that half: the rows of one name (alike under NOCASE) then lie side by side and are
    // found in one walk over the array.
    std::vector<quint64> hashed;
    hashed.reserve(total);
    for (std::size_t p = 0; p < m_parts.size(); ++p) {
        const Part& part = m_parts[p];
        for (std::size_t r = 0; r < part.rows.size(); ++r) {
            const Row& row = part.rows[r];
            if ((row.nulls & 1) == 0)
                hashed.push_back((tb::NoCaseOrder::hash(
                                      QByteArrayView(part.text.constData() + row.textAt, row.nameBytes)) &
                                  0xffffffff00000000ull) |
                                 (m_partBase[p] + quint32(r)));
        }
    }
    // In the order of the top half by its two 16-bit digits (a table addressed by the hash took a cache
    // miss a row).
    countingSort(hashed, 2,
                 [](quint64 row, int pass) { return std::size_t((row >> (32 + 16 * pass)) & 0xffff); });
    std::vector<quint32> nameOf(total, 0); // the row's name: 0 null, else 1 + its index in `distinct`
    std::vector<quint32> distinct;         // a row holding each distinct name
    for (std::size_t i = 0; i < hashed.size();) {
        const quint64 half = hashed[i] >> 32;
        std::size_t end = i + 1;
        while (end < hashed.size() && hashed[end] >> 32 == half)
            ++end;
        // One half of a hash is nearly always one name; names that only share it are told apart here.
        const std::size_t runStart = distinct.size();
        for (std::size_t k = i; k < end; ++k) {
            const quint32 dense = quint32(hashed[k]);
            std::size_t d = runStart;
            while (d < distinct.size() && compareNames(distinct[d], dense) != 0)
                ++d;
            if (d == distinct.size())
                distinct.push_back(dense);
            nameOf[dense] = quint32(d + 1);
        }
        i = end;
    }
    hashed = {};
    // The distinct names in order; each row then gets its name's place.
    std::vector<NameEntry> names;
    names.reserve(distinct.size());
    // Taken in the rows' own order, which is where they lie in memory (in the order of the hash every
    // one was a cache miss).
    for (std::size_t p = 0; p < m_parts.size(); ++p) {
        const Part& part = m_parts[p];
        for (std::size_t r = 0; r < part.rows.size(); ++r) {
            const quint32 dense = m_partBase[p] + quint32(r);
            const quint32 name = nameOf[dense];
            if (name == 0 || distinct[name - 1] != dense)
                continue;
            const Row& row = part.rows[r];
            const QByteArrayView text(part.text.constData() + row.textAt, row.nameBytes);
            names.push_back(
                {{tb::NoCaseOrder::prefixWord(text, 0), tb::NoCaseOrder::prefixWord(text, 8)}, dense});
        }
    }
    distinct = {};
    // In the order of their sixteen-byte prefixes (a comparison sort of a million names took half a
    // second); the common beginning of a register's names costs a counting pass a digit.
    countingSort(names, 8, [](const NameEntry& name, int pass) {
        return std::size_t((name.prefix[pass < 4 ? 1 : 0] >> (16 * (pass % 4))) & 0xffff);
    });
    // Names alike in their first sixteen folded bytes, compared whole.
    for (std::size_t i = 0; i < names.size();) {
        std::size_t end = i + 1;
        while (end < names.size() && names[end].prefix[0] == names[i].prefix[0] &&
               names[end].prefix[1] == names[i].prefix[1])
            ++end;
        if (end - i > 1)
            std::sort(
                names.begin() + std::ptrdiff_t(i), names.begin() + std::ptrdiff_t(end),
                [this](const NameEntry& x, const NameEntry& y) { return compareNames(x.row, y.row) < 0; });
        i = end;
    }
    std::vector<quint32> rankOf(names.size() + 1, 0);
    for (std::size_t i = 0; i < names.size(); ++i)
        rankOf[nameOf[names[i].row]] = quint32(i + 1);
    for (quint32& name : nameOf)
        name = rankOf[name];
    return nameOf;
}

GroupedKeys::Result GroupedKeys::finish() {
    // The distinct group values of every part, ranked: null first, then byte by byte.
    std::map<std::pair<bool, QByteArray>, quint32> ranks; // (not null, value)
    for (const Part& part : m_parts) {
        for (std::size_t g = 0; g < part.groups.size(); ++g)
            ranks.emplace(std::pair(!part.groupIsNull[g], part.groups[g]), 0);
    }
    std::vector<QVariant> rankValues;
    for (auto& [key, rank] : ranks) {
        rank = quint32(rankValues.size());
        rankValues.push_back(key.first ? QVariant(QString::fromUtf8(key.second)) : QVariant());
    }

    m_partBase.clear();
    std::size_t total = 0;
    for (const Part& part : m_parts) {
        m_partBase.push_back(quint32(total));
        total += part.rows.size();
    }
    const std::vector<quint32> nameRank = rankNames(total);
    std::vector<SortEntry> order;
    order.reserve(total);
    for (std::size_t p = 0; p < m_parts.size(); ++p) {
        const Part& part = m_parts[p];
        std::vector<quint32> partRank(part.groups.size());
        for (std::size_t g = 0; g < part.groups.size(); ++g)
            partRank[g] = ranks.at(std::pair(!part.groupIsNull[g], part.groups[g]));
        for (std::size_t r = 0; r < part.rows.size(); ++r) {
            const Row& row = part.rows[r];
            const quint32 dense = m_partBase[p] + quint32(r);
            order.push_back({partRank[row.group], nameRank[dense], row.date, dense, row.dateKind});
        }
    }
    std::sort(order.begin(), order.end(), [this](const SortEntry& x, const SortEntry& y) {
        if (x.group != y.group)
            return x.group < y.group;
        if (x.name != y.name)
            return x.name < y.name;
        if (x.dateKind != y.dateKind)
            return x.dateKind < y.dateKind;
        if (x.dateKind == Number && x.date != y.date)
            return x.date < y.date;
        return compareTail(x.row, y.row) < 0;
    });

    Result out;
    out.ids.reserve(total);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const SortEntry& entry = order[i];
        const Row& row = *locate(entry.row).second;
        if (i == 0 || entry.group != order[i - 1].group) {
            out.groupStart.push_back(int(i));
            out.groupValues.push_back(rankValues[entry.group]);
            out.namedCounts.push_back(0);
        }
        if ((row.nulls & 1) == 0)
            ++out.namedCounts.back();
        out.ids.push_back(row.id);
        out.facts.add(row.dateKind == Number, row.date);
    }
    out.groupStart.push_back(int(order.size()));
    m_parts.clear();
    m_parts.shrink_to_fit();
    m_partBase.clear();
    return out;
}
