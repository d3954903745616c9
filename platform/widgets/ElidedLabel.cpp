/*
 * Draws a label's text on one line, shortened to the width it has. shownText() derives the
 * shortened form afresh from text() each time, and both painting and the tooltip decision rest on
 * it, so they agree after a resize or font change.
 */
#include "widgets/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace tb {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setWordWrap(false);
}

void ElidedLabel::setKeptWidth(int width) {
    m_width = width;
    setFixedWidth(width);
    updateGeometry();
}

QString ElidedLabel::shownText() const {
    // One line: a line break in a stored value would otherwise push the label's height.
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // A contents width of 100 with margin 2 and indent 4 leaves 100 - 4 - 8 = 88. Qt's default
    // indent is negative and counts as 0 here.
    const int room = contentsRect().width() - 2 * margin() - 2 * std::max(indent(), 0);
    return fontMetrics().elidedText(line, Qt::ElideRight, std::max(room, 0));
}

bool ElidedLabel::isElided() const {
    // The same replacement as in shownText(), so that a line break alone does not count as elided.
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return shownText() != line;
}

QSize ElidedLabel::sizeHint() const {
    const QMargins frame = contentsMargins();
    const int height = fontMetrics().height() + frame.top() + frame.bottom() + 2 * margin();
    // Until a width has been set, QLabel's own hint for the text is used.
    return {m_width > 0 ? m_width : QLabel::sizeHint().width(), height};
}

QSize ElidedLabel::minimumSizeHint() const {
    return sizeHint();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          shownText(), foregroundRole());
}

bool ElidedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (isElided())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        // Handled here in both cases, so QLabel's tooltip handling is not reached.
        return true;
    }
    return QLabel::event(event);
}

} // namespace tb
