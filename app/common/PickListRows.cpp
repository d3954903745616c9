#include "common/PickListRows.h"

#include "core/Formats.h"
#include "core/JetDate.h"

#include <QString>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int kPartShift = 29;
constexpr quint32 kLocalMask = (1u << kPartShift) - 1;
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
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

// The first eight folded bytes as one number, so that most comparisons of a sort are one integer
// comparison. Cells hold no NUL that matters here: a shorter cell sorts before a longer one that begins
// the same way, and equal keys are settled by comparing whole cells.
quint64 prefixKey(QByteArrayView text) {
    quint64 key = 0;
    for (int i = 0; i < 8; ++i) {
        key <<= 8;
        if (i < text.size())
            key |= fold(static_cast<unsigned char>(text[i]));
    }
    return key;
}

bool isAscii(const char* p, qsizetype n) {
    unsigned char any = 0;
    for (qsizetype i = 0; i < n; ++i)
        any |= static_cast<unsigned char>(p[i]);
    return any < 0x80;
}

void appendLength(QByteArray& out, quint32 n) {
    while (n >= 0x80) {
        out.append(static_cast<char>((n & 0x7f) | 0x80));
        n >>= 7;
    }
    out.append(static_cast<char>(n));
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

// The day and the millisecond of the day of a stored value, reckoned as JetDate::toDateTime reckons
// them; false for a value far outside any register's dates, which then takes the general path.
bool splitDays(double days, qint64* dayCount, qint64* ms) {
    if (!(std::fabs(days) < 1e7))
        return false;
    constexpr double kMsPerDay = 86400000.0;
    const double whole = std::trunc(days);
    *ms = std::llround(std::fabs(days - whole) * kMsPerDay);
    *dayCount = static_cast<qint64>(whole);
    if (*ms >= static_cast<qint64>(kMsPerDay)) {
        *ms -= static_cast<qint64>(kMsPerDay);
        *dayCount += days < 0 ? -1 : 1;
    }
    return true;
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
    m_folded = QByteArray();
    std::vector<quint32>().swap(m_foldedStarts);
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
    p.starts.push_back(static_cast<quint32>(p.text.size()));
    for (int c = 0; c < kTexts; ++c) {
        const tb::Recordset::CellView& cell = cells[c];
        QByteArray other;
        const char* utf8 = nullptr;
        qsizetype bytes = 0;
        if (cell.kind == tb::Recordset::CellView::Kind::Text) {
            utf8 = cell.utf8;
            bytes = cell.bytes;
            // Anything but ASCII goes through a decode and encode, so that the stored bytes are the text
            // the list shows (a byte that is no UTF-8 shows as a replacement character).
            if (!isAscii(utf8, bytes)) {
                other = QString::fromUtf8(utf8, bytes).toUtf8();
                utf8 = other.constData();
                bytes = other.size();
            }
        } else if (cell.kind == tb::Recordset::CellView::Kind::Integer) {
            other = tb::Formats::defaultText(QVariant(cell.integer)).toUtf8();
        } else if (cell.kind == tb::Recordset::CellView::Kind::Real) {
            other = tb::Formats::defaultText(QVariant(cell.real)).toUtf8();
        }
        if (!utf8 && !other.isEmpty()) {
            utf8 = other.constData();
            bytes = other.size();
        }
        appendLength(p.text, static_cast<quint32>(bytes));
        if (bytes > 0)
            p.text.append(utf8, bytes);
    }
    p.nameIsNull.push_back(cells[2].kind == tb::Recordset::CellView::Kind::Null);
    p.dates.push_back(dayValue(cells[4]));
    p.times.push_back(dayValue(cells[5]));
}

void PickListRows::endPart(int part) {
    if (part < 0 || static_cast<std::size_t>(part) >= m_parts.size())
        return;
    // Each part puts its own rows in the library's order on its own thread; finish() merges the parts.
    Part& p = m_parts[static_cast<std::size_t>(part)];
    const auto rows = static_cast<quint32>(p.starts.size());
    struct Entry {
        quint64 key;
        quint32 local;
    };
    std::vector<Entry> entries(rows);
    for (quint32 i = 0; i < rows; ++i)
        entries[i] = {prefixKey(text(makeHandle(part, i), 2)), i};
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        const bool nullA = p.nameIsNull[a.local];
        const bool nullB = p.nameIsNull[b.local];
        if (nullA != nullB)
            return nullA;
        if (a.key != b.key)
            return a.key < b.key;
        const int cmp =
            compareFolded(text(makeHandle(part, a.local), 2), text(makeHandle(part, b.local), 2), 8);
        return cmp != 0 ? cmp < 0 : a.local < b.local;
    });
    p.byName.resize(rows);
    for (quint32 i = 0; i < rows; ++i)
        p.byName[i] = entries[i].local;
    p.text.squeeze();
    p.starts.shrink_to_fit();
    p.dates.shrink_to_fit();
    p.times.shrink_to_fit();
}

