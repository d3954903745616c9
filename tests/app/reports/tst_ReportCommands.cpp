/*
 * Runs the report commands, the visitor profile and the CSV export against the fixture's database
 * and checks the prompts, previews and text that result. A test inserts visits, calls a
 * ReportCommands function, then looks at the fixture's recorded prompts and asks OpenPreview for
 * the report by name, where null means no preview is open. Previews are torn down through deferred
 * deletes, so a test that counts windows after a replacement or release has to flush those first.
 * The CSV tests leave out the previews and open records on a DataReport of their own.
 */
#include "ReportTestSupport.h"

#include "ModalAnswers.h"

#include "common/ProgramGlobals.h"
#include "core/ProgramFolder.h"
#include "report/PrinterCheck.h"
#include "report/ReportPreview.h"
#include "reports/CsvExport.h"
#include "reports/DataReport.h"
#include "reports/ListRows.h"
#include "reports/ReportCommands.h"
#include "widgets/BusyCursor.h"
#include "widgets/MessageBoxPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using ReportCommands::Profile;
using tb::report::ReportPreview;

namespace {

const QString kNoCurrent = QStringLiteral("No Current Visitor Records Were Found! ");
// The trailing space is part of this text and of the two below. The tests compare whole strings,
// so trimming one here makes them fail.
const QString kNoCheckedOut = QStringLiteral("No Checked Out Visitor Records Were Found! ");
const QString kQuestion = QStringLiteral("Do you want to print a Visitor profile? ");
const QString kPrinter = QStringLiteral("Make sure your printer is ON and has paper! ");

// A widget given to deleteLater() lives on until its DeferredDelete event is delivered, and
// processEvents() called outside a running event loop does not deliver those. They are therefore
// sent by hand first, for all receivers, and the ordinary events that follow from the deletions
// are run afterwards.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Counts previews on screen whether they stand alone or sit inside another window: the preview
// must not be hidden within its window, and that window must itself be shown. The cast drops other
// widgets that carry the same object name. Call flushDeletes() first after replacing or releasing
// a preview, so that one awaiting deletion is not looked at.
int visiblePreviews(const QString& name) {
    int n = 0;
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->objectName() == name && qobject_cast<ReportPreview*>(w) && w->isVisibleTo(w->window()) &&
            w->window()->isVisible())
            ++n;
    }
    return n;
}

} // namespace

class CommandsTest : public ReportFixture {
protected:
    // The probe captures the fixture and reads printerOn at the moment of each call, so a test can
    // switch the printer off halfway through. It stands in for a real printer, which makes the
    // outcome independent of the machine.
    void SetUp() override {
        ReportFixture::SetUp();
        NewVisitObject();
        tb::report::setPrinterProbe([this] { return printerOn; });
    }
    // Pending deletes run while the probe is still installed, and the probe is then removed
    // because it holds a pointer to this fixture, which is about to go away. A busy cursor depth
    // other than 0 at the end means that a command set the cursor and did not restore it.
    void TearDown() override {
        ReportFixture::TearDown();
        flushDeletes();
        tb::report::setPrinterProbe(nullptr);
        EXPECT_EQ(tb::BusyCursor::depth(), 0);
    }
    // Inserts a visit that began at 8:00 and ended at 9:00 on the same day, so outDate moves both
    // dates together. The CSV test of the reason list relies on these times and on the fixed texts
    // "Co" and "Desk".
    void checkOutOne(const QString& id, const QString& name, QDate outDate,
                     const QString& reason = QStringLiteral("Meeting")) {
        VisitRow row{
            id,      name,       QStringLiteral("Co"), QStringLiteral("B"), reason, QStringLiteral("Desk"),
            outDate, QTime(8, 0)};
        row.checkedOut = true;
        row.outDate = outDate;
        row.outTime = QTime(9, 0);
        insert(row);
    }
    bool printerOn = true;
};

