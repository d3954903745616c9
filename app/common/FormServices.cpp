#include "common/FormServices.h"

#include "common/MainWindowLink.h"
#include "common/ProgramGlobals.h"

#include "core/Clock.h"
#include "core/ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

std::function<void()> g_closeHandler;
std::function<void()> g_releaseOnClose;
bool g_closing = false;

// Trims the space character alone: tabs and line breaks at either end are kept.
QString trimSpaces(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

QMdiArea* findMdiArea() {
    if (MainWindowLink* main = MainWindowLink::current())
        return main->mdiArea();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* area = top->findChild<QMdiArea*>())
            return area;
    }
    return nullptr;
}

} // namespace

void ReleaseRecordset() {
    if (rsData)
        rsData->Close();
    rsData.reset();
}

void TrimTextBoxes(QWidget* frm) {
    if (!frm)
        return;
    // findChildren walks the form in creation order, which is the form's own order of controls.
    for (QWidget* control : frm->findChildren<QWidget*>()) {
        if (auto* rich = qobject_cast<QTextEdit*>(control)) {
            const QString trimmed = trimSpaces(rich->toPlainText());
            if (trimmed != rich->toPlainText())
                rich->setPlainText(trimmed);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
            const QString trimmed = trimSpaces(plain->toPlainText());
            if (trimmed != plain->toPlainText())
                plain->setPlainText(trimmed);
        } else if (auto* box = qobject_cast<QLineEdit*>(control)) {
            // The editable parts of combo boxes and date/time pickers are not text boxes of the form.
            const QWidget* owner = box->parentWidget();
            if (owner && (owner->inherits("QComboBox") || owner->inherits("QAbstractSpinBox")))
                continue;
            const QString trimmed = trimSpaces(box->text());
            if (trimmed != box->text())
                box->setText(trimmed);
        }
    }
}

bool Pause(short intSeconds) {
    auto wholeSeconds = [](const QDateTime& t) { return t.toSecsSinceEpoch(); };
    const qint64 start = wholeSeconds(tb::Clock::now());
    while (wholeSeconds(tb::Clock::now()) - start <= intSeconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A short sleep keeps the wait from using a whole processor; events are still served often.
        QThread::msleep(5);
    }
    return true;
}

void CloseApplication() {
    g_closing = true;
    std::fflush(nullptr);
    // What the shell holds for the life of the program: the lock that keeps a second copy out (the one
    // file held open) and the report previews with their data.
    if (g_releaseOnClose)
        g_releaseOnClose();
    ReleaseRecordset();
    objVisit.reset();
    QDir::setCurrent(tb::ProgramFolder::path());
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (g_closeHandler) {
        g_closeHandler();
        return;
    }
    std::_Exit(0);
}

bool ApplicationClosing() {
    return g_closing;
}

void SetCloseApplicationHandler(std::function<void()> handler) {
    g_closeHandler = std::move(handler);
    // A test that watches the end starts with a program that has not ended yet.
    g_closing = false;
}

void SetReleaseOnClose(std::function<void()> release) {
    g_releaseOnClose = std::move(release);
}

void CascadeChildWindows() {
    if (QMdiArea* area = findMdiArea())
        area->cascadeSubWindows();
}

void CloseForm(QWidget* form) {
    if (!form)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
        sub->close();
        return;
    }
    form->close();
}