void PickListRows::finish() {
    m_partBase.assign(m_parts.size(), 0);
    std::size_t total = 0;
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        m_partBase[i] = static_cast<quint32>(total);
        total += m_parts[i].starts.size();
        // A part whose rows came without the end of the part (not on a real read) is ordered here.
        if (m_parts[i].byName.size() != m_parts[i].starts.size())
            endPart(static_cast<int>(i));
    }

    // Merge the parts: names in order, equal names from the earlier part (lower IDs) first.
    const auto before = [&](Handle a, Handle b) {
        const bool nullA = m_parts[partOf(a)].nameIsNull[localOf(a)];
        const bool nullB = m_parts[partOf(b)].nameIsNull[localOf(b)];
        if (nullA != nullB)
            return nullA;
        if (nullA)
            return a < b;
        const int cmp = compareFolded(text(a, 2), text(b, 2), 0);
        return cmp != 0 ? cmp < 0 : a < b;
    };
    std::vector<Handle> merged;
    merged.reserve(total);
    std::vector<std::size_t> next(m_parts.size(), 0);
    for (;;) {
        int best = -1;
        for (std::size_t i = 0; i < m_parts.size(); ++i) {
            if (next[i] >= m_parts[i].byName.size())
                continue;
            const Handle h = makeHandle(static_cast<int>(i), m_parts[i].byName[next[i]]);
            if (best < 0 || before(h, makeHandle(best, m_parts[best].byName[next[best]])))
                best = static_cast<int>(i);
        }
        if (best < 0)
            break;
        merged.push_back(makeHandle(best, m_parts[best].byName[next[best]++]));
    }
    for (Part& p : m_parts)
        std::vector<quint32>().swap(p.byName);

    // A row whose VisitorID is already listed is left out; the first in the library's order stays.
    // Keys are the list's own texts, compared byte for byte; an empty key repeats freely.
    std::size_t tableSize = 1024;
    while (tableSize < total * 2)
        tableSize *= 2;
    std::vector<quint64> table(tableSize, 0); // key hash in the high half, handle + 1 in the low half
    const std::size_t mask = tableSize - 1;
    m_library.clear();
    m_library.reserve(merged.size());
    for (const Handle h : merged) {
        const QByteArrayView key = text(h, 0);
        if (!key.isEmpty()) {
            const auto hash = static_cast<quint32>(qHash(key));
            std::size_t slot = hash & mask;
            bool taken = false;
            for (; table[slot] != 0; slot = (slot + 1) & mask) {
                const quint64 entry = table[slot];
                if (static_cast<quint32>(entry >> 32) == hash &&
                    text(static_cast<Handle>(static_cast<quint32>(entry) - 1), 0) == key) {
                    taken = true;
                    break;
                }
            }
            if (taken)
                continue;
            table[slot] = (static_cast<quint64>(hash) << 32) | (static_cast<quint64>(h) + 1);
        }
        m_library.push_back(h);
    }
    std::vector<quint64>().swap(table);
    std::vector<Handle>().swap(merged);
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
    const double days = (column == 4 ? p.dates : p.times)[localOf(handle)];
    if (std::isnan(days))
        return {};
    qint64 dayCount = 0;
    qint64 ms = 0;
    const bool plain = splitDays(days, &dayCount, &ms);
    if (column == 4) {
        if (!plain) {
            QByteArray& odd = m_oddDate[days];
            if (odd.isNull())
                odd = tb::Formats::shortDate(tb::JetDate::toDateTime(days).date()).toUtf8();
            return odd;
        }
        auto it = m_dayText.constFind(dayCount);
        if (it == m_dayText.constEnd())
            it = m_dayText.insert(dayCount,
                                  tb::Formats::shortDate(tb::JetDate::toDateTime(days).date()).toUtf8());
        return *it;
    }
    if (!plain) {
        QByteArray& odd = m_oddTime[days];
        if (odd.isNull()) {
            const QTime t = tb::JetDate::toDateTime(days).time();
            odd =
                t.isValid() ? tb::Formats::mediumTime(QTime(t.hour(), t.minute())).toUtf8() : QByteArray("");
        }
        return odd;
    }
    const auto minute = static_cast<std::size_t>(ms / 60000);
    QByteArray& text = m_minuteText[minute];
    if (text.isNull())
        text = tb::Formats::mediumTime(QTime(int(minute / 60), int(minute % 60))).toUtf8();
    return text;
}

