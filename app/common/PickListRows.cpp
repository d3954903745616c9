#include "common/PickListRows.h"

#include "core/Formats.h"
#include "core/JetDate.h"

#include <QString>
#include <QThread>
#include <QVariant>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace {

constexpr int kPartShift = 29;
constexpr quint32 kLocalMask = (1u << kPartShift) - 1;
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
constexpr qint32 kNoDay = std::numeric_limits<qint32>::min();
constexpr qint32 kOddDay = kNoDay + 1;
constexpr qint16 kNoMinute = -1;
constexpr qint16 kOddMinute = -2;
// Between the texts of a row, and after its last, in the search form: no typed text holds it, so a
// search never matches across two texts or two rows.
constexpr char kTextEnd = '\x1f';

inline PickListRows::Handle makeHandle(int part, quint32 local) {
    return (static_cast<quint32>(part) << kPartShift) | local;
}
inline int partOf(PickListRows::Handle handle) {
    return static_cast<int>(handle >> kPartShift);
}
inline quint32 localOf(PickListRows::Handle handle) {
    return handle & kLocalMask;
}

// The list compares cells as text: ASCII letters without regard to case, every other character by its
// code point (UTF-8 bytes compare in code-point order) — the engine's NOCASE rule, so the library's
// order made here is the order "ORDER BY FullName" gives.
inline unsigned char fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

