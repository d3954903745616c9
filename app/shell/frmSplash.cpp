/*
 * Shows the splash window while optional work runs on a second thread. The constructor only builds
 * the widgets; Load fills in the version and picture, shows the window, starts the work and then
 * drives the bar on the calling thread. It returns when both the bar and the work have finished,
 * whichever takes longer. The two threads share one atomic flag, which the worker sets last.
 */
#include "shell/frmSplash.h"

#include "common/AppInfo.h"
#include "common/FormServices.h"

#include "core/ProgramFolder.h"
#include "widgets/BusyCursor.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <thread>

frmSplash::frmSplash(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setCursor(Qt::ArrowCursor);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    setPalette(grey);
    setAutoFillBackground(true);

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    m_frame->setFrameShape(QFrame::Box);

    m_imgBox = new QLabel(m_frame);
    m_imgBox->setObjectName(QStringLiteral("imgBox"));
    m_imgBox->setFrameShape(QFrame::Box);
    m_imgBox->setFixedSize(140, 140);
    // Stretches the picture to the square label, whatever its own proportions.
    m_imgBox->setScaledContents(true);

    m_lblProductName = new QLabel(AppInfo::Title(), m_frame);
    m_lblProductName->setObjectName(QStringLiteral("lblProductName"));
    m_lblProductName->setAlignment(Qt::AlignCenter);
    QFont big = m_lblProductName->font();
    big.setPointSize(24);
    big.setBold(true);
    m_lblProductName->setFont(big);

    m_lblVersion = new QLabel(m_frame);
    m_lblVersion->setObjectName(QStringLiteral("lblVersion"));
    m_lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* frameLayout = new QGridLayout(m_frame);
    frameLayout->addWidget(m_imgBox, 0, 0, 2, 1);
    frameLayout->addWidget(m_lblProductName, 0, 1);
    frameLayout->addWidget(m_lblVersion, 1, 1);

    m_label1 = new QLabel(QStringLiteral("Initializing..."), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_proBar = new QProgressBar(this);
    m_proBar->setObjectName(QStringLiteral("proBar"));
    m_proBar->setTextVisible(false);
    m_proBar->setVisible(false);

    auto* barLayout = new QHBoxLayout;
    barLayout->addWidget(m_label1);
    barLayout->addWidget(m_proBar, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_frame);
    layout->addLayout(barLayout);
    setFixedSize(460, 240);
}

void frmSplash::Load(const std::function<void()>& work) {
    tb::BusyCursor busy;
    setWindowTitle(QStringLiteral("Initializing the database, please wait..."));
    m_lblVersion->setText(AppInfo::Version());
    // A missing picture leaves the empty frame.
    const QPixmap picture(tb::ProgramFolder::resolve(QStringLiteral("Images\\lf-00.gif")));
    if (!picture.isNull())
        m_imgBox->setPixmap(picture);
    m_proBar->setVisible(true);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // Starts out true when no work is given, so the waiting loop below is passed over.
    std::atomic<bool> done{!work};
    std::thread worker;
    // The thread borrows work and done by reference, which holds because Load joins it before
    // returning. The work must not throw: an exception leaving a thread function terminates the
    // program.
    if (work)
        worker = std::thread([&work, &done] {
            work();
            done = true;
        });
    RunProgress();
    // Keeps the splash painted while the work outlasts the bar; the short sleep stops the loop
    // from taking a whole processor core.
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (worker.joinable())
        worker.join();
    busy.release();
}

// The counter rises twice a round, so the bar shows 0, 2, 4 and on to 16. At 14 it becomes 15,
// passes the test, pauses and turns 16; that value is drawn before 17 ends the loop. Nine values
// are shown, with eight pauses between them.
void frmSplash::RunProgress() {
    m_proBar->setRange(0, 16);
    int counter = 0;
    for (;;) {
        m_proBar->setValue(counter);
        ++counter;
        if (counter >= 16)
            break;
        Pause(0);
        ++counter;
    }
    setCursor(Qt::ArrowCursor);
}
