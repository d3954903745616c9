/*
 * Keeps a result set in memory as packed rows, and reads, merges, sorts and groups it. A filler
 * calls setFields() first and then, for each row, beginRow(), one add call per column and
 * endRow(), which moves the finished bytes from a scratch buffer into a chunk and notes their
 * place. Rows are reached through that table of places, so sorting rearranges the table and leaves
 * the bytes where they are. Cells have no fixed width: reaching one means decoding those before
 * it. Texts handed out as views point into the chunks and last only as long as these do.
 */
#include "data/Recordset.h"

#include "data/NoCaseOrder.h"

#include "core/Formats.h"
#include "core/JetDate.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <numeric>

#include <sys/mman.h>

namespace tb {

namespace {

// One cell is a tag byte and its payload. Short texts carry their length in the tag, so a typical
// visit row costs one byte of overhead per column.
enum Tag : unsigned char {
    // The other tags must stay below 0x80, because decode() tests the high bit first and takes any
    // byte that has it for a short text. A text of five bytes starts with 0x85.
    TagNull = 0x00,
    TagInt64 = 0x01,
    TagReal = 0x02,
    TagLongText = 0x03, // 4-byte length, then the UTF-8 bytes
    TagInt32 = 0x04,
    TagShortText = 0x80, // | length (0..127), then the UTF-8 bytes
};

// Capacities double from 4 KiB and reach 4 MiB after ten steps, so a small set stays small and a
// large one needs few chunks.
constexpr std::size_t kFirstChunk = 4 * 1024;
constexpr std::size_t kLargestChunk = 4 * 1024 * 1024;

// A chunk's memory. The large ones are mapped on their own, in huge pages where the system gives them on
// request: filling a million rows otherwise costs a page fault for every 4 KiB, and a chunk mapped on its
// own goes back to the system when it is freed.
constexpr std::size_t kHugePage = 2 * 1024 * 1024;

// The deleter remembers how the memory was got, since a mapping and a heap block are given back in
// different ways and munmap() needs the size.
struct ChunkFree {
    std::size_t mapped = 0; // the size of a mapping of its own; 0: from the heap
    void operator()(char* p) const {
        if (mapped)
            ::munmap(p, mapped);
        else
            std::free(p);
    }
};

using ChunkMemory = std::unique_ptr<char[], ChunkFree>;

ChunkMemory chunkMemory(std::size_t capacity) {
    // In the doubling series only the 2 MiB and 4 MiB chunks pass this test. A chunk sized for one
    // very long row is seldom a whole number of huge pages and then comes from the heap.
    if (capacity >= kHugePage && capacity % kHugePage == 0) {
        // Mapped a huge page larger than asked, so that a start on a huge page's boundary is in it.
        const std::size_t span = capacity + kHugePage;
        void* area = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area != MAP_FAILED) {
            const auto base = reinterpret_cast<std::uintptr_t>(area);
            // Rounds up to the next huge page boundary. For 4 MiB mapped at address 3 MiB the span
            // is 3 to 9 MiB and the start is 4 MiB; the megabyte before it and the one after 8 MiB
            // are unmapped.
            const std::uintptr_t start = (base + kHugePage - 1) & ~(kHugePage - 1);
            if (start > base)
                ::munmap(area, start - base);
            if (const std::size_t tail = base + span - (start + capacity))
                ::munmap(reinterpret_cast<void*>(start + capacity), tail);
#ifdef MADV_HUGEPAGE
            ::madvise(reinterpret_cast<void*>(start), capacity, MADV_HUGEPAGE);
#endif
            // Only the aligned middle is still mapped, so the deleter gets `capacity`, not `span`.
            return ChunkMemory(reinterpret_cast<char*>(start), ChunkFree{capacity});
        }
    }
    // A failed mapping ends up here as well, so it is an error only when the heap has no room
    // either.
    void* p = std::malloc(capacity);
    if (!p)
        throw std::bad_alloc();
    return ChunkMemory(static_cast<char*>(p), ChunkFree{});
}

// Rows are appended to chunks that never move once written; a chunk never reallocates, so a million rows
// never need twice their size while a buffer grows.
struct Chunk {
    ChunkMemory data;
    std::size_t capacity = 0;
    // Bytes taken from the front; the next row starts here.
    std::size_t used = 0;
};

// A chunk's index rather than a pointer: takeRows() can then move rows to another set by adding a
// fixed number to it.
struct RowRef {
    std::uint32_t chunk;
    std::uint32_t offset;
};

enum class CellKind { Null, Integer, Real, Text };

// The text is neither owned nor closed by a zero: it points into a chunk, and `bytes` is its only
// end.
struct Cell {
    CellKind kind = CellKind::Null;
    qint64 integer = 0;
    double real = 0;
    const char* text = nullptr;
    int bytes = 0;
};

// Gives the position just behind the cell; with a null `cell` it only steps over. Nothing in the
// bytes marks the end of a row, so it may be called at most once per field, and endRow() sees to
// it that each row has that many cells.
const char* decode(const char* p, Cell* cell) {
    const auto tag = static_cast<unsigned char>(*p++);
    if (tag & TagShortText) {
        if (cell) {
            cell->kind = CellKind::Text;
            cell->text = p;
            cell->bytes = tag & 0x7f;
        }
        return p + (tag & 0x7f);
    }
    switch (tag) {
    case TagInt64:
        if (cell) {
            cell->kind = CellKind::Integer;
            // Payloads follow one another without padding, so a number may lie at any address and
            // has to be copied out rather than read through a cast pointer.
            std::memcpy(&cell->integer, p, 8);
        }
        return p + 8;
    case TagInt32:
        if (cell) {
            std::int32_t v;
            std::memcpy(&v, p, 4);
            cell->kind = CellKind::Integer;
            // Widened here, so that readers know one kind of integer whatever size it was stored
            // in.
            cell->integer = v;
        }
        return p + 4;
    case TagReal:
        if (cell) {
            cell->kind = CellKind::Real;
            std::memcpy(&cell->real, p, 8);
        }
        return p + 8;
    case TagLongText: {
        std::uint32_t n;
        std::memcpy(&n, p, 4);
        if (cell) {
            cell->kind = CellKind::Text;
            cell->text = p + 4;
            cell->bytes = static_cast<int>(n);
        }
        return p + 4 + n;
    }
    // A null comes through here: it has no payload, and `p` is already past its tag.
    default:
        if (cell)
            cell->kind = CellKind::Null;
        return p;
    }
}

// Orders cells for grouping: nulls, then numbers by value, then texts by their bytes (UTF-8 keeps the
// order of the characters' code points).
int compareCells(const Cell& a, const Cell& b) {
    // The rank decides between kinds before any value is looked at, so a number comes before every
    // text, "1" included.
    auto rank = [](const Cell& c) {
        switch (c.kind) {
        case CellKind::Null:
            return 0;
        case CellKind::Integer:
        case CellKind::Real:
            return 1;
        case CellKind::Text:
            return 2;
        }
        return 0;
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 1) {
        // Two integers are compared as integers, because a double cannot tell apart all values
        // beyond 2^53.
        if (a.kind == CellKind::Integer && b.kind == CellKind::Integer)
            return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
        // A mixed pair is compared as doubles: 1 and 1.0 are equal and fall into one group.
        const double x = a.kind == CellKind::Integer ? double(a.integer) : a.real;
        const double y = b.kind == CellKind::Integer ? double(b.integer) : b.real;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ra == 2) {
        // The common length is compared first, and if it is equal the shorter text comes first:
        // "ab" before "abc".
        const int n = std::min(a.bytes, b.bytes);
        const int c = n > 0 ? std::memcmp(a.text, b.text, static_cast<std::size_t>(n)) : 0;
        if (c != 0)
            return c < 0 ? -1 : 1;
        return a.bytes < b.bytes ? -1 : (a.bytes > b.bytes ? 1 : 0);
    }
    return 0;
}

} // namespace

