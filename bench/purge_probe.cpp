// The program's own Main in a process of its own, for the purge list's benchmark: once the main window
// shows, the menu item "Purge Old Visitor Records" is triggered (as a click on it triggers it), and the
// probe writes how long it took until the purge form's list had painted its rows, the processor time of
// the process over that span (every thread), its peak resident size and the rows listed, then ends.
//   purge_probe FOLDER        the program folder
#include "BenchMemory.h"

#include "common/VisitorPickList.h"
#include "shell/Startup.h"
#include "shell/frmMain.h"

#include "core/ProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <ctime>

#include <sys/resource.h>

namespace {

long long monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

long long processCpuNs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000000LL +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1000LL;
}

class Watch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == frmMain::instance() && !m_clicked) {
            m_clicked = true;
            // Once the main window has settled, as a clerk's first click would find it.
            QTimer::singleShot(1000, this, [this] { click(); });
        } else if (event->type() == QEvent::Paint && m_startNs && !m_done && watched->parent() &&
                   watched->parent()->objectName() == QLatin1String("lvVisitors")) {
            m_list = qobject_cast<VisitorPickList*>(watched->parent());
            if (m_list && m_list->rowCount() > 0) {
                m_done = true;
                // After this paint and the window's update it belongs to.
                QTimer::singleShot(0, this, [this] { report(); });
            }
        }
        return false;
    }

private:
    void click() {
        auto* item =
            frmMain::instance()->findChild<QAction*>(QStringLiteral("mnuUtilitiesDeleteVisitorRecords"));
        if (!item) {
            QCoreApplication::exit(3);
            return;
        }
        m_rssBeforeKb = statusKb("VmRSS:");
        resetPeak();
        m_cpuNs = processCpuNs();
        m_startNs = monotonicNs();
        item->trigger();
    }
    void report() {
        const long long elapsed = monotonicNs() - m_startNs;
        const long long cpu = processCpuNs() - m_cpuNs;
        std::printf("click-to-painted-ns %lld\ncpu-ns %lld\npeak-kb %ld\nrss-before-kb %ld\nrows %d\n",
                    elapsed, cpu, statusKb("VmHWM:"), m_rssBeforeKb, m_list->rowCount());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    bool m_clicked = false;
    bool m_done = false;
    long long m_startNs = 0;
    long long m_cpuNs = 0;
    long m_rssBeforeKb = 0;
    VisitorPickList* m_list = nullptr;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    tb::ProgramFolder::setPath(QString::fromLocal8Bit(argv[1]));
    Watch watch;
    app.installEventFilter(&watch);
    return Main(argc, argv);
}
