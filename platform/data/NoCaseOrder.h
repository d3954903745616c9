#pragma once

#include <QByteArrayView>
#include <QtEndian>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace tb {

// The engine's case-insensitive text order (its NOCASE collation), the one order in which every list
// puts names in memory: the record set's sort, the pick list and the grouped report's keys. The lists
// read their rows in stored order and order them here instead of having the engine sort, so this order
// must be the engine's own, byte for byte:
// - Texts are UTF-8 bytes. The 26 ASCII capitals compare as small letters; every other byte as it is,
//   so other characters keep their case and accents and follow each other in code point order.
// - A zero byte that both texts hold at one place ends the comparison (the engine's comparison stops
//   there): "a\0z" and "A\0b" are alike, and what is left is the lengths.
// - Where one text is the other's beginning, the shorter comes first; alike texts of different lengths
//   (which only a zero byte allows) come shorter first too.
// The server orders its columns of this collation by the same rule (see PgTranslator); its texts hold no
// zero byte.
//
// So a text's place is decided by its significant bytes (up to and including its first zero byte, or
// all of it), folded, and then by its length. A sort keeps the first 24 folded significant bytes of each
// text as three numbers (an Entry): nearly every comparison is one of numbers, and the texts are read
// only where those agree.
class NoCaseOrder {
public:
    static constexpr qsizetype kKeyBytes = 24;
    // From this many entries on, a sort asked to use two threads sorts two halves at once and merges them.
    static constexpr std::size_t kInTwoFrom = 100'000;

    static unsigned char fold(unsigned char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
    }

    // How many bytes of the text the order looks at: up to and including the first zero byte.
    static qsizetype significant(QByteArrayView text) {
        const void* zero = text.isEmpty() ? nullptr : std::memchr(text.data(), 0, std::size_t(text.size()));
        return zero ? static_cast<const char*>(zero) - text.data() + 1 : text.size();
    }