int compareFolded(QByteArrayView a, QByteArrayView b, qsizetype from) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = from; i < n; ++i) {
        const unsigned char x = fold(static_cast<unsigned char>(a[i]));
        const unsigned char y = fold(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Eight folded bytes from `from` as one number: a shorter text sorts before a longer one that begins
// the same way, and equal numbers are settled by comparing whole texts. The bytes are folded all eight
// at once: a byte from 'A' to 'Z' (and no byte of 0x80 or more) gets 0x20 added.
quint64 prefixKey(QByteArrayView text, qsizetype from) {
    unsigned char bytes[8] = {};
    const qsizetype n = std::clamp<qsizetype>(text.size() - from, 0, 8);
    if (n > 0)
        std::memcpy(bytes, text.data() + from, static_cast<std::size_t>(n));
    quint64 word;
    std::memcpy(&word, bytes, 8);
    constexpr quint64 kEach = 0x0101010101010101ull;
    const quint64 low = word & (0x7f * kEach);
    const quint64 atLeastA = low + (0x80 - 'A') * kEach;  // top bit: the byte is 'A' or more
    const quint64 pastZ = low + (0x80 - 'Z' - 1) * kEach; // top bit: the byte is past 'Z'
    const quint64 upper = atLeastA & ~pastZ & ~word & (0x80 * kEach);
    word |= upper >> 2;
    return qFromBigEndian(word);
}

constexpr qsizetype kKeyBytes = 24;
// Rows whose sort keys a fill holds at once, over all parts of the read (14 MiB of keys).
constexpr quint32 kSortKeysAtOnce = 1u << 19;

SortEntry entryOf(QByteArrayView text, quint32 index) {
    return {{prefixKey(text, 0), prefixKey(text, 8), prefixKey(text, 16)},
            index | (text.size() > kKeyBytes ? 0x80000000u : 0u)};
}

inline bool sameKey(const SortEntry& a, const SortEntry& b) {
    return a.key[0] == b.key[0] && a.key[1] == b.key[1] && a.key[2] == b.key[2];
}

// -1, 0 or 1 as the keys of a and b compare.
inline int compareKeys(const SortEntry& a, const SortEntry& b) {
    for (int i = 0; i < 3; ++i) {
        if (a.key[i] != b.key[i])
            return a.key[i] < b.key[i] ? -1 : 1;
    }
    return 0;
}

// -1, 0 or 1 as two names compare in the list, given their keys: the order of the keys, settled by the
// rest of the texts where one goes on past its key.
int compareNames(const SortEntry& ea, QByteArrayView a, const SortEntry& eb, QByteArrayView b) {
    const int cmp = compareKeys(ea, eb);
    if (cmp == 0 && (ea.longer() || eb.longer()))
        return compareFolded(a, b, kKeyBytes);
    return cmp;
}

int compareNames(QByteArrayView a, QByteArrayView b) {
    return compareNames(entryOf(a, 0), a, entryOf(b, 0), b);
}

// Sorts entries[begin, end), rows whose texts agree in their first `from` bytes, by the rest of their
// texts in the given direction, equal texts by index: by keys of the next 24 bytes as numbers, then
// each run of rows whose keys still agree, where one goes on, by the 24 bytes after those, and so on.
// The keys of a run are made again in the run's own place, so no memory is taken for them; a run of one
// text throughout (one visitor's visits) is already in index order and is left as it is.
template <class TextOf>
void sortFrom(SortEntry* begin, SortEntry* end, qsizetype from, bool descending, const TextOf& textOf) {
    if (from > 0) {
        const QByteArrayView first = textOf(begin->index());
        bool same = true;
        for (const SortEntry* e = begin + 1; e < end && same; ++e)
            same = compareFolded(textOf(e->index()), first, from) == 0;
        if (same)
            return;
        for (SortEntry* e = begin; e < end; ++e) {
            const QByteArrayView text = textOf(e->index());
            *e = entryOf(text.sliced(std::min(from, text.size())), e->index());
        }
    }
    std::sort(begin, end, [descending](const SortEntry& a, const SortEntry& b) {
        const int cmp = compareKeys(a, b);
        if (cmp != 0)
            return descending ? cmp > 0 : cmp < 0;
        return a.index() < b.index();
    });
    for (SortEntry* i = begin; i < end;) {
        SortEntry* j = i + 1;
        bool longer = i->longer();
        for (; j < end && sameKey(*j, *i); ++j)
            longer = longer || j->longer();
        if (j - i > 1 && longer)
            sortFrom(i, j, from + kKeyBytes, descending, textOf);
        i = j;
    }
}

// Sorts by text in the given direction, equal texts by index. Only the order of the entries means
// anything afterwards: the keys of rows that agree in their first 24 bytes are replaced on the way.
template <class TextOf>
void sortEntries(std::vector<SortEntry>& entries, bool descending, const TextOf& textOf) {
    sortFrom(entries.data(), entries.data() + entries.size(), 0, descending, textOf);
}

bool isAscii(const char* p, qsizetype n) {
    unsigned char any = 0;
    for (qsizetype i = 0; i < n; ++i)
        any |= static_cast<unsigned char>(p[i]);
    return any < 0x80;
}

// True when a text decodes and encodes back to the same bytes: sound UTF-8 (Qt's check runs through
// ASCII fast) that does not begin with a byte-order mark (the decoder drops one there).
bool showsAsStored(QByteArrayView utf8) {
    return utf8.isValidUtf8() && !utf8.startsWith("\xEF\xBB\xBF");
}

// The order in which a register's own VisitorIDs ("V-9", "V-10", ...) ascend: shorter first, then
// byte by byte. Any strict order serves to prove keys different; this one is the register's.
bool keyBefore(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return a.size() < b.size();
    return std::memcmp(a.data(), b.data(), static_cast<std::size_t>(a.size())) < 0;
}

// A text's length before it, seven bits a byte, the last byte without its top bit.
qsizetype lengthBytes(quint32 n) {
    qsizetype bytes = 1;
    for (; n >= 0x80; n >>= 7)
        ++bytes;
    return bytes;
}

char* writeLength(char* out, quint32 n) {
    while (n >= 0x80) {
        *out++ = static_cast<char>((n & 0x7f) | 0x80);
        n >>= 7;
    }
    *out++ = static_cast<char>(n);
    return out;
}

const char* readLength(const char* p, quint32* n) {
    quint32 value = 0;
    int shift = 0;
    unsigned char byte;
    do {
        byte = static_cast<unsigned char>(*p++);
        value |= static_cast<quint32>(byte & 0x7f) << shift;
        shift += 7;
    } while (byte & 0x80);
    *n = value;
    return p;
}

double dayValue(const tb::Recordset::CellView& cell) {
    if (cell.kind == tb::Recordset::CellView::Kind::Integer)
        return double(cell.integer);
    if (cell.kind == tb::Recordset::CellView::Kind::Real)
        return cell.real;
    return kNoValue; // null, or a text where a date belongs: the cell stays blank
}

// Letters that carry no accent to take off but that a clerk types as plain letters all the same.
QString plainLetters(QString text) {
    static const std::pair<char16_t, const char*> kPlain[] = {
        {u'ß', "ss"}, {u'æ', "ae"}, {u'ø', "o"}, {u'œ', "oe"}, {u'đ', "d"},
        {u'ł', "l"},  {u'ı', "i"},  {u'ð', "d"}, {u'þ', "th"}, {u'ħ', "h"},
    };
    for (const auto& [letter, plain] : kPlain)
        text.replace(QChar(letter), QLatin1String(plain));
    return text;
}

} // namespace

PickListRows::PickListRows() = default;
PickListRows::~PickListRows() = default;

void PickListRows::clear() {
    std::vector<Part>().swap(m_parts);
    std::vector<quint32>().swap(m_partBase);
    std::vector<Handle>().swap(m_library);
    std::vector<Handle>().swap(m_sorted);
    std::vector<Handle>().swap(m_shown);
    m_searchFormMade = false;
    std::vector<bool>().swap(m_match);
    m_searchText.clear();
    m_dayText.clear();
    m_dayText.squeeze();
    m_oddDate.clear();
    m_oddTime.clear();
}

void PickListRows::beginParts(int parts) {
    clear();
    m_parts.resize(static_cast<std::size_t>(std::clamp(parts, 0, 1 << (32 - kPartShift))));
}

void PickListRows::restartPart(int part) {
    if (part >= 0 && static_cast<std::size_t>(part) < m_parts.size())
        m_parts[static_cast<std::size_t>(part)] = Part();
}

void PickListRows::addRow(int part, const tb::Recordset::CellView* cells, int count) {
    if (part < 0 || static_cast<std::size_t>(part) >= m_parts.size() || count < kColumns)
        return;
    Part& p = m_parts[static_cast<std::size_t>(part)];
    if (p.starts.size() >= kLocalMask || static_cast<quint64>(p.text.size()) > 0xF0000000u)
        return; // a part past these sizes takes no further row
    // The four texts as the list keeps them; a text that must be made lives in `made`.
    QByteArray made[kTexts];
    const char* utf8[kTexts] = {};
    quint32 bytes[kTexts] = {};
    qsizetype rowBytes = 0;
    for (int c = 0; c < kTexts; ++c) {
        const tb::Recordset::CellView& cell = cells[c];
        if (cell.kind == tb::Recordset::CellView::Kind::Text) {
            // The stored bytes are the text the list shows: a text that is not sound UTF-8 goes through a
            // decode and encode (a byte that is no UTF-8 shows as a replacement character, a leading
            // byte-order mark is dropped); sound UTF-8 already is that text.
            if (showsAsStored(QByteArrayView(cell.utf8, cell.bytes))) {
                utf8[c] = cell.utf8;
                bytes[c] = static_cast<quint32>(cell.bytes);
            } else {
                made[c] = QString::fromUtf8(cell.utf8, cell.bytes).toUtf8();
            }
        } else if (cell.kind == tb::Recordset::CellView::Kind::Integer) {
            made[c] = tb::Formats::defaultText(QVariant(cell.integer)).toUtf8();
        } else if (cell.kind == tb::Recordset::CellView::Kind::Real) {
            made[c] = tb::Formats::defaultText(QVariant(cell.real)).toUtf8();
        }
        if (!utf8[c]) {
            utf8[c] = made[c].constData();
            bytes[c] = static_cast<quint32>(made[c].size());
        }
        rowBytes += lengthBytes(bytes[c]) + bytes[c];
    }
    const qsizetype at = p.text.size();
    if (bytes[0] > 0) {
        const QByteArrayView key(utf8[0], bytes[0]);
        const qsizetype keyAt = at + lengthBytes(bytes[0]);
        if (p.lastKeyAt < 0) {
            p.firstKeyAt = keyAt;
            p.firstKeyBytes = bytes[0];
        } else if (p.keysAscending) {
            p.keysAscending =
                keyBefore(QByteArrayView(p.text.constData() + p.lastKeyAt, p.lastKeyBytes), key);
        }
        p.lastKeyAt = keyAt;
        p.lastKeyBytes = bytes[0];
    }
    // The row is written in one piece: one size check for the row instead of one per length and text.
    if (p.text.capacity() < at + rowBytes)
        p.text.reserve(std::max(2 * p.text.capacity(), at + rowBytes));
    p.text.resize(at + rowBytes);
    char* out = p.text.data() + at;
    for (int c = 0; c < kTexts; ++c) {
        out = writeLength(out, bytes[c]);
        if (bytes[c] > 0)
            std::memcpy(out, utf8[c], bytes[c]);
        out += bytes[c];
    }
    p.starts.push_back(static_cast<quint32>(at));
    p.nameIsNull.push_back(cells[2].kind == tb::Recordset::CellView::Kind::Null);
    const auto local = static_cast<quint32>(p.starts.size() - 1);
    qint64 dayCount = 0;
    qint64 ms = 0;
    const double date = dayValue(cells[4]);
    if (std::isnan(date)) {
        p.days.push_back(kNoDay);
    } else if (tb::JetDate::split(date, &dayCount, &ms)) {
        p.days.push_back(static_cast<qint32>(dayCount));
    } else {
        p.days.push_back(kOddDay);
        p.oddDates.insert(local, date);
    }
    const double time = dayValue(cells[5]);
    if (std::isnan(time)) {
        p.minutes.push_back(kNoMinute);
    } else if (tb::JetDate::split(time, &dayCount, &ms)) {
        p.minutes.push_back(static_cast<qint16>(ms / 60000));
    } else {
        p.minutes.push_back(kOddMinute);
        p.oddTimes.insert(local, time);
    }
}

void PickListRows::endPart(int part) {
    if (part < 0 || static_cast<std::size_t>(part) >= m_parts.size())
        return;
    // Each part puts its own rows in the library's order on its own thread; finish() merges the parts.
    Part& p = m_parts[static_cast<std::size_t>(part)];
    p.text.squeeze();
    p.starts.shrink_to_fit();
    p.days.shrink_to_fit();
    p.minutes.shrink_to_fit();
    const auto rows = static_cast<quint32>(p.starts.size());
    p.nullNames.clear();
    p.byName.clear();
    p.byName.reserve(rows);
    p.runEnds.clear();
    // The sort keys (28 bytes a row) are the largest thing a fill holds for a moment. Each part sorts its
    // rows in runs, one after the other, of a size that keeps the keys of all parts at once within one
    // budget whatever the number of cores; finish() merges the runs.
    const quint32 runRows = std::max<quint32>(
        kSortKeysAtOnce / static_cast<quint32>(std::max<std::size_t>(m_parts.size(), 1)), 4096);
    std::vector<SortEntry> entries;
    entries.reserve(std::min(rows, runRows));
    for (quint32 first = 0; first < rows; first += runRows) {
        entries.clear();
        for (quint32 i = first; i < rows && i - first < runRows; ++i) {
            if (p.nameIsNull[i])
                p.nullNames.push_back(i);
            else
                entries.push_back(entryOf(text(makeHandle(part, i), 2), i));
        }
        sortEntries(entries, false, [&](quint32 local) { return text(makeHandle(part, local), 2); });
        for (const SortEntry& entry : entries)
            p.byName.push_back(entry.index());
        if (!entries.empty())
            p.runEnds.push_back(p.byName.size());
    }
}

void PickListRows::finish() {
    m_partBase.assign(m_parts.size(), 0);
    std::size_t total = 0;
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        m_partBase[i] = static_cast<quint32>(total);
        total += m_parts[i].starts.size();
        // A part whose rows came without the end of the part (not on a real read) is ordered here.
        if (m_parts[i].byName.size() + m_parts[i].nullNames.size() != m_parts[i].starts.size())
            endPart(static_cast<int>(i));
    }

    // Merge the parts: null names first (earlier parts, lower IDs, first), then names in order, equal
    // names from the earlier part first.
    m_library.assign(total, 0);
    Handle* out = m_library.data();
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        for (const quint32 local : m_parts[i].nullNames)
            *out++ = makeHandle(static_cast<int>(i), local);
    }
    // The runs of every part, in the order of the parts (lower IDs first) and of the runs in them, the
    // order that equal names keep.
    std::vector<Run> runs;
    std::size_t named = 0;
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        std::size_t begin = 0;
        for (const std::size_t end : m_parts[i].runEnds) {
            runs.push_back({static_cast<int>(i), begin, end});
            begin = end;
        }
        named += m_parts[i].byName.size();
    }
    // A large list is merged in two halves at once: every name before a pivot name goes to the first
    // half, the pivot and every name after it to the second, so each half is a merge of its own.
    constexpr std::size_t kMergeInTwoFrom = 100'000;
    if (runs.size() < 2 || named < kMergeInTwoFrom || QThread::idealThreadCount() < 2) {
        mergeNames(runs, out);
    } else {
        const Run& largest = *std::max_element(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
            return a.end - a.next < b.end - b.next;
        });
        const QByteArrayView pivot = nameOf(largest.part, largest.next + (largest.end - largest.next) / 2);
        std::vector<Run> low = runs;
        std::vector<Run> high = runs;
        std::size_t lowCount = 0;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            std::size_t from = runs[r].next;
            std::size_t to = runs[r].end;
            while (from < to) { // the first place in the run whose name is not before the pivot
                const std::size_t middle = from + (to - from) / 2;
                if (compareNames(nameOf(runs[r].part, middle), pivot) < 0)
                    from = middle + 1;
                else
                    to = middle;
            }
            low[r].end = from;
            high[r].next = from;
            lowCount += from - runs[r].next;
        }
        std::thread first([&] { mergeNames(low, out); });
        mergeNames(high, out + lowCount);
        first.join();
    }
    for (Part& p : m_parts) {
        std::vector<quint32>().swap(p.byName);
        std::vector<quint32>().swap(p.nullNames);
        std::vector<std::size_t>().swap(p.runEnds);
    }

    // Rows that repeat a VisitorID already listed (keys compared as the list shows them; an empty key
    // repeats freely). A register that numbered its visits as it added them proves itself free of them
    // on the way in; any other is searched.
    std::vector<Handle> repeated = keysProvedUnique() ? std::vector<Handle>() : rowsOfRepeatedKeys();
    if (!repeated.empty()) {
        // Of each repeated key the first row in the library's order stays.
        std::sort(repeated.begin(), repeated.end());
        repeated.erase(std::unique(repeated.begin(), repeated.end()), repeated.end());
        QHash<QByteArray, bool> seen;
        std::vector<Handle> kept;
        kept.reserve(m_library.size());
        for (const Handle h : m_library) {
            if (std::binary_search(repeated.begin(), repeated.end(), h)) {
                bool& listed = seen[text(h, 0).toByteArray()];
                if (listed)
                    continue;
                listed = true;
            }
            kept.push_back(h);
        }
        m_library.swap(kept);
    }
    m_library.shrink_to_fit();
    m_shown = m_library;
}

