/*
 * Takes a badge from database row to page and back: a visit is inserted, fetched through
 * DataReport, laid out for one label, and then checked as placed text, as PDF paper size and as a
 * decoded picture. The parameters cross each label name with five people, and each pair runs as a
 * test of its own. The page checks rely on the command line tools pdfinfo, pdftoppm and zbarimg.
 * Two smaller tests cover finding a label by name and choosing the kind of code by the width at
 * hand.
 */
#include "ReportTestSupport.h"

#include "common/ProgramGlobals.h"
#include "report/Barcode.h"
#include "report/ReportEngine.h"
#include "reports/BadgeLabel.h"
#include "reports/BadgeLayout.h"
#include "reports/DataReport.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <ostream>

// Badges of every label size over names of 35 + 35 characters in several scripts and IDs of several
// lengths: rendered to PDF, the page has the label's size, the name is whole, and the code read back from
// the page at a label printer's 300 dpi is the VisitorID.

namespace {

// Returns standard output only, after waiting up to two minutes. A program that crashed reports
// -1, so it cannot pass for exit code 0.
QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A part of a name of exactly 35 characters, the pattern repeated.
QString part(const char* pattern) {
    const QString unit = QString::fromUtf8(pattern);
    QString text;
    // Overshoots, then cuts: the 20 characters of "Müller-Lüdenscheidt " are taken twice and
    // trimmed from 40 to 35, ending in "Lüdensch". The pattern must not be empty, or the loop
    // would not end.
    while (text.size() < 35)
        text += unit;
    return text.left(35);
}

QString fullName(const char* last, const char* first) {
    return part(last) + QStringLiteral(", ") + part(first);
}

struct BadgeCase {
    QString label;
    QString name;
    QString id;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of BadgeCase.
void PrintTo(const BadgeCase& c, std::ostream* os) {
    *os << c.label.toStdString() << " " << c.id.toStdString();
}

std::vector<BadgeCase> cases() {
    // The IDs run from 4 to 42 characters; the longest goes with the short name, so long code and
    // long name are not tried together.
    const std::vector<std::pair<QString, QString>> people = {
        {fullName("Müller-Lüdenscheidt ", "Éléonore Françoise "), QStringLiteral("V-17")},
        {fullName("王李张刘陈杨黄赵吴周", "徐孙马朱胡郭何高林罗"), QStringLiteral("V-123456")},
        {fullName("김이박최정강조윤장임", "한오서신권황안송류전"), QStringLiteral("V-20261217093015")},
        {fullName("عبد الرحمن الهاشمي ", "محمد بن سلمان "), QStringLiteral("V-99")},
        {QStringLiteral("HERE, Al"), QStringLiteral("V-1234567890123456789012345678901234567890")},
    };
    std::vector<BadgeCase> all;
    for (const QString& label : BadgeLabel::names()) {
        for (const auto& [name, id] : people)
            all.push_back({label, name, id});
    }
    return all;
}

// Wrapping may break a name at a blank or between characters, so names are compared by their
// characters and order alone.
QString withoutBlanks(QString text) {
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

class Badge : public ReportFixture, public ::testing::WithParamInterface<BadgeCase> {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        NewVisitObject();
    }
};

TEST_P(Badge, FitsItsLabelAndItsCodeReadsBack) {
    const BadgeCase& c = GetParam();
    insert({c.id, c.name, QStringLiteral("Northwind Traders"), QString(), QStringLiteral("Meeting"),
            QStringLiteral("Purchasing, 3rd floor"), QDate(2026, 12, 17), QTime(9, 12)});
    DataReport& data = DataReport::Instance();
    ASSERT_TRUE(data.cmdBadge(c.id));
    const BadgeLabel label = BadgeLabel::named(c.label);
    // Places count from 0, so a sheet of ten gives 9.
    const int place = label.places() - 1; // on a sheet, the last place: the whole sheet is laid out
    tb::report::ReportEngine engine(ReportLayouts::rptBadge(label, strCompany, place));
    engine.setData(data.rscmdBadge.get());

    // The name is whole: its lines together are the name, nothing cut.
    const std::vector<tb::report::ReportPage> pages = engine.paginate(1 << 30);
    ASSERT_EQ(pages.size(), 1u);
    QString painted;
    // The "|" is no blank and survives withoutBlanks, so the name has to be found within the text
    // of a single item.
    for (const tb::report::PlacedItem& item : engine.placeItems(pages[0]))
        painted += item.text + QLatin1Char('|');
    EXPECT_TRUE(withoutBlanks(painted).contains(withoutBlanks(c.name))) << painted.toStdString();
    // U+2026 is the ellipsis character, the usual mark of shortened text.
    EXPECT_FALSE(painted.contains(QChar(0x2026))) << painted.toStdString();

    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("badge.pdf"));
    int count = 0;
    ASSERT_TRUE(engine.renderPdf(pdf, &count));
    EXPECT_EQ(count, 1);
    // pdfinfo reports points, so the label's paper is taken in points too; the tolerance of 1
    // point is about 0.35 mm.
    const QSizeF paper = label.paper().size(QPageSize::Point);
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"))
                          .match(run(QStringLiteral("pdfinfo"), {pdf}));
    ASSERT_TRUE(size.hasMatch());
    EXPECT_NEAR(size.captured(1).toDouble(), paper.width(), 1.0);
    EXPECT_NEAR(size.captured(2).toDouble(), paper.height(), 1.0);

