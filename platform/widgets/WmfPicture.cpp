/*
 * Checks a placeable metafile's headers, keeps its records as raw bytes and replays them through
 * QPainter. Nothing past the headers is interpreted on loading: each paint() builds a new Player,
 * which walks the records in file order, so repeated paints start from the same state. State
 * records only change the Player's members; drawing records combine them with the window mapping
 * at that moment. toImage() calls paint() on a white image whose size it has limited first.
 */
#include "widgets/WmfPicture.h"

#include "widgets/Cp1252.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>
#include <vector>

namespace tb {

namespace {

constexpr quint32 kPlaceableKey = 0x9AC6CDD7u;
// Key 4 bytes, handle 2, bounding box 8, units per inch 2, reserved 4, checksum 2.
constexpr qsizetype kPlaceableSize = 22;
// Object tables larger than this are not pictures we draw; it keeps a bad header from costing memory.
constexpr int kMaxObjects = 4096;
// toImage() draws a picture larger than this (in either direction, or in pixels in all) scaled down to
// fit: a header may claim any size, and the image would cost its full size in memory.
constexpr int kMaxImageSide = 4096;
// 9,216,000 pixels, which at four bytes each is about 35 MiB.
constexpr qint64 kMaxImagePixels = qint64(3840) * 2400;
// The drawing work is bounded too: what a record can cost (type size, pen width in pixels) and how
// long the whole picture may take; what is left when the time is up is not drawn.
constexpr int kMaxFontPixels = 256;
constexpr double kMaxPenPixels = 64.0;
// Looked at between records, so a record already being drawn still finishes.
constexpr qint64 kMaxDrawMs = 1000;

// A bounds-checked little-endian view of bytes: reads past the end give zero.
class Bytes {
public:
    // Keeps only the pointer, so the byte array must outlive the view.
    Bytes(const char* data, qsizetype size) : m_data(data), m_size(size) {}
    qsizetype size() const { return m_size; }
    // The cast to unsigned comes before any widening; a byte such as 0x9A would otherwise become
    // negative and spoil the upper bits in u16().
    quint8 u8(qsizetype at) const { return at >= 0 && at < m_size ? static_cast<quint8>(m_data[at]) : 0; }
    // A word that straddles the end keeps its low byte and gets zero for the high one.
    quint16 u16(qsizetype at) const { return static_cast<quint16>(u8(at) | (u8(at + 1) << 8)); }
    qint16 i16(qsizetype at) const { return static_cast<qint16>(u16(at)); }
    quint32 u32(qsizetype at) const { return u16(at) | (static_cast<quint32>(u16(at + 2)) << 16); }
    QByteArray bytes(qsizetype at, qsizetype n) const {
        if (at < 0 || n <= 0 || at >= m_size)
            return {};
        // Returns a copy, cut short when fewer than n bytes are left.
        return QByteArray(m_data + at, std::min(n, m_size - at));
    }

private:
    const char* m_data;
    qsizetype m_size;
};

// Red is in the lowest byte: 0x000080FF gives red 255, green 128, blue 0. The top byte is ignored.
QColor colorFromRef(quint32 ref) {
    return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
                  static_cast<int>((ref >> 16) & 0xFF));
}

// The height stays in window units with its sign; text() scales it with the mapping in force when
// the string is drawn.
struct FontSpec {
    int height = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    QString face;
};

// Fills a slot so that later objects keep their numbers; selecting it changes nothing.
struct NoObject {};
using GdiObject = std::variant<NoObject, QPen, QBrush, FontSpec>;

// Record functions of the file format.
enum : quint16 {
    kEof = 0x0000,
    kSetBkColor = 0x0201,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSetPolyFillMode = 0x0106,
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
    // Records that take an object slot although we draw nothing with the object.
    kCreatePalette = 0x00F7,
    kCreatePatternBrush = 0x01F9,
    kDibCreatePatternBrush = 0x0142,
    kCreateRegion = 0x06FF,
};

// Plays the records onto a painter. All state lives here, so painting is const on the picture.
class Player {
public:
    // The window starts out as the bounding box, so a picture without window records still fills
    // its whole pixel size.
    Player(QPainter* p, const QPointF& topLeft, QRect bounds, QSizeF pixelSize, int objectCount)
        : m_p(p), m_topLeft(topLeft), m_pixelSize(pixelSize), m_winOrg(bounds.topLeft()),
          m_winExt(bounds.size()) {
        // The slots start empty. The header's count can be as high as 65535, hence the clamp.
        m_objects.resize(static_cast<size_t>(std::clamp(objectCount, 0, kMaxObjects)));
        // Width 0 makes a cosmetic pen: one pixel wide at any scale.
        m_pen = QPen(Qt::black, 0);
        m_brush = QBrush(Qt::white);
    }

