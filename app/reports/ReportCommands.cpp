#include "reports/ReportCommands.h"

#include "common/FormServices.h"
#include "common/ProgramGlobals.h"
#include "common/ProgramIcon.h"
#include "reports/CsvExport.h"
#include "reports/DataReport.h"
#include "reports/ListRows.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportParts.h"
#include "reports/ReportTable.h"

#include "core/Clock.h"
#include "core/ProgramFolder.h"
#include "core/Prompt.h"
#include "report/PrinterCheck.h"
#include "report/ReportPreview.h"
#include "widgets/BusyCursor.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QToolBar>

#include <array>
#include <future>

using ReportLayouts::Id;
using tb::report::ReportPreview;

namespace ReportCommands {

namespace {

std::array<QPointer<ReportPreview>, ReportLayouts::kReportCount>& previews() {
    static std::array<QPointer<ReportPreview>, ReportLayouts::kReportCount> open;
    return open;
}

QPointer<ReportPreview>& previewOf(Id id) {
    return previews()[std::size_t(id)];
}

// Unloads the report: its preview window closes at once.
void unload(Id id) {
    QPointer<ReportPreview>& slot = previewOf(id);
    if (ReportPreview* preview = slot.data()) {
        slot.clear();
        CloseForm(preview);
        preview->hide();
    }
}

// The run before this one is thrown away: its record set (or list) closed and its report unloaded; a
// preview left from a run whose set was released still goes.
void closeOld(DataReport& env, Id id) {
    std::shared_ptr<tb::Recordset>& set = env.Records(id);
    if (DataReport::IsOpen(set))
        DataReport::CloseSet(set);
    env.List(id).reset();
    unload(id);
}

// "Current visitors 2026-12-17", "Visitor profile V-17 2026-12-17".
QString fileTitle(Id id, const QString& visitorId = QString()) {
    // A visitor identifier is "V-" and digits; anything else is kept out of a file name.
    QString visitor = visitorId;
    visitor.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]")), QStringLiteral("_"));
    return ReportTable::Entry(id).fileTitle + QLatin1Char(' ') +
           (visitor.isEmpty() ? QString() : visitor + QLatin1Char(' ')) +
           tb::Clock::today().toString(Qt::ISODate);
}

// The whole list is read (in runs, by the identifiers the preview shows) only when it is saved.
void saveCsv(ReportPreview* preview, Id id, const ListRows& list) {
    QString name = QFileDialog::getSaveFileName(
        preview, QObject::tr("Save List as CSV"),
        tb::report::DocumentsPath(fileTitle(id) + QStringLiteral(".csv")), QObject::tr("CSV files (*.csv)"));
    if (name.isEmpty())
        return;
    if (!name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        name += QStringLiteral(".csv");
    std::unique_ptr<tb::Recordset> rows;
    {
        tb::BusyCursor busy;
        rows = list.ReadAll();
    }
    if (!rows || !CsvExport::Save(name, id, *rows))
        tb::PromptOk(QObject::tr("The list could not be saved as %1").arg(QDir::toNativeSeparators(name)),
                     tb::PromptIcon::Exclamation, tb::kProgramTitle);
}

// Shows the preview, not modal: inside the main window when there is one. A file saved from it is
// offered under the name a person would give it.
void showPreview(Id id, ReportPreview* preview, const QString& visitorId) {
    preview->setPdfFileName(fileTitle(id, visitorId) + QStringLiteral(".pdf"));
    const QIcon icon = ProgramIcon();
    preview->setWindowIcon(icon);
    previewOf(id) = preview;
    if (QMdiArea* area = MainMdiArea()) {
        QMdiSubWindow* sub = area->addSubWindow(preview);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(icon);
        sub->show();
    } else {
        preview->show();
    }
}

// Shows the preview and cascades the child windows. The cascade sizes each window as it asks, and a
// preview asks for its tool bar's width and a few lines; a page wants all the room there is, so every
// preview then reaches from where the cascade put it to the far corner of the working area.
void showCascaded(Id id, ReportPreview* preview, const QString& visitorId = {}) {
    showPreview(id, preview, visitorId);
    CascadeChildWindows();
    for (const QPointer<ReportPreview>& preview : previews()) {
        auto* sub = preview ? qobject_cast<QMdiSubWindow*>(preview->parentWidget()) : nullptr;
        if (!sub || !sub->mdiArea())
            continue;
        const QRect area = sub->mdiArea()->viewport()->rect();
        sub->setGeometry(QRect(sub->pos(), area.bottomRight()).intersected(area));
    }
}

// A profile over the row of its command.
void showProfile(Id id, const std::shared_ptr<tb::Recordset>& rows, const QString& visitorId) {
    showCascaded(id, new ReportPreview(ReportLayouts::Layout(id, strCompany, rows.get()), rows), visitorId);
}

// A list over its rows, read a page at a time; its summary line from the count taken when it opened.
void showListPreview(Id id, const std::shared_ptr<ListRows>& list) {
    auto* preview = new ReportPreview(
        ReportLayouts::LayoutWithSummary(id, strCompany, ReportParts::ListSummary(list->facts())), list);
    QAction* csv = preview->toolBar()->addAction(QObject::tr("Save as &CSV..."));
    csv->setObjectName(QStringLiteral("actSaveCsv"));
    QObject::connect(csv, &QAction::triggered, preview, [preview, id, list] { saveCsv(preview, id, *list); });
    showCascaded(id, preview);
}

bool isEmpty(const tb::Recordset* set) {
    return !set || !set->isOpen() || (set->Eof() && set->Bof());
}

} // namespace

void ShowList(Id id) {
    const ReportEntry& report = ReportTable::Entry(id);
    Q_ASSERT(report.preview == ReportEntry::Preview::List);
    tb::BusyCursor busy;
    DataReport& env = DataReport::Instance();
    // The list is counted on a thread of its own while the check runs: both only read, each on its own
    // connection, so the click waits for the longer of the two instead of both. A list the check finds
    // empty is thrown away.
    tb::DbError listError;
    std::future<std::shared_ptr<ListRows>> reading = std::async(
        std::launch::async, [reader = env.ListReader(id), &listError] { return reader(&listError); });
    if (!objVisit || !objVisit->AnyVisits(report.check)) {
        reading.wait();
        busy.release();
        tb::PromptOk(report.emptyMessage, tb::PromptIcon::Exclamation, tb::kProgramTitle);
        return;
    }

    closeOld(env, id);
    const bool ran = env.SetList(id, reading.get(), listError);
    busy.release();
    // A database the report connection cannot read leaves nothing to show.
    if (!ran)
        return;
    // The check may count visits the list leaves out (the checked-out list stops at 365 days): then
    // there is nothing to show either.
    if (env.List(id)->visitCount() == 0) {
        env.List(id).reset();
        tb::PromptOk(report.emptyMessage, tb::PromptIcon::Exclamation, tb::kProgramTitle);
        return;
    }
    showListPreview(id, env.List(id));
}

void ShowCurrentVisitors() {
    ShowList(Id::CurrentVisitors);
}

void ShowCheckedOutVisitors() {
    ShowList(Id::CheckedOut);
}

void ShowVisitsByReason() {
    ShowList(Id::Reason);
}

void PrintVisitorProfile(Profile which, const QString& visitorId) {
    if (tb::Prompt(QStringLiteral("Do you want to print a Visitor profile? "), tb::PromptButtons::YesNo,
                   tb::PromptIcon::Question, tb::kProgramTitle,
                   tb::PromptAnswer::Yes) != tb::PromptAnswer::Yes)
        return;
    const Id id = which == Profile::CheckedIn ? Id::InProfile : Id::OutProfile;
    const ReportEntry& report = ReportTable::Entry(id);
    tb::BusyCursor busy;
    QCoreApplication::processEvents();

    DataReport& env = DataReport::Instance();
    closeOld(env, id);
    QCoreApplication::processEvents();
    const bool ran = env.Run(id, visitorId);
    // Any failure, and a visit that is not in the state the profile is for, end it without a word.
    if (!ran || isEmpty(env.Records(id).get()))
        return;
    busy.release();
    // The profile is meant for paper: with no printer to reach, the desk is told so instead.
    if (report.preview == ReportEntry::Preview::Paper && !tb::report::printerAvailable()) {
        tb::report::ShowPrinterError();
        return;
    }
    showProfile(id, env.Records(id), visitorId);
}

ReportPreview* OpenPreview(const QString& reportName) {
    for (const QPointer<ReportPreview>& preview : previews()) {
        if (preview && preview->objectName() == reportName)
            return preview.data();
    }
    return nullptr;
}

void ReleaseReports() {
    for (QPointer<ReportPreview>& slot : previews()) {
        if (ReportPreview* preview = slot.data()) {
            slot.clear();
            CloseForm(preview);
            preview->hide();
        }
    }
    DataReport::Release();
}

} // namespace ReportCommands