    // With -singlefile the picture is named badge.png without a page number, the name zbarimg is
    // given below.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
         pdf, out.filePath(QStringLiteral("badge"))});
    int exit = 0;
    // --raw leaves out the symbology prefix, so the output is the bare data and a line end. A
    // second code on the page would add a line and fail the comparison.
    const QString decoded =
        run(QStringLiteral("zbarimg"),
            {QStringLiteral("--quiet"), QStringLiteral("--raw"), out.filePath(QStringLiteral("badge.png"))},
            &exit);
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(decoded.trimmed(), c.id);
    // Set this variable to a folder to keep the pictures; QFile::copy does not replace a file
    // already there.
    if (!qEnvironmentVariableIsEmpty("TB_BADGE_PICTURES"))
        QFile::copy(out.filePath(QStringLiteral("badge.png")),
                    QDir(qEnvironmentVariable("TB_BADGE_PICTURES"))
                        .filePath(QStringLiteral("%1-%2.png").arg(c.label, c.id)));
}

// Five cases share each label, so the index keeps the test names unique.
INSTANTIATE_TEST_SUITE_P(EveryLabel, Badge, ::testing::ValuesIn(cases()), [](const auto& info) {
    return info.param.label.toStdString() + "_" + std::to_string(info.index);
});

TEST(BadgeLabel, NamesTheSettingsValuesAndFallsBackToTheDefault) {
    EXPECT_EQ(BadgeLabel::named(QStringLiteral("89x36MM")).name(), QStringLiteral("89x36mm"));
    EXPECT_EQ(BadgeLabel::named(QStringLiteral(" letter ")).name(), QStringLiteral("Letter"));
    EXPECT_EQ(BadgeLabel::named(QString()).name(), QStringLiteral("62x100mm"));
    EXPECT_EQ(BadgeLabel::named(QStringLiteral("4x6in")).name(), QStringLiteral("62x100mm"));
    // A sheet's ten places stay on it.
    const BadgeLabel a4 = BadgeLabel::named(QStringLiteral("A4"));
    const QSizeF sheet = a4.paper().size(QPageSize::Millimeter);
    // The sheet size is in millimetres, so positions and badge size are compared in that unit;
    // touching the sheet's edge still counts as inside.
    for (int place = 0; place < a4.places(); ++place) {
        const QRectF badge(a4.placeOf(place), a4.badgeSize());
        EXPECT_TRUE(QRectF(QPointF(), sheet).contains(badge)) << place;
    }
}

TEST(BarcodeKind, BarsWhereTheyCanBeReadAQrCodeElsewhere) {
    using tb::report::Barcode::Kind;
    // Widths are in 1/1440 inch, so 1 mm is about 56.7 units and 56 mm about 3175.
    const qreal mm = 1440 / 25.4;
    EXPECT_EQ(tb::report::Barcode::kindFor(QStringLiteral("V-17"), 56 * mm), Kind::Code128);
    // A Code 128 letter takes 11 modules; with start, check and stop, 40 letters need 475, leaving
    // only about 0.12 mm for each in 56 mm.
    EXPECT_EQ(tb::report::Barcode::kindFor(QString(40, QLatin1Char('A')), 56 * mm), Kind::QrCode);
    EXPECT_EQ(tb::report::Barcode::kindFor(QString(), 56 * mm), Kind::None);
}

} // namespace
