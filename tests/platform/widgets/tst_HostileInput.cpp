// Notices and pictures crafted to cost the readers without bound (fixtures/): each is read and shown
// with bounded work, so the test ends at once; were a bound lost, it would run into the test's timeout.
#include "widgets/RtfReader.h"
#include "widgets/WmfPicture.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

const QString kFixtures = QStringLiteral(TB_FIXTURES_DIR);

// What the notice shows in the About box's text box: laid out at its width and painted.
void showNotice(const QString& file, QTextDocument& doc) {
    ASSERT_TRUE(tb::RtfReader::load(file, &doc));
    QTextEdit box;
    box.resize(420, 200);
    box.setReadOnly(true);
    box.setDocument(&doc);
    box.show();
    QImage screen(box.size(), QImage::Format_ARGB32_Premultiplied);
    box.render(&screen);
    box.setDocument(nullptr);
}

double largestType(const QTextDocument& doc) {
    double largest = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            largest = std::max(largest, it.fragment().charFormat().fontPointSize());
    return largest;
}

TEST(HostileNotice, TypeAtTheFormatsCapIsReadAt72PointsAtMost) {
    QTextDocument doc;
    showNotice(kFixtures + "/huge-type.rtf", doc);
    EXPECT_GT(largestType(doc), 0.0);
    EXPECT_LE(largestType(doc), 72.0);
    EXPECT_TRUE(doc.toPlainText().startsWith("W W W"));
}

TEST(HostileNotice, TensOfThousandsOfLinesAreCut) {
    QTextDocument doc;
    showNotice(kFixtures + "/many-lines.rtf", doc);
    EXPECT_LE(doc.toPlainText().count(QChar(QChar::LineSeparator)) + doc.blockCount(), 1001);
    EXPECT_TRUE(doc.toPlainText().startsWith("x"));
}

TEST(HostilePicture, AHugeClaimedSizeIsDrawnScaledToAScreen) {
    tb::WmfPicture picture;
    ASSERT_TRUE(picture.load(kFixtures + "/huge-claim.wmf"));
    EXPECT_EQ(picture.size(), QSize(16383, 16383)); // what the header claims
    const QImage image = picture.toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_LE(image.width(), 4096);
    EXPECT_LE(qint64(image.width()) * image.height(), qint64(3840) * 2400);
    EXPECT_EQ(image.width(), image.height()); // scaled, not cut
    // The hatched rectangle covers the picture: something was drawn at its middle.
    EXPECT_NE(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::white));
}

TEST(HostilePicture, CostlyRecordsAreDrawnWithBoundedWork) {
    tb::WmfPicture picture;
    ASSERT_TRUE(picture.load(kFixtures + "/slow-draw.wmf"));
    const QImage image = picture.toImage();
    EXPECT_FALSE(image.isNull());
    // Painted onto a window-sized surface as the main window does.
    QImage window(1280, 800, QImage::Format_ARGB32_Premultiplied);
    window.fill(Qt::white);
    QPainter p(&window);
    picture.paint(&p, QPointF(0, 0));
}

} // namespace
