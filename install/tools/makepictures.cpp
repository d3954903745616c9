// Draws the installation pictures: the main window's background (a placeable metafile, written with our
// own writer), the window icon (a multi-size .ico, and the same drawing as the desktop's theme icons in
// hicolor/) and the splash picture (written as PNG; the shipped GIF is converted from it once).
// Usage: tb-make-pictures <output folder>
#include "widgets/WmfWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <cstdio>
#include <vector>

namespace {

const QColor kInk(0x1F, 0x3A, 0x5F);
const QColor kSky(0x4A, 0x7F, 0xB5);
const QColor kPale(0xDC, 0xE8, 0xF4);

// The background: 800 by 600 pixels, drawn in twips so that the reader's scaling is exercised.
bool writeBackground(const QString& file) {
    constexpr int k = 15; // twips per pixel at 96 dpi
    tb::WmfWriter w(QRect(0, 0, 800 * k, 600 * k), 1440);
    w.setMapMode(8); // anisotropic: the window maps onto the bounding box
    w.setWindowOrg(QPoint(0, 0));
    w.setWindowExt(QSize(800 * k, 600 * k));

    const int noPen = w.createPen(tb::WmfWriter::PenNull, 0, Qt::black);
    const int white = w.createBrush(tb::WmfWriter::BrushSolid, Qt::white);
    w.selectObject(noPen);
    w.selectObject(white);
    w.rectangle(QRect(0, 0, 800 * k, 600 * k));

    // The emblem: a pale disc, a ring, and an open register book with a pen across it.
    const int pale = w.createBrush(tb::WmfWriter::BrushSolid, kPale);
    const int ring = w.createPen(tb::WmfWriter::PenSolid, 6 * k, kSky);
    w.selectObject(ring);
    w.selectObject(pale);
    w.ellipse(QRect(320 * k, 90 * k, 160 * k, 160 * k));

    const int ink = w.createPen(tb::WmfWriter::PenSolid, 3 * k, kInk);
    const int paper = w.createBrush(tb::WmfWriter::BrushSolid, Qt::white);
    w.selectObject(ink);
    w.selectObject(paper);
    w.polyPolygon({QPolygon({QPoint(345 * k, 140 * k), QPoint(398 * k, 130 * k), QPoint(398 * k, 205 * k),
                             QPoint(345 * k, 215 * k)}),
                   QPolygon({QPoint(402 * k, 130 * k), QPoint(455 * k, 140 * k), QPoint(455 * k, 215 * k),
                             QPoint(402 * k, 205 * k)})});
    // Ruled lines on both pages.
    const int rule = w.createPen(tb::WmfWriter::PenSolid, 1 * k, kSky);
    w.selectObject(rule);
    for (int i = 0; i < 4; ++i) {
        const int y = (150 + 14 * i) * k;
        w.moveTo(QPoint(353 * k, y + 2 * k));
        w.lineTo(QPoint(390 * k, y - 5 * k));
        w.moveTo(QPoint(410 * k, y - 5 * k));
        w.lineTo(QPoint(447 * k, y + 2 * k));
    }
    const int inkFill = w.createBrush(tb::WmfWriter::BrushSolid, kInk);
    w.selectObject(ink);
    w.selectObject(inkFill);
    w.polygon(QPolygon({QPoint(430 * k, 112 * k), QPoint(440 * k, 118 * k), QPoint(392 * k, 196 * k),
                        QPoint(386 * k, 200 * k), QPoint(384 * k, 192 * k)}));

    // The name and a rule under it.
    const int title = w.createFont(-50 * k, 700, false, false, QStringLiteral("DejaVu Sans"));
    w.selectObject(title);
    w.setBkMode(tb::WmfWriter::Transparent);
    w.setTextColor(kInk);
    w.setTextAlign(tb::WmfWriter::AlignCenter | tb::WmfWriter::AlignBaseline);
    w.textOut(QPoint(400 * k, 330 * k), QStringLiteral("Tallowbrook"));
    w.selectObject(rule);
    w.polyline(QPolygon({QPoint(260 * k, 352 * k), QPoint(540 * k, 352 * k)}));
    const int sub = w.createFont(-22 * k, 400, true, false, QStringLiteral("DejaVu Sans"));
    w.selectObject(sub);
    w.setTextColor(kSky);
    w.extTextOut(QPoint(400 * k, 390 * k), QStringLiteral("Visitor Register"));

    const int frame = w.createPen(tb::WmfWriter::PenSolid, 2 * k, kPale);
    const int hollow = w.createBrush(tb::WmfWriter::BrushNull, Qt::black);
    w.selectObject(frame);
    w.selectObject(hollow);
    w.roundRect(QRect(180 * k, 60 * k, 440 * k, 370 * k), 30 * k, 30 * k);

    for (int obj : {sub, title, frame, hollow, inkFill, rule, paper, ink, ring, pale})
        w.deleteObject(obj);
    return w.save(file);
}

// The icon: a visitor's badge, a person on a blue rounded square.
QImage drawIcon(int side) {
    QImage img(side, side, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 64.0, side / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(12, 10, 40, 46), 6, 6);
    p.setBrush(kSky);
    p.drawEllipse(QRectF(24, 16, 16, 16));
    QPainterPath shoulders;
    shoulders.moveTo(16, 50);
    shoulders.cubicTo(16, 34, 48, 34, 48, 50);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    p.setBrush(kInk);
    p.drawRect(QRectF(26, 6, 12, 6));
    p.end();
    return img;
}

void put16(QByteArray& b, quint16 v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}
void put32(QByteArray& b, quint32 v) {
    put16(b, static_cast<quint16>(v & 0xFFFF));
    put16(b, static_cast<quint16>(v >> 16));
}

// One icon image as a device-independent bitmap: a header with twice the height (colour and mask),
// 32-bit rows bottom up, then the 1-bit transparency mask.
QByteArray dibEntry(const QImage& src) {
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    QByteArray b;
    put32(b, 40);
    put32(b, static_cast<quint32>(w));
    put32(b, static_cast<quint32>(2 * h));
    put16(b, 1);
    put16(b, 32);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x)
            put32(b, line[x]); // ARGB32 in memory order is B, G, R, A: what the bitmap wants
    }
    const int maskStride = ((w + 31) / 32) * 4;
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (qAlpha(line[x]) < 128)
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        }
        b.append(row);
    }
    return b;
}

