#include "reports/GroupedKeys.h"

#include <algorithm>
#include <cstring>
#include <map>

using Kind = tb::Recordset::CellView::Kind;

namespace {

// The engine's NOCASE: ASCII capitals as small letters, every other byte as it is.
inline unsigned char folded(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Eight bytes of a text from `from`, folded as NOCASE folds, as one number that orders as the bytes do
// (a shorter text is padded with zeros, so it comes first). Texts that begin alike compare further on.
quint64 prefixOf(const char* text, quint32 bytes, quint32 from) {
    quint64 key = 0;
    for (quint32 i = from; i < from + 8; ++i)
        key = (key << 8) | (i < bytes ? folded(static_cast<unsigned char>(text[i])) : 0u);
    return key;
}

// One row's place in the sort: its group's rank, its name's first bytes, and the row.
struct SortEntry {
    quint64 name[2]; // the first sixteen bytes: names of a register often share their first eight
    quint32 group;
    quint32 row;
};

} // namespace

void GroupedKeys::beginParts(int parts) {
    m_parts.assign(std::size_t(std::max(parts, 1)), Part{});
}

void GroupedKeys::restartPart(int part) {
    m_parts[std::size_t(part)] = Part{};
}

namespace {

// A text's bytes, as far as a row keeps them (a name or an identifier is far shorter).
quint16 keptBytes(const tb::Recordset::CellView& cell) {
    return quint16(std::min(cell.bytes, 0xffff));
}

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

int compareBytes(const char* p, quint32 m, const char* q, quint32 n, bool noCase) {
    const quint32 common = std::min(m, n);
    for (quint32 i = 0; i < common; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        const unsigned char d = static_cast<unsigned char>(q[i]);
        const unsigned char x = noCase ? folded(c) : c;
        const unsigned char y = noCase ? folded(d) : d;
        if (x != y)
            return x < y ? -1 : 1;
    }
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
    if (name.kind == Kind::Null) {
        row.nulls |= 1;
    } else {
        const QByteArray text = textOf(name);
        row.nameBytes = quint16(std::min<qsizetype>(text.size(), 0xffff));
        part.text.append(text.constData(), row.nameBytes);
    }
    if (tie.kind == Kind::Null) {
        row.nulls |= 2;
    } else {
        const QByteArray text = textOf(tie);
        row.tieBytes = quint16(std::min<qsizetype>(text.size(), 0xffff));
        part.text.append(text.constData(), row.tieBytes);
    }
    if (date.kind == Kind::Integer || date.kind == Kind::Real) {
        row.dateKind = Number;
        row.date = date.kind == Kind::Integer ? double(date.integer) : date.real;
    } else if (date.kind == Kind::Text) {
        row.dateKind = Text;
        row.dateBytes = keptBytes(date);
        part.text.append(date.utf8, row.dateBytes);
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

// Rows of one group whose names begin alike: the whole name, the date, the tie column, the ID.
int GroupedKeys::compareRows(quint32 a, quint32 b) const {
    const auto [pa, ra] = locate(a);
    const auto [pb, rb] = locate(b);
    const char* ta = pa->text.constData() + ra->textAt;
    const char* tb = pb->text.constData() + rb->textAt;
    const auto byNulls = [](bool x, bool y) { return x == y ? 0 : x ? -1 : 1; };
    if (const int c = byNulls(ra->nulls & 1, rb->nulls & 1))
        return c;
    if (const int c = compareBytes(ta, ra->nameBytes, tb, rb->nameBytes, true))
        return c;
    if (ra->dateKind != rb->dateKind)
        return ra->dateKind < rb->dateKind ? -1 : 1;
    if (ra->dateKind == Number && ra->date != rb->date)
        return ra->date < rb->date ? -1 : 1;
    if (ra->dateKind == Text) {
        if (const int c = compareBytes(ta + ra->nameBytes + ra->tieBytes, ra->dateBytes,
                                       tb + rb->nameBytes + rb->tieBytes, rb->dateBytes, false))
            return c;
    }
    if (const int c = byNulls(ra->nulls & 2, rb->nulls & 2))
        return c;
    if (const int c = compareBytes(ta + ra->nameBytes, ra->tieBytes, tb + rb->nameBytes, rb->tieBytes, false))
        return c;
    return ra->id < rb->id ? -1 : rb->id < ra->id ? 1 : 0;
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
    std::vector<SortEntry> order;
    order.reserve(total);
    for (std::size_t p = 0; p < m_parts.size(); ++p) {
        const Part& part = m_parts[p];
        std::vector<quint32> partRank(part.groups.size());
        for (std::size_t g = 0; g < part.groups.size(); ++g)
            partRank[g] = ranks.at(std::pair(!part.groupIsNull[g], part.groups[g]));
        for (std::size_t r = 0; r < part.rows.size(); ++r) {
            const Row& row = part.rows[r];
            // A null name and an empty one share the prefix 0; the whole comparison puts null first.
            const char* name = part.text.constData() + row.textAt;
            order.push_back({{prefixOf(name, row.nameBytes, 0), prefixOf(name, row.nameBytes, 8)},
                             partRank[row.group],
                             m_partBase[p] + quint32(r)});
        }
    }
    std::sort(order.begin(), order.end(), [this](const SortEntry& x, const SortEntry& y) {
        if (x.group != y.group)
            return x.group < y.group;
        if (x.name[0] != y.name[0])
            return x.name[0] < y.name[0];
        if (x.name[1] != y.name[1])
            return x.name[1] < y.name[1];
        return compareRows(x.row, y.row) < 0;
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