struct Recordset::Impl {
    bool open = true;
    QStringList names;
    std::vector<bool> isDateTime;
    std::vector<Chunk> chunks;
    // The order of this table is the order of the rows; the chunks keep the order in which the
    // bytes arrived.
    std::vector<RowRef> rows;
    std::string scratch; // the row being built
    // Counts surplus cells too, which is how endRow() knows that there is something to cut.
    int cellsInRow = 0;
    // From 0 to count(); equal to count() it stands behind the last row.
    int position = 0;
    std::vector<QString> chapterNames;
    // Runs parallel to chapterNames. A row's list may be shorter than the set, and an entry may be
    // null.
    std::vector<std::vector<std::unique_ptr<Recordset>>> chapters; // [chapter][row]

    // A closed set counts as empty, which makes the range checks elsewhere refuse every row.
    int count() const { return open ? static_cast<int>(rows.size()) : 0; }

    const char* rowStart(int row) const {
        const RowRef& ref = rows[static_cast<std::size_t>(row)];
        return chunks[ref.chunk].data.get() + ref.offset;
    }

    // Leaves `out` untouched when it gives false. The cost grows with the column's number, so a
    // reader of whole rows does better with cellViews().
    bool cell(int row, int column, Cell* out) const {
        if (!open || row < 0 || row >= count() || column < 0 || column >= names.size())
            return false;
        const char* p = rowStart(row);
        for (int c = 0; c < column; ++c)
            p = decode(p, nullptr);
        decode(p, out);
        return true;
    }

