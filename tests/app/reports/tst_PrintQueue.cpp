#include "ReportTestSupport.h"

#include "CupsServer.h"
#include "ModalAnswers.h"
#include "TestDatabase.h"

#include "common/ProgramGlobals.h"
#include "report/ReportPreview.h"
#include "reports/BadgeLabel.h"
#include "reports/BadgePrinting.h"
#include "reports/ReportCommands.h"

#include <QComboBox>
#include <QDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <ostream>

#include <unistd.h>

// The reports printed through the print dialog to a real print queue of a private scheduler, and read back
// from what the queue kept and what it printed.

using ReportCommands::Profile;
using tb::report::ReportPreview;

namespace {

CupsServer* g_cups = nullptr;
QString g_cupsFailure;

// One scheduler for the whole binary: starting one and adding its queues takes seconds. The client library
// reads CUPS_SERVER on its first use, which comes after this.
class CupsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // cups-pdf's own setting is replaced in a mount namespace, which only root may make (CI runs as
        // root); an ordinary user's run says so and goes on.
        if (::geteuid() != 0)
            return;
        g_cups = new CupsServer;
        if (!g_cups->start())
            g_cupsFailure = g_cups->error();
        ASSERT_TRUE(g_cupsFailure.isEmpty()) << g_cupsFailure.toStdString();
        qputenv("CUPS_SERVER", g_cups->serverName().toLocal8Bit());
    }
    void TearDown() override {
        delete g_cups;
        g_cups = nullptr;
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new CupsEnvironment);

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// "Page size:      595.276 x 841.89 pts (A4)" -> the size in whole points, and the page count.
struct PdfPages {
    QSize points;
    int count = 0;
};

PdfPages pdfPages(const QString& file) {
    const QString info = run(QStringLiteral("pdfinfo"), {file});
    PdfPages pages;
    const auto size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    if (size.hasMatch())
        pages.points = QSize(qRound(size.captured(1).toDouble()), qRound(size.captured(2).toDouble()));
    const auto count = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    if (count.hasMatch())
        pages.count = count.captured(1).toInt();
    return pages;
}

// Chooses a queue in the print dialog and prints.
ModalAnswers::Step printOn(const QString& queue) {
    return [queue](QWidget* window) {
        auto* dialog = qobject_cast<QDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        ASSERT_NE(printers, nullptr);
        const int index = printers->findText(queue);
        ASSERT_GE(index, 0) << queue.toStdString();
        printers->setCurrentIndex(index);
        dialog->accept();
    };
}

struct ReportCase {
    const char* name;
    const char* report;
    std::function<void()> open;
    const char* expected; // a text of the printed page
};

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

class QueueFixture : public ReportFixture {
protected:
    void SetUp() override {
        if (!g_cups)
            GTEST_SKIP() << "The private print scheduler needs root.";
        ReportFixture::SetUp();
        NewVisitObject();
        insert({QStringLiteral("V-1"), QStringLiteral("HERE, Al"), QStringLiteral("Here Ltd"), QString(),
                QStringLiteral("Meeting"), QStringLiteral("Sales"), QDate(2026, 12, 17), QTime(9, 0)});
        VisitRow gone{
            QStringLiteral("V-2"),      QStringLiteral("GONE, Bea"), QStringLiteral("Gone Ltd"), QString(),
            QStringLiteral("Delivery"), QStringLiteral("Stores"),    QDate(2026, 12, 17),        QTime(8, 0)};
        gone.checkedOut = true;
        gone.outDate = QDate(2026, 12, 17);
        gone.outTime = QTime(9, 30);
        insert(gone);
    }

    ReportPreview* openReport(const ReportCase& c) {
        prompt.answer(tb::PromptAnswer::Yes); // the profile's question
        c.open();
        return ReportCommands::OpenPreview(QString::fromUtf8(c.report));
    }

    int visits() {
        TestDatabase db(folder.path());
        return db.count(QStringLiteral("tblVisitor"));
    }
};

class PrintQueue : public QueueFixture, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(PrintQueue, ArrivesOnThePdfQueueWithItsTextOnOnePage) {
    const ReportCase& c = GetParam();
    ReportPreview* preview = openReport(c);
    ASSERT_NE(preview, nullptr);
    const int before = g_cups->completedJobs(QStringLiteral("PDF")).size();
    QSignalSpy finished(preview, &ReportPreview::jobFinished);
    {
        ModalAnswers answers({printOn(QStringLiteral("PDF"))});
        preview->print();
        ASSERT_TRUE(finished.count() > 0 || finished.wait(60000));
    }
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(prompt.count(), std::string(c.report).find("Profile") != std::string::npos ? 1 : 0);
    ASSERT_TRUE(g_cups->waitForCompleted(QStringLiteral("PDF"), before + 1))
        << g_cups->errorLog().toStdString();
    const QList<int> jobs = g_cups->completedJobs(QStringLiteral("PDF"));
    const QString sent = g_cups->jobDocument(jobs.last());
    const QString text = pdfText(sent);
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.expected))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Acme Widgets & Co"))) << text.toStdString();

    const QStringList printed = g_cups->outputFiles();
    ASSERT_EQ(printed.size(), jobs.size());
    const PdfPages out = pdfPages(printed.last());
    const PdfPages in = pdfPages(sent);
    EXPECT_EQ(out.count, 1);
    EXPECT_EQ(in.count, 1);
    // The paper is the paper sent; a landscape list comes out turned on it, as a printer feeds it.
    EXPECT_EQ(std::minmax(out.points.width(), out.points.height()),
              std::minmax(in.points.width(), in.points.height()));
}