QByteArrayView PickListRows::text(Handle handle, int cellIndex) const {
    const Part& p = m_parts[static_cast<std::size_t>(partOf(handle))];
    const char* at = p.text.constData() + p.starts[localOf(handle)];
    quint32 n = 0;
    for (int c = 0;; ++c) {
        at = readLength(at, &n);
        if (c == cellIndex)
            return QByteArrayView(at, n);
        at += n;
    }
}

QByteArrayView PickListRows::nameOf(int part, std::size_t place) const {
    return text(makeHandle(part, m_parts[static_cast<std::size_t>(part)].byName[place]), 2);
}

void PickListRows::mergeNames(std::vector<Run> runs, Handle* out) const {
    // Each run's next name is held with its key, so that most steps compare numbers; a row's text is
    // read once, when it comes to the head of its run.
    struct Head {
        SortEntry entry{};
        QByteArrayView name;
    };
    std::vector<Head> heads(runs.size());
    const auto load = [&](std::size_t r) {
        const Run& run = runs[r];
        const Part& p = m_parts[static_cast<std::size_t>(run.part)];
        // The rows come in name order, all over the part: ask for the next ones' memory ahead of time.
        constexpr std::size_t kAhead = 8;
        if (run.next + 2 * kAhead < run.end)
            __builtin_prefetch(&p.starts[p.byName[run.next + 2 * kAhead]]);
        if (run.next + kAhead < run.end) {
            const char* row = p.text.constData() + p.starts[p.byName[run.next + kAhead]];
            __builtin_prefetch(row);
            __builtin_prefetch(row + 64);
        }
        if (run.next < run.end) {
            const quint32 local = p.byName[run.next];
            heads[r].name = text(makeHandle(run.part, local), 2);
            heads[r].entry = entryOf(heads[r].name, local);
        }
    };
    for (std::size_t r = 0; r < runs.size(); ++r)
        load(r);
    const auto before = [&](std::size_t ra, std::size_t rb) {
        const int cmp = compareNames(heads[ra].entry, heads[ra].name, heads[rb].entry, heads[rb].name);
        return cmp != 0 ? cmp < 0 : ra < rb;
    };
    for (;;) {
        std::size_t best = runs.size();
        for (std::size_t r = 0; r < runs.size(); ++r) {
            if (runs[r].next >= runs[r].end)
                continue;
            if (best == runs.size() || before(r, best))
                best = r;
        }
        if (best == runs.size())
            break;
        Run& run = runs[best];
        *out++ = makeHandle(run.part, m_parts[static_cast<std::size_t>(run.part)].byName[run.next++]);
        load(best);
    }
}

