/*
 * Reads a small part of RTF into a QTextDocument. The parser goes through the bytes once: braces
 * push and pop a formatting state, control words change the state on top, and characters collect
 * in a buffer. flush() writes that buffer to the document in the current format, so it has to run
 * before a change of character format, before a paragraph end and before a state is popped. Fonts,
 * pictures and other unshown groups are skipped, and fixed bounds stop the reading of oversized
 * input without making it fail.
 */
#include "widgets/RtfReader.h"

#include "widgets/Cp1252.h"

#include <QColor>
#include <QFile>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <optional>
#include <vector>

namespace tb {

namespace {

// Groups nested deeper than this still parse, but share the state of the deepest tracked group, so a
// hostile file cannot grow our stack without bound.
constexpr int kMaxDepth = 64;
// A control word's letters and digits are bounded by the file format; longer runs are cut off.
constexpr int kMaxWordLength = 32;
// Ten digits always fit a qint64, so the sum can't overflow before it is clamped to an int.
constexpr int kMaxDigits = 10;
// The reader's work is bounded so that any notice opens at once: a notice needs no larger type than
// 72 points (a size near the format's cap lays out one glyph per line, for ever), no more text than a
// few pages and no more paragraphs than those pages hold. Beyond a bound the notice is cut.
constexpr int kMaxHalfPoints = 144;
// run() checks this and the two bounds below between items, not within one.
constexpr qsizetype kMaxInputBytes = 1 << 20;
constexpr qsizetype kMaxCharacters = 20000;
constexpr int kMaxParagraphs = 1000;

QChar fromCp1252(unsigned char c) {
    return Cp1252::toUnicode(c);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Where the characters of a group go: into the text, nowhere, or to the colour table, where just
// the semicolons count.
enum class Destination { Text, Skip, ColorTable };

// What a group inherits from the one around it and gives back at its closing brace. A change made
// inside a group therefore ends with the group.
struct State {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 0; // 0 = the document's default size
    int color = 0;      // index into the colour table; 0 = automatic
    Qt::Alignment align = Qt::AlignLeft;
    int ucSkip = 1;
    Destination dest = Destination::Text;
};

// Words that open a group with nothing to show. They count only as the first word in their group,
// as controlWord() checks.
bool skippedDestination(const QByteArray& word) {
    static const char* const names[] = {"fonttbl",      "stylesheet", "info",
                                        "pict",         "object",     "header",
                                        "headerl",      "headerr",    "headerf",
                                        "footer",       "footerl",    "footerr",
                                        "footerf",      "listtable",  "listoverridetable",
                                        "revtbl",       "rsidtbl",    "generator",
                                        "xmlnstbl",     "themedata",  "colorschememapping",
                                        "latentstyles", "datastore",  "fldinst",
                                        "filetbl",      "footnote",   "annotation",
                                        "bkmkstart",    "bkmkend",    "nonshppict",
                                        "shppict",      "xe",         "tc"};
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return word == n; });
}

// Reads one input into one document by a single call of run(). It keeps a reference to the bytes,
// which must outlive it.
class Parser {
public:
    Parser(const QByteArray& rtf, QTextDocument* doc) : m_in(rtf), m_cursor(doc) {}

    void run() {
        // The base state lies below the file's own outer group and is never popped, so st() always
        // has an element to return.
        m_stack.push_back(State{});
        const qsizetype n = std::min(m_in.size(), kMaxInputBytes);
        while (m_pos < n && !full()) {
            const char c = m_in[m_pos];
            if (c == '{') {
                ++m_pos;
                openGroup();
            } else if (c == '}') {
                ++m_pos;
                closeGroup();
            } else if (c == '\\') {
                controlItem();
            } else if (c == '\r' || c == '\n') {
                // Bare line breaks only wrap the source; paragraphs come from control words.
                ++m_pos;
            } else {
                ++m_pos;
                literal(fromCp1252(static_cast<unsigned char>(c)));
            }
        }
        // Writes what is still in the buffer when the input ends without its closing braces or a
        // bound is reached.
        flush();
    }

private:
    State& st() { return m_stack.back(); }

