/*
 * Checks how tb::RtfReader turns rich text bytes into the text, character formats and paragraph
 * alignment of a QTextDocument. A table of small inputs drives one parameterised test, which
 * compares the whole text and then, for rows that name a needle, the format of the run that
 * fragmentWith finds. Separate tests cover refused input, loading from disk, very deep nesting and
 * the shipped notice. The caller owns the document, and a refusal returns false and leaves its
 * content alone.
 */
#include "widgets/RtfReader.h"

#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

namespace {

// What the reader made of the first fragment that holds `needle`.
struct Seen {
    // Stays false when nothing matched; format then carries no properties and align no flags, so
    // check this before trusting them.
    bool found = false;
    QTextCharFormat format;
    Qt::Alignment align;
};

// Walks the blocks and, within each, the fragments, which are runs of one character format. A
// needle that spans a change of format is therefore not found. The alignment comes from the block,
// as it belongs to the paragraph and not to the run.
Seen fragmentWith(const QTextDocument& doc, const QString& needle) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.text().contains(needle))
                return {true, f.charFormat(), b.blockFormat().alignment()};
        }
    }
    return {};
}

struct RtfCase {
    const char* name;
    const char* rtf;
    const char* plain;  // the whole text the reader must show
    const char* needle; // a run to inspect ("" for none)
    bool bold;
    bool italic;
    bool underline;
    double points; // 0: not set
    // qRgb sets alpha to 255, so even black is 0xff000000 and cannot be mistaken for the 0 that
    // means unset.
    QRgb color;    // 0: not set
    Qt::Alignment align;
};

const RtfCase kCases[] = {
    {"plain", R"({\rtf1\ansi Hello world})", "Hello world", "Hello", false, false, false, 0, 0,
     Qt::AlignLeft},
    {"boldRun", R"({\rtf1 a \b bold\b0  c})", "a bold c", "bold", true, false, false, 0, 0, Qt::AlignLeft},
    {"boldEndsWithGroup", R"({\rtf1 {\b inner} after})", "inner after", "after", false, false, false, 0, 0,
     Qt::AlignLeft},
    {"italicUnderline", R"({\rtf1 \i\ul both\ulnone\i0  no})", "both no", "both", false, true, true, 0, 0,
     Qt::AlignLeft},
    {"fontSize", R"({\rtf1 \fs32 big})", "big", "big", false, false, false, 16, 0, Qt::AlignLeft},
    {"colour", R"({\rtf1{\colortbl ;\red255\green0\blue0;\red0\green0\blue255;}\cf2 blue})", "blue", "blue",
     false, false, false, 0, qRgb(0, 0, 255), Qt::AlignLeft},
    {"autoColour", R"({\rtf1{\colortbl ;\red255\green0\blue0;}\cf0 auto})", "auto", "auto", false, false,
     false, 0, 0, Qt::AlignLeft},
    {"centred", R"({\rtf1\pard\qc Middle\par})", "Middle", "Middle", false, false, false, 0, 0,
     Qt::AlignHCenter},
    {"right", R"({\rtf1\pard\qr Right})", "Right", "Right", false, false, false, 0, 0, Qt::AlignRight},
    {"pardResets", R"({\rtf1\qc one\par\pard two})", "one\ntwo", "two", false, false, false, 0, 0,
     Qt::AlignLeft},
    {"paragraphs", R"({\rtf1 one\par two\par\par three})", "one\ntwo\n\nthree", "", false, false, false, 0, 0,
     Qt::AlignLeft},
    {"unicodeSkipsFallback", R"({\rtf1\uc1 caf\u233?s})", "caf\u00e9s", "", false, false, false, 0, 0,
     Qt::AlignLeft},
    {"unicodeCjk", R"({\rtf1\uc1 \u26481?\u20140?})", "\u6771\u4eac", "", false, false, false, 0, 0,
     Qt::AlignLeft},
    {"unicodeNegative", R"({\rtf1\uc1 \u-3913?})", "\uf0b7", "", false, false, false, 0, 0, Qt::AlignLeft},
    {"unicodeTwoByteFallback", R"({\rtf1\uc2 x\u8364\'80\'80y})", "x\u20acy", "", false, false, false, 0, 0,
     Qt::AlignLeft},
    {"hexEscape", R"({\rtf1 caf\'e9})", "caf\u00e9", "", false, false, false, 0, 0, Qt::AlignLeft},
    {"hexEscapeCp1252", R"({\rtf1 \'93q\'94 \'80})", "\u201cq\u201d \u20ac", "", false, false, false, 0, 0,
     Qt::AlignLeft},
    {"skippedDestinations",
     R"({\rtf1{\fonttbl{\f0 Arial;}}{\stylesheet{\s0 Normal;}}{\info{\title T}}{\*\generator G;}{\*\unknown{x}y}{\pict\wmetafile8 0102}Body})",
     "Body", "", false, false, false, 0, 0, Qt::AlignLeft},
    {"escapedBraces", R"({\rtf1 a\{b\}c\\d})", "a{b}c\\d", "", false, false, false, 0, 0, Qt::AlignLeft},
    {"unbalancedOpen", R"({\rtf1 {\b open)", "open", "open", true, false, false, 0, 0, Qt::AlignLeft},
    {"unbalancedClose", R"({\rtf1 x}}} y})", "x y", "", false, false, false, 0, 0, Qt::AlignLeft},
    {"truncatedEscape", "{\\rtf1 ab\\'", "ab", "", false, false, false, 0, 0, Qt::AlignLeft},
    {"namedSymbols", R"({\rtf1 a\emdash b\tab c\~d})", "a\u2014b\tc\u00a0d", "", false, false, false, 0, 0,
     Qt::AlignLeft},
};

