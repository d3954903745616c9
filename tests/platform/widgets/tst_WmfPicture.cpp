/*
 * Builds metafiles in memory with WmfWriter, reads them back with WmfPicture and checks the size
 * and single pixels of the drawn image. The writer and the reader are tested against each other,
 * so a failure can come from either side. Sizes follow from the bounding box and the units per
 * inch, and drawing is probed at points just inside and just outside a shape. The last tests cover
 * damaged headers, loading from a file and the background picture that is installed with the
 * program.
 */
#include "widgets/WmfPicture.h"
#include "widgets/WmfWriter.h"

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using tb::WmfWriter;

// The tolerance applies to each channel separately, so slight blending at an edge passes while a
// different colour does not.
bool isColor(const QImage& img, int x, int y, QColor want, int tolerance = 8) {
    const QColor c = img.pixelColor(x, y);
    return std::abs(c.red() - want.red()) <= tolerance && std::abs(c.green() - want.green()) <= tolerance &&
           std::abs(c.blue() - want.blue()) <= tolerance;
}

// A 100 x 100 pixel picture with a red rectangle and a blue ellipse, in the given units per inch.
QByteArray shapes(int unitsPerInch) {
    // 96 units per inch give k = 1 and a box of 100 units; 1440 give k = 15 and a box of 1500
    // units, which is again 1500 * 96 / 1440 = 100 pixels. The division drops any remainder, so
    // pass a multiple of 96 or the picture is no longer 100 pixels wide.
    const int k = unitsPerInch / 96; // units per pixel
    WmfWriter w(QRect(0, 0, 100 * k, 100 * k), unitsPerInch);
    w.setWindowOrg(QPoint(0, 0));
    w.setWindowExt(QSize(100 * k, 100 * k));
    // Without an outline the fill alone decides the colour near the edges, where the tests probe.
    const int pen = w.createPen(WmfWriter::PenNull, 0, Qt::black);
    const int red = w.createBrush(WmfWriter::BrushSolid, Qt::red);
    w.selectObject(pen);
    w.selectObject(red);
    w.rectangle(QRect(10 * k, 10 * k, 30 * k, 30 * k));
    const int blue = w.createBrush(WmfWriter::BrushSolid, Qt::blue);
    w.selectObject(blue);
    w.ellipse(QRect(50 * k, 50 * k, 40 * k, 40 * k));
    return w.data();
}

struct SizeCase {
    const char* name;
    QRect bounds;
    int unitsPerInch;
    QSize expected;
};

// The expected size is the box extent * 96 / unitsPerInch: 12000 * 96 / 1440 = 800 for the twips,
// and 2540 * 96 / 2540 = 96 for the last row. The offsetBox row starts at (-500, 200) to show that
// only the extent counts, not the origin.
const SizeCase kSizes[] = {
    {"pixels", QRect(0, 0, 800, 600), 96, QSize(800, 600)},
    {"twips", QRect(0, 0, 12000, 9000), 1440, QSize(800, 600)},
    {"offsetBox", QRect(-500, 200, 1440, 720), 1440, QSize(96, 48)},
    {"hundredthsOfMillimetre", QRect(0, 0, 2540, 1270), 2540, QSize(96, 48)},
};

class WmfSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(WmfSizes, SizeComesFromBoundingBoxAndUnitsPerInch) {
    const SizeCase& c = GetParam();
    // Nothing is drawn, yet the picture must load and not be null: the header alone gives the
    // size.
    WmfWriter w(c.bounds, c.unitsPerInch);
    tb::WmfPicture pic;
    ASSERT_TRUE(pic.loadData(w.data()));
    EXPECT_FALSE(pic.isNull());
    EXPECT_EQ(pic.size(), c.expected);
    EXPECT_EQ(pic.toImage().size(), c.expected);
    // On a screen at 1.5x the picture keeps its size and is drawn with one and a half times the pixels.
    const QImage sharp = pic.toImage(1.5);
    // The pixel size grows, for example from 96 x 48 to 144 x 72, and the device pixel ratio
    // stored in the image must bring it back to 96 x 48.
    EXPECT_EQ(sharp.size(), c.expected * 1.5);
    EXPECT_EQ(sharp.deviceIndependentSize().toSize(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Wmf, WmfSizes, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

class WmfRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(WmfRoundTrip, FilledShapesLandWhereTheyWereDrawn) {
    tb::WmfPicture pic;
    ASSERT_TRUE(pic.loadData(shapes(GetParam())));
    ASSERT_EQ(pic.size(), QSize(100, 100));
    const QImage img = pic.toImage();
    // The rectangle covers pixels 10 to 39 both ways, so (12, 38) lies just inside its lower left
    // corner and (45, 25) just right of it. The ellipse has its centre at (70, 70) and a radius of
    // 20: (70, 52) is 18 away and blue, while (53, 53) is about 24 away and white although it is
    // inside the bounding box.
    EXPECT_TRUE(isColor(img, 25, 25, Qt::red));
    EXPECT_TRUE(isColor(img, 12, 38, Qt::red));
    EXPECT_TRUE(isColor(img, 5, 5, Qt::white));
    EXPECT_TRUE(isColor(img, 45, 25, Qt::white));
    EXPECT_TRUE(isColor(img, 70, 70, Qt::blue));
    EXPECT_TRUE(isColor(img, 70, 52, Qt::blue));
    EXPECT_TRUE(isColor(img, 53, 53, Qt::white)); // the corner outside the ellipse
    EXPECT_TRUE(isColor(img, 95, 95, Qt::white));
}

INSTANTIATE_TEST_SUITE_P(Wmf, WmfRoundTrip, ::testing::Values(96, 1440));

TEST(WmfPicture, WindowOriginAndExtentMapOntoTheBoundingBox) {
    WmfWriter w(QRect(0, 0, 100, 100), 96);
    w.setWindowOrg(QPoint(1000, 2000));
    w.setWindowExt(QSize(50, 50)); // 50 logical units across 100 pixels: two pixels each
    const int brush = w.createBrush(WmfWriter::BrushSolid, Qt::green);
    const int pen = w.createPen(WmfWriter::PenNull, 0, Qt::black);
    w.selectObject(brush);
    w.selectObject(pen);
    // The window origin is subtracted first and the rest doubled, so units 1000 to 1025 land on
    // pixels 0 to 50. Ignoring the origin would put the rectangle outside the image; ignoring the
    // extent would end it at pixel 25, short of the probe at (47, 47).
    w.rectangle(QRect(1000, 2000, 25, 25));
    tb::WmfPicture pic;
    ASSERT_TRUE(pic.loadData(w.data()));
    const QImage img = pic.toImage();
    EXPECT_TRUE(isColor(img, 2, 2, Qt::green));
    EXPECT_TRUE(isColor(img, 47, 47, Qt::green));
    EXPECT_TRUE(isColor(img, 53, 53, Qt::white));
}

TEST(WmfPicture, PolygonsLinesTextAndPaintOffset) {
    WmfWriter w(QRect(0, 0, 200, 100), 96);
    const int nopen = w.createPen(WmfWriter::PenNull, 0, Qt::black);
    const int fill = w.createBrush(WmfWriter::BrushSolid, QColor(0, 128, 0));
    w.selectObject(nopen);
    w.selectObject(fill);
    w.polygon(QPolygon({QPoint(0, 0), QPoint(40, 0), QPoint(0, 40)}));
    w.polyPolygon({QPolygon({QPoint(60, 0), QPoint(90, 0), QPoint(90, 30), QPoint(60, 30)}),
                   QPolygon({QPoint(70, 10), QPoint(80, 10), QPoint(80, 20), QPoint(70, 20)})});
    const int thick = w.createPen(WmfWriter::PenSolid, 4, Qt::magenta);
    w.selectObject(thick);
    w.moveTo(QPoint(0, 60));
    w.lineTo(QPoint(100, 60));
    w.polyline(QPolygon({QPoint(0, 80), QPoint(100, 80)}));
    const int font = w.createFont(-30, 700, false, false, QStringLiteral("DejaVu Sans"));
    w.selectObject(font);
    w.setTextColor(Qt::black);
    w.setBkMode(WmfWriter::Transparent);
    w.textOut(QPoint(110, 10), QStringLiteral("WW"));
    tb::WmfPicture pic;
    ASSERT_TRUE(pic.loadData(w.data()));

    QImage img(220, 110, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    pic.paint(&p, QPointF(10, 5));
    p.end();
    // Take the paint offset (10, 5) off each probe to get picture coordinates. (15, 10) becomes
    // (5, 5), inside the triangle; (45, 40) becomes (35, 35), inside its bounding box but past the
    // diagonal; (85, 20) becomes (75, 15), in the middle of the inner ring.
    EXPECT_TRUE(isColor(img, 15, 10, QColor(0, 128, 0))); // inside the triangle
    EXPECT_TRUE(isColor(img, 45, 40, Qt::white));         // beyond its diagonal
    EXPECT_TRUE(isColor(img, 72, 8, QColor(0, 128, 0)));  // outer ring
    EXPECT_TRUE(isColor(img, 85, 20, Qt::white));         // the hole (alternate filling)
    EXPECT_TRUE(isColor(img, 60, 65, Qt::magenta));       // line drawn by move and line
    EXPECT_TRUE(isColor(img, 60, 85, Qt::magenta));       // polyline
    EXPECT_TRUE(isColor(img, 5, 2, Qt::white));           // nothing before the offset
    // Dark pixels are counted because glyph shapes depend on the font in use. The area starts at
    // the text position plus the offset, (120, 15), and lies right of the other shapes; the green
    // fill has a grey value of 64 and would be counted too.
    int dark = 0;
    for (int y = 15; y < 55; ++y)
        for (int x = 120; x < 215; ++x)
            dark += qGray(img.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 50); // the text was drawn where it was placed
}

TEST(WmfPicture, DeletedObjectSlotsAreReused) {
    WmfWriter w(QRect(0, 0, 10, 10), 96);
    const int a = w.createBrush(WmfWriter::BrushSolid, Qt::red);
    const int b = w.createBrush(WmfWriter::BrushSolid, Qt::green);
    // The slot number is part of what later select records refer to, so writer and reader must
    // reuse freed slots in the same way. If they disagreed, the left half would not come out blue
    // or the right half not green.
    w.deleteObject(a);
    const int c = w.createBrush(WmfWriter::BrushSolid, Qt::blue); // takes slot a again
    EXPECT_EQ(c, a);
    const int pen = w.createPen(WmfWriter::PenNull, 0, Qt::black);
    w.selectObject(pen);
    w.selectObject(c);
    w.rectangle(QRect(0, 0, 5, 10));
    w.selectObject(b);
    w.rectangle(QRect(5, 0, 5, 10));
    tb::WmfPicture pic;
    ASSERT_TRUE(pic.loadData(w.data()));
    const QImage img = pic.toImage();
    EXPECT_TRUE(isColor(img, 2, 5, Qt::blue));
    EXPECT_TRUE(isColor(img, 7, 5, Qt::green));
}

TEST(WmfPicture, RefusesBadHeaders) {
    const QByteArray good = shapes(96);
    struct Bad {
        const char* name;
        QByteArray data;
    };
    QByteArray badKey = good;
    badKey[0] = 0;
    QByteArray badSum = good;
    // An exclusive or with a nonzero value changes the byte whatever it held, so the stored
    // checksum can no longer match.
    badSum[20] = static_cast<char>(badSum[20] ^ 0x5A);
    QByteArray zeroInch = WmfWriter(QRect(0, 0, 10, 10), 0).data();
    QByteArray emptyBox = WmfWriter(QRect(0, 0, 0, 10), 96).data();
    QByteArray badType = good;
    // This byte follows the 22-byte placeable header, which the checksum covers, so the type
    // itself must be what gets refused.
    badType[22] = 7;
    const Bad cases[] = {
        {"empty", {}},      {"short", good.left(30)}, {"key", badKey},          {"checksum", badSum},
        {"inch", zeroInch}, {"emptyBox", emptyBox},   {"standardType", badType}};
    for (const Bad& c : cases) {
        tb::WmfPicture pic;
        EXPECT_FALSE(pic.loadData(c.data)) << c.name;
        EXPECT_TRUE(pic.isNull()) << c.name;
        EXPECT_TRUE(pic.toImage().isNull()) << c.name;
    }
    // A failed load forgets the picture loaded before.
    tb::WmfPicture pic;
    ASSERT_TRUE(pic.loadData(good));
    EXPECT_FALSE(pic.load(QStringLiteral("/nonexistent/tallowbrook.wmf")));
    EXPECT_TRUE(pic.isNull());
}

TEST(WmfPicture, FileRoundTripAndShippedBackground) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.wmf"));
    WmfWriter w(QRect(0, 0, 30, 20), 96);
    ASSERT_TRUE(w.save(file));
    tb::WmfPicture pic;
    ASSERT_TRUE(pic.load(file));
    EXPECT_EQ(pic.size(), QSize(30, 20));

    tb::WmfPicture shipped;
    ASSERT_TRUE(shipped.load(QStringLiteral(TB_INSTALL_DIR "/images/tallowbrook.wmf")));
    EXPECT_EQ(shipped.size(), QSize(800, 600));
    const QImage img = shipped.toImage();
    EXPECT_TRUE(isColor(img, 5, 5, Qt::white));
    // The area is 400 x 100 pixels around the centre of the 800 x 600 picture; more than 1000 dark
    // ones out of 40000 are asked for, which leaves room for different fonts.
    int inked = 0;
    for (int y = 250; y < 350; ++y)
        for (int x = 200; x < 600; ++x)
            inked += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(inked, 1000); // the product name is there
}

} // namespace