    // Counts the buffered characters too, since a long run without a format change isn't in the
    // document yet.
    bool full() const {
        return m_characters + m_text.size() >= kMaxCharacters || m_paragraphs >= kMaxParagraphs;
    }

    void openGroup() {
        m_skipLeft = 0;
        if (static_cast<int>(m_stack.size()) >= kMaxDepth) {
            // Counts the groups that got no state of their own, so that their closing braces don't
            // pop a state belonging to an outer group.
            ++m_overflow;
            return;
        }
        m_stack.push_back(m_stack.back());
        m_groupStart = true;
    }

    void closeGroup() {
        m_skipLeft = 0;
        m_groupStart = false;
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        if (m_stack.size() <= 1)
            return; // an unbalanced closing brace: ignore it and read on
        // Keeps a last colour that has no semicolon before the brace.
        if (st().dest == Destination::ColorTable)
            finishColor(false);
        // The buffered text has the inner group's format, so it must be written before that state
        // goes.
        flush();
        m_stack.pop_back();
    }

    // A character that belongs to the document text (or to a skipped destination, or to the colour
    // table, which counts ';' as the end of an entry).
    void literal(QChar ch) {
        m_groupStart = false;
        if (m_skipLeft > 0) {
            --m_skipLeft;
            return;
        }
        switch (st().dest) {
        case Destination::Skip:
            return;
        case Destination::ColorTable:
            if (ch == QChar(';'))
                finishColor(true);
            return;
        case Destination::Text:
            m_text.append(ch);
            return;
        }
    }

    void controlItem() {
        ++m_pos; // the backslash
        if (m_pos >= m_in.size())
            return;
        const char c = m_in[m_pos];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter) {
            ++m_pos;
            controlSymbol(c);
            return;
        }
        QByteArray word;
        while (m_pos < m_in.size()) {
            const char w = m_in[m_pos];
            if (!((w >= 'a' && w <= 'z') || (w >= 'A' && w <= 'Z')))
                break;
            // Letters beyond the limit are dropped but still read past, so they don't turn up as
            // text.
            if (word.size() < kMaxWordLength)
                word.append(w);
            ++m_pos;
        }
        bool hasParam = false;
        bool negative = false;
        qint64 value = 0;
        if (m_pos < m_in.size() && m_in[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        int digits = 0;
        while (m_pos < m_in.size() && m_in[m_pos] >= '0' && m_in[m_pos] <= '9') {
            if (digits < kMaxDigits)
                value = value * 10 + (m_in[m_pos] - '0');
            ++digits;
            hasParam = true;
            ++m_pos;
        }
        if (negative)
            value = -value;
        // One space after a control word ends the word and is not text; a second one would be.
        if (m_pos < m_in.size() && m_in[m_pos] == ' ')
            ++m_pos;
        const int param = static_cast<int>(std::clamp<qint64>(value, -2147483647, 2147483647));
        controlWord(word, hasParam, param);
    }

    void controlSymbol(char c) {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            literal(QChar(c));
            return;
        case '~':
            literal(QChar(0x00A0));
            return;
        case '_':
            literal(QChar(0x2011));
            return;
        case '-':
            m_groupStart = false;
            return; // an optional hyphen shows nothing
        case '*':
            // Marks a group that may be ignored, and this reader skips every one of them. The mark
            // counts only right after the opening brace.
            if (m_groupStart)
                st().dest = Destination::Skip;
            return;
        // Up to two hex digits give one Windows-1252 character: "e9" is 14 * 16 + 9 = 233, an e
        // with an acute accent. A single digit is accepted, and none gives nothing.
        case '\'': {
            int v = 0;
            int got = 0;
            while (got < 2 && m_pos < m_in.size()) {
                const int h = hexValue(m_in[m_pos]);
                if (h < 0)
                    break;
                v = v * 16 + h;
                ++got;
                ++m_pos;
            }
            if (got > 0)
                literal(fromCp1252(static_cast<unsigned char>(v)));
            return;
        }
        case '\r':
        // A backslash before a line break ends a paragraph. Of a CR LF pair the CR is used here
        // and run() drops the LF, so it counts once.
        case '\n':
            controlWord("par", false, 0);
            return;
        default:
            m_groupStart = false;
            return;
        }
    }

