#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace tb {

// Reads the rich text notices we ship (the About notice) into a text document: paragraphs, bold, italic,
// underline, font size, colour, alignment, Unicode and code-page escapes. Anything else in the file is
// skipped. Malformed input never crashes or hangs the reader; it shows what it could read. The work is
// bounded (type of at most 72 points, at most 20,000 characters and 1,000 paragraphs or lines, the first
// MiB of the file): a notice beyond the bounds is cut, so any notice opens at once.
class RtfReader {
public:
    // False (document left as it was) when the file can't be read or is not rich text.
    static bool load(const QString& file, QTextDocument* doc);
    static bool parse(const QByteArray& rtf, QTextDocument* doc);
};

} // namespace tb