    // Steps from record to record by the size each one states. A record is a 32-bit size in words,
    // a 16-bit function and then its parameters; unknown functions are stepped over the same way.
    void play(const Bytes& rec) {
        qsizetype pos = 0;
        QElapsedTimer clock;
        clock.start();
        while (pos + 6 <= rec.size()) {
            if (clock.elapsed() > kMaxDrawMs)
                return;
            const quint32 words = rec.u32(pos);
            const quint16 function = rec.u16(pos + 4);
            // Fewer than three words would not cover the record's own header, and zero would leave
            // pos standing still for ever. The doubling is done in 64 bits because 0x80000000
            // words would wrap to 0 in 32.
            if (words < 3 || static_cast<quint64>(words) * 2 > static_cast<quint64>(rec.size() - pos))
                return; // a record that claims more than the file holds ends the picture
            if (function == kEof)
                return;
            // Parameter bytes without the 6-byte header: a record of 5 words has 4.
            const qsizetype len = static_cast<qsizetype>(words) * 2 - 6;
            one(function, Params{rec, pos + 6, len});
            pos += static_cast<qsizetype>(words) * 2;
        }
    }

private:
    // Parameters of one record: offsets are relative to the record's parameter block; reads beyond
    // the record give zero.
    struct Params {
        // A reference to the view passed to play(), so a Params must not outlive that call.
        const Bytes& all;
        qsizetype start;
        qsizetype len;
        // Checked against the record's length and not just the data's; otherwise a short record
        // would take its missing values from the record after it.
        qint16 i16(qsizetype at) const { return at + 2 <= len ? all.i16(start + at) : 0; }
        quint16 u16(qsizetype at) const { return at + 2 <= len ? all.u16(start + at) : 0; }
        quint32 u32(qsizetype at) const { return at + 4 <= len ? all.u32(start + at) : 0; }
        quint8 u8(qsizetype at) const { return at < len ? all.u8(start + at) : 0; }
        QByteArray bytes(qsizetype at, qsizetype n) const {
            if (at < 0 || at >= len)
                return {};
            return all.bytes(start + at, std::min(n, len - at));
        }
    };

    // Maps window units to the painter's units. The last call acts on a point first: with origin
    // 100, extent 200 and pixel width 100, x = 300 becomes (300 - 100) * 0.5 = 100, plus topLeft.
    // A negative extent mirrors the axis; a zero one counts as scale 1.
    QTransform mapping() const {
        const double sx = m_winExt.width() != 0 ? m_pixelSize.width() / m_winExt.width() : 1.0;
        const double sy = m_winExt.height() != 0 ? m_pixelSize.height() / m_winExt.height() : 1.0;
        QTransform t;
        t.translate(m_topLeft.x(), m_topLeft.y());
        t.scale(sx, sy);
        t.translate(-m_winOrg.x(), -m_winOrg.y());
        return t;
    }

    // Must run before each shape: window records may have changed the mapping, and text() leaves
    // its own transform and pen on the painter. It starts again from m_base because the mapping is
    // combined with the current transform and would otherwise pile up.
    void applyState() {
        m_p->setTransform(m_base);
        const QTransform t = mapping();
        m_p->setTransform(t, true);
        QPen pen = m_pen;
        const double scale = std::max(std::abs(t.m11()), std::abs(t.m22())) *
                             std::max(std::abs(m_base.m11()), std::abs(m_base.m22()));
        // The limit is in pixels but the width is in window units: at scale 0.5 a pen of 200 units
        // would be 100 pixels, so it is cut to 64 / 0.5 = 128 units. Cosmetic pens don't scale and
        // are left alone. Only the copy changes, as m_pen may be used later at another scale.
        if (!pen.isCosmetic() && scale > 0 && pen.widthF() * scale > kMaxPenPixels)
            pen.setWidthF(kMaxPenPixels / scale);
        m_p->setPen(pen);
        m_p->setBrush(m_brush);
    }

