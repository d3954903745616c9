#include "common/FormServices.h"

#include "common/FormParts.h"
#include "common/MainWindowLink.h"
#include "common/ProgramGlobals.h"

#include "core/Clock.h"
#include "core/ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QThread>

#include <algorithm>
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

} // namespace

QMdiArea* MainMdiArea() {
    if (MainWindowLink* main = MainWindowLink::current())
        return main->mdiArea();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* area = top->findChild<QMdiArea*>())
            return area;
    }
    return nullptr;
}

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
    // A clock that stands still (set back by hand, or held by a test) must not hold the program here:
    // the wait never lasts longer than the seconds asked for and the one it began in.
    QElapsedTimer waited;
    waited.start();
    const qint64 limitMs = (qint64(std::max<short>(intSeconds, 0)) + 1) * 1000;
    while (wholeSeconds(tb::Clock::now()) - start <= intSeconds && waited.elapsed() < limitMs) {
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
    QMdiArea* area = MainMdiArea();
    if (!area)
        return;
    FormParts::RestoreNaturalSizes(area);
    // The cascade starts at the top left of the area, not of what it was scrolled to.
    area->horizontalScrollBar()->setValue(0);
    area->verticalScrollBar()->setValue(0);
    area->cascadeSubWindows();
    // Each step of a cascade moves a window further down and to the right; one that would reach past
    // the client area's edge (a working window is about as tall as the area) moves back just enough to
    // show whole, its buttons included, over the title bars above it.
    const QRect room(QPoint(0, 0), area->contentsRect().size());
    for (QMdiSubWindow* window : area->subWindowList()) {
        if (!window->isVisible() || window->isMinimized() || window->isMaximized())
            continue;
        QRect frame = window->geometry();
        frame.moveRight(std::min(frame.right(), room.right()));
        frame.moveBottom(std::min(frame.bottom(), room.bottom()));
        window->move(std::max(frame.left(), 0), std::max(frame.top(), 0));
    }
}

void CloseForm(QWidget* form) {
    if (!form)
        return;
    if (auto* sub = FormParts::ChildWindowOf(form)) {
        sub->close();
        return;
    }
    form->close();
}