class RtfCases : public ::testing::TestWithParam<RtfCase> {};

TEST_P(RtfCases, ReadsTextAndFormat) {
    const RtfCase& c = GetParam();
    QTextDocument doc;
    // QByteArray takes the bytes up to the first zero, so a row cannot hold a zero byte in its
    // input.
    ASSERT_TRUE(tb::RtfReader::parse(QByteArray(c.rtf), &doc));
    // The raw text keeps no-break spaces that the plain text turns into blanks.
    EXPECT_EQ(doc.toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')),
              QString::fromUtf8(c.plain));
    // An empty needle would match the first fragment and check a format the row says nothing
    // about.
    if (*c.needle == '\0')
        return;
    const Seen s = fragmentWith(doc, QString::fromUtf8(c.needle));
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.format.fontWeight() >= QFont::Bold, c.bold);
    EXPECT_EQ(s.format.fontItalic(), c.italic);
    EXPECT_EQ(s.format.fontUnderline(), c.underline);
    // fontPointSize() also returns 0 for a missing property, so hasProperty is what shows that the
    // reader left the size unset.
    if (c.points > 0)
        EXPECT_DOUBLE_EQ(s.format.fontPointSize(), c.points);
    else
        EXPECT_FALSE(s.format.hasProperty(QTextFormat::FontPointSize));
    // QColor::rgb() reports alpha as 255, which matches the values made by qRgb. The \cf0 row
    // takes the other branch: the automatic colour must set no brush at all.
    if (c.color != 0)
        EXPECT_EQ(s.format.foreground().color().rgb(), c.color);
    else
        EXPECT_FALSE(s.format.hasProperty(QTextFormat::ForegroundBrush));
    // alignment() reports AlignLeft for a block that sets none, so left-aligned rows pass without
    // an explicit setting. The mask drops any vertical flags.
    EXPECT_EQ(s.align & Qt::AlignHorizontal_Mask, c.align);
}

// The name column becomes part of the test's name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rtf, RtfCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RtfReader, RefusesWhatIsNotRichTextAndLeavesTheDocument) {
    // Empty input, text without a header, a header cut one letter short, a wrong control word, and
    // the start of a PNG file.
    const char* const notRtf[] = {"", "plain text", "{\\rt", "{\\rtx1 x}", "\x89PNG\r\n"};
    for (const char* bytes : notRtf) {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("design text"));
        EXPECT_FALSE(tb::RtfReader::parse(QByteArray(bytes), &doc)) << bytes;
        // The header has to be checked before the document is touched, or the old text would be
        // lost on refusal.
        EXPECT_EQ(doc.toPlainText(), QStringLiteral("design text"));
    }
}

TEST(RtfReader, LoadReadsAFileAndRefusesAMissingOne) {
    QTemporaryDir dir;
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("kept"));
    // The refusals come before the successful load, while the document still holds the text they
    // must preserve.
    EXPECT_FALSE(tb::RtfReader::load(dir.filePath(QStringLiteral("missing.rtf")), &doc));
    EXPECT_FALSE(tb::RtfReader::load(dir.path(), &doc)); // a folder is no file
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("kept"));

    QFile f(dir.filePath(QStringLiteral("n.rtf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1 from file\\par}");
    f.close();
    EXPECT_TRUE(tb::RtfReader::load(f.fileName(), &doc));
    // The closing \par ends the paragraph without leaving an empty one behind it.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("from file"));
}

TEST(RtfReader, DeepNestingKeepsReadingAndRestoresState) {
    // Far deeper than any group stack we keep: the text inside and after must still come through.
    QByteArray rtf = "{\\rtf1 ";
    // Bold is set only in the innermost group. Each closing brace must undo its own opening, even
    // at levels whose state is not stored, or " after" could come out bold.
    rtf += QByteArray(100000, '{') + "\\b deep" + QByteArray(100000, '}') + " after}";
    QTextDocument doc;
    ASSERT_TRUE(tb::RtfReader::parse(rtf, &doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("deep after"));
    EXPECT_TRUE(fragmentWith(doc, QStringLiteral("deep")).format.fontWeight() >= QFont::Bold);
    // A run that was not found would count as not bold too, so this relies on the text comparison
    // above to show that "after" is there.
    EXPECT_FALSE(fragmentWith(doc, QStringLiteral("after")).format.fontWeight() >= QFont::Bold);
}

TEST(RtfReader, ShippedNoticeReads) {
    QTextDocument doc;
    ASSERT_TRUE(tb::RtfReader::load(QStringLiteral(TB_INSTALL_DIR "/text/About.rtf"), &doc));
    const QString text = doc.toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Tallowbrook\nVersion 3.0.0"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\u00a9 2026 Tallowbrook")));
    // Two signs in a row would mean that a Unicode escape and its fallback character were both
    // shown.
    EXPECT_FALSE(text.contains(QStringLiteral("\u00a9\u00a9")));
    EXPECT_TRUE(text.contains(QStringLiteral("Visitor data protection")));
    // A backslash here would be a control word or escape that leaked into the text.
    EXPECT_FALSE(text.contains(QLatin1Char('\\')));
    // fragmentWith returns the first match, so this looks at the title line and not at later
    // mentions of the name.
    EXPECT_EQ(fragmentWith(doc, QStringLiteral("Tallowbrook")).align & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
}

} // namespace