bool PickListRows::keysProvedUnique() const {
    QByteArrayView previous;
    for (const Part& p : m_parts) {
        if (!p.keysAscending)
            return false;
        if (p.firstKeyAt < 0)
            continue; // no ID in this part
        const QByteArrayView first(p.text.constData() + p.firstKeyAt, p.firstKeyBytes);
        const QByteArrayView last(p.text.constData() + p.lastKeyAt, p.lastKeyBytes);
        if (!previous.isNull() && !keyBefore(previous, first))
            return false;
        previous = last;
    }
    return true;
}

std::vector<PickListRows::Handle> PickListRows::rowsOfRepeatedKeys() const {
    // Each row's key hash beside the row (8 bytes a row), sorted, so that rows of one key lie together;
    // the texts are compared only within a run of equal hashes. Made once the sort keys are gone, so
    // that their memory and this search's are never taken at once.
    std::size_t total = 0;
    for (const Part& p : m_parts)
        total += p.starts.size();
    std::vector<Handle> repeated;
    std::vector<quint64> byHash;
    byHash.reserve(total);
    for (std::size_t part = 0; part < m_parts.size(); ++part) {
        for (quint32 local = 0; local < m_parts[part].starts.size(); ++local) {
            const Handle h = makeHandle(static_cast<int>(part), local);
            const QByteArrayView key = text(h, 0);
            if (!key.isEmpty())
                byHash.push_back((static_cast<quint64>(static_cast<quint32>(qHash(key))) << 32) | h);
        }
    }
    std::sort(byHash.begin(), byHash.end());
    const auto handleAt = [&](std::size_t i) { return static_cast<Handle>(byHash[i] & 0xffffffffu); };
    std::vector<Handle> run;
    for (std::size_t i = 0; i < byHash.size();) {
        std::size_t j = i + 1;
        while (j < byHash.size() && (byHash[j] >> 32) == (byHash[i] >> 32))
            ++j;
        if (j - i > 1) {
            // Equal hashes, nearly always equal keys: put the run in order of its keys and keep every row
            // whose key another row of the run shares.
            run.clear();
            for (std::size_t k = i; k < j; ++k)
                run.push_back(handleAt(k));
            std::stable_sort(run.begin(), run.end(),
                             [&](Handle a, Handle b) { return text(a, 0) < text(b, 0); });
            for (std::size_t k = 0; k < run.size();) {
                std::size_t m = k + 1;
                while (m < run.size() && text(run[m], 0) == text(run[k], 0))
                    ++m;
                if (m - k > 1)
                    repeated.insert(repeated.end(), run.begin() + static_cast<std::ptrdiff_t>(k),
                                    run.begin() + static_cast<std::ptrdiff_t>(m));
                k = m;
            }
        }
        i = j;
    }
    return repeated;
}

