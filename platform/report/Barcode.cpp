#include "report/Barcode.h"

#include <QPainter>

#include <zint.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace tb::report::Barcode {

namespace {

constexpr qreal kTwipsPerMm = 1440.0 / 25.4;

using Symbol = std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)>;

// The symbol laid out as rectangles by zint; null when it cannot hold the text.
Symbol encode(Kind kind, const QString& text) {
    Symbol symbol(ZBarcode_Create(), &ZBarcode_Delete);
    if (!symbol || text.isEmpty())
        return Symbol(nullptr, &ZBarcode_Delete);
    symbol->symbology = kind == Kind::Code128 ? BARCODE_CODE128 : BARCODE_QRCODE;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0; // the text is printed beside the symbol, in the report's own font
    symbol->output_options |= BARCODE_QUIET_ZONES;
    const QByteArray utf8 = text.toUtf8();
    // A QR code says it holds UTF-8 when the text is more than Latin-1, so a reader takes it back whole.
    bool latin1 = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 256; });
    if (kind == Kind::QrCode && !latin1)
        symbol->eci = 26;
    const int result = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()), 0);
    if (result >= ZINT_ERROR || !symbol->vector)
        return Symbol(nullptr, &ZBarcode_Delete);
    return symbol;
}

// The width of the narrowest bar in the symbol's own units.
float narrowest(const zint_symbol& symbol) {
    float width = std::numeric_limits<float>::max();
    for (const zint_vector_rect* rect = symbol.vector->rectangles; rect; rect = rect->next)
        width = std::min(width, rect->width);
    return width;
}

bool code128Fits(const zint_symbol& symbol, qreal cellWidth) {
    return symbol.vector->width > 0 &&
           narrowest(symbol) * cellWidth / symbol.vector->width >= kNarrowestBarMm * kTwipsPerMm;
}

} // namespace

Kind kindFor(const QString& text, qreal cellWidth) {
    if (text.isEmpty())
        return Kind::None;
    if (const Symbol bars = encode(Kind::Code128, text); bars && code128Fits(*bars, cellWidth))
        return Kind::Code128;
    return encode(Kind::QrCode, text) ? Kind::QrCode : Kind::None;
}

bool paint(QPainter& painter, const QRectF& cell, const QString& text) {
    const Kind kind = kindFor(text, cell.width());
    if (kind == Kind::None)
        return false;
    const Symbol symbol = encode(kind, text);
    const zint_vector& vector = *symbol->vector;
    if (vector.width <= 0 || vector.height <= 0)
        return false;
    // Bars reach across the cell and down its height; a QR code keeps its modules square.
    qreal scaleX = cell.width() / vector.width;
    qreal scaleY = cell.height() / vector.height;
    QPointF origin = cell.topLeft();
    if (kind == Kind::QrCode) {
        scaleX = scaleY = std::min(scaleX, scaleY);
        origin +=
            QPointF((cell.width() - vector.width * scaleX) / 2, (cell.height() - vector.height * scaleY) / 2);
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const zint_vector_rect* rect = vector.rectangles; rect; rect = rect->next)
        painter.drawRect(QRectF(origin.x() + rect->x * scaleX, origin.y() + rect->y * scaleY,
                                rect->width * scaleX, rect->height * scaleY));
    painter.restore();
    return true;
}

} // namespace tb::report::Barcode