    // The bytes of one cell as stored, to copy it into another set unchanged.
    std::pair<const char*, std::size_t> rawCell(int row, int column) const {
        // No range check here or in rawRow(): the caller must pass a row and column that exist.
        const char* p = rowStart(row);
        for (int c = 0; c < column; ++c)
            p = decode(p, nullptr);
        const char* end = decode(p, nullptr);
        return {p, static_cast<std::size_t>(end - p)};
    }

    std::pair<const char*, std::size_t> rawRow(int row) const {
        const char* p = rowStart(row);
        const char* end = p;
        for (int c = 0; c < names.size(); ++c)
            end = decode(end, nullptr);
        return {p, static_cast<std::size_t>(end - p)};
    }

    void appendRaw(const char* bytes, std::size_t size) {
        // A row is not split between chunks. When it does not fit, the rest of the last chunk
        // stays unused and a new chunk is begun.
        if (chunks.empty() || chunks.back().capacity - chunks.back().used < size) {
            std::size_t capacity =
                chunks.empty() ? kFirstChunk : std::min(chunks.back().capacity * 2, kLargestChunk);
            // After a first chunk of 4096 bytes, a row of 10000 gets a chunk of 10000, since the
            // doubled 8192 would be too small.
            capacity = std::max(capacity, size);
            Chunk chunk;
            chunk.data = chunkMemory(capacity);
            chunk.capacity = capacity;
            chunks.push_back(std::move(chunk));
        }
        Chunk& chunk = chunks.back();
        // A set without fields has rows of no bytes; they are still entered in the table and
        // counted.
        if (size > 0)
            std::memcpy(chunk.data.get() + chunk.used, bytes, size);
        // Noted before `used` moves on, so the offset is the row's first byte.
        rows.push_back(
            RowRef{static_cast<std::uint32_t>(chunks.size() - 1), static_cast<std::uint32_t>(chunk.used)});
        chunk.used += size;
    }

    QVariant toVariant(const Cell& c, int column) const {
        // The flag changes how numbers are read, nothing else: a text stored in a date column
        // comes out as the text it is.
        const bool date =
            column < static_cast<int>(isDateTime.size()) && isDateTime[static_cast<std::size_t>(column)];
        switch (c.kind) {
        case CellKind::Null:
            return QVariant();
        case CellKind::Integer:
            return date ? QVariant(JetDate::toDateTime(double(c.integer))) : QVariant(c.integer);
        case CellKind::Real:
            return date ? QVariant(JetDate::toDateTime(c.real)) : QVariant(c.real);
        case CellKind::Text:
            return QVariant(QString::fromUtf8(c.text, c.bytes));
        }
        return QVariant();
    }

    const Recordset* chapterOf(int row, const QString& name) const {
        if (!open || row < 0 || row >= count())
            return nullptr;
        for (std::size_t i = 0; i < chapterNames.size(); ++i) {
            if (chapterNames[i].compare(name, Qt::CaseInsensitive) == 0) {
                const auto& perRow = chapters[i];
                // A row beyond the end of the chapter's list has no child, and the caller gets a
                // null pointer just as for an unknown name.
                return static_cast<std::size_t>(row) < perRow.size()
                           ? perRow[static_cast<std::size_t>(row)].get()
                           : nullptr;
            }
        }
        return nullptr;
    }
};