quint32 PickListRows::denseIndex(Handle handle) const {
    return m_partBase[static_cast<std::size_t>(partOf(handle))] + localOf(handle);
}

int PickListRows::shownRowOf(Handle handle) const {
    // Used for one row at a time (the current row after a sort or search), so a scan is enough.
    const auto it = std::find(m_shown.begin(), m_shown.end(), handle);
    return it == m_shown.end() ? -1 : static_cast<int>(it - m_shown.begin());
}

QByteArrayView PickListRows::cell(Handle handle, int column) const {
    if (column < kTexts)
        return text(handle, column);
    const Part& p = m_parts[static_cast<std::size_t>(partOf(handle))];
    const quint32 local = localOf(handle);
    if (column == 4) {
        const qint32 day = p.days[local];
        if (day == kNoDay)
            return {};
        if (day == kOddDay) {
            const double value = p.oddDates.value(local);
            QByteArray& odd = m_oddDate[value];
            if (odd.isNull())
                odd = tb::Formats::shortDate(tb::JetDate::toDateTime(value).date()).toUtf8();
            return odd;
        }
        auto it = m_dayText.constFind(day);
        if (it == m_dayText.constEnd())
            it = m_dayText.insert(
                day, tb::Formats::shortDate(tb::JetDate::toDateTime(double(day)).date()).toUtf8());
        return *it;
    }
    const qint16 minute = p.minutes[local];
    if (minute == kNoMinute)
        return {};
    if (minute == kOddMinute) {
        const double value = p.oddTimes.value(local);
        QByteArray& odd = m_oddTime[value];
        if (odd.isNull()) {
            const QTime t = tb::JetDate::toDateTime(value).time();
            odd =
                t.isValid() ? tb::Formats::mediumTime(QTime(t.hour(), t.minute())).toUtf8() : QByteArray("");
        }
        return odd;
    }
    QByteArray& text = m_minuteText[static_cast<std::size_t>(minute)];
    if (text.isNull())
        text = tb::Formats::mediumTime(QTime(minute / 60, minute % 60)).toUtf8();
    return text;
}

