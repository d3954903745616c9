/*
 * Converts between Windows-1252 bytes and Unicode, using a 32-entry table for 0x80 to 0x9F and the
 * plain byte value elsewhere.
 */
#include "widgets/Cp1252.h"

namespace tb {

namespace {

// 0x80..0x9F, where the code page differs from Latin-1; U+FFFD marks the five unassigned bytes.
constexpr char16_t kHigh[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

} // namespace

QChar Cp1252::toUnicode(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F)
        return QChar(kHigh[c - 0x80]);
    return QChar(c);
}

QString Cp1252::toUnicode(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes)
        out.append(toUnicode(static_cast<unsigned char>(c)));
    return out;
}

QByteArray Cp1252::fromUnicode(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i) {
            // The index gives the byte back: U+0160 sits at 10 and becomes 0x8A. U+FFFD is
            // excluded because it would otherwise match the first unassigned slot and become 0x81.
            if (kHigh[i] == u && u != 0xFFFD) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        out.append(mapped);
    }
    return out;
}

} // namespace tb