Recordset::Recordset() : d(std::make_unique<Impl>()) {}

Recordset::~Recordset() = default;

bool Recordset::isOpen() const {
    return d->open;
}

bool Recordset::Eof() const {
    // True at once for an empty or closed set, as both count 0 rows.
    return d->position >= d->count();
}

bool Recordset::Bof() const {
    // Says that there are no rows; it does not follow the cursor, so on a filled set it is false
    // even on the first row.
    return d->count() == 0;
}

void Recordset::MoveFirst() {
    d->position = 0;
}

void Recordset::MoveNext() {
    // Stops one place behind the last row, where field() gives null values; further calls change
    // nothing.
    if (d->position < d->count())
        ++d->position;
}

int Recordset::AbsolutePosition() const {
    // Counted from 0, and equal to RecordCount() once the cursor is behind the last row.
    return std::min(d->position, d->count());
}

int Recordset::RecordCount() const {
    return d->count();
}

bool Recordset::Close() {
    // A second call changes nothing and says so by its result.
    if (!d->open)
        return false;
    // Give the memory back at once: a closed list of a million visits must not linger. Chapters handed
    // out earlier stay valid objects, closed too, so a reader that kept one reads nulls and never crashes.
    auto fresh = std::make_unique<Impl>();
    fresh->open = false;
    for (auto& perRow : d->chapters) {
        for (auto& child : perRow) {
            if (child)
                child->Close();
        }
    }
    fresh->chapters = std::move(d->chapters);
    // The old chunks are freed here, and with them the bytes behind any text pointer that
    // cellViews() gave out.
    d = std::move(fresh);
    return true;
}

int Recordset::fieldCount() const {
    return d->open ? static_cast<int>(d->names.size()) : 0;
}

QString Recordset::fieldName(int column) const {
    if (!d->open || column < 0 || column >= d->names.size())
        return {};
    return d->names.at(column);
}

