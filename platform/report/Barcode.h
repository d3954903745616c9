#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace tb::report::Barcode {

// Which symbol a text gets in a cell: Code 128, drawn across the whole cell, when its narrowest bar comes
// out at least kNarrowestBar wide (three dots of a 300 dpi label printer, which a scanner still tells
// apart) and the text is one Code 128 can hold; otherwise a QR code, square and centred in the cell. Both
// are made by zint, with the quiet zones their standards ask for inside the cell.
enum class Kind { None, Code128, QrCode };

constexpr double kNarrowestBarMm = 0.25;

// The symbol for the text in a cell of the given width (twips); None when the text is empty or neither
// symbol can hold it.
Kind kindFor(const QString& text, qreal cellWidth);

// Paints the text's symbol into the cell (twips); false when there is none.
bool paint(QPainter& painter, const QRectF& cell, const QString& text);

} // namespace tb::report::Barcode