    // -1, 0 or 1 as a comes before, with or after b.
    static int compare(QByteArrayView a, QByteArrayView b) {
        const qsizetype n = std::min(a.size(), b.size());
        const auto* x = reinterpret_cast<const unsigned char*>(a.data());
        const auto* y = reinterpret_cast<const unsigned char*>(b.data());
        // Bytes that are alike are alike folded too: a shared run without a zero byte (visits of one
        // visitor carry one name) is passed a word at a time.
        qsizetype i = 0;
        for (; i + 8 <= n; i += 8) {
            quint64 p, q;
            std::memcpy(&p, x + i, 8);
            std::memcpy(&q, y + i, 8);
            constexpr quint64 kEach = 0x0101010101010101ull;
            if (p != q || ((p - kEach) & ~p & (0x80 * kEach)) != 0)
                break;
        }
        for (; i < n; ++i) {
            if (x[i] == y[i]) {
                if (x[i] == 0)
                    break;
                continue;
            }
            const unsigned char p = fold(x[i]), q = fold(y[i]);
            if (p != q)
                return p < q ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }

    // Eight folded significant bytes from `from` as one number that orders as they do; zeros past the
    // significant bytes, so a text that ends there comes first. All eight are folded at once: a byte from
    // 'A' to 'Z' (and no byte of 0x80 or more) gets 0x20 added.
    static quint64 prefixWord(QByteArrayView text, qsizetype from) {
        return word(text.data(), significant(text), from);
    }

    // A hash that is alike for texts that compare alike (FNV-1a over the folded significant bytes, and
    // the length).
    static quint64 hash(QByteArrayView text) {
        const qsizetype n = significant(text);
        quint64 h = 14695981039346656037ull;
        for (qsizetype i = 0; i < n; ++i)
            h = (h ^ fold(static_cast<unsigned char>(text[i]))) * 1099511628211ull;
        return (h ^ static_cast<quint64>(text.size())) * 1099511628211ull;
    }

    // A text's place in a sort: its first 24 folded significant bytes as three numbers, and its index
    // (below 2^30). Packed to 28 bytes: a million of them are what a sort holds beside a list.
#pragma pack(push, 4)
    struct Entry {
        quint64 key[3];
        // The index in the low 30 bits; bit 31: the significant bytes go on past the key; bit 30: the text
        // holds a zero byte, so that where keys agree its length counts.
        quint32 tagged;

        quint32 index() const { return tagged & kIndexMask; }
        bool longer() const { return (tagged & kLonger) != 0; }
        bool cut() const { return (tagged & kCut) != 0; }
    };
#pragma pack(pop)
    static constexpr quint32 kIndexMask = (1u << 30) - 1;

    static Entry entry(QByteArrayView text, quint32 index) {
        return entryFrom(text, 0, index);
    }

    // -1, 0 or 1 as two texts compare, given their entries; the texts are read only where the entries
    // cannot tell.
    static int compare(const Entry& ea, QByteArrayView a, const Entry& eb, QByteArrayView b) {
        if (const int c = compareKeys(ea, eb))
            return c;
        if (ea.longer() || eb.longer())
            return compare(a, b);
        if (ea.cut() || eb.cut())
            return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
        return 0;
    }

    // Sorts entries by their texts in the given direction, equal texts by index (ascending either way),
    // and gives the indexes in that order. textOf(index) gives an entry's text; it is asked only for
    // texts whose first 24 bytes agree with another's. Texts alike in their first 24 bytes are keyed
    // again on their next 24 in their own place and sorted as numbers, level after level; a run of one
    // text throughout (one visitor's visits) is left in index order. With `inTwo`, a large sort runs in
    // two halves at once and merges them. The entries keep the keys of their texts.
    template <class TextOf>
    static std::vector<quint32> sort(std::vector<Entry>& entries, bool descending, const TextOf& textOf,
                                     bool inTwo) {
        std::vector<quint32> order;
        order.reserve(entries.size());
        Entry* begin = entries.data();
        Entry* end = begin + entries.size();
        if (!inTwo || entries.size() < kInTwoFrom || std::thread::hardware_concurrency() < 2) {
            sortFrom(begin, end, 0, descending, textOf);
            for (const Entry& e : entries)
                order.push_back(e.index());
            return order;
        }
        Entry* middle = begin + entries.size() / 2;
        std::thread second([&] { sortFrom(middle, end, 0, descending, textOf); });
        sortFrom(begin, middle, 0, descending, textOf);
        second.join();
        const auto before = [&](const Entry& a, const Entry& b) {
            const int c = compareEntries(a, b, textOf);
            if (c != 0)
                return descending ? c > 0 : c < 0;
            return a.index() < b.index();
        };
        const Entry *a = begin, *b = middle;
        while (a != middle && b != end)
            order.push_back(before(*b, *a) ? (b++)->index() : (a++)->index());
        for (; a != middle; ++a)
            order.push_back(a->index());
        for (; b != end; ++b)
            order.push_back(b->index());
        return order;
    }

    // Merges runs of ids, each in this order, into `out`: textOf(id) gives an id's text; equal texts
    // come in the order of the runs. Each run's next text is held with its entry, so most steps compare
    // numbers and each text is read once. With `inTwo`, a large merge runs in two halves at once: every
    // text before a pivot (the middle of the largest run) goes to the first half, each run split where
    // the pivot would stand. ahead(id) is told of an id a few places before its text is read, to fetch
    // its memory meanwhile.
    struct Run {
        const quint32* next = nullptr;
        const quint32* end = nullptr;
    };
    template <class TextOf, class Ahead>
    static void merge(const std::vector<Run>& runs, quint32* out, const TextOf& textOf, bool inTwo,
                      const Ahead& ahead) {
        std::size_t total = 0;
        for (const Run& run : runs)
            total += std::size_t(run.end - run.next);
        if (!inTwo || runs.size() < 2 || total < kInTwoFrom || std::thread::hardware_concurrency() < 2) {
            mergeRuns(runs, out, textOf, ahead);
            return;
        }
        const Run& largest = *std::max_element(runs.begin(), runs.end(), [](const Run& x, const Run& y) {
            return x.end - x.next < y.end - y.next;
        });
        const QByteArrayView pivot = textOf(largest.next[(largest.end - largest.next) / 2]);
        std::vector<Run> low = runs;
        std::vector<Run> high = runs;
        std::size_t lowCount = 0;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            // The first place in the run whose text is not before the pivot.
            const quint32* split = std::partition_point(
                runs[r].next, runs[r].end, [&](quint32 id) { return compare(textOf(id), pivot) < 0; });
            low[r].end = split;
            high[r].next = split;
            lowCount += std::size_t(split - runs[r].next);
        }
        std::thread first([&] { mergeRuns(low, out, textOf, ahead); });
        mergeRuns(high, out + lowCount, textOf, ahead);
        first.join();
    }

private:
    static constexpr quint32 kLonger = 1u << 31;
    static constexpr quint32 kCut = 1u << 30;

    static quint64 word(const char* text, qsizetype significantBytes, qsizetype from) {
        unsigned char bytes[8] = {};
        const qsizetype n = std::clamp<qsizetype>(significantBytes - from, 0, 8);
        if (n > 0)
            std::memcpy(bytes, text + from, static_cast<std::size_t>(n));
        quint64 w;
        std::memcpy(&w, bytes, 8);
        constexpr quint64 kEach = 0x0101010101010101ull;
        const quint64 low = w & (0x7f * kEach);
        const quint64 atLeastA = low + (0x80 - 'A') * kEach;  // top bit: the byte is 'A' or more
        const quint64 pastZ = low + (0x80 - 'Z' - 1) * kEach; // top bit: the byte is past 'Z'
        const quint64 upper = atLeastA & ~pastZ & ~w & (0x80 * kEach);
        w |= upper >> 2;
        return qFromBigEndian(w);
    }