    void controlWord(const QByteArray& w, bool hasParam, int param) {
        // Read and then cleared, so that only the first word of a group can choose its
        // destination.
        const bool groupStart = m_groupStart;
        m_groupStart = false;
        State& s = st();

        // Inside a skipped destination nothing but the braces matter.
        if (s.dest == Destination::Skip)
            return;

        if (groupStart && skippedDestination(w)) {
            s.dest = Destination::Skip;
            return;
        }
        if (groupStart && w == "colortbl") {
            s.dest = Destination::ColorTable;
            // A later colour table replaces the earlier one and doesn't add to it.
            m_colors.clear();
            m_red = m_green = m_blue = -1;
            return;
        }
        if (s.dest == Destination::ColorTable) {
            const int v = std::clamp(param, 0, 255);
            if (w == "red")
                m_red = v;
            else if (w == "green")
                m_green = v;
            else if (w == "blue")
                m_blue = v;
            return;
        }

        // A control word stands for one character in the fallback that follows a Unicode escape.
        if (m_skipLeft > 0 && w != "u") {
            --m_skipLeft;
            return;
        }
        // A switch without a number turns on, as does any number but zero: \b and \b1 start bold,
        // \b0 ends it.
        const bool on = !hasParam || param != 0;
        if (w == "par" || w == "sect") {
            flush();
            // The new paragraph is only owed here and is made when text follows, so trailing
            // paragraph ends leave no blank lines. It is counted at once, so a run of them still
            // reaches the bound.
            ++m_pendingBlocks;
            ++m_paragraphs;
        } else if (w == "line") {
            literal(QChar(QChar::LineSeparator));
            ++m_paragraphs; // a line of its own costs the layout as much as a paragraph
        } else if (w == "tab") {
            literal(QChar('\t'));
        } else if (w == "pard") {
            // Without the flush, text waiting in the buffer would lose its own alignment to the
            // reset.
            flush();
            s.align = Qt::AlignLeft;
        } else if (w == "plain") {
            flush();
            s.bold = s.italic = s.underline = false;
            s.halfPoints = 0;
            s.color = 0;
        } else if (w == "b") {
            flush();
            s.bold = on;
        } else if (w == "i") {
            flush();
            s.italic = on;
        } else if (w == "ul") {
            flush();
            s.underline = on;
        } else if (w == "ulnone") {
            flush();
            s.underline = false;
        } else if (w == "fs") {
            flush();
            s.halfPoints = hasParam ? std::clamp(param, 0, kMaxHalfPoints) : 0;
        } else if (w == "cf") {
            flush();
            s.color = hasParam ? std::max(param, 0) : 0;
        } else if (w == "qc") {
            // Alignment belongs to the whole paragraph, so the buffer needs no flush: the value in
            // force at a paragraph's last flush applies to all of it.
            s.align = Qt::AlignHCenter;
        } else if (w == "ql") {
            s.align = Qt::AlignLeft;
        } else if (w == "qr") {
            s.align = Qt::AlignRight;
        } else if (w == "qj") {
            s.align = Qt::AlignJustify;
        } else if (w == "uc") {
            s.ucSkip = std::clamp(param, 0, 16);
        } else if (w == "u") {
            int v = param;
            if (v < 0)
                v += 65536;
            // Cleared before the character and set after it; otherwise literal() would drop the
            // character itself as fallback.
            m_skipLeft = 0;
            if (v >= 0 && v <= 0xFFFF)
                literal(QChar(static_cast<char16_t>(v)));
            m_skipLeft = s.ucSkip;
        } else if (w == "bin") {
            // Binary data inside a group we read; step over it, never past the end.
            const qsizetype skip = hasParam ? std::max(param, 0) : 0;
            m_pos = std::min(m_in.size(), m_pos + skip);
        } else if (w == "emdash") {
            literal(QChar(0x2014));
        } else if (w == "endash") {
            literal(QChar(0x2013));
        } else if (w == "lquote") {
            literal(QChar(0x2018));
        } else if (w == "rquote") {
            literal(QChar(0x2019));
        } else if (w == "ldblquote") {
            literal(QChar(0x201C));
        } else if (w == "rdblquote") {
            literal(QChar(0x201D));
        } else if (w == "bullet") {
            literal(QChar(0x2022));
        } else if (w == "emspace" || w == "enspace") {
            literal(QChar(' '));
        }
        // Any other control word changes nothing we show.
    }