    QPolygonF points(const Params& r, qsizetype at, int count) const {
        QPolygonF poly;
        // The record's length overrules its count: 14 bytes with points from byte 2 hold (14 - 2)
        // / 4 = 3 points, even if 10 are claimed.
        const int fits = static_cast<int>(std::max<qsizetype>(0, (r.len - at) / 4));
        count = std::clamp(count, 0, fits);
        poly.reserve(count);
        for (int i = 0; i < count; ++i)
            poly.append(QPointF(r.i16(at + 4 * i), r.i16(at + 4 * i + 2)));
        return poly;
    }

    // Rectangles come as bottom, right, top, left.
    QRectF rect(const Params& r, qsizetype at) const {
        const double bottom = r.i16(at), right = r.i16(at + 2), top = r.i16(at + 4), left = r.i16(at + 6);
        // Edges given in reverse order are swapped, so width and height are not negative.
        return QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
    }

    // A new object takes the lowest free slot, as the file format numbers them.
    void store(const GdiObject& obj) {
        // With no slot free the table grows past the size in the header, up to kMaxObjects; beyond
        // that the object is dropped.
        const auto free = std::find(m_objects.begin(), m_objects.end(), std::nullopt);
        if (free != m_objects.end())
            *free = obj;
        else if (static_cast<int>(m_objects.size()) < kMaxObjects)
            m_objects.emplace_back(obj);
    }

    // Places the string in painter units instead of drawing through the window mapping, so glyphs
    // are neither stretched by unequal scales nor mirrored by a negative extent. The position is
    // mapped by hand and the font sized in pixels; m_base still applies on top.
    void text(const QPointF& at, const QByteArray& raw) {
        if (raw.isEmpty())
            return;
        const QString s = Cp1252::toUnicode(raw);
        const QTransform t = mapping();
        const QPointF device = t.map(at);
        const double sy = std::abs(t.m22());
        QFont font(m_font.face.isEmpty() ? QStringLiteral("Sans Serif") : m_font.face);
        // A negative height is the character height, a positive one the cell height (with leading).
        double px = std::abs(m_font.height) * sy;
        if (m_font.height > 0)
            px *= 0.8;
        // No height given: 12 points at 96 dpi, 16 pixels before scaling.
        if (m_font.height == 0)
            px = 12.0 * sy * 96.0 / 72.0;
        // The cap of 1e6 comes before the cast because a tiny window extent can push px beyond the
        // range of int. A pixel size must be at least 1.
        font.setPixelSize(std::clamp(static_cast<int>(std::lround(std::min(px, 1e6))), 1, kMaxFontPixels));
        font.setWeight(static_cast<QFont::Weight>(std::clamp(m_font.weight, 100, 900)));
        font.setItalic(m_font.italic);
        font.setUnderline(m_font.underline);
        const QFontMetricsF fm(font);
        const double width = fm.horizontalAdvance(s);
        double x = device.x();
        double y = device.y();
        // Horizontal alignment uses two bits together: 2 is right, 6 is centre, otherwise left. A
        // string 40 wide at x = 100 starts at 60, 80 or 100.
        switch (m_textAlign & 6) {
        case 2:
            x -= width;
            break;
        case 6:
            x -= width / 2;
            break;
        default:
            break;
        }
        // drawText() wants the baseline. 24 says y is the baseline already, 8 that it is the
        // bottom of the text; otherwise it is the top, so with an ascent of 12, y = 50 becomes 62.
        switch (m_textAlign & 24) {
        case 8:
            y -= fm.descent();
            break;
        case 24:
            break;
        default:
            y += fm.ascent();
            break;
        }
        // Position and font size already include the window mapping; leaving it on would apply it
        // twice.
        m_p->setTransform(m_base);
        m_p->setFont(font);
        // The background goes down before the glyphs, or it would cover them.
        if (m_bkOpaque)
            m_p->fillRect(QRectF(x, y - fm.ascent(), width, fm.height()), m_bkColor);
        m_p->setPen(m_textColor);
        m_p->drawText(QPointF(x, y), s);
    }