void PickListRows::sortByText(int column, bool descending) {
    if (column < 0 || column >= kColumns)
        return;
    // Indexes are places in the library's order, which settles equal texts. The texts are read in
    // stored order, front to back, rather than all over the parts in the library's order.
    constexpr quint32 kNotListed = std::numeric_limits<quint32>::max();
    std::size_t total = 0;
    for (const Part& p : m_parts)
        total += p.starts.size();
    std::vector<quint32> placeOf(total, kNotListed);
    for (std::size_t i = 0; i < m_library.size(); ++i)
        placeOf[denseIndex(m_library[i])] = static_cast<quint32>(i);
    std::vector<SortEntry> entries;
    entries.reserve(m_library.size());
    for (std::size_t part = 0; part < m_parts.size(); ++part) {
        for (quint32 local = 0; local < m_parts[part].starts.size(); ++local) {
            const quint32 place = placeOf[m_partBase[part] + local];
            if (place != kNotListed)
                entries.push_back(entryOf(cell(makeHandle(static_cast<int>(part), local), column), place));
        }
    }
    std::vector<quint32>().swap(placeOf);
    sortEntries(entries, descending, [&](quint32 pos) { return cell(m_library[pos], column); });
    m_sorted.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        m_sorted[i] = m_library[entries[i].index()];
    std::vector<SortEntry>().swap(entries);
    if (m_searchText.isEmpty()) {
        m_shown = m_sorted;
        return;
    }
    m_shown.clear();
    for (const Handle h : m_sorted) {
        if (m_match[denseIndex(h)])
            m_shown.push_back(h);
    }
}