    // Stores one entry and resets the parts to -1, meaning not given. In a table that starts with
    // a semicolon and goes on with \red255\green0\blue0 and another, entry 0 is automatic and
    // entry 1 is red, which \cf1 selects. With endOfEntry false an entry without parts is not
    // stored.
    void finishColor(bool endOfEntry) {
        if (!endOfEntry && m_red < 0 && m_green < 0 && m_blue < 0)
            return;
        if (m_red < 0 && m_green < 0 && m_blue < 0)
            m_colors.push_back(std::nullopt); // the automatic colour
        else
            m_colors.push_back(QColor(std::max(m_red, 0), std::max(m_green, 0), std::max(m_blue, 0)));
        m_red = m_green = m_blue = -1;
    }

    // Writes the buffer with the format on top of the stack, making the owed paragraphs first. An
    // empty buffer returns before that, so they stay owed until there is text.
    void flush() {
        if (m_text.isEmpty())
            return;
        // Cuts the text to the room left: with 19990 characters written, a buffer of 25 keeps 10.
        if (m_characters + m_text.size() > kMaxCharacters)
            m_text.truncate(std::max<qsizetype>(0, kMaxCharacters - m_characters));
        m_characters += m_text.size();
        const State& s = st();
        while (m_pendingBlocks > 0) {
            m_cursor.insertBlock();
            --m_pendingBlocks;
        }
        QTextBlockFormat bf = m_cursor.blockFormat();
        bf.setAlignment(s.align);
        m_cursor.setBlockFormat(bf);

        QTextCharFormat cf;
        cf.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        cf.setFontItalic(s.italic);
        cf.setFontUnderline(s.underline);
        if (s.halfPoints > 0)
            cf.setFontPointSize(s.halfPoints / 2.0);
        // Index 0, an index beyond the table and an automatic entry set no colour, so the
        // document's default remains.
        if (s.color > 0 && s.color < static_cast<int>(m_colors.size()) && m_colors[s.color])
            cf.setForeground(*m_colors[s.color]);
        m_cursor.insertText(m_text, cf);
        m_text.clear();
    }

    const QByteArray& m_in;
    QTextCursor m_cursor;
    qsizetype m_pos = 0;
    std::vector<State> m_stack;
    // Open groups beyond kMaxDepth, which share the top state.
    int m_overflow = 0;
    // True from an opening brace until the first character or word after it; \* leaves it set.
    bool m_groupStart = false;
    int m_skipLeft = 0;
    // Paragraph ends read but not yet in the document.
    int m_pendingBlocks = 0;
    int m_paragraphs = 0;
    qsizetype m_characters = 0; // already in the document
    // Text of one character format, not yet in the document.
    QString m_text;
    std::vector<std::optional<QColor>> m_colors;
    int m_red = -1;
    int m_green = -1;
    int m_blue = -1;
};

// Only white space may come before the opening brace and the rtf word.
bool looksLikeRtf(const QByteArray& rtf) {
    qsizetype i = 0;
    while (i < rtf.size() && (rtf[i] == ' ' || rtf[i] == '\t' || rtf[i] == '\r' || rtf[i] == '\n'))
        ++i;
    return rtf.mid(i, 5) == "{\\rtf";
}

} // namespace

bool RtfReader::load(const QString& file, QTextDocument* doc) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return parse(f.readAll(), doc);
}

// The document is cleared only once the input has passed the check, so false leaves it as it was.
// True means that reading took place: unbalanced braces, unknown words and text cut at a bound are
// no failure.
bool RtfReader::parse(const QByteArray& rtf, QTextDocument* doc) {
    if (doc == nullptr || !looksLikeRtf(rtf))
        return false;
    doc->clear();
    Parser parser(rtf, doc);
    parser.run();
    return true;
}

} // namespace tb