    // Carries out one record. Positions and sizes are stored with y before x, the reverse of Qt's
    // order, while the points of polygons are x first. Missing parameters read as zero.
    void one(quint16 function, const Params& r) {
        switch (function) {
        case kSetWindowOrg:
            m_winOrg = QPoint(r.i16(2), r.i16(0));
            break;
        case kSetWindowExt:
            m_winExt = QSize(r.i16(2), r.i16(0));
            break;
        case kSetMapMode:
            break; // the placeable header fixes the picture's size; the window maps onto it
        case kSetBkColor:
            m_bkColor = colorFromRef(r.u32(0));
            break;
        case kSetBkMode:
            m_bkOpaque = r.u16(0) == 2;
            break;
        case kSetTextColor:
            m_textColor = colorFromRef(r.u32(0));
            break;
        case kSetTextAlign:
            m_textAlign = r.u16(0);
            break;
        case kSetPolyFillMode:
            m_fill = r.u16(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
            break;
        case kCreatePen: {
            const quint16 style = r.u16(0);
            // The width is a point of which only x counts, which is why the colour starts at byte
            // 6 and not at 4.
            const int width = std::abs(r.i16(2));
            QPen pen(colorFromRef(r.u32(6)), width);
            // Only the low four bits hold the line style; the bits above them are ignored.
            switch (style & 0x0F) {
            case 1:
                pen.setStyle(Qt::DashLine);
                break;
            case 2:
                pen.setStyle(Qt::DotLine);
                break;
            case 3:
                pen.setStyle(Qt::DashDotLine);
                break;
            case 4:
                pen.setStyle(Qt::DashDotDotLine);
                break;
            case 5:
                pen.setStyle(Qt::NoPen);
                break;
            default:
                pen.setStyle(Qt::SolidLine);
                break;
            }
            // A width of 0 stays one pixel wide at any scale, while other widths grow with the
            // mapping up to the limit in applyState().
            pen.setCosmetic(width == 0);
            store(pen);
            break;
        }
        case kCreateBrush: {
            const quint16 style = r.u16(0);
            const QColor c = colorFromRef(r.u32(2));
            // Style 1 fills nothing, so only the outline shows. Hatches are reduced to two
            // patterns: even numbers become horizontal lines, odd ones vertical. The remaining
            // styles are painted as solid colour.
            if (style == 1)
                store(QBrush(Qt::NoBrush));
            else if (style == 2)
                store(QBrush(c, r.u16(6) % 2 == 0 ? Qt::HorPattern : Qt::VerPattern));
            else
                store(QBrush(c));
            break;
        }
        // Width, escapement and orientation (bytes 2 to 7) are not read, so text runs horizontally
        // at the font's own width.
        case kCreateFont: {
            FontSpec f;
            f.height = r.i16(0);
            f.weight = r.i16(8);
            f.italic = r.u8(10) != 0;
            f.underline = r.u8(11) != 0;
            // The name ends at its first zero byte or after 32 bytes; a shorter record gives what
            // it has.
            QByteArray face = r.bytes(18, 32);
            const qsizetype nul = face.indexOf('\0');
            if (nul >= 0)
                face.truncate(nul);
            f.face = Cp1252::toUnicode(face);
            store(f);
            break;
        }
        // Skipping these would shift later numbers: after pen 0 and palette 1 a brush must be
        // number 2, or selecting 2 would find nothing.
        case kCreatePalette:
        case kCreatePatternBrush:
        case kDibCreatePatternBrush:
        case kCreateRegion:
            store(NoObject{});
            break;
        case kSelectObject: {
            const quint16 i = r.u16(0);
            // A number outside the table or an empty slot leaves the current selection as it is.
            if (i >= m_objects.size() || !m_objects[i])
                break;
            const GdiObject& obj = *m_objects[i];
            // The object's type decides which setting it replaces. The selection is a copy, so
            // deleting the object afterwards doesn't affect what is drawn with it.
            if (const auto* pen = std::get_if<QPen>(&obj))
                m_pen = *pen;
            else if (const auto* brush = std::get_if<QBrush>(&obj))
                m_brush = *brush;
            else if (const auto* font = std::get_if<FontSpec>(&obj))
                m_font = *font;
            break;
        }
        // The emptied slot can be taken by the next object store() places.
        case kDeleteObject: {
            const quint16 i = r.u16(0);
            if (i < m_objects.size())
                m_objects[i].reset();
            break;
        }
        case kMoveTo:
            // Kept in window units and mapped only when a line is drawn from it.
            m_current = QPointF(r.i16(2), r.i16(0));
            break;
        case kLineTo: {
            const QPointF to(r.i16(2), r.i16(0));
            applyState();
            m_p->drawLine(m_current, to);
            m_current = to;
            break;
        }
        case kRectangle:
            applyState();
            m_p->drawRect(rect(r, 0));
            break;
        case kRoundRect: {
            applyState();
            // The record gives the full width and height of the corner ellipse, height first;
            // drawRoundedRect() takes radii, hence the halves.
            const double h = std::abs(r.i16(0)) / 2.0, w = std::abs(r.i16(2)) / 2.0;
            m_p->drawRoundedRect(rect(r, 4), w, h, Qt::AbsoluteSize);
            break;
        }
        case kEllipse:
            applyState();
            m_p->drawEllipse(rect(r, 0));
            break;
        case kPolygon:
            applyState();
            m_p->drawPolygon(points(r, 2, r.u16(0)), m_fill);
            break;
        case kPolyline:
            applyState();
            m_p->drawPolyline(points(r, 2, r.u16(0)));
            break;
        case kPolyPolygon: {
            const int count = r.u16(0);
            // The count is followed by one size per polygon and then all the points. If the sizes
            // alone don't fit in the record, nothing is drawn.
            if (count == 0 || 2 + 2 * static_cast<qsizetype>(count) > r.len)
                break;
            // One path for all the outlines, so that the fill rule works across them and an inner
            // outline can cut a hole.
            QPainterPath path;
            path.setFillRule(m_fill);
            // For two polygons of 4 and 3 points, the points start at byte 6 and those of the
            // second at 6 + 16 = 22.
            qsizetype at = 2 + 2 * static_cast<qsizetype>(count);
            for (int i = 0; i < count && at < r.len; ++i) {
                const int n = r.u16(2 + 2 * i);
                const QPolygonF poly = points(r, at, n);
                if (!poly.isEmpty()) {
                    path.addPolygon(poly);
                    path.closeSubpath();
                }
                // Moves on by the claimed size, not by the points read: a size too large takes it
                // past the record and ends the loop.
                at += 4 * static_cast<qsizetype>(n);
            }
            applyState();
            m_p->drawPath(path);
            break;
        }
        case kTextOut: {
            const int n = r.u16(0);
            // The position follows the padded string: with 5 characters the string fills bytes 2
            // to 6, byte 7 is padding, y is at 8 and x at 10.
            const qsizetype padded = (n + 1) & ~1;
            text(QPointF(r.i16(2 + padded + 2), r.i16(2 + padded)), r.bytes(2, n));
            break;
        }
        case kExtTextOut: {
            const QPointF at(r.i16(2), r.i16(0));
            const int n = r.u16(4);
            const quint16 options = r.u16(6);
            // With either option bit set, a rectangle of 8 bytes stands before the string. It is
            // stepped over, neither filled nor used for clipping.
            const qsizetype stringAt = (options & 0x0006) != 0 ? 16 : 8;
            text(at, r.bytes(stringAt, n));
            break;
        }
        default:
            break; // records we don't draw
        }
    }

    QPainter* m_p;
    // The caller's transform when the Player was made. It is initialized from m_p and so must stay
    // declared after it.
    QTransform m_base{m_p->transform()};
    QPointF m_topLeft;
    QSizeF m_pixelSize;
    QPoint m_winOrg;
    QSize m_winExt;
    std::vector<std::optional<GdiObject>> m_objects; // an empty slot is free
    QPen m_pen;
    QBrush m_brush;
    FontSpec m_font;
    QColor m_textColor{Qt::black};
    QColor m_bkColor{Qt::white};
    bool m_bkOpaque = true;
    // Zero means x is the left edge of the text and y its top.
    int m_textAlign = 0;
    Qt::FillRule m_fill = Qt::OddEvenFill;
    QPointF m_current;
};

} // namespace

// A file that can't be opened also clears a picture loaded earlier, just as loadData() does with
// data it refuses.
bool WmfPicture::load(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *this = WmfPicture();
        return false;
    }
    return loadData(f.readAll());
}

