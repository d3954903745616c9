// Renders every report layout over one fixed, realistic register into a folder, so that pages can be
// looked at (pdftoppm) and compared picture for picture before and after a change of the engine.
//
//   report_samples OUTPUT_FOLDER
//
// Writes <report>.pdf through the PDF path and <report>-printer.pdf through the printer path (a
// QPrinter writing PDF), for each of the five reports. The clock stands at 17 December 2026 10:30.
#include "MockClock.h"
#include "TempProgramFolder.h"

#include "core/InstallSettings.h"
#include "core/JetDate.h"
#include "data/Connection.h"
#include "report/ReportEngine.h"
#include "reports/DataReport.h"
#include "reports/ListRows.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportParts.h"

#include <QApplication>
#include <QDir>
#include <QPrinter>

#include <cstdio>

namespace {

// Both strings are UTF-8 and are decoded with QString::fromUtf8 when a row is built.
struct Person {
    const char* name;
    const char* company;
};

// Names a desk meets: long ones (35 + 35 characters), accents on capitals, apostrophes, Chinese, Korean,
// Arabic, Hebrew, Thai and Devanagari, a 69-character company and a company with "&".
const Person kPeople[] = {
    {"RAGHUNATHAN-SUBRAMANIAM-VENKATARAMAN, Anna-Maria Wolfeschlegelsteinhausen",
     "International Consolidated Amalgamated Manufacturing Holdings Limite"},
    {"MÜLLER, Jürgen", "Müller & Söhne GmbH"},
    {"GARCÍA, José", "Construcciones García"},
    {"ÓLAFSDÓTTIR, Guðrún", "Íslandsbanki"},
    {"O'BRIEN, Siobhán", "O'Brien's Bakery"},
    {"李, 小龙", "李氏贸易"},
    {"김, 민준", "삼성전자"},
    {"عبد الله, محمد", "شركة النور"},
    {"כהן, דוד", "אלביט מערכות"},
    {"สมชาย, ใจดี", "บริษัท ไทย จำกัด"},
    {"शर्मा, प्रिया", "टाटा समूह"},
    {"SMITH, John", "Acme Widgets & Co"},
    {"NGUYỄN, Thị Minh Khai", "Công ty Hòa Bình"},
    {"WOLFESCHLEGELSTEINHAUSENBERGERDORFF, Hubert Blaine Wolfe", ""},
};

// insertRegister draws an index with next(14), so the number of entries here and that literal must
// change together.
const char* const kReasons[] = {"Delivery",   "Event",          "Maintenance", "Meeting",     "Opening",
                                "Party",      "Personal Visit", "Pick Up",     "Promotional", "Review",
                                "Sales Call", "Service Call",   "Tour",        "Other"};

// Fills tblVisitor in one transaction and returns false at the first step that fails, before
// anything is committed.
bool insertRegister(const TempProgramFolder& folder) {
    const QString password = tb::InstallSettings::databasePassword(folder.path());
    tb::Connection con(
        QStringLiteral("Data Source=\"%1\";Database Password=\"%2\";").arg(folder.databaseFile(), password));
    if (!con.Open() || !con.BeginTrans())
        return false;
    const int people = int(sizeof kPeople / sizeof kPeople[0]);
    quint32 seed = 12345;
    // A small generator with a fixed seed, so each run draws the same sequence of numbers. The
    // unsigned 32-bit arithmetic wraps by design, and the result lies in 0 to n-1 for a positive
    // n. The first step leaves 54236 in the upper 16 bits, and 54236 % 4 is 0, so visit 1 is a
    // meeting. Adding or removing a call shifts all later draws and so changes the pages being
    // compared.
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % quint32(n));
    };
    // 160 visits over the past year; one reason in four is a meeting so that its group fills pages.
    for (int i = 1; i <= 160; ++i) {
        // 5 and 14 share no factor, so any 14 visits in a row meet each person once: visits 1, 2
        // and 3 take entries 5, 10 and 1. A person count divisible by 5 would leave some people
        // out.
        const Person& p = kPeople[(i * 5) % people];
        // The second draw can give Meeting too, so its expected share is 1/4 + 3/4 × 1/14, about
        // 30 percent.
        const QString reason =
            next(4) == 0 ? QStringLiteral("Meeting") : QString::fromUtf8(kReasons[next(14)]);
        // The draw is 0 to 364 days back, so check-in dates run from 18 December 2025 to 17
        // December 2026.
        const QDate in = QDate(2026, 12, 17).addDays(-next(365));
        const QTime inAt(8 + next(9), next(60));
        // Leaves 40 of the 160 visits open and 120 checked out, so both kinds of list have rows.
        // The IDs picked in main depend on this rule.
        const bool out = i % 4 != 0; // every fourth is still here
        // The order must follow the column list of the INSERT below, since the placeholders are
        // bound by position. A stay lasts 60 to 259 minutes; the latest check-in, 16:59, ends by
        // 21:18, so no visit passes midnight and the check-in date can serve as the check-out
        // date.
        const QVariantList values{
            QStringLiteral("V-%1").arg(i),
            QString::fromUtf8(p.name),
            QString::fromUtf8(p.company),
            i % 9 == 0 ? QString() : QStringLiteral("B%1").arg(100 + i),
            reason,
            i % 5 == 0 ? QStringLiteral("Human Resources Department / Recruitment and Onboarding")
                       : QStringLiteral("Person %1 / Dept").arg(i % 13),
            tb::JetDate::dateOnly(in),
            tb::JetDate::timeOnly(inAt),
            out ? QStringLiteral("YES") : QStringLiteral("NO"),
            out ? QVariant(tb::JetDate::dateOnly(in)) : QVariant(),
            out ? QVariant(tb::JetDate::timeOnly(inAt.addSecs(3600 + 60 * next(200)))) : QVariant(),
            QStringLiteral("%1 Long Industrial Estate Road, Building %2").arg(i).arg(i % 7),
            i % 3 == 0 ? QStringLiteral("Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogoch")
                       : QStringLiteral("Springfield"),
            QStringLiteral("IL"),
            QStringLiteral("62701"),
            QStringLiteral("United States of America"),
            QStringLiteral("+1 555 0100 ext. %1").arg(i),
            i % 4 == 0
                ? QStringLiteral("anna-maria.wolfeschlegelsteinhausen@international-consolidated.example")
                : QStringLiteral("visitor%1@example.com").arg(i)};
        const int changed = con.ExecuteNonQuery(
            QStringLiteral(
                "INSERT INTO tblVisitor (VisitorID, FullName, Company, Badge, Reason, Visiting, CheckInDate, "
                "CheckInTime, CheckedOut, CheckOutDate, CheckOutTime, Add1, City, State, Zip, Country, "
                "Phone1, Email, Miles) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
            values);
        if (changed != 1)
            return false;
    }
    return con.CommitTrans();
}