    // The entry of the significant bytes from `from` on.
    static Entry entryFrom(QByteArrayView text, qsizetype from, quint32 index) {
        const qsizetype n = significant(text);
        return {{word(text.data(), n, from), word(text.data(), n, from + 8), word(text.data(), n, from + 16)},
                (index & kIndexMask) | (n - from > kKeyBytes ? kLonger : 0u) |
                    (n > 0 && text[n - 1] == 0 ? kCut : 0u)};
    }

    static int compareKeys(const Entry& a, const Entry& b) {
        for (int i = 0; i < 3; ++i) {
            if (a.key[i] != b.key[i])
                return a.key[i] < b.key[i] ? -1 : 1;
        }
        return 0;
    }

    template <class TextOf> static int compareEntries(const Entry& a, const Entry& b, const TextOf& textOf) {
        if (const int c = compareKeys(a, b))
            return c;
        if (((a.tagged | b.tagged) & (kLonger | kCut)) == 0)
            return 0;
        return compare(a, textOf(a.index()), b, textOf(b.index()));
    }

    // Whether two texts agree from `from` on: their significant bytes folded, and their lengths.
    static bool alikeFrom(QByteArrayView a, QByteArrayView b, qsizetype from) {
        if (a.size() != b.size())
            return false;
        const qsizetype n = significant(a);
        if (significant(b) != n)
            return false;
        for (qsizetype i = from; i < n; ++i) {
            if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i])))
                return false;
        }
        return true;
    }

    // Sorts [begin, end), whose texts agree in their first `from` significant bytes (and go on past
    // them), by the rest. On a level past the first the entries are keyed on that level's bytes in their
    // own place, and given back their common first-level key and flags once in order.
    template <class TextOf>
    static void sortFrom(Entry* begin, Entry* end, qsizetype from, bool descending, const TextOf& textOf) {
        if (end - begin < 2)
            return;
        // On a level past the first the run's entries share one key and come in index order: what is kept
        // of them to give back is that key and each entry's index and flags.
        quint64 shared[3] = {begin->key[0], begin->key[1], begin->key[2]};
        std::vector<quint32> tags;
        if (from > 0) {
            const QByteArrayView text = textOf(begin->index());
            bool same = true;
            for (const Entry* e = begin + 1; e < end && same; ++e)
                same = alikeFrom(textOf(e->index()), text, from);
            if (same)
                return;
            tags.reserve(std::size_t(end - begin));
            for (Entry* e = begin; e < end; ++e) {
                tags.push_back(e->tagged);
                *e = entryFrom(textOf(e->index()), from, e->index());
            }
        }
        std::sort(begin, end, [descending](const Entry& a, const Entry& b) {
            const int c = compareKeys(a, b);
            if (c != 0)
                return descending ? c > 0 : c < 0;
            return a.index() < b.index();
        });
        for (Entry* i = begin; i < end;) {
            Entry* j = i + 1;
            bool longer = i->longer();
            bool cut = i->cut();
            for (; j < end && compareKeys(*j, *i) == 0; ++j) {
                longer = longer || j->longer();
                cut = cut || j->cut();
            }
            if (j - i > 1 && longer) {
                sortFrom(i, j, from + kKeyBytes, descending, textOf);
            } else if (j - i > 1 && cut) {
                // Alike but for what follows a zero byte: the shorter first.
                std::stable_sort(i, j, [&](const Entry& a, const Entry& b) {
                    const qsizetype x = textOf(a.index()).size(), y = textOf(b.index()).size();
                    return descending ? x > y : x < y;
                });
            }
            i = j;
        }
        for (Entry* e = begin; from > 0 && e < end; ++e) {
            const auto tag =
                std::lower_bound(tags.begin(), tags.end(), e->index(),
                                 [](quint32 t, quint32 index) { return (t & kIndexMask) < index; });
            *e = {{shared[0], shared[1], shared[2]}, *tag};
        }
    }

    template <class TextOf, class Ahead>
    static void mergeRuns(std::vector<Run> runs, quint32* out, const TextOf& textOf, const Ahead& ahead) {
        constexpr std::ptrdiff_t kAhead = 8;
        struct Head {
            Entry entry{};
            QByteArrayView text;
        };
        std::vector<Head> heads(runs.size());
        const auto load = [&](std::size_t r) {
            if (runs[r].end - runs[r].next > kAhead)
                ahead(runs[r].next[kAhead]);
            if (runs[r].next < runs[r].end) {
                heads[r].text = textOf(*runs[r].next);
                heads[r].entry = entry(heads[r].text, 0);
            }
        };
        for (std::size_t r = 0; r < runs.size(); ++r)
            load(r);
        for (;;) {
            std::size_t best = runs.size();
            for (std::size_t r = 0; r < runs.size(); ++r) {
                if (runs[r].next >= runs[r].end)
                    continue;
                if (best == runs.size() ||
                    compare(heads[r].entry, heads[r].text, heads[best].entry, heads[best].text) < 0)
                    best = r;
            }
            if (best == runs.size())
                break;
            *out++ = *runs[best].next++;
            load(best);
        }
    }
};

} // namespace tb