// Clears the picture first and sets m_valid last, so each false return leaves a null picture and
// not a half-filled one.
bool WmfPicture::loadData(const QByteArray& data) {
    *this = WmfPicture();
    const Bytes b(data.constData(), data.size());
    // 22 + 18 = 40 bytes hold both headers, so the fixed fields read below all lie inside the
    // data.
    if (data.size() < kPlaceableSize + 18 || b.u32(0) != kPlaceableKey)
        return false;
    quint16 sum = 0;
    // The checksum is the exclusive-or of the ten words before it, which are bytes 0 to 19.
    for (int i = 0; i < 10; ++i)
        sum ^= b.u16(2 * i);
    if (sum != b.u16(20))
        return false;
    const int left = b.i16(6), top = b.i16(8), right = b.i16(10), bottom = b.i16(12);
    const int inch = b.u16(14);
    // Units per inch is a divisor below, and a box without width or height would leave nothing to
    // scale.
    if (inch == 0 || right == left || bottom == top)
        return false;
    // The standard header: memory or disk metafile, nine words long.
    const quint16 type = b.u16(kPlaceableSize);
    const quint16 headerWords = b.u16(kPlaceableSize + 2);
    if ((type != 1 && type != 2) || headerWords < 9)
        return false;
    // The header's own length is used, so one longer than nine words is stepped over whole; with
    // nine, the records start at 22 + 18 = 40.
    const qsizetype recordsAt = kPlaceableSize + 2 * static_cast<qsizetype>(headerWords);
    if (recordsAt > data.size())
        return false;

    // The box may be given mirrored; it is stored with its smaller coordinates as the corner and
    // positive sizes.
    m_left = std::min(left, right);
    m_top = std::min(top, bottom);
    m_width = std::abs(right - left);
    m_height = std::abs(bottom - top);
    m_objects = b.u16(kPlaceableSize + 10);
    // 1440 units at 1440 per inch make 96 pixels. At least 1 either way, as toImage() divides by
    // these sizes.
    m_size = QSize(std::max(1, static_cast<int>(std::lround(m_width * 96.0 / inch))),
                   std::max(1, static_cast<int>(std::lround(m_height * 96.0 / inch))));
    m_data = data.mid(recordsAt);
    m_valid = true;
    return true;
}