struct EmptyCase {
    const char* name;
    std::function<void()> run;
    const char* message;
    // Serves both as the name to look up with OpenPreview and as the switch that decides whether
    // the database file is removed.
    const char* report;
};

class EmptyMenuEntries : public CommandsTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyMenuEntries, SayThereIsNothingAndShowNoReport) {
    const EmptyCase& c = GetParam();
    // One present visitor only: the checked-out lists are empty.
    insert({QStringLiteral("V-1"), QStringLiteral("HERE, Al"), QString(), QString(),
            QStringLiteral("Meeting"), QString(), QDate(2026, 12, 17), QTime(9, 0)});
    // V-1 is present, so the current list would have a row to show. Removing the file leaves this
    // command with nothing as well, while the two checked-out lists are empty with the database
    // intact.
    if (QString::fromLatin1(c.report) == QLatin1String("rptCurrentVisitors"))
        QFile::remove(folder.databaseFile()); // nothing at all can be read: same message
    c.run();
    // Exactly one prompt: a second message for the unreadable database would fail here. It is an
    // ASSERT because last() below needs a recorded prompt.
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QString::fromUtf8(c.message));
    EXPECT_EQ(prompt.last().title, QStringLiteral("Tallowbrook"));
    EXPECT_EQ(prompt.last().icon, tb::PromptIcon::Exclamation);
    EXPECT_EQ(prompt.last().buttons, tb::PromptButtons::Ok);
    EXPECT_EQ(ReportCommands::OpenPreview(QString::fromLatin1(c.report)), nullptr);
    EXPECT_FALSE(rsData);
}

// The last argument turns the case name into part of the test name, so names must be unique and
// hold just letters, digits or underscores. The reason list shares the checked-out message because
// it too is made of visits that have ended.
INSTANTIATE_TEST_SUITE_P(
    Entries, EmptyMenuEntries,
    ::testing::Values(EmptyCase{"current", &ReportCommands::ShowCurrentVisitors,
                                "No Current Visitor Records Were Found! ", "rptCurrentVisitors"},
                      EmptyCase{"checkedout", &ReportCommands::ShowCheckedOutVisitors,
                                "No Checked Out Visitor Records Were Found! ", "rptCheckedOut"},
                      EmptyCase{"reason", &ReportCommands::ShowVisitsByReason,
                                "No Checked Out Visitor Records Were Found! ", "rptReason"}),
    [](const auto& info) { return std::string(info.param.name); });

// The visit ended on 2025-01-02, nearly two years before the 2026-12-17 used as the current day in
// the expected PDF names, so it falls outside the past year.
TEST_F(CommandsTest, CheckedOutOlderThanAYearCountsAsNone) {
    checkOutOne(QStringLiteral("V-1"), QStringLiteral("OLD, Al"), QDate(2025, 1, 2));
    ReportCommands::ShowCheckedOutVisitors();
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, kNoCheckedOut);
    EXPECT_EQ(ReportCommands::OpenPreview(QStringLiteral("rptCheckedOut")), nullptr);
    // The list by reason has no such bound.
    ReportCommands::ShowVisitsByReason();
    // Still 1, the message from the first command: the reason list found the old visit and added
    // no prompt.
    EXPECT_EQ(prompt.count(), 1);
    EXPECT_NE(ReportCommands::OpenPreview(QStringLiteral("rptReason")), nullptr);
}

struct ShowCase {
    const char* name;
    std::function<void()> run;
    const char* report;
    const char* caption;
    const char* pdfName;
};

