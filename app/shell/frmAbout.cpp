/*
 * Builds the About box in code and fills it before it is first shown. The constructor creates the
 * widgets, fixes the size and centres the box, then calls Form_Load, which needs the labels and
 * the text box to exist. Form_Load reads the title, version and company globals once, so a later
 * change of these shows only in a newly made box. OK closes it through accept.
 */
#include "shell/frmAbout.h"

#include "common/AppInfo.h"
#include "common/ProgramGlobals.h"
#include "common/ProgramIcon.h"

#include "core/ProgramFolder.h"
#include "widgets/RtfReader.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

QString frmAbout::BuiltInNotice() {
    return QStringLiteral("Tallowbrook - the visitor register of the front desk.\n\n"
                          "Checks visitors in and out, prints visitor profiles and the lists of visitors "
                          "present, checked out and grouped by reason for the visit.\n\n"
                          "This program is protected by copyright. All rights reserved.");
}

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    QPalette blueText = palette();
    blueText.setColor(QPalette::WindowText, Qt::blue);

    m_lblHeader = new QLabel(this);
    m_lblHeader->setObjectName(QStringLiteral("lblHeader"));
    m_lblHeader->setAlignment(Qt::AlignCenter);
    m_lblHeader->setFrameShape(QFrame::Box);
    // A label does not paint its own background by default; without this the white set below would
    // not show.
    m_lblHeader->setAutoFillBackground(true);
    QPalette header = blueText;
    header.setColor(QPalette::Window, Qt::white);
    m_lblHeader->setPalette(header);
    QFont headerFont = m_lblHeader->font();
    headerFont.setPointSize(14);
    headerFont.setBold(true);
    m_lblHeader->setFont(headerFont);
    m_lblHeader->setMinimumHeight(40);

    m_rtBox = new QTextEdit(this);
    m_rtBox->setObjectName(QStringLiteral("rtBox"));
    m_rtBox->setReadOnly(true);
    // Set before Form_Load tries the notice file, so the box has text whatever comes of that.
    m_rtBox->setPlainText(BuiltInNotice());

    m_cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setDefault(true);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

    m_lblCompany = new QLabel(this);
    m_lblCompany->setObjectName(QStringLiteral("lblCompany"));
    m_lblCompany->setAlignment(Qt::AlignCenter);
    m_lblCompany->setPalette(blueText);
    m_lblCity = new QLabel(this);
    m_lblCity->setObjectName(QStringLiteral("lblCity"));
    m_lblCity->setAlignment(Qt::AlignCenter);
    m_lblCity->setPalette(blueText);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblHeader);
    // The stretch of 1 gives the notice all the spare height; the other rows keep theirs.
    layout->addWidget(m_rtBox, 1);
    layout->addWidget(m_cmdOK, 0, Qt::AlignHCenter);
    layout->addWidget(m_lblCompany);
    layout->addWidget(m_lblCity);
    setFixedSize(480, 400);
    // Needs the fixed size set just above, since rect() supplies half the box. On a free area of
    // 1920 x 1040 at the origin, (959, 519) less (239, 199) puts the corner at (720, 320).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Form_Load();
}

void frmAbout::Form_Load() {
    setCursor(Qt::ArrowCursor);
    setWindowIcon(ProgramIcon());
    const QString titleAndVersion = AppInfo::Title() + QStringLiteral("  ") + AppInfo::Version();
    setWindowTitle(QStringLiteral("About ") + titleAndVersion);
    m_lblHeader->setText(titleAndVersion);
    // A missing or unreadable notice keeps the built-in text.
    tb::RtfReader::load(tb::ProgramFolder::resolve(QStringLiteral("text\\About.rtf")), m_rtBox->document());
    m_lblCompany->setText(strCompany);
    m_lblCity->setText(strCityStateZip);
    QCoreApplication::processEvents();
}

void frmAbout::cmdOK_Click() {
    // Handles events already waiting while the box is still open, before accept ends its modal
    // loop.
    QCoreApplication::processEvents();
    accept();
}
