#include "desk/ReturningVisitorOffer.h"

#include "common/ProgramGlobals.h"

#include "core/Formats.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>

namespace {

// Fewer letters than this match too many people to be any help.
constexpr int kLeastLetters = 2;

QString typed(const QLineEdit* box) {
    // Blanks before the letters are not stored; blanks after them may be part of the name.
    const QString text = box->text();
    qsizetype first = 0;
    while (first < text.size() && text.at(first) == QLatin1Char(' '))
        ++first;
    return text.mid(first);
}

QString textOf(const QVariantMap& visit, const char* field) {
    return visit.value(QString::fromLatin1(field)).toString();
}

} // namespace

ReturningVisitorOffer::ReturningVisitorOffer(QLineEdit* lastName, QLineEdit* firstName, QLineEdit* company,
                                             QWidget* form)
    : QTreeWidget(form), m_lastName(lastName), m_firstName(firstName), m_company(company) {
    setObjectName(QStringLiteral("lstReturningVisitors"));
    setAccessibleName(QStringLiteral("Earlier visitors"));
    // A click on a line must not move the focus: the window around the form would take it for a moment,
    // the last-name box would lose it and close the offer before the click arrives. The box takes it
    // instead, which it has already.
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(m_lastName);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHeaderLabels({QStringLiteral("Visitor"), QStringLiteral("Company"), QStringLiteral("City"),
                     QStringLiteral("Last Visit")});
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    hide();

    m_lastName->installEventFilter(this);
    connect(m_lastName, &QLineEdit::textEdited, this, &ReturningVisitorOffer::Refresh);
    connect(this, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { pick(indexOfTopLevelItem(item)); });
}

void ReturningVisitorOffer::Refresh() {
    const QString last = typed(m_lastName);
    if (last.toUcs4().size() < kLeastLetters || !objVisit) {
        Dismiss();
        return;
    }
    // An unreadable register offers nothing and says nothing: the form works on as before.
    const std::unique_ptr<tb::Recordset> rs =
        objVisit->LoadReturningVisitors(last, typed(m_firstName), typed(m_company), kLines);
    if (!rs || rs->RecordCount() == 0) {
        Dismiss();
        return;
    }
    clear();
    m_visits.clear();
    for (int row = 0; row < rs->RecordCount(); ++row) {
        QVariantMap visit;
        for (int column = 0; column < rs->fieldCount(); ++column)
            visit.insert(rs->fieldName(column), rs->value(row, column));
        const QDate date = visit.value(QStringLiteral("CheckInDate")).toDateTime().date();
        auto* item =
            new QTreeWidgetItem({textOf(visit, "FullName"), textOf(visit, "Company"), textOf(visit, "City"),
                                 date.isValid() ? tb::Formats::shortDate(date) : QString()});
        for (int column = 0; column < 3; ++column)
            item->setToolTip(column, item->text(column));
        addTopLevelItem(item);
        m_visits.append(visit);
    }
    setCurrentItem(nullptr);
    clearSelection();
    place();
    show();
    raise();
}

void ReturningVisitorOffer::place() {
    QWidget* form = parentWidget();
    const QPoint below = m_lastName->mapTo(form, QPoint(0, m_lastName->height()));
    const int right = form->width() - 8;
    const int width = std::max(m_lastName->width(), right - below.x());
    const int rowHeight = std::max(sizeHintForRow(0), fontMetrics().height());
    const int height = header()->sizeHint().height() + rowHeight * topLevelItemCount() + 2 * frameWidth();
    setGeometry(below.x(), below.y(), width, std::min(height, form->height() - below.y()));
    fitColumns();
}

int ReturningVisitorOffer::contentWidth(int column) const {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int line = 0; line < topLevelItemCount(); ++line)
        widest = std::max(widest, metrics.horizontalAdvance(topLevelItem(line)->text(column)));
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return std::max(widest + 2 * margin + 4, header()->sectionSizeHint(column));
}

void ReturningVisitorOffer::fitColumns() {
    // From the geometry, not the viewport: the offer is laid out when it is shown, after this.
    const int inner = contentsRect().width();
    if (inner <= 0 || topLevelItemCount() == 0)
        return;
    // The date is never cut: it takes what the widest date needs in this font and scale. Company and
    // city take what they show, up to a share; the name comes first and takes the rest, so it is the
    // widest, and a name longer still ends in "…" with the whole name in its tooltip.
    const int date = std::min(contentWidth(3), inner / 2);
    const int names = inner - date;
    const int company = std::min(contentWidth(1), names * 30 / 100);
    const int city = std::min(contentWidth(2), names * 20 / 100);
    header()->resizeSection(0, names - company - city);
    header()->resizeSection(1, company);
    header()->resizeSection(2, city);
    header()->resizeSection(3, date);
}

void ReturningVisitorOffer::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    fitColumns();
}

void ReturningVisitorOffer::Dismiss() {
    hide();
    clear();
    m_visits.clear();
}

QVariantMap ReturningVisitorOffer::visitOnLine(int line) const {
    return m_visits.value(line);
}

void ReturningVisitorOffer::pick(int line) {
    if (line < 0 || line >= m_visits.size())
        return;
    const QVariantMap visit = m_visits.at(line);
    Dismiss();
    emit picked(visit);
}

bool ReturningVisitorOffer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_lastName)
        return QTreeWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        Dismiss();
        return false;
    }
    if (event->type() != QEvent::KeyPress || !isVisible())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int lines = topLevelItemCount();
    const int current = currentItem() ? indexOfTopLevelItem(currentItem()) : -1;
    switch (key->key()) {
    case Qt::Key_Down:
        setCurrentItem(topLevelItem(std::min(current + 1, lines - 1)));
        return true;
    case Qt::Key_Up:
        if (current > 0)
            setCurrentItem(topLevelItem(current - 1));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without a line chosen Enter keeps its ordinary meaning, so typing on changes nothing.
        if (current < 0) {
            Dismiss();
            return false;
        }
        pick(current);
        return true;
    case Qt::Key_Escape:
        Dismiss();
        return true;
    default:
        return false;
    }
}