class MenuEntries : public CommandsTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(MenuEntries, ShowOnePreviewWithFreshDataEachTime) {
    const ShowCase& c = GetParam();
    const QString name = QString::fromLatin1(c.report);
    insert({QStringLiteral("V-1"), QStringLiteral("HERE, Al"), QString(), QString(),
            QStringLiteral("Meeting"), QString(), QDate(2026, 12, 17), QTime(9, 0)});
    // With V-1 present and V-2 checked out, each of the three lists has a row, so the same body
    // serves all the cases.
    checkOutOne(QStringLiteral("V-2"), QStringLiteral("GONE, Bea"), QDate(2026, 12, 16));
    c.run();
    EXPECT_EQ(prompt.count(), 0);
    ReportPreview* first = ReportCommands::OpenPreview(name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_EQ(first->pdfFileName(), QString::fromUtf8(c.pdfName));
    EXPECT_TRUE(first->isVisible());
    // The list is counted when it opens and its rows are read as pages are laid out.
    const ListRows* firstRows = dynamic_cast<const ListRows*>(first->engine().rows());
    ASSERT_NE(firstRows, nullptr);
    // Kept as a number because the second run replaces the preview that firstRows was taken from;
    // the pointer is not used after that.
    const int before = firstRows->visitCount();
    EXPECT_GT(before, 0);

    // A second run while the first preview is open replaces it, with the rows as they are now.
    insert({QStringLiteral("V-3"), QStringLiteral("NEW, Cy"), QString(), QString(), QStringLiteral("Tour"),
            QString(), QDate(2026, 12, 17), QTime(10, 0)});
    // One more present visit and one more ended visit make each list grow by exactly one. The
    // current list goes from V-1 to V-1 and V-3, the other two from V-2 to V-2 and V-4, which is
    // the before + 1 expected below.
    checkOutOne(QStringLiteral("V-4"), QStringLiteral("LEFT, Di"), QDate(2026, 12, 17),
                QStringLiteral("Tour"));
    c.run();
    // The replaced preview has to be gone before the count, or it could be found beside the new
    // one.
    flushDeletes();
    ReportPreview* second = ReportCommands::OpenPreview(name);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(visiblePreviews(name), 1);
    const ListRows* secondRows = dynamic_cast<const ListRows*>(second->engine().rows());
    ASSERT_NE(secondRows, nullptr);
    EXPECT_EQ(secondRows->visitCount(), before + 1);
    const ReportLayouts::Id id = name == QLatin1String("rptCurrentVisitors")
                                     ? ReportLayouts::Id::CurrentVisitors
                                 : name == QLatin1String("rptCheckedOut") ? ReportLayouts::Id::CheckedOut
                                                                          : ReportLayouts::Id::Reason;
    // Compares addresses, not contents: the preview must be reading the very list that the shared
    // DataReport holds, not an equal copy or the list of the first run.
    EXPECT_EQ(DataReport::Instance().List(id).get(), secondRows);
    EXPECT_FALSE(rsData);

    // Releasing must both forget the preview, so the lookup gives null, and take its window off
    // the screen once the deletes have run.
    ReportCommands::ReleaseReports();
    flushDeletes();
    EXPECT_EQ(ReportCommands::OpenPreview(name), nullptr);
    EXPECT_EQ(visiblePreviews(name), 0);
}

// The date in the PDF name does not come from the rows: in the checked-out case the one visit
// listed at that point ended on 2026-12-16, yet the name says 2026-12-17.
INSTANTIATE_TEST_SUITE_P(
    Entries, MenuEntries,
    ::testing::Values(ShowCase{"current", &ReportCommands::ShowCurrentVisitors, "rptCurrentVisitors",
                               "Tallowbrook - Current Visitors", "Current visitors 2026-12-17.pdf"},
                      ShowCase{"checkedout", &ReportCommands::ShowCheckedOutVisitors, "rptCheckedOut",
                               "Tallowbrook - Checkout Visitors Over Past Year",
                               "Checked out visitors 2026-12-17.pdf"},
                      ShowCase{"reason", &ReportCommands::ShowVisitsByReason, "rptReason",
                               "Tallowbrook - Visitor By Reason For Visit",
                               "Visitors by reason 2026-12-17.pdf"}),
    [](const auto& info) { return std::string(info.param.name); });

// The main window, its object name and its QMdiArea are in place before a command runs, and the
// previews must then appear as sub-windows of that area. No answer is set for the profile
// question, so the test leans on the fixture's prompt letting it through.
TEST_F(CommandsTest, PreviewsOpenAsChildWindowsOfTheMainWindow) {
    QMainWindow main;
    main.setObjectName(QStringLiteral("frmMain"));
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(1200, 900);
    main.show();
    insert({QStringLiteral("V-1"), QStringLiteral("HERE, Al"), QString(), QString(),
            QStringLiteral("Meeting"), QString(), QDate(2026, 12, 17), QTime(9, 0)});
    ReportCommands::ShowCurrentVisitors();
    ReportCommands::PrintVisitorProfile(Profile::CheckedIn, QStringLiteral("V-1"));
    const auto subs = area->subWindowList();
    // Stops here unless there are two, since both are indexed below. QMdiArea lists sub-windows in
    // creation order by default, so the current list comes first and the profile second.
    ASSERT_EQ(subs.size(), 2);
    EXPECT_EQ(subs[0]->widget()->objectName(), QStringLiteral("rptCurrentVisitors"));
    EXPECT_EQ(subs[1]->widget()->objectName(), QStringLiteral("rptInProfile"));
    EXPECT_EQ(subs[1]->windowTitle(), QStringLiteral("Tallowbrook - Visitor Profile"));
    // A page wants all the room there is: each preview reaches from its cascaded corner to the area's.
    for (const QMdiSubWindow* sub : subs)
        EXPECT_EQ(sub->geometry().bottomRight(), area->viewport()->rect().bottomRight());
    // Together with the corner check this means the first preview fills the whole viewport. The
    // second may start further in, as long as it reaches the same corner.
    EXPECT_EQ(subs[0]->pos(), QPoint(0, 0));
    // The sub-windows must go along with the previews, leaving no empty frames in the area.
    ReportCommands::ReleaseReports();
    flushDeletes();
    EXPECT_TRUE(area->subWindowList().isEmpty());
}

// V-1 exists and the printer is on, so the answer No is the one thing that keeps the profile from
// showing.
TEST_F(CommandsTest, ProfileQuestionNoDoesNothing) {
    insert({QStringLiteral("V-1"), QStringLiteral("HERE, Al"), QString(), QString(),
            QStringLiteral("Meeting"), QString(), QDate(2026, 12, 17), QTime(9, 0)});
    prompt.answer(tb::PromptAnswer::No);
    ReportCommands::PrintVisitorProfile(Profile::CheckedIn, QStringLiteral("V-1"));
    ASSERT_EQ(prompt.count(), 1);
    const tb::PromptRequest& q = prompt.last();
    EXPECT_EQ(q.text, kQuestion);
    EXPECT_EQ(q.title, QStringLiteral("Tallowbrook"));
    EXPECT_EQ(q.icon, tb::PromptIcon::Question);
    EXPECT_EQ(q.buttons, tb::PromptButtons::YesNo);
    EXPECT_EQ(q.defaultButton, tb::PromptAnswer::Yes);
    EXPECT_EQ(ReportCommands::OpenPreview(QStringLiteral("rptInProfile")), nullptr);
    // No profile records may be left open on the shared DataReport after a refusal.
    EXPECT_FALSE(DataReport::IsOpen(DataReport::Instance().rscmdProfile));
}

// One way through PrintVisitorProfile: who is asked for, what is broken beforehand, and what is
// left afterwards. An empty shownReport with an empty message means that the command ends silently
// after the question.
struct ProfileCase {
    const char* name;
    Profile which;
    const char* visitorId;
    bool printer;
    bool deleteDatabase;
    const char* shownReport; // "" when none
    const char* message;     // "" when none after the question
};

class ProfilePrinting : public CommandsTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(ProfilePrinting, ShowsTheProfileOrEndsAsItShould) {
    const ProfileCase& c = GetParam();
    insert({QStringLiteral("V-1"), QStringLiteral("HERE, Al"), QString(), QString(),
            QStringLiteral("Meeting"), QString(), QDate(2026, 12, 17), QTime(9, 0)});
    checkOutOne(QStringLiteral("V-2"), QStringLiteral("GONE, Bea"), QDate(2026, 12, 17));
    printerOn = c.printer;
    if (c.deleteDatabase)
        QFile::remove(folder.databaseFile());
    prompt.answer(tb::PromptAnswer::Yes);
    ReportCommands::PrintVisitorProfile(c.which, QString::fromUtf8(c.visitorId));
    const QString message = QString::fromUtf8(c.message);
    // The question itself counts as one prompt, so a silent end and a shown profile both give 1,
    // and the printer error makes it 2.
    ASSERT_EQ(prompt.count(), message.isEmpty() ? 1 : 2);
    if (!message.isEmpty()) {
        EXPECT_EQ(prompt.last().text, message);
        EXPECT_EQ(prompt.last().title, QStringLiteral("Printer Error"));
        EXPECT_EQ(prompt.last().icon, tb::PromptIcon::Critical);
    }
    const QString shown = QString::fromUtf8(c.shownReport);
    // Both report names are tried in each case, so opening the wrong one fails as surely as
    // opening none. When shown is empty it matches neither name, and both lookups must give null.
    for (const QString& name : {QStringLiteral("rptInProfile"), QStringLiteral("rptOutProfile")}) {
        ReportPreview* preview = ReportCommands::OpenPreview(name);
        EXPECT_EQ(preview != nullptr, name == shown) << name.toStdString();
        if (preview) {
            // The profile holds a single visit; the ASSERT guards the reads of record 0 that
            // follow.
            ASSERT_EQ(preview->engine().data()->RecordCount(), 1);
            EXPECT_EQ(preview->engine().data()->text(
                          0, preview->engine().data()->fieldIndex(QStringLiteral("VisitorID"))),
                      QString::fromUtf8(c.visitorId));
            // Saved as a person would name it.
            EXPECT_EQ(
                preview->pdfFileName(),
                QStringLiteral("Visitor profile %1 2026-12-17.pdf").arg(QString::fromUtf8(c.visitorId)));
            // An icon is demanded just when the image file exists in the program folder. Without
            // the file the second half is false and the check passes with a null icon.
            EXPECT_FALSE(preview->windowIcon().isNull() &&
                         QFile::exists(folder.file(QStringLiteral("images/marrowfen.ico"))));
        }
    }
}

// In wrongState V-2 has already left but is asked for as checked in, so no record matches. The
// noPrinter case differs from checkedIn in the printer alone, which pins its message on the probe.
// A missing database ends as quietly as an unknown visitor.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfilePrinting,
    ::testing::Values(ProfileCase{"checkedIn", Profile::CheckedIn, "V-1", true, false, "rptInProfile", ""},
                      ProfileCase{"checkedOut", Profile::CheckedOut, "V-2", true, false, "rptOutProfile", ""},
                      ProfileCase{"wrongState", Profile::CheckedIn, "V-2", true, false, "", ""},
                      ProfileCase{"emptyId", Profile::CheckedOut, "", true, false, "", ""},
                      ProfileCase{"noPrinter", Profile::CheckedIn, "V-1", false, false, "",
                                  "Make sure your printer is ON and has paper! "},
                      ProfileCase{"noDatabase", Profile::CheckedIn, "V-1", true, true, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The second profile must replace the first, not open beside it. Field 0 of the profile's data is
// the visitor name, so "ALSO, Bo" proves that the remaining preview belongs to V-2.
TEST_F(CommandsTest, ProfileTwiceKeepsOnePreview) {
    insert({QStringLiteral("V-1"), QStringLiteral("HERE, Al"), QString(), QString(),
            QStringLiteral("Meeting"), QString(), QDate(2026, 12, 17), QTime(9, 0)});
    insert({QStringLiteral("V-2"), QStringLiteral("ALSO, Bo"), QString(), QString(),
            QStringLiteral("Meeting"), QString(), QDate(2026, 12, 17), QTime(9, 0)});
    ReportCommands::PrintVisitorProfile(Profile::CheckedIn, QStringLiteral("V-1"));
    ReportCommands::PrintVisitorProfile(Profile::CheckedIn, QStringLiteral("V-2"));
    flushDeletes();
    EXPECT_EQ(visiblePreviews(QStringLiteral("rptInProfile")), 1);
    ReportPreview* preview = ReportCommands::OpenPreview(QStringLiteral("rptInProfile"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->engine().data()->text(0, 0), QStringLiteral("ALSO, Bo"));
}

// Swaps the recording prompt for real message boxes. The box blocks inside PrintVisitorProfile, so
// the step that answers it has to be registered before the call. No visit is inserted, as the
// answer No ends the command before one is needed.
TEST_F(CommandsTest, RealMessageBoxAsksTheQuestion) {
    tb::MessageBoxPrompt boxes;
    tb::setPromptService(&boxes);
    QString defaultText;
    ModalAnswers answers;
    const ModalAnswers::Step no = answers.press(QMessageBox::No);
    // The default button is read before the No step runs, while the box is still open and waiting
    // for its answer.
    answers.add([&](QWidget* window) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->defaultButton())
            defaultText = box->defaultButton()->text();
        no(window);
    });
    ReportCommands::PrintVisitorProfile(Profile::CheckedIn, QStringLiteral("V-1"));
    // Puts the fixture's prompt back before the local boxes object is destroyed, so the prompt
    // service does not keep pointing at it.
    tb::setPromptService(&prompt);
    EXPECT_EQ(answers.texts(), QStringList{kQuestion});
    // Looks for "Yes" within the text instead of comparing the whole, because a button text can
    // carry a mnemonic mark, as in "&Yes".
    EXPECT_TRUE(defaultText.contains(QStringLiteral("Yes")));
    EXPECT_EQ(ReportCommands::OpenPreview(QStringLiteral("rptInProfile")), nullptr);
}

TEST_F(CommandsTest, PreviewPrintWithoutPrinterSaysSo) {
    insert({QStringLiteral("V-1"), QStringLiteral("HERE, Al"), QString(), QString(),
            QStringLiteral("Meeting"), QString(), QDate(2026, 12, 17), QTime(9, 0)});
    ReportCommands::ShowCurrentVisitors();
    ReportPreview* preview = ReportCommands::OpenPreview(QStringLiteral("rptCurrentVisitors"));
    ASSERT_NE(preview, nullptr);
    // Switched off once the preview is open, so the check has to happen at print time. Nothing
    // here stands ready to answer a print dialog, so the message must come before one opens.
    printerOn = false;
    preview->print();
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, kPrinter);
    EXPECT_EQ(prompt.last().title, QStringLiteral("Printer Error"));
}

// The first name contains a comma and quotes, so its cell is quoted and the inner quotes are
// doubled. In the second row the empty badge leaves a leading comma and the empty reason a
// trailing one, keeping six columns. The file is opened without text mode so that the \r\n endings
// are compared as written.
TEST_F(CommandsTest, CsvHasAHeaderAndOneQuotedRowPerVisit) {
    insert({QStringLiteral("V-1"), QStringLiteral("O'NEIL, Pat \"PJ\""), QStringLiteral("Smith, Jones & Co"),
            QStringLiteral("B7"), QStringLiteral("Meeting"), QStringLiteral("Sales"), QDate(2026, 12, 17),
            QTime(9, 5)});
    insert({QStringLiteral("V-2"), QStringLiteral("李, 小龙"), QString(), QString(), QString(),
            QStringLiteral("HR"), QDate(2026, 12, 17), QTime(14, 0)});
    DataReport env;
    // The command has to succeed before rscmdCurrentVisitors is dereferenced for the export.
    ASSERT_TRUE(env.cmdCurrentVisitors());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.csv"));
    ASSERT_TRUE(CsvExport::Save(file, ReportLayouts::Id::CurrentVisitors, *env.rscmdCurrentVisitors));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(in.readAll());
    EXPECT_EQ(text, QStringLiteral(
                        "Badge #,Visitor Name,Visiting (Person / Dept),Date In,Time In,Reason For Visit\r\n"
                        "B7,\"O'NEIL, Pat \"\"PJ\"\"\",Sales,12/17/2026,9:05 AM,Meeting\r\n"
                        ",\"李, 小龙\",HR,12/17/2026,2:00 PM,\r\n"));
    // A file that cannot be created must be reported as false, which a folder that does not exist
    // brings about.
    EXPECT_FALSE(CsvExport::Save(QStringLiteral("/nonexistent-folder/x.csv"),
                                 ReportLayouts::Id::CurrentVisitors, *env.rscmdCurrentVisitors));
}

// A name or company typed at the desk must not become a formula in the spreadsheet that opens the file.
TEST(CsvCell, ValuesASpreadsheetWouldRunAreDefused) {
    // A defused value gets an apostrophe in front, and CSV quoting is applied around that, so in
    // the first case the apostrophe stands inside the quotes. A leading plus or minus alone is not
    // enough: phone numbers, "-5" and a bare "-" stay as typed, while "+A1" is changed. An equals
    // sign further in, as in "Smith = Jones", is left alone.
    const struct {
        const char* value;
        const char* written;
    } cases[] = {
        {"=HYPERLINK(\"http://x.example\")", "\"'=HYPERLINK(\"\"http://x.example\"\")\""},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"-2+3+cmd|' /C calc'!A0", "'-2+3+cmd|' /C calc'!A0"},
        {"+A1", "'+A1"},
        {"\tTAB", "'\tTAB"},
        {"+44 20 7946 0958", "+44 20 7946 0958"},
        {"+1 (613) 555-0100", "+1 (613) 555-0100"},
        {"-5", "-5"},
        {"-", "-"},
        {"O'NEIL, Pat", "\"O'NEIL, Pat\""},
        {"Smith = Jones", "Smith = Jones"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvExport::Cell(QString::fromUtf8(c.value)), QString::fromUtf8(c.written)) << c.value;
}

// The visits go in as Tour, Tour, Audit with the names B, A, C, and must come out by reason and
// then by name: Audit with C, Tour with A, Tour with B. Both Tour rows carry the reason, so each
// line can be read without the one above it.
TEST_F(CommandsTest, CsvOfTheReasonListNamesEachRowsReason) {
    checkOutOne(QStringLiteral("V-1"), QStringLiteral("B, Two"), QDate(2026, 12, 16), QStringLiteral("Tour"));
    checkOutOne(QStringLiteral("V-2"), QStringLiteral("A, One"), QDate(2026, 12, 16), QStringLiteral("Tour"));
    checkOutOne(QStringLiteral("V-3"), QStringLiteral("C, Three"), QDate(2026, 12, 16),
                QStringLiteral("Audit"));
    DataReport env;
    ASSERT_TRUE(env.cmdReason_Grouping());
    const QString text =
        CsvExport::ToCsv(*env.rscmdReason_Grouping, ReportLayouts::Columns(ReportLayouts::Id::Reason),
                         QStringLiteral("Reason"), QStringLiteral("cmdReason"));
    // SkipEmptyParts drops the empty piece after a closing \r\n, so the expected 4 is the header
    // and three visits.
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Reason,Visitor,Company,Visited,Date In,Time In,Date Out,Time Out"));
    EXPECT_TRUE(lines[1].startsWith(
        QStringLiteral("Audit,\"C, Three\",Co,Desk,12/16/2026,8:00 AM,12/16/2026,9:00 AM")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Tour,\"A, One\"")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Tour,\"B, Two\"")));
}