int PickListRows::compareRows(Handle a, Handle b, int column) const {
    return compareFolded(cell(a, column), cell(b, column), 0);
}

void PickListRows::sortByText(int column, bool descending) {
    if (column < 0 || column >= kColumns)
        return;
    struct Entry {
        quint64 key;
        quint32 pos; // place in the library's order, which settles equal texts
    };
    std::vector<Entry> entries(m_library.size());
    for (std::size_t i = 0; i < m_library.size(); ++i)
        entries[i] = {prefixKey(cell(m_library[i], column)), static_cast<quint32>(i)};
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        int cmp = 0;
        if (a.key != b.key)
            cmp = a.key < b.key ? -1 : 1;
        else
            cmp = compareFolded(cell(m_library[a.pos], column), cell(m_library[b.pos], column), 8);
        if (cmp == 0)
            return a.pos < b.pos;
        return descending ? cmp > 0 : cmp < 0;
    });
    m_sorted.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        m_sorted[i] = m_library[entries[i].pos];
    std::vector<Entry>().swap(entries);
    const std::vector<Handle>& order = m_sorted;
    if (m_searchText.isEmpty()) {
        m_shown = order;
        return;
    }
    m_shown.clear();
    for (const Handle h : order) {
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

void PickListRows::buildSearchForm() {
    std::size_t total = 0;
    std::size_t bytes = 0;
    for (const Part& p : m_parts) {
        total += p.starts.size();
        bytes += static_cast<std::size_t>(p.text.size());
    }
    m_folded = QByteArray();
    m_folded.reserve(static_cast<qsizetype>(bytes));
    m_foldedStarts.clear();
    m_foldedStarts.reserve(total + 1);
    for (std::size_t part = 0; part < m_parts.size(); ++part) {
        const Part& p = m_parts[part];
        for (quint32 local = 0; local < p.starts.size(); ++local) {
            m_foldedStarts.push_back(static_cast<quint32>(m_folded.size()));
            for (int c = 0; c < kTexts; ++c) {
                const QByteArrayView t = text(makeHandle(static_cast<int>(part), local), c);
                if (isAscii(t.data(), t.size())) {
                    const qsizetype at = m_folded.size();
                    m_folded.resize(at + t.size());
                    char* out = m_folded.data() + at;
                    for (qsizetype i = 0; i < t.size(); ++i) {
                        const auto ch = static_cast<unsigned char>(t[i]);
                        out[i] = ch < 0x20 || ch == 0x7f ? ' ' : static_cast<char>(fold(ch));
                    }
                } else {
                    m_folded.append(searchForm(QString::fromUtf8(t)));
                }
                m_folded.append(kTextEnd);
            }
        }
    }
    m_foldedStarts.push_back(static_cast<quint32>(m_folded.size()));
    m_folded.squeeze();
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
    if (m_foldedStarts.empty())
        buildSearchForm(); // made on the first search, kept until the next fill
    const std::size_t rows = m_foldedStarts.empty() ? 0 : m_foldedStarts.size() - 1;
    const char* base = m_folded.constData();

    if (!previous.isEmpty() && m_match.size() == rows && needle.contains(previous)) {
        // A longer text matches only rows the shorter one matched: look at those alone.
        for (std::size_t row = 0; row < rows; ++row) {
            if (!m_match[row])
                continue;
            const std::size_t begin = m_foldedStarts[row];
            const std::size_t end = m_foldedStarts[row + 1];
            m_match[row] = memmem(base + begin, end - begin, needle.constData(),
                                  static_cast<std::size_t>(needle.size())) != nullptr;
        }
    } else {
        m_match.assign(rows, false);
        const std::size_t size = static_cast<std::size_t>(m_folded.size());
        std::size_t at = 0;
        std::size_t row = 0;
        while (at < size) {
            const void* hit =
                memmem(base + at, size - at, needle.constData(), static_cast<std::size_t>(needle.size()));
            if (!hit)
                break;
            const std::size_t pos = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
            while (m_foldedStarts[row + 1] <= pos)
                ++row;
            m_match[row] = true;
            at = m_foldedStarts[row + 1]; // one match is enough for a row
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
                 (p.dates.capacity() + p.times.capacity()) * sizeof(double) + p.nameIsNull.capacity() / 8 +
                 p.byName.capacity() * sizeof(quint32);
    bytes += (m_library.capacity() + m_sorted.capacity() + m_shown.capacity()) * sizeof(Handle);
    bytes += static_cast<std::size_t>(m_folded.capacity()) + m_foldedStarts.capacity() * sizeof(quint32) +
             m_match.capacity() / 8;
    return bytes;
}
