#include "common/PickListRows.h"

#include "core/Formats.h"
#include "core/JetDate.h"
#include "data/NoCaseOrder.h"

#include <QString>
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

// Rows whose sort keys a fill holds at once, over all parts of the read (14 MiB of keys).
constexpr quint32 kSortKeysAtOnce = 1u << 19;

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
    std::vector<tb::NoCaseOrder::Entry> entries;
    entries.reserve(std::min(rows, runRows));
    const auto nameOf = [&](quint32 local) { return text(makeHandle(part, local), 2); };
    for (quint32 first = 0; first < rows; first += runRows) {
        entries.clear();
        for (quint32 i = first; i < rows && i - first < runRows; ++i) {
            if (p.nameIsNull[i])
                p.nullNames.push_back(i);
            else
                entries.push_back(tb::NoCaseOrder::entry(nameOf(i), i));
        }
        // One thread: the parts sort side by side already.
        for (const quint32 local : tb::NoCaseOrder::sort(entries, false, nameOf, false))
            p.byName.push_back(makeHandle(part, local));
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
    // order that equal names keep; a large list is merged in two halves at once.
    std::vector<tb::NoCaseOrder::Run> runs;
    for (Part& p : m_parts) {
        std::size_t begin = 0;
        for (const std::size_t end : p.runEnds) {
            runs.push_back({p.byName.data() + begin, p.byName.data() + end});
            begin = end;
        }
    }
    tb::NoCaseOrder::merge(
        runs, out, [this](Handle h) { return text(h, 2); }, true,
        [this](Handle h) {
            // The rows come in name order, all over their parts: their memory is asked for ahead of time.
            const Part& p = m_parts[static_cast<std::size_t>(partOf(h))];
            const char* row = p.text.constData() + p.starts[localOf(h)];
            __builtin_prefetch(row);
            __builtin_prefetch(row + 64);
        });
    for (Part& p : m_parts) {
        std::vector<Handle>().swap(p.byName);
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
    std::vector<tb::NoCaseOrder::Entry> entries;
    entries.reserve(m_library.size());
    for (std::size_t part = 0; part < m_parts.size(); ++part) {
        for (quint32 local = 0; local < m_parts[part].starts.size(); ++local) {
            const quint32 place = placeOf[m_partBase[part] + local];
            if (place != kNotListed)
                entries.push_back(
                    tb::NoCaseOrder::entry(cell(makeHandle(static_cast<int>(part), local), column), place));
        }
    }
    std::vector<quint32>().swap(placeOf);
    // Two threads for the texts; a date or time cell is made on its first showing, on this thread alone.
    const std::vector<quint32> order = tb::NoCaseOrder::sort(
        entries, descending, [&](quint32 pos) { return cell(m_library[pos], column); }, column < kTexts);
    std::vector<tb::NoCaseOrder::Entry>().swap(entries);
    m_sorted.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        m_sorted[i] = m_library[order[i]];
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
            out[i] = c < 0x20 || c == 0x7f
                         ? ' '
                         : static_cast<char>(tb::NoCaseOrder::fold(static_cast<unsigned char>(c)));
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
                    out[i] = ch < 0x20 || ch == 0x7f ? ' ' : static_cast<char>(tb::NoCaseOrder::fold(ch));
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
