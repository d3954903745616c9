// The program's own Main in a process of its own, for the start-up benchmark: it writes, on the system's
// monotonic clock, when the splash shows, when it goes and when the main window shows, then ends.
//   startup_probe FOLDER        the program folder (the installed program's is its own folder)
#include "shell/Startup.h"
#include "shell/frmMain.h"

#include "core/ProgramFolder.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

long long monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

class Watch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QString name = watched->objectName();
        if (event->type() == QEvent::Show && name == QLatin1String("frmSplash"))
            say("splash-shown");
        else if (event->type() == QEvent::Hide && name == QLatin1String("frmSplash"))
            say("splash-gone");
        else if (event->type() == QEvent::Show && watched == frmMain::instance() && !m_done) {
            m_done = true;
            say("main-shown");
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    static void say(const char* what) {
        std::printf("%s %lld\n", what, monotonicNs());
        std::fflush(stdout);
    }
    bool m_done = false;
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
