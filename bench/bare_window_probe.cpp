// The floor of the start-up benchmark: a bare Qt main window in a process of its own; it writes, on the
// system's monotonic clock, when the window shows, then ends.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <ctime>

class Shown : public QMainWindow {
protected:
    void showEvent(QShowEvent* event) override {
        QMainWindow::showEvent(event);
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        std::printf("main-shown %lld\n", t.tv_sec * 1000000000LL + t.tv_nsec);
        std::fflush(stdout);
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    Shown window;
    window.setWindowTitle(QStringLiteral("Tallowbrook"));
    window.showMaximized();
    return QApplication::exec();
}