// Sends one engine through both output paths and succeeds only if they give the same number of
// pages. A mismatch returns false but leaves both files in place, so they can be compared.
bool renderEngine(ReportLayouts::Id id, const tb::report::ReportEngine& engine, const QDir& out) {
    const QString name = ReportLayouts::Name(id);
    int pages = 0;
    if (!engine.renderPdf(out.filePath(name + QStringLiteral(".pdf")), &pages))
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.filePath(name + QStringLiteral("-printer.pdf")));
    // The printer takes the engine's default paper instead of its own, and must have it before
    // render starts painting.
    printer.setPageSize(tb::report::ReportEngine::defaultPageSize());
    const int printed = engine.render(&printer);
    std::printf("%s: %d pages (printer %d)\n", qPrintable(name), pages, printed);
    return printed == pages;
}

// A profile over the row of its command.
bool renderBoth(ReportLayouts::Id id, const std::shared_ptr<tb::Recordset>& rows, const QDir& out) {
    // The layout and the engine get a raw pointer to the same recordset; the caller's shared
    // pointer has to keep it alive until renderEngine returns.
    tb::report::ReportEngine engine(
        ReportLayouts::Layout(id, QStringLiteral("Acme Widgets & Co"), rows.get()));
    engine.setData(rows.get());
    return renderEngine(id, engine, out);
}

// A list as the program prints it: its rows read a page at a time.
bool renderList(ReportLayouts::Id id, DataReport& env, const QDir& out) {
    // OpenList comes first because the summary is built from the facts of the opened list, and the
    // layout needs that summary before the engine can be constructed.
    if (!env.OpenList(id))
        return false;
    const std::shared_ptr<ListRows>& list = env.List(id);
    tb::report::ReportEngine engine(ReportLayouts::LayoutWithSummary(
        id, QStringLiteral("Acme Widgets & Co"), ReportParts::ListSummary(list->facts())));
    engine.setRows(list.get());
    return renderEngine(id, engine, out);
}

} // namespace

// Exits with 2 for a wrong number of arguments, 1 when a folder, the register or a report fails,
// and 0 when all five reports came out with matching page counts.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: report_samples OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path()))
        return 1;
    // The same day that insertRegister counts back from, so no visit is dated after the clock's
    // day.
    MockClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 30)));
    TempProgramFolder folder;
    const QString savedCurrent = QDir::currentPath();
    QDir::setCurrent(folder.path());
    if (!folder.isValid() || !insertRegister(folder)) {
        std::fprintf(stderr, "the register could not be made\n");
        return 1;
    }
    using ReportLayouts::Id;
    DataReport env;
    // The chain stops at the first report that fails; files written up to then stay.
    bool ok = renderList(Id::CurrentVisitors, env, out);
    ok = ok && renderList(Id::CheckedOut, env, out);
    ok = ok && renderList(Id::Reason, env, out);
    // Visit 12 is still open (12 % 4 is 0) and visit 1 is checked out, which suits the two
    // profiles. The && makes each command run before its recordset is read.
    ok = ok && env.cmdProfile(QStringLiteral("V-12")) && renderBoth(Id::InProfile, env.rscmdProfile, out);
    ok = ok && env.cmdOutProfile(QStringLiteral("V-1")) &&
         renderBoth(Id::OutProfile, env.rscmdOutProfile, out);
    QDir::setCurrent(savedCurrent);
    return ok ? 0 : 1;
}