bool WmfPicture::isNull() const {
    return !m_valid;
}

QSize WmfPicture::size() const {
    return m_valid ? m_size : QSize();
}

// save() and restore() give the caller back its transform, pen, brush, font and hints. The Player
// is made in between and takes the caller's transform as its base, so the picture follows any
// scaling already set.
void WmfPicture::paint(QPainter* p, const QPointF& topLeft) const {
    if (!m_valid || p == nullptr || !p->isActive())
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setRenderHint(QPainter::TextAntialiasing, true);
    Player player(p, topLeft, QRect(m_left, m_top, m_width, m_height), QSizeF(m_size), m_objects);
    player.play(Bytes(m_data.constData(), m_data.size()));
    p->restore();
}

QImage WmfPicture::toImage(qreal devicePixelRatio) const {
    if (!m_valid)
        return {};
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const double w = m_size.width();
    const double h = m_size.height();
    // The tightest limit wins. For 5000 x 1000 at ratio 1 the side limit gives 4096 / 5000 =
    // 0.8192 and the pixel limit about 1.36, so the image is about 4096 x 819.
    const double f = std::min({ratio, kMaxImageSide / w, kMaxImageSide / h,
                               std::sqrt(static_cast<double>(kMaxImagePixels) / (w * h))});
    // Rounded down so as not to exceed the limits, but a very thin picture keeps at least one
    // pixel.
    const QSize size(std::max(1, static_cast<int>(w * f)), std::max(1, static_cast<int>(h * f)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The image is null when its memory could not be allocated.
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    QPainter p(&image);
    // Scales by the whole-pixel size and not by f, so the picture reaches the image's edges after
    // the rounding.
    p.scale(size.width() / w, size.height() / h);
    paint(&p, QPointF(0, 0));
    p.end();
    // Drawn at its own size on the screen, whatever the ratio; only a picture cut down to fit is smaller.
    image.setDevicePixelRatio(std::max(1.0, f));
    return image;
}

} // namespace tb
