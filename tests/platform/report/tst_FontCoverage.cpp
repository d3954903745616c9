// Names in the scripts a visitor's name may be written in show on the screen and print on paper: every
// character finds a glyph in the font asked for or in the faces the system falls back to (an empty box
// is glyph 0 of the face that was tried last).
#include "report/ReportEngine.h"

#include <QApplication>
#include <QGlyphRun>
#include <QProcess>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>

#include "data/Recordset.h"

#include <gtest/gtest.h>

using namespace tb::report;

namespace {

struct ScriptCase {
    const char* script;
    const char* name;
};

// The characters of text that no face could draw.
QString missingGlyphs(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int missing = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 glyph : run.glyphIndexes())
            missing += glyph == 0 ? 1 : 0;
    }
    return missing == 0 ? QString() : QStringLiteral("%1 missing in %2").arg(missing).arg(text);
}

const ScriptCase kScripts[] = {
    {"Latin with accents on capitals", "MÜLLER, Jürgen; GARCÍA; ÓLAFSDÓTTIR, Guðrún; NGUYỄN"},
    {"Hangul", "김민준; 이서연; 삼성전자"},
    {"Chinese", "李小龙; 李氏贸易"},
    {"Japanese kana", "やまだ たろう; ヤマダ"},
    {"Arabic", "محمد عبد الله; شركة النور"},
    {"Hebrew", "דוד כהן; אלביט מערכות"},
    {"Thai", "สมชาย ใจดี; บริษัท ไทย จำกัด"},
    {"Devanagari", "प्रिया शर्मा; टाटा समूह"},
    {"Cyrillic and Greek", "ИВАНОВ, Пётр; ΠΑΠΑΔΟΠΟΥΛΟΣ"},
};

class FontCoverage : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(FontCoverage, ReportFontDrawsEveryCharacter) {
    const QString name = QString::fromUtf8(GetParam().name);
    for (const FontSpec& style : {FontSpec{8.25, false}, FontSpec{9.75, true}, FontSpec{15.75, true}})
        EXPECT_EQ(missingGlyphs(name, ReportEngine::font(style)), QString()) << GetParam().script;
}

TEST_P(FontCoverage, ScreenFontDrawsEveryCharacter) {
    const QString name = QString::fromUtf8(GetParam().name);
    QFont bold = QApplication::font();
    bold.setBold(true);
    EXPECT_EQ(missingGlyphs(name, QApplication::font()), QString()) << GetParam().script;
    EXPECT_EQ(missingGlyphs(name, bold), QString()) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(Scripts, FontCoverage, ::testing::ValuesIn(kScripts));

// On paper: a PDF of names in scripts read left to right gives the same names back.
TEST(FontCoverageOnPaper, NamesComeBackFromThePdf) {
    const QStringList names = {QStringLiteral("김민준"), QStringLiteral("李小龙"), QStringLiteral("MÜLLER"),
                               QStringLiteral("ИВАНОВ")};
    auto rows = std::make_unique<tb::Recordset>();
    rows->setFields({QStringLiteral("Name")}, {false});
    for (const QString& name : names) {
        rows->beginRow();
        rows->addText(name);
        rows->endRow();
    }
    ReportLayout layout;
    layout.name = QStringLiteral("rptTest");
    layout.width = 10000;
    layout.detail.height = 500;
    layout.detail.items << ReportItem::field(144, 0, 5000, 500, QStringLiteral("Name"), {9.75, false});
    ReportEngine engine(layout);
    engine.setData(rows.get());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("names.pdf"));
    ASSERT_TRUE(engine.renderPdf(file));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    // A face may map a glyph back to its compatibility character (a Kangxi radical for 小): compare as
    // the same text.
    const QString printed =
        QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    for (const QString& name : names)
        EXPECT_TRUE(printed.contains(name)) << name.toStdString() << "\n" << printed.toStdString();
}

} // namespace
