#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

namespace tb {

// The Windows-1252 code page of our installed files (rich text escapes, metafile text). Qt's own
// converters only promise the Unicode encodings and Latin-1, so the table is ours.
class Cp1252 {
public:
    static QChar toUnicode(unsigned char c);
    static QString toUnicode(QByteArrayView bytes);
    // Characters outside the code page become '?'.
    static QByteArray fromUnicode(QStringView text);
};

} // namespace tb
