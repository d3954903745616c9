#pragma once

#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <vector>

namespace tb {

// Writes a placeable Windows metafile, record by record. We use it at build time to draw our own
// background picture, and in tests to make pictures the reader must draw back.
// Coordinates are logical units; the placeable header says how many make an inch.
class WmfWriter {
public:
    // Pen styles, brush styles, background modes and text alignment flags of the file format.
    enum PenStyle { PenSolid = 0, PenDash = 1, PenDot = 2, PenNull = 5 };
    enum BrushStyle { BrushSolid = 0, BrushNull = 1 };
    enum BkMode { Transparent = 1, Opaque = 2 };
    enum TextAlign {
        AlignLeft = 0,
        AlignRight = 2,
        AlignCenter = 6,
        AlignTop = 0,
        AlignBottom = 8,
        AlignBaseline = 24
    };

    // bounds: the picture's bounding box in logical units; unitsPerInch: 1440 for twips, 96 for pixels.
    WmfWriter(const QRect& bounds, int unitsPerInch);

    void setWindowOrg(const QPoint& org);
    void setWindowExt(const QSize& ext);
    void setMapMode(int mode);

    // The object index the file format gives the new object (lowest free slot).
    int createPen(PenStyle style, int width, const QColor& color);
    int createBrush(BrushStyle style, const QColor& color);
    int createFont(int height, int weight, bool italic, bool underline, const QString& face);
    void selectObject(int index);
    void deleteObject(int index);

    void setTextColor(const QColor& color);
    void setBkColor(const QColor& color);
    void setBkMode(BkMode mode);
    void setTextAlign(int flags);

    void moveTo(const QPoint& p);
    void lineTo(const QPoint& p);
    void rectangle(const QRect& r);
    void roundRect(const QRect& r, int cornerWidth, int cornerHeight);
    void ellipse(const QRect& r);
    void polygon(const QPolygon& points);
    void polyline(const QPolygon& points);
    void polyPolygon(const std::vector<QPolygon>& polygons);
    void textOut(const QPoint& p, const QString& text);    // text in Windows-1252
    void extTextOut(const QPoint& p, const QString& text); // no clipping rectangle, no spacing array

    // The whole file: placeable header, standard header, records, end-of-file record.
    QByteArray data() const;
    bool save(const QString& file) const;

private:
    void record(quint16 function, const QByteArray& params);
    int allocateSlot();

    QRect m_bounds;
    int m_unitsPerInch;
    QByteArray m_records;
    std::vector<bool> m_slots; // true = in use
    quint32 m_maxRecordWords = 3;
};

} // namespace tb
