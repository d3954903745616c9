#include "common/FormParts.h"

#include "core/Clock.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPalette>

namespace FormParts {

void MakeWhite(QWidget* form) {
    form->setAutoFillBackground(true);
    QPalette white = form->palette();
    white.setColor(QPalette::Window, Qt::white);
    form->setPalette(white);
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QLabel* MakeHeaderLabel(QWidget* parent, const QString& name) {
    QLabel* label = MakeLabel(parent, name, QString());
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.8);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* MakeBanner(QWidget* parent, const QString& text, qreal scale) {
    QLabel* label = MakeLabel(parent, QStringLiteral("Label1"), text);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QList<QLabel*> AddPickDetails(QWidget* parent, QGridLayout* grid, const QList<Heading>& headings) {
    QList<QLabel*> values;
    for (int i = 0; i < headings.size(); ++i) {
        const Heading& heading = headings.at(i);
        grid->addWidget(
            MakeLabel(parent, QString::fromLatin1(heading.name), QString::fromLatin1(heading.text)), 0, i);
        QLabel* value = MakeLabel(parent, QStringLiteral("lblData%1").arg(i), QString());
        value->setFrameShape(QFrame::Panel);
        value->setFrameShadow(QFrame::Sunken);
        value->setMinimumWidth(heading.minimumWidth);
        value->setTextInteractionFlags(Qt::NoTextInteraction);
        grid->addWidget(value, 1, i);
        values.append(value);
    }
    return values;
}

void FixChildWindowFrame(QWidget* form) {
    auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    if (!frame || frame->isVisible())
        return;
    frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint);
}

QTime NowToTheSecond() {
    const QTime now = tb::Clock::now().time();
    return QTime(now.hour(), now.minute(), now.second());
}

} // namespace FormParts
