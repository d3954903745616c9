#include "widgets/RtfReader.h"
#include "widgets/WmfPicture.h"
#include "widgets/WmfWriter.h"

#include <QFile>
#include <QPainter>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <random>

// Malformed input of every kind must neither crash nor hang the readers; the sanitizer build turns any
// read out of bounds here into a failure. The generator is seeded, so every run sees the same inputs.
namespace {

QByteArray readFile(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Mutator {
public:
    explicit Mutator(unsigned seed) : m_rng(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, std::max(0, n - 1))(m_rng); }

    QByteArray randomBytes(int maxLen, const QByteArray& alphabet = {}) {
        QByteArray b(below(maxLen), '\0');
        for (auto& c : b)
            c = alphabet.isEmpty() ? static_cast<char>(below(256)) : alphabet[below(alphabet.size())];
        return b;
    }

    QByteArray mutate(QByteArray b) {
        switch (below(4)) {
        case 0: // truncation
            return b.left(below(b.size() + 1));
        case 1: { // byte flips
            const int flips = 1 + below(8);
            for (int i = 0; i < flips && !b.isEmpty(); ++i)
                b[below(b.size())] = static_cast<char>(below(256));
            return b;
        }
        case 2: { // a slice copied elsewhere
            if (b.isEmpty())
                return b;
            const int from = below(b.size());
            const QByteArray slice = b.mid(from, below(64));
            b.insert(below(b.size()), slice);
            return b;
        }
        default: { // bytes removed from the middle
            const int at = below(b.size() + 1);
            return b.remove(at, below(32));
        }
        }
    }

private:
    std::mt19937 m_rng;
};

// After mutating the records, put the placeable checksum right so the damage reaches the record player.
void fixChecksum(QByteArray& b) {
    if (b.size() < 22)
        return;
    quint16 sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= static_cast<quint16>(static_cast<unsigned char>(b[2 * i]) |
                                    (static_cast<unsigned char>(b[2 * i + 1]) << 8));
    b[20] = static_cast<char>(sum & 0xFF);
    b[21] = static_cast<char>(sum >> 8);
}

TEST(ReaderFuzz, RtfReaderSurvivesMalformedInput) {
    const QByteArray valid = readFile(QStringLiteral(TB_INSTALL_DIR "/text/About.rtf"));
    ASSERT_FALSE(valid.isEmpty());
    const QByteArray rtfAlphabet = "{}\\'*0123456789-abcdefuqlrpsnt ;?\r\n\xe9\x80";
    Mutator m(20260101);
    int accepted = 0;
    for (int i = 0; i < 3000; ++i) {
        QByteArray input;
        switch (i % 4) {
        case 0:
            input = "{\\rtf1" + m.randomBytes(400);
            break;
        case 1:
            input = "{\\rtf1" + m.randomBytes(400, rtfAlphabet);
            break;
        case 2:
            input = m.mutate(valid);
            break;
        default: // deep nesting with control words at every level
            input = "{\\rtf1" + QByteArray(m.below(5000), '{') + "\\b\\u" + m.randomBytes(20, rtfAlphabet) +
                    QByteArray(m.below(5000), '}');
            break;
        }
        QTextDocument doc;
        accepted += tb::RtfReader::parse(input, &doc) ? 1 : 0;
    }
    EXPECT_GT(accepted, 2000); // most inputs keep their header and are read as far as they go
}

TEST(ReaderFuzz, WmfReaderSurvivesMalformedInput) {
    const QByteArray shipped = readFile(QStringLiteral(TB_INSTALL_DIR "/images/tallowbrook.wmf"));
    ASSERT_FALSE(shipped.isEmpty());
    tb::WmfWriter w(QRect(0, 0, 64, 64), 96);
    w.createPen(tb::WmfWriter::PenSolid, 2, Qt::red);
    w.selectObject(0);
    w.polyPolygon({QPolygon({QPoint(1, 1), QPoint(30, 2), QPoint(3, 40)})});
    w.textOut(QPoint(2, 2), QStringLiteral("x"));
    const QByteArray small = w.data();

    Mutator m(424242);
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    int loaded = 0;
    for (int i = 0; i < 3000; ++i) {
        QByteArray input;
        switch (i % 3) {
        case 0:
            input = small.left(40) + m.randomBytes(300); // valid headers, random records
            break;
        case 1:
            input = m.mutate(i % 2 == 0 ? shipped : small);
            break;
        default:
            input = m.randomBytes(200);
            break;
        }
        if (i % 5 != 0)
            fixChecksum(input);
        tb::WmfPicture pic;
        if (!pic.loadData(input))
            continue;
        ++loaded;
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        pic.paint(&p, QPointF(0, 0));
        p.end();
        if (pic.size().width() * pic.size().height() <= 256 * 256) {
            EXPECT_FALSE(pic.toImage().isNull());
        }
    }
    EXPECT_GT(loaded, 1000);
}

} // namespace