int Recordset::fieldIndex(const QString& name) const {
    if (!d->open)
        return -1;
    // With two fields of the same name the first one is found; the other can be read by its number
    // only.
    for (int i = 0; i < d->names.size(); ++i) {
        if (d->names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Recordset::field(const QString& name) const {
    // An unknown name gives -1, which value() answers with a null, so a misspelt name looks like
    // an empty cell.
    return field(fieldIndex(name));
}

QVariant Recordset::field(int column) const {
    return value(d->position, column);
}

QVariant Recordset::value(int row, int column) const {
    Cell c;
    // A null cell and a place outside the set both come back as an empty QVariant; a caller that
    // must tell them apart has to check the range itself.
    if (!d->cell(row, column, &c))
        return QVariant();
    return d->toVariant(c, column);
}

QString Recordset::text(int row, int column) const {
    Cell c;
    if (!d->cell(row, column, &c))
        return {};
    // Texts, the common case, are converted directly and spared the way through a QVariant.
    if (c.kind == CellKind::Text)
        return QString::fromUtf8(c.text, c.bytes);
    return Formats::defaultText(d->toVariant(c, column));
}

int Recordset::cellViews(int row, CellView* out, int count) const {
    // Gives the number of views filled, which can be less than asked for; entries beyond it keep
    // what they held.
    if (!d->open || row < 0 || row >= d->count() || !out || count <= 0)
        return 0;
    const int n = std::min(count, static_cast<int>(d->names.size()));
    // A sorted set's rows lie all over its chunks, and a fill reads them in order: ask for a row a few
    // places ahead now, so that its bytes are in the cache by the time they are read.
    constexpr int kAhead = 8;
    if (row + kAhead < d->count()) {
        const char* next = d->rowStart(row + kAhead);
        // Asks for the first 256 bytes in steps of 64. Reaching past the end of a short row does
        // no harm, as a prefetch is a hint and does not fault.
        for (int line = 0; line < 4; ++line)
            __builtin_prefetch(next + line * 64);
    }
    const char* p = d->rowStart(row);
    for (int c = 0; c < n; ++c) {
        Cell cell;
        // Goes on from where the last cell ended, so the row is walked once; asking value() for
        // each column would start at the front every time.
        p = decode(p, &cell);
        CellView& view = out[c];
        switch (cell.kind) {
        case CellKind::Null:
            view = CellView{};
            break;
        case CellKind::Integer:
            // A date comes as its plain number here; isDateTimeField() tells the caller which
            // columns to convert.
            view = CellView{CellView::Kind::Integer, cell.integer, 0, nullptr, 0};
            break;
        case CellKind::Real:
            view = CellView{CellView::Kind::Real, 0, cell.real, nullptr, 0};
            break;
        case CellKind::Text:
            view = CellView{CellView::Kind::Text, 0, 0, cell.text, cell.bytes};
            break;
        }
    }
    return n;
}

bool Recordset::isDateTimeField(int column) const {
    return d->open && column >= 0 && column < static_cast<int>(d->isDateTime.size()) &&
           d->isDateTime[static_cast<std::size_t>(column)];
}

const Recordset* Recordset::chapter(const QString& name) const {
    return d->chapterOf(d->position, name);
}

const Recordset* Recordset::chapter(int row, const QString& name) const {
    return d->chapterOf(row, name);
}

void Recordset::setFields(const QStringList& names, const std::vector<bool>& isDateTime) {
    // Must come before the first row: endRow() fits rows to this number of names, and a longer
    // list set later would make decode() run past the rows already stored.
    d->names = names;
    d->isDateTime = isDateTime;
    // Missing flags count as not a date and surplus ones are cut, so each column has exactly one.
    d->isDateTime.resize(static_cast<std::size_t>(names.size()), false);
}

void Recordset::beginRow() {
    // Also throws away a row that was begun but not ended.
    d->scratch.clear();
    d->cellsInRow = 0;
}

void Recordset::addNull() {
    d->scratch.push_back(static_cast<char>(TagNull));
    ++d->cellsInRow;
}

void Recordset::addInteger(qint64 v) {
    // Most numbers fit in 32 bits and take five bytes with their tag instead of nine.
    if (v >= INT32_MIN && v <= INT32_MAX) {
        const auto small = static_cast<std::int32_t>(v);
        d->scratch.push_back(static_cast<char>(TagInt32));
        d->scratch.append(reinterpret_cast<const char*>(&small), 4);
    } else {
        d->scratch.push_back(static_cast<char>(TagInt64));
        d->scratch.append(reinterpret_cast<const char*>(&v), 8);
    }
    ++d->cellsInRow;
}

void Recordset::addReal(double v) {
    d->scratch.push_back(static_cast<char>(TagReal));
    d->scratch.append(reinterpret_cast<const char*>(&v), 8);
    ++d->cellsInRow;
}

void Recordset::addText(const char* utf8, int bytes) {
    if (bytes < 0)
        bytes = 0;
    // The length has to fit beside the high bit: 127 bytes still cost one byte extra (tag 0xFF),
    // 128 cost five.
    if (bytes < 128) {
        d->scratch.push_back(static_cast<char>(TagShortText | bytes));
    } else {
        const auto n = static_cast<std::uint32_t>(bytes);
        d->scratch.push_back(static_cast<char>(TagLongText));
        d->scratch.append(reinterpret_cast<const char*>(&n), 4);
    }
    // With no bytes the pointer is not touched, so it may be null.
    if (bytes > 0)
        d->scratch.append(utf8, static_cast<std::size_t>(bytes));
    ++d->cellsInRow;
}

void Recordset::addText(const QString& v) {
    // The stored length counts UTF-8 bytes, not characters: "é" takes two.
    const QByteArray utf8 = v.toUtf8();
    addText(utf8.constData(), static_cast<int>(utf8.size()));
}

void Recordset::endRow() {
    // A row always has every field: missing cells are null, surplus cells are dropped, so reading a cell
    // never runs past its row.
    const int fields = static_cast<int>(d->names.size());
    // With three fields and five cells added, three are stepped over and the row is cut at that
    // point.
    if (d->cellsInRow > fields) {
        const char* p = d->scratch.data();
        for (int c = 0; c < fields; ++c)
            p = decode(p, nullptr);
        d->scratch.resize(static_cast<std::size_t>(p - d->scratch.data()));
    }
    for (int c = d->cellsInRow; c < fields; ++c)
        d->scratch.push_back(static_cast<char>(TagNull));
    // Only now does the row become part of the set; until here readers do not see it.
    d->appendRaw(d->scratch.data(), d->scratch.size());
    d->scratch.clear();
    d->cellsInRow = 0;
}

bool Recordset::takeRows(Recordset& other) {
    Impl& from = *other.d;
    // Both sets must have equal names, in case too, and equal date flags, or the same bytes would
    // mean something else here. Chapters are tied to row numbers, so sets with chapters are
    // refused. On false neither set has changed.
    if (&other == this || !d->open || !from.open || from.names != d->names ||
        from.isDateTime != d->isDateTime || !d->chapters.empty() || !from.chapters.empty())
        return false;
    // Taken before any chunk is added. With three chunks here, the other set's chunk 0 becomes
    // chunk 3.
    const auto base = static_cast<std::uint32_t>(d->chunks.size());
    d->rows.reserve(d->rows.size() + from.rows.size());
    for (const RowRef& ref : from.rows)
        d->rows.push_back(RowRef{ref.chunk + base, ref.offset});
    for (Chunk& chunk : from.chunks)
        d->chunks.push_back(std::move(chunk));
    // The moved chunks no longer hold memory, so they must go before the other set is used again.
    // It stays open with its fields and can be filled anew.
    from.chunks.clear();
    from.rows.clear();
    from.position = 0;
    return true;
}

void Recordset::addChapter(const QString& name, std::vector<std::unique_ptr<Recordset>> perRow) {
    // Entry r of the list belongs to row r, and the set owns the children from here on.
    d->chapterNames.push_back(name);
    d->chapters.push_back(std::move(perRow));
}

std::size_t Recordset::memoryBytes() const {
    // Counts what is reserved rather than what is used, chapters included; field names and the
    // chapter lists themselves are left out.
    std::size_t total = sizeof(Impl) + d->rows.capacity() * sizeof(RowRef) + d->scratch.capacity();
    for (const Chunk& chunk : d->chunks)
        total += chunk.capacity;
    for (const auto& perRow : d->chapters) {
        for (const auto& child : perRow)
            total += child ? child->memoryBytes() : 0;
    }
    return total;
}

bool Recordset::sortBy(int column, TextOrder order) {
    Impl& in = *d;
    if (!in.open || column < 0 || column >= static_cast<int>(in.names.size()))
        return false;
    const std::size_t n = in.rows.size();
    // Row numbers given to NoCaseOrder must fit its mask; a larger set is refused before anything
    // is moved.
    if (n > NoCaseOrder::kIndexMask)
        return false;

    // Nulls come first and numbers next, each in the order read; texts last. Every group is sorted on its
    // own, the texts (nearly every row) in the engine's NOCASE order by compact keys, or byte by byte.
    std::vector<std::uint32_t> nulls;
    // These cells point into the chunks, so no text is copied for the sort.
    std::vector<std::pair<Cell, std::uint32_t>> numbers;
    std::vector<NoCaseOrder::Entry> noCase;
    std::vector<std::pair<Cell, std::uint32_t>> binary;
    if (order == TextOrder::NoCase)
        noCase.reserve(n);
    for (std::size_t r = 0; r < n; ++r) {
        Cell cell;
        in.cell(static_cast<int>(r), column, &cell);
        const auto row = static_cast<std::uint32_t>(r);
        switch (cell.kind) {
        case CellKind::Null:
            nulls.push_back(row);
            break;
        case CellKind::Integer:
        case CellKind::Real:
            numbers.emplace_back(cell, row);
            break;
        case CellKind::Text:
            // One of the two text lists stays empty, which is why both can simply be appended
            // further down.
            if (order == TextOrder::NoCase)
                noCase.push_back(NoCaseOrder::entry(QByteArrayView(cell.text, cell.bytes), row));
            else
                binary.emplace_back(cell, row);
            break;
        }
    }
    // The row number settles every tie, so an unstable sort gives the stable order.
    const auto byCell = [](const auto& a, const auto& b) {
        const int c = compareCells(a.first, b.first);
        return c != 0 ? c < 0 : a.second < b.second;
    };
    std::sort(numbers.begin(), numbers.end(), byCell);
    std::sort(binary.begin(), binary.end(), byCell);
    const std::vector<std::uint32_t> texts = NoCaseOrder::sort(
        noCase, false,
        [&in, column](std::uint32_t row) {
            // Looks the text up by its row number in the old order, so the row table must not be
            // changed before this sort is done.
            Cell cell;
            in.cell(static_cast<int>(row), column, &cell);
            return QByteArrayView(cell.text, cell.bytes);
        },
        true);
    // Swapping with an empty vector gives the memory back at once; clear() would keep it while the
    // next lists are built.
    std::vector<NoCaseOrder::Entry>().swap(noCase);

    // Holds, for each new place, the old row number. Sorted by bytes, the rows "b", null, "A" give
    // 1, 2, 0.
    std::vector<std::uint32_t> sorted;
    sorted.reserve(n);
    sorted.insert(sorted.end(), nulls.begin(), nulls.end());
    for (const auto& number : numbers)
        sorted.push_back(number.second);
    sorted.insert(sorted.end(), texts.begin(), texts.end());
    for (const auto& text : binary)
        sorted.push_back(text.second);

    // Built beside the old table, because writing in place would overwrite entries that are still
    // to be read.
    std::vector<RowRef> rows(n);
    for (std::size_t i = 0; i < n; ++i)
        rows[i] = in.rows[sorted[i]];
    in.rows = std::move(rows);
    for (auto& perRow : in.chapters) {
        if (perRow.size() != n)
            continue; // a chapter list that does not cover every row has no order to follow
        std::vector<std::unique_ptr<Recordset>> moved(n);
        // Each old row number occurs once in `sorted`, so no child is moved twice and every row
        // keeps its own.
        for (std::size_t i = 0; i < n; ++i)
            moved[i] = std::move(perRow[sorted[i]]);
        perRow = std::move(moved);
    }
    // The row under the cursor is now another one, so reading starts over at the first.
    in.position = 0;
    return true;
}

std::unique_ptr<Recordset> Recordset::groupBy(const Recordset& inner, int column,
                                              const QString& chapterName) {
    const Impl& in = *inner.d;
    auto parent = std::make_unique<Recordset>();
    // A closed set has no names left, so it ends here too and the caller gets a null pointer.
    if (column < 0 || column >= static_cast<int>(in.names.size()))
        return nullptr;
    parent->setFields(QStringList{in.names.at(column)}, {in.isDateTime[static_cast<std::size_t>(column)]});

    const int n = in.count();
    // Each key is decoded once, instead of walking the row again for every comparison of the sort.
    std::vector<Cell> keys(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r)
        in.cell(r, column, &keys[static_cast<std::size_t>(r)]);
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Stable, so each group keeps the inner order of its rows.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return compareCells(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)]) < 0;
    });

    std::vector<std::unique_ptr<Recordset>> children;
    // Each round takes one run of equal keys. The values 2, 1, 2 are ordered as rows 1, 0, 2 and
    // give two groups: 1 with one row, then 2 with two.
    for (std::size_t i = 0; i < order.size();) {
        const int first = order[i];
        // The key is copied as stored in the group's first row, so where 1 and 1.0 fall together
        // the parent shows the one read first.
        const auto raw = in.rawCell(first, column);
        parent->d->appendRaw(raw.first, raw.second);
        auto child = std::make_unique<Recordset>();
        child->setFields(in.names, in.isDateTime);
        std::size_t j = i;
        // Texts must match byte for byte here: "Ann" and "ann" form two groups, whatever order
        // sortBy() may have given them.
        while (j < order.size() && compareCells(keys[static_cast<std::size_t>(order[j])],
                                                keys[static_cast<std::size_t>(first)]) == 0) {
            const auto row = in.rawRow(order[j]);
            // Rows are copied, so the children do not depend on the inner set, which can be closed
            // afterwards.
            child->d->appendRaw(row.first, row.second);
            ++j;
        }
        // One child for each parent row, in the same order: this is what ties a group to its rows.
        children.push_back(std::move(child));
        i = j;
    }
    parent->addChapter(chapterName, std::move(children));
    return parent;
}

} // namespace tb
