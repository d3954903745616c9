/*
 * Builds a placeable metafile in memory and saves it. Each drawing or state call packs its
 * parameters in file order and hands them to record(), which appends them to m_records. The create
 * calls also return the slot number a reader will give the object, to be used for selecting and
 * deleting it. data() puts the headers and the end record around what has been collected, without
 * changing it.
 */
#include "widgets/WmfWriter.h"

#include "widgets/Cp1252.h"

#include <QSaveFile>

#include <algorithm>

namespace tb {

namespace {

// Record functions of the file format.
enum : quint16 {
    kEof = 0x0000,
    kSetBkColor = 0x0201,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSetTextAlign = 0x012E,
    kSetTextColor = 0x0209,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kTextOut = 0x0521,
    kExtTextOut = 0x0A32,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kPolyPolygon = 0x0538,
    kRectangle = 0x041B,
    kRoundRect = 0x061C,
    kEllipse = 0x0418,
    kCreatePen = 0x02FA,
    kCreateBrush = 0x02FC,
    kCreateFont = 0x02FB,
    kSelectObject = 0x012D,
    kDeleteObject = 0x01F0,
};

// Writes the low 16 bits, low byte first: -1 becomes FF FF. Counts up to 65535 keep their bits,
// but larger values wrap, so 70000 is written as 4464.
void put16(QByteArray& b, int v) {
    const auto u = static_cast<quint16>(static_cast<qint16>(v));
    b.append(static_cast<char>(u & 0xFF));
    b.append(static_cast<char>(u >> 8));
}

void put32(QByteArray& b, quint32 v) {
    put16(b, static_cast<int>(v & 0xFFFF));
    put16(b, static_cast<int>(v >> 16));
}

// Red goes in the lowest byte: (255, 128, 0) becomes 0x000080FF. Alpha is dropped.
quint32 colorRef(const QColor& c) {
    return static_cast<quint32>(c.red()) | (static_cast<quint32>(c.green()) << 8) |
           (static_cast<quint32>(c.blue()) << 16);
}

// Points are stored x first, unlike the positions in the other records, which put y first.
void putPoints(QByteArray& b, const QPolygon& points) {
    for (const QPoint& p : points) {
        put16(b, p.x());
        put16(b, p.y());
    }
}

// Strings are stored as bytes padded to a whole number of 16-bit words.
void putString(QByteArray& b, const QByteArray& s) {
    // The padding is not part of the string, so callers write s.size() themselves as the count.
    b.append(s);
    if (s.size() % 2 != 0)
        b.append('\0');
}

// The rectangle records give the right and bottom edges as the first coordinates outside the shape.
void putRect(QByteArray& b, const QRect& r) {
    // QRect(10, 20, 30, 40) is stored as 60, 40, 20, 10. QRect's own bottom() and right() would
    // give 59 and 39, one unit short.
    put16(b, r.top() + r.height());
    put16(b, r.left() + r.width());
    put16(b, r.top());
    put16(b, r.left());
}

} // namespace

// Both values go into the placeable header only; the window records are written just by
// setWindowOrg() and setWindowExt().
WmfWriter::WmfWriter(const QRect& bounds, int unitsPerInch)
    : m_bounds(bounds), m_unitsPerInch(unitsPerInch) {}

// The size counts 16-bit words and includes the three of the record's own header, so 4 bytes of
// parameters make 5 words. Odd parameters are padded, as the next record must start on a whole
// word.
void WmfWriter::record(quint16 function, const QByteArray& params) {
    const quint32 words = 3 + static_cast<quint32>((params.size() + 1) / 2);
    put32(m_records, words);
    put16(m_records, function);
    m_records.append(params);
    if (params.size() % 2 != 0)
        m_records.append('\0');
    // The standard header states the size of the largest record.
    m_maxRecordWords = std::max(m_maxRecordWords, words);
}

// Must number objects as a reader does, lowest free slot first: with 0, 1 and 2 in use, deleting 1
// makes the next object 1 again. m_slots doesn't shrink, so its size is the number of slots the
// file needs.
int WmfWriter::allocateSlot() {
    const auto free = std::find(m_slots.begin(), m_slots.end(), false);
    if (free != m_slots.end()) {
        *free = true;
        return static_cast<int>(free - m_slots.begin());
    }
    m_slots.push_back(true);
    return static_cast<int>(m_slots.size()) - 1;
}

void WmfWriter::setWindowOrg(const QPoint& org) {
    QByteArray b;
    put16(b, org.y());
    put16(b, org.x());
    record(kSetWindowOrg, b);
}

void WmfWriter::setWindowExt(const QSize& ext) {
    QByteArray b;
    put16(b, ext.height());
    put16(b, ext.width());
    record(kSetWindowExt, b);
}

void WmfWriter::setMapMode(int mode) {
    QByteArray b;
    put16(b, mode);
    record(kSetMapMode, b);
}

// The returned number is valid for selectObject() until the pen is deleted. The width is written
// as a point whose y is 0.
int WmfWriter::createPen(PenStyle style, int width, const QColor& color) {
    QByteArray b;
    put16(b, style);
    put16(b, width);
    put16(b, 0);
    put32(b, colorRef(color));
    record(kCreatePen, b);
    return allocateSlot();
}

int WmfWriter::createBrush(BrushStyle style, const QColor& color) {
    QByteArray b;
    put16(b, style);
    put32(b, colorRef(color));
    // The hatch number, fixed at 0; it only matters for a hatched style.
    put16(b, 0);
    record(kCreateBrush, b);
    return allocateSlot();
}

// The fixed fields take 18 bytes, five words and eight single bytes, so the name starts at byte
// 18, where the reader looks for it.
int WmfWriter::createFont(int height, int weight, bool italic, bool underline, const QString& face) {
    QByteArray b;
    // The sign matters to the reader: negative is the character height, positive the cell height.
    put16(b, height);
    put16(b, 0); // width: the font's own
    put16(b, 0); // escapement
    put16(b, 0); // orientation
    put16(b, weight);
    b.append(italic ? '\1' : '\0');
    b.append(underline ? '\1' : '\0');
    b.append('\0'); // strike-out
    b.append('\0'); // ANSI character set
    b.append('\0'); // output precision
    b.append('\0'); // clip precision
    b.append('\0'); // quality
    b.append('\0'); // pitch and family
    // 31 bytes and the closing zero fill the 32-byte name field at most; a longer name is cut.
    QByteArray name = Cp1252::fromUnicode(face).left(31);
    name.append('\0');
    if (name.size() % 2 != 0)
        name.append('\0');
    b.append(name);
    record(kCreateFont, b);
    return allocateSlot();
}

void WmfWriter::selectObject(int index) {
    QByteArray b;
    put16(b, index);
    record(kSelectObject, b);
}

// The number is free again afterwards and may go to the next object, so it must not be used for
// the old one any more.
void WmfWriter::deleteObject(int index) {
    QByteArray b;
    put16(b, index);
    record(kDeleteObject, b);
    if (index >= 0 && index < static_cast<int>(m_slots.size()))
        m_slots[index] = false;
}

void WmfWriter::setTextColor(const QColor& color) {
    QByteArray b;
    put32(b, colorRef(color));
    record(kSetTextColor, b);
}

void WmfWriter::setBkColor(const QColor& color) {
    QByteArray b;
    put32(b, colorRef(color));
    record(kSetBkColor, b);
}

void WmfWriter::setBkMode(BkMode mode) {
    QByteArray b;
    put16(b, mode);
    record(kSetBkMode, b);
}

void WmfWriter::setTextAlign(int flags) {
    QByteArray b;
    put16(b, flags);
    // Fills a second parameter word; the alignment flags are all in the first.
    put16(b, 0);
    record(kSetTextAlign, b);
}

void WmfWriter::moveTo(const QPoint& p) {
    QByteArray b;
    put16(b, p.y());
    put16(b, p.x());
    record(kMoveTo, b);
}

void WmfWriter::lineTo(const QPoint& p) {
    QByteArray b;
    put16(b, p.y());
    put16(b, p.x());
    record(kLineTo, b);
}

void WmfWriter::rectangle(const QRect& r) {
    QByteArray b;
    putRect(b, r);
    record(kRectangle, b);
}

// Takes the full width and height of the corner ellipse, not radii, and writes the height first.
void WmfWriter::roundRect(const QRect& r, int cornerWidth, int cornerHeight) {
    QByteArray b;
    put16(b, cornerHeight);
    put16(b, cornerWidth);
    putRect(b, r);
    record(kRoundRect, b);
}

void WmfWriter::ellipse(const QRect& r) {
    QByteArray b;
    putRect(b, r);
    record(kEllipse, b);
}

void WmfWriter::polygon(const QPolygon& points) {
    QByteArray b;
    put16(b, static_cast<int>(points.size()));
    putPoints(b, points);
    record(kPolygon, b);
}

void WmfWriter::polyline(const QPolygon& points) {
    QByteArray b;
    put16(b, static_cast<int>(points.size()));
    putPoints(b, points);
    record(kPolyline, b);
}

// The sizes of all the polygons come before the first point, because a reader needs them to tell
// where each outline ends.
void WmfWriter::polyPolygon(const std::vector<QPolygon>& polygons) {
    QByteArray b;
    put16(b, static_cast<int>(polygons.size()));
    for (const QPolygon& poly : polygons)
        put16(b, static_cast<int>(poly.size()));
    for (const QPolygon& poly : polygons)
        putPoints(b, poly);
    record(kPolyPolygon, b);
}

// The position comes after the padded string, so a reader has to work out from the count where it
// is.
void WmfWriter::textOut(const QPoint& p, const QString& text) {
    const QByteArray s = Cp1252::fromUnicode(text);
    QByteArray b;
    put16(b, static_cast<int>(s.size()));
    putString(b, s);
    put16(b, p.y());
    put16(b, p.x());
    record(kTextOut, b);
}

void WmfWriter::extTextOut(const QPoint& p, const QString& text) {
    const QByteArray s = Cp1252::fromUnicode(text);
    QByteArray b;
    put16(b, p.y());
    put16(b, p.x());
    put16(b, static_cast<int>(s.size()));
    // With options at 0 no rectangle is written, so the string follows directly at byte 8.
    put16(b, 0); // options: no clipping, no opaque rectangle
    putString(b, s);
    record(kExtTextOut, b);
}

// Leaves the writer unchanged, so it can be called at any point and more records added afterwards.
QByteArray WmfWriter::data() const {
    QByteArray out;
    // The placeable header: key, handle, bounding box, units per inch, reserved, checksum.
    put32(out, 0x9AC6CDD7u);
    put16(out, 0);
    put16(out, m_bounds.left());
    put16(out, m_bounds.top());
    // Left plus width, not right(), which is one less; the reader subtracts left again and gets
    // the exact width.
    put16(out, m_bounds.left() + m_bounds.width());
    put16(out, m_bounds.top() + m_bounds.height());
    put16(out, m_unitsPerInch);
    put32(out, 0);
    // Covers the ten words written so far, so it must be worked out before anything else is
    // appended. The casts to unsigned char stop bytes of 0x80 and above from spreading their sign
    // into the other half.
    quint16 sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= static_cast<quint16>(static_cast<unsigned char>(out[2 * i]) |
                                    (static_cast<unsigned char>(out[2 * i + 1]) << 8));
    put16(out, sum);

    // The standard header: a memory metafile of format version 3.
    const quint32 words = 9 + static_cast<quint32>(m_records.size() / 2) + 3;
    put16(out, 1);
    put16(out, 9);
    put16(out, 0x0300);
    // The size of the file in words without the placeable header: nine for this header, the
    // records, and three for the end record. An empty picture gives 12.
    put32(out, words);
    // The size of the object table a reader needs, which is the most slots in use at one time.
    put16(out, static_cast<int>(m_slots.size()));
    put32(out, m_maxRecordWords);
    put16(out, 0);

    out.append(m_records);
    // The end record is its three-word header alone. It is added to the output and not to
    // m_records, so later records don't land behind it.
    put32(out, 3);
    put16(out, kEof);
    return out;
}

// QSaveFile writes to a temporary file and replaces the target only in commit(), so after a failed
// open or a short write an existing file keeps its old content.
bool WmfWriter::save(const QString& file) const {
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = data();
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

} // namespace tb