QByteArray PickListRows::searchForm(QStringView text) {
    QByteArray out;
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        out.resize(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            out[i] = c < 0x20 || c == 0x7f ? ' ' : static_cast<char>(fold(static_cast<unsigned char>(c)));
        }
        return out;
    }
    // Compatibility decomposition also makes full-width and other presentation forms plain letters.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString plain;
    plain.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.isMark())
            continue;
        plain.append(c.unicode() < 0x20 || c.unicode() == 0x7f ? QChar(u' ') : c);
    }
    return plainLetters(plain.toCaseFolded()).toUtf8();
}

void PickListRows::buildSearchForm(Part& p) const {
    const auto rows = static_cast<quint32>(p.starts.size());
    // A row of ASCII texts keeps its size: each length before a text becomes the mark after it.
    p.folded = QByteArray();
    p.folded.reserve(p.text.size() + 16);
    p.foldedStarts.assign(rows + 1, 0);
    const char* base = p.text.constData();
    for (quint32 local = 0; local < rows; ++local) {
        p.foldedStarts[local] = static_cast<quint32>(p.folded.size());
        const char* at = base + p.starts[local];
        for (int c = 0; c < kTexts; ++c) {
            quint32 n = 0;
            at = readLength(at, &n);
            if (isAscii(at, n)) {
                const qsizetype from = p.folded.size();
                p.folded.resize(from + n + 1);
                char* out = p.folded.data() + from;
                for (quint32 i = 0; i < n; ++i) {
                    const auto ch = static_cast<unsigned char>(at[i]);
                    out[i] = ch < 0x20 || ch == 0x7f ? ' ' : static_cast<char>(fold(ch));
                }
                out[n] = kTextEnd;
            } else {
                p.folded.append(searchForm(QString::fromUtf8(at, n)));
                p.folded.append(kTextEnd);
            }
            at += n;
        }
    }
    p.foldedStarts[rows] = static_cast<quint32>(p.folded.size());
    p.folded.squeeze();
}

