#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>

class QPainter;

namespace tb {

// A placeable Windows metafile (the main window's background picture), read once into a list of drawing
// steps and painted with QPainter. Records we don't draw are skipped; every read stays inside the data.
// The drawing work is bounded (type size, pen width in pixels, one second for the whole picture), so no
// picture can hold up the program.
class WmfPicture {
public:
    bool load(const QString& file);
    bool loadData(const QByteArray& data);
    bool isNull() const;
    // In pixels at 96 dpi, from the bounding box and units per inch of the placeable header.
    QSize size() const;
    void paint(QPainter* p, const QPointF& topLeft) const;
    // The picture at size() on a white ground, drawn for a screen of the given device pixel ratio (sharp
    // at 1.5x: size() times the ratio in device pixels); a picture larger than a screen (4096 device
    // pixels a side, or 3840 x 2400 in all) scaled down to fit.
    QImage toImage(qreal devicePixelRatio = 1.0) const;

private:
    QByteArray m_data; // the records after the placeable and standard headers
    QSize m_size;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0; // bounding box in metafile units
    int m_height = 0;
    int m_objects = 0; // object table size the header announces
    bool m_valid = false;
};

} // namespace tb
