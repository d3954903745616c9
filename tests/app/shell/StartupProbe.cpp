// A test harness around the program's start: it runs Main exactly as the executable does, in a process of
// its own, with three things a test needs and the program never has: every message box is written to
// stdout and answered from the command line (--answer yes|no, else its default button); --fast makes the
// clock move a second per reading, so the splash does not take eight seconds; and it reports on stdout
// when the main window shows (caption, current directory, clipboard). --profile fills and saves the
// company profile form, --refuse-profile closes it; --hold keeps running after the main window shows and
// answers "ping" and "quit" on stdin.
#include "common/ProgramGlobals.h"
#include "shell/Startup.h"
#include "shell/frmMain.h"

#include "MockClock.h"

#include "core/Prompt.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <optional>
#include <unistd.h>

namespace {

QString oneLine(QString text) {
    return text.replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

void say(const QString& line) {
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class RecordingPrompt : public tb::PromptService {
public:
    std::deque<tb::PromptAnswer> answers;
    tb::PromptAnswer ask(const tb::PromptRequest& r) override {
        say(QStringLiteral("PROMPT|%1|%2|%3").arg(int(r.icon)).arg(r.title, oneLine(r.text)));
        if (answers.empty())
            return r.defaultButton;
        const tb::PromptAnswer next = answers.front();
        answers.pop_front();
        return next;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    RecordingPrompt prompt;
    std::optional<MockClock> clock;
    QStringList profile;
    bool refuseProfile = false;
    bool hold = false;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--answer") && i + 1 < args.size())
            prompt.answers.push_back(args[++i] == QLatin1String("yes") ? tb::PromptAnswer::Yes
                                                                       : tb::PromptAnswer::No);
        else if (args[i] == QLatin1String("--fast"))
            clock.emplace(QDateTime::currentDateTime()), clock->setStep(1000);
        else if (args[i] == QLatin1String("--profile") && i + 1 < args.size())
            profile = args[++i].split(QLatin1Char('|'));
        else if (args[i] == QLatin1String("--refuse-profile"))
            refuseProfile = true;
        else if (args[i] == QLatin1String("--hold"))
            hold = true;
    }
    tb::setPromptService(&prompt);
    QGuiApplication::clipboard()->setText(QStringLiteral("left on the clipboard"));

    bool shown = false;
    bool formHandled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!formHandled && modal && modal->isVisible() &&
            modal->objectName() == QLatin1String("frmAddConfig")) {
            formHandled = true;
            say(QStringLiteral("FORM|frmAddConfig"));
            if (refuseProfile) {
                modal->close();
            } else if (!profile.isEmpty()) {
                for (int i = 0; i < profile.size(); ++i)
                    if (auto* box = modal->findChild<QLineEdit*>(QStringLiteral("txtBox%1").arg(i)))
                        box->setText(profile[i]);
                modal->findChild<QPushButton*>(QStringLiteral("cmdSave"))->click();
            }
            return;
        }
        frmMain* main = frmMain::instance();
        if (!shown && main && main->isVisible()) {
            shown = true;
            say(QStringLiteral("SHOWN|%1|%2|%3|%4")
                    .arg(main->windowTitle(), QDir::currentPath(),
                         QGuiApplication::clipboard()->text().isEmpty() ? QStringLiteral("clipboard-empty")
                                                                        : QStringLiteral("clipboard-full"),
                         main->isMaximized() ? QStringLiteral("maximized") : QStringLiteral("normal")));
            if (!hold)
                QCoreApplication::exit(0);
        }
    });
    poll.start(20);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64] = {};
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        const QByteArray command = QByteArray(line, n > 0 ? int(n) : 0).trimmed();
        if (n <= 0 || command == "quit") {
            input.setEnabled(false);
            QCoreApplication::exit(0);
        } else if (command == "ping") {
            say(QStringLiteral("pong"));
        }
    });
    input.setEnabled(hold);

    return Main(argc, argv);
}