void PickListRows::buildSearchForms() {
    // One thread per part, as the rows were read.
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < m_parts.size(); ++i)
        helpers.emplace_back([this, i] { buildSearchForm(m_parts[i]); });
    if (!m_parts.empty())
        buildSearchForm(m_parts[0]);
    for (std::thread& helper : helpers)
        helper.join();
    m_searchFormMade = true;
}

void PickListRows::prepareSearch() {
    if (!m_searchFormMade)
        buildSearchForms();
}

void PickListRows::search(const QString& text) {
    const std::vector<Handle>& order = m_sorted.empty() ? m_library : m_sorted;
    if (text.isEmpty()) {
        m_searchText.clear();
        std::vector<bool>().swap(m_match);
        m_shown = order;
        return;
    }
    const QByteArray needle = searchForm(text);
    const QByteArray previous = m_searchText.isEmpty() ? QByteArray() : searchForm(m_searchText);
    m_searchText = text;
    prepareSearch(); // kept until the next fill
    std::size_t rows = 0;
    for (const Part& p : m_parts)
        rows += p.starts.size();
    const bool narrowing = !previous.isEmpty() && m_match.size() == rows && needle.contains(previous);
    if (!narrowing)
        m_match.assign(rows, false);
    const auto length = static_cast<std::size_t>(needle.size());
    for (std::size_t part = 0; part < m_parts.size(); ++part) {
        const Part& p = m_parts[part];
        const char* base = p.folded.constData();
        const std::vector<quint32>& starts = p.foldedStarts;
        const std::size_t first = m_partBase[part];
        const std::size_t count = p.starts.size();
        if (narrowing) {
            // A longer text matches only rows the shorter one matched: look at those alone.
            for (std::size_t row = 0; row < count; ++row) {
                if (!m_match[first + row])
                    continue;
                m_match[first + row] = memmem(base + starts[row], starts[row + 1] - starts[row],
                                              needle.constData(), length) != nullptr;
            }
            continue;
        }
        const std::size_t size = static_cast<std::size_t>(p.folded.size());
        std::size_t at = 0;
        std::size_t row = 0;
        while (at < size) {
            const void* hit = memmem(base + at, size - at, needle.constData(), length);
            if (!hit)
                break;
            const auto pos = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
            while (starts[row + 1] <= pos)
                ++row;
            m_match[first + row] = true;
            at = starts[row + 1]; // one match is enough for a row
        }
    }
    m_shown.clear();
    for (const Handle h : order) {
        if (m_match[denseIndex(h)])
            m_shown.push_back(h);
    }
}

std::size_t PickListRows::memoryBytes() const {
    std::size_t bytes = sizeof(*this);
    for (const Part& p : m_parts)
        bytes += static_cast<std::size_t>(p.text.capacity()) + p.starts.capacity() * sizeof(quint32) +
                 p.days.capacity() * sizeof(qint32) + p.minutes.capacity() * sizeof(qint16) +
                 p.nameIsNull.capacity() / 8 + p.byName.capacity() * sizeof(quint32) +
                 p.nullNames.capacity() * sizeof(quint32);
    bytes += (m_library.capacity() + m_sorted.capacity() + m_shown.capacity()) * sizeof(Handle);
    for (const Part& p : m_parts)
        bytes += static_cast<std::size_t>(p.folded.capacity()) + p.foldedStarts.capacity() * sizeof(quint32);
    bytes += m_match.capacity() / 8;
    return bytes;
}