bool writeIcon(const QString& file) {
    const std::vector<int> sides = {16, 24, 32, 48, 256};
    std::vector<QByteArray> entries;
    for (int side : sides) {
        const QImage img = drawIcon(side);
        if (side >= 256) {
            QByteArray png;
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "PNG");
            entries.push_back(png);
        } else {
            entries.push_back(dibEntry(img));
        }
    }
    QByteArray out;
    put16(out, 0);
    put16(out, 1); // an icon
    put16(out, static_cast<quint16>(sides.size()));
    quint32 offset = 6 + 16 * static_cast<quint32>(sides.size());
    for (size_t i = 0; i < sides.size(); ++i) {
        const int side = sides[i] >= 256 ? 0 : sides[i]; // 0 stands for 256
        out.append(static_cast<char>(side));
        out.append(static_cast<char>(side));
        out.append('\0'); // no palette
        out.append('\0');
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<quint32>(entries[i].size()));
        put32(out, offset);
        offset += static_cast<quint32>(entries[i].size());
    }
    for (const QByteArray& e : entries)
        out.append(e);
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

// The menu entry's icon in the sizes desktops look for, as the icon theme lays them out.
bool writeThemeIcons(const QDir& out) {
    bool ok = true;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = out.filePath(QStringLiteral("hicolor/%1x%1/apps").arg(side));
        ok = QDir().mkpath(folder) &&
             drawIcon(side).save(QDir(folder).filePath(QStringLiteral("tallowbrook.png")), "PNG", 9) && ok;
    }
    return ok;
}

// The splash picture: a calm landscape with the register's building under a morning sky.
bool writeSplash(const QString& file) {
    QImage img(320, 200, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, QColor(0xB8, 0xD4, 0xEE));
    sky.setColorAt(1, QColor(0xF4, 0xF8, 0xFC));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF6, 0xE3, 0xA1));
    p.drawEllipse(QPointF(258, 46), 22, 22);
    p.setBrush(QColor(0x9C, 0xC0, 0x8E));
    QPainterPath hills;
    hills.moveTo(0, 150);
    hills.cubicTo(80, 110, 160, 170, 320, 125);
    hills.lineTo(320, 200);
    hills.lineTo(0, 200);
    hills.closeSubpath();
    p.drawPath(hills);
    p.setBrush(QColor(0x6E, 0x9A, 0x6A));
    QPainterPath near;
    near.moveTo(0, 185);
    near.cubicTo(120, 160, 220, 200, 320, 170);
    near.lineTo(320, 200);
    near.lineTo(0, 200);
    near.closeSubpath();
    p.drawPath(near);
    // The building: walls, roof, a door and windows.
    p.setBrush(QColor(0xF2, 0xEE, 0xE6));
    p.drawRect(QRectF(110, 95, 100, 65));
    p.setBrush(kInk);
    p.drawPolygon(QPolygonF({QPointF(100, 97), QPointF(160, 62), QPointF(220, 97)}));
    p.setBrush(kSky);
    p.drawRect(QRectF(151, 125, 18, 35));
    for (int x : {122, 182})
        p.drawRect(QRectF(x, 108, 16, 14));
    p.setPen(kInk);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(0, 10, 320, 30), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Tallowbrook"));
    p.end();
    return img.save(file, "PNG");
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tb-make-pictures <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = writeBackground(out.filePath(QStringLiteral("tallowbrook.wmf")));
    ok = writeIcon(out.filePath(QStringLiteral("marrowfen.ico"))) && ok;
    ok = writeThemeIcons(out) && ok;
    ok = writeSplash(out.filePath(QStringLiteral("lf-00.png"))) && ok;
    if (!ok)
        std::fprintf(stderr, "could not write every picture into %s\n", argv[1]);
    return ok ? 0 : 1;
}