INSTANTIATE_TEST_SUITE_P(
    Reports, PrintQueue,
    ::testing::Values(
        ReportCase{"profileIn", "rptInProfile",
                   [] { ReportCommands::PrintVisitorProfile(Profile::CheckedIn, QStringLiteral("V-1")); },
                   "HERE, Al"},
        ReportCase{"profileOut", "rptOutProfile",
                   [] { ReportCommands::PrintVisitorProfile(Profile::CheckedOut, QStringLiteral("V-2")); },
                   "GONE, Bea"},
        ReportCase{"current", "rptCurrentVisitors", [] { ReportCommands::ShowCurrentVisitors(); },
                   "HERE, Al"},
        ReportCase{"checkedOut", "rptCheckedOut", [] { ReportCommands::ShowCheckedOutVisitors(); },
                   "GONE, Bea"},
        ReportCase{"reason", "rptReason", [] { ReportCommands::ShowVisitsByReason(); }, "Delivery"}),
    [](const auto& info) { return std::string(info.param.name); });

// A stopped printer would hold the page without a word: the desk is told at once, nothing waits on the
// stopped queue, the preview stays for another try, and the register keeps every visit.
TEST_F(QueueFixture, StoppedQueueSaysSoAndKeepsEverything) {
    ReportCommands::ShowCurrentVisitors();
    ReportPreview* preview = ReportCommands::OpenPreview(QStringLiteral("rptCurrentVisitors"));
    ASSERT_NE(preview, nullptr);
    {
        ModalAnswers answers({printOn(QStringLiteral("Stopped"))});
        preview->print();
    }
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QStringLiteral("Make sure your printer is ON and has paper! "));
    EXPECT_EQ(prompt.last().title, QStringLiteral("Printer Error"));
    EXPECT_TRUE(g_cups->pendingJobs(QStringLiteral("Stopped")).isEmpty());
    EXPECT_EQ(ReportCommands::OpenPreview(QStringLiteral("rptCurrentVisitors")), preview);
    EXPECT_EQ(visits(), 2);
}

// A badge goes to the queue without a dialog and comes out on the paper of its label.
TEST_F(QueueFixture, BadgeArrivesOnItsLabel) {
    for (const QString& name : BadgeLabel::names()) {
        SCOPED_TRACE(name.toStdString());
        const BadgeLabel label = BadgeLabel::named(name);
        const int before = g_cups->completedJobs(QStringLiteral("PDF")).size();
        ASSERT_EQ(BadgePrinting::PrintBadge(QStringLiteral("V-1"), QStringLiteral("PDF"), label),
                  BadgePrinting::Outcome::Printed);
        ASSERT_TRUE(g_cups->waitForCompleted(QStringLiteral("PDF"), before + 1))
            << g_cups->errorLog().toStdString();
        const PdfPages out = pdfPages(g_cups->outputFiles().last());
        const QSizeF paper = label.paper().size(QPageSize::Point);
        EXPECT_EQ(out.count, 1);
        EXPECT_NEAR(std::min(out.points.width(), out.points.height()),
                    std::min(paper.width(), paper.height()), 1.5);
        EXPECT_NEAR(std::max(out.points.width(), out.points.height()),
                    std::max(paper.width(), paper.height()), 1.5);
        const QString sent =
            pdfText(g_cups->jobDocument(g_cups->completedJobs(QStringLiteral("PDF")).last()));
        EXPECT_TRUE(sent.contains(QStringLiteral("HERE, Al"))) << sent.toStdString();
    }
}

TEST_F(QueueFixture, BadgeOnAStoppedOrMissingQueueIsAPrinterError) {
    const BadgeLabel label = BadgeLabel::named(QString());
    for (const QString& queue : {QStringLiteral("Stopped"), QStringLiteral("NoSuchQueue")})
        EXPECT_EQ(BadgePrinting::PrintBadge(QStringLiteral("V-1"), queue, label),
                  BadgePrinting::Outcome::PrinterError)
            << queue.toStdString();
    EXPECT_TRUE(g_cups->pendingJobs(QStringLiteral("Stopped")).isEmpty());
    // A visit that has left gets no badge.
    EXPECT_EQ(BadgePrinting::PrintBadge(QStringLiteral("V-2"), QStringLiteral("PDF"), label),
              BadgePrinting::Outcome::NotFound);
    EXPECT_EQ(visits(), 2);
}

} // namespace
