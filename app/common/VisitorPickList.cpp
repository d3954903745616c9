#include "common/VisitorPickList.h"

#include "common/FormServices.h"
#include "common/ProgramGlobals.h"
#include "common/VisitorListModel.h"

#include "core/Formats.h"
#include "widgets/BusyCursor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Whether the focus came by the clerk's own key or click, not by a window opening or closing.
bool cameByHand(const QEvent& event) {
    switch (static_cast<const QFocusEvent&>(event).reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    default:
        return false;
    }
}

// Which cell (0-based column) each lblData label shows.
QList<int> labelColumns(PickListKind kind) {
    if (kind == PickListKind::CheckOut)
        return {1, 2, 4, 5};
    return {1, 2, 3, 4, 5};
}

} // namespace

VisitorPickList::VisitorPickList(PickListKind kind, QList<QLabel*> lblData, QLabel* lblID, QWidget* parent)
    : QTableView(parent), m_kind(kind), m_lblData(std::move(lblData)), m_lblID(lblID),
      m_model(new VisitorListModel(this)) {
    setObjectName(QStringLiteral("lvVisitors"));
    m_model->setHeaders(headers(kind));
    setModel(m_model);

    // A flat list of rows of one fixed height: the view keeps nothing per row beyond its height, so a
    // million rows cost it a few megabytes and no walk over every row when the rows change.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false); // Tab leaves the list
    header()->setHighlightSections(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setAlternatingRowColors(true);
    setToolTip(kind == PickListKind::CheckOut
                   ? QStringLiteral(" Click to select a visitor to check out ")
                   : QStringLiteral(" Click to select a visitor record to purge "));

    QHeaderView* head = header();
    head->setSectionsClickable(true);
    head->setSectionsMovable(false);
    head->setSortIndicatorShown(false);
    head->setStretchLastSection(false);
    // The names take the width: Visitor and Company share what the fixed columns leave.
    for (int c = 0; c < VisitorListModel::kColumns; ++c)
        head->setSectionResizeMode(c, c == 2 || c == 3 ? QHeaderView::Stretch : QHeaderView::Interactive);
    setTextElideMode(Qt::ElideRight); // a cut cell ends in "…"
    fitToFont();
    connect(head, &QHeaderView::sectionClicked, this, [this](int section) { ColumnClick(section + 1); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex&) { ShowSelectedVisitor(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { showCurrent(); });

    // The search row: the box, and the count of rows shown beside it.
    m_searchBar = new QWidget(parent);
    m_searchBar->setObjectName(QStringLiteral("searchBar"));
    auto* row = new QHBoxLayout(m_searchBar);
    row->setContentsMargins(0, 0, 0, 0);
    // Alt+I: Alt+F opens the main window's File menu, and the forms' buttons hold O, C, X, P and A.
    auto* caption = new QLabel(QStringLiteral("F&ind:"), m_searchBar);
    caption->setObjectName(QStringLiteral("lblSearch"));
    m_search = new QLineEdit(m_searchBar);
    m_search->setObjectName(QStringLiteral("txtSearch"));
    m_search->setClearButtonEnabled(true);
    m_search->setPlaceholderText(QStringLiteral("Name, company, control or badge"));
    m_search->setToolTip(QStringLiteral(" Type part of a name, company, control number or badge "));
    m_search->setAccessibleName(QStringLiteral("Find"));
    m_search->installEventFilter(this);
    caption->setBuddy(m_search);
    m_count = new QLabel(m_searchBar);
    m_count->setObjectName(QStringLiteral("lblCount"));
    row->addWidget(caption);
    row->addWidget(m_search, 1);
    row->addWidget(m_count);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { search(text); });
    updateCount();
    setTabOrder(m_search, this);
}

VisitorPickList::~VisitorPickList() {
    // A list made without a parent has no one else to take its search row away.
    if (m_searchBar && !m_searchBar->parent())
        delete m_searchBar.data();
}

QStringList VisitorPickList::headers(PickListKind kind) {
    if (kind == PickListKind::CheckOut)
        return {QStringLiteral("Control"), QStringLiteral("Badge"),   QStringLiteral("Visitor"),
                QStringLiteral("Company"), QStringLiteral("Date In"), QStringLiteral("Time In")};
    return {QStringLiteral("Control"), QStringLiteral("Badge"),    QStringLiteral("Visitor"),
            QStringLiteral("Company"), QStringLiteral("Date Out"), QStringLiteral("Time Out")};
}

void VisitorPickList::FillVisitorList() {
    tb::BusyCursor busy;
    m_model->clear();
    header()->setSortIndicatorShown(false);
    // The record set of earlier fills is not used: the rows go straight into the list.
    ReleaseRecordset();
    if (objVisit) {
        tb::RowSink& sink = m_model->beginFill();
        const bool ok = objVisit->LoadListRows(
            m_kind == PickListKind::CheckOut ? Visit::ListRows::Present : Visit::ListRows::All, sink);
        m_model->endFill(ok);
    }
    // A search in force applies to the new rows too.
    if (!m_search->text().isEmpty())
        m_model->search(m_search->text());
    updateCount();
}

void VisitorPickList::FillForNextVisitor() {
    {
        // Quietly: the refill below starts without a search, so the rows about to be replaced need not
        // be shown unsearched first.
        const QSignalBlocker quiet(m_search);
        m_search->clear();
    }
    FillVisitorList();
    // Given by the program, so the box does not make the search copy now (see eventFilter): the first
    // letter typed makes it, and a clerk who goes on with a click in the list never pays for it.
    m_search->setFocus(Qt::OtherFocusReason);
}

void VisitorPickList::ShowSelectedVisitor() {
    tb::BusyCursor busy;
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (!selected.isEmpty()) {
        const int row = selected.first().row();
        if (m_lblID)
            m_lblID->setText(m_model->cell(row, 0));
        const QList<int> columns = labelColumns(m_kind);
        for (int i = 0; i < m_lblData.size() && i < columns.size(); ++i) {
            if (m_lblData[i])
                m_lblData[i]->setText(m_model->cell(row, columns[i]));
        }
    }
    busy.release();
    setFocus();
}

void VisitorPickList::showCurrent() {
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    if (m_lblID)
        m_lblID->setText(row < 0 ? QString() : m_model->cell(row, 0));
    const QList<int> columns = labelColumns(m_kind);
    for (int i = 0; i < m_lblData.size() && i < columns.size(); ++i) {
        if (m_lblData[i])
            m_lblData[i]->setText(row < 0 ? QString() : m_model->cell(row, columns[i]));
    }
}

void VisitorPickList::clearPick() {
    if (selectionModel())
        selectionModel()->clear();
}

void VisitorPickList::search(const QString& text) {
    if (m_search->text() != text) {
        m_search->setText(text); // comes back here through textChanged
        return;
    }
    tb::BusyCursor busy;
    const QModelIndex current = currentIndex();
    const bool picked = current.isValid();
    const PickListRows::Handle handle = picked ? m_model->handleAt(current.row()) : 0;
    {
        // The reset forgets the current row; it is put back below when the search still shows it.
        const QSignalBlocker quiet(selectionModel());
        m_model->search(text);
    }
    const int row = picked ? m_model->rowOf(handle) : -1;
    if (row >= 0) {
        const QModelIndex index = m_model->index(row, 0);
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        selectionModel()->clear();
    }
    showCurrent();
    updateCount();
}

void VisitorPickList::updateCount() {
    const int shown = m_model->rowCount();
    const int total = m_model->totalCount();
    const QString count =
        tb::Formats::thousands(shown) + QStringLiteral(" of ") + tb::Formats::thousands(total);
    m_count->setText(count);
    // A screen reader reads the count with what it counts; a new name is announced as a change of it,
    // and the search box, where the clerk types, describes its result the same way.
    const QString spoken = count + QStringLiteral(" rows shown");
    if (m_count->accessibleName() != spoken) {
        m_count->setAccessibleName(spoken);
        m_search->setAccessibleDescription(spoken);
    }
}

void VisitorPickList::ColumnClick(int column) {
    if (column < 1 || column > VisitorListModel::kColumns)
        return;
    tb::BusyCursor busy;
    // One direction for the whole list: every click flips it, whichever column it is on.
    m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortColumn = column;
    m_model->sortByText(column - 1, m_sortOrder);
    header()->setSortIndicator(column - 1, m_sortOrder);
    header()->setSortIndicatorShown(true);
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

int VisitorPickList::rowCount() const {
    return m_model->rowCount();
}

QString VisitorPickList::cellText(int row, int column) const {
    return m_model->cell(row, column);
}

void VisitorPickList::selectRow(int row) {
    const QModelIndex index = m_model->index(row, 0);
    if (!index.isValid())
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void VisitorPickList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter picks the row and goes no further.
        ShowSelectedVisitor();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void VisitorPickList::setEnterTarget(QAbstractButton* target) {
    // Enter on the button itself presses it as on every button of a finished form (FinishForm).
    m_enterTarget = target;
}

bool VisitorPickList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search && event->type() == QEvent::FocusIn && cameByHand(*event)) {
        // The search's folded copy of the texts is made when the clerk comes to the box, not on the
        // first letter typed (a million rows take a good part of a second). A form that opens with the
        // focus in the box does not make it: the copy is as large as the list, and a clerk who opens the
        // purge form to pick from the list should not pay for it; the first letter typed makes it then.
        tb::BusyCursor busy;
        m_model->prepareSearch();
    }
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
            if (m_search->text().isEmpty())
                break;
            m_search->clear();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // Enter takes the highlighted row, or the first one shown, and moves on to the action.
            if (m_model->rowCount() == 0)
                return true;
            if (!currentIndex().isValid())
                selectRow(0);
            ShowSelectedVisitor();
            if (m_enterTarget)
                m_enterTarget->setFocus(Qt::TabFocusReason);
            return true;
        }
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // The arrows move through the rows shown while the typing stays in the box.
            QCoreApplication::sendEvent(this, event);
            return true;
        default:
            break;
        }
    }
    return QTableView::eventFilter(watched, event);
}

QModelIndex VisitorPickList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const int rows = m_model->rowCount();
    if (rows == 0)
        return {};
    const int column = std::max(currentIndex().column(), 0);
    if (cursorAction == MoveHome)
        return m_model->index(0, column);
    if (cursorAction == MoveEnd)
        return m_model->index(rows - 1, column);
    if (!currentIndex().isValid() && (cursorAction == MovePageUp || cursorAction == MovePageDown)) {
        // With no row highlighted a view would start from the first row whatever the key; a page key
        // goes a page on from the top row in sight, as if the highlight stood there.
        const int top = std::max(rowAt(0), 0);
        const QRect from = visualRect(m_model->index(top, 0));
        const int height = viewport()->height();
        if (cursorAction == MovePageDown) {
            const int row = rowAt(from.top() + height);
            return m_model->index(row < 0 ? rows - 1 : row, 0);
        }
        const int row = rowAt(from.bottom() - height);
        return m_model->index(row < 0 ? 0 : row, 0);
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void VisitorPickList::focusInEvent(QFocusEvent* event) {
    // A view makes its first row current when it gets the focus; here the current row is the pick, and a
    // pick is the clerk's to make, so the list takes the focus without one.
    const bool had = currentIndex().isValid();
    {
        const QSignalBlocker quiet(selectionModel());
        QTableView::focusInEvent(event);
        if (!had && currentIndex().isValid() && !selectionModel()->isSelected(currentIndex()))
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    viewport()->update();
}

void VisitorPickList::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitToFont();
}

int VisitorPickList::rowHeight() const {
    // The font's own line height, grown where accents over capitals or tails of letters reach beyond it
    // (some fonts' metrics leave them out, and MÜLLER would read MULLER), with room above and below.
    const QFontMetrics metrics(font());
    const QRect high = metrics.tightBoundingRect(QStringLiteral("ÁÂÄÅÉÊÌÎÑÓÔÖÚÜŃŚŽ"));
    const QRect low = metrics.tightBoundingRect(QStringLiteral("gjpqyÇŞ"));
    const int over = std::max(0, -high.top() - metrics.ascent());
    const int under = std::max(0, low.bottom() + 1 - metrics.descent());
    return std::max(metrics.lineSpacing(), metrics.height() + 2 * std::max(over, under)) + 6;
}

void VisitorPickList::fitToFont() {
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(rowHeight());
    setMinimumHeight(heightFor(kLeastRows));
    // The fixed columns are as wide as what they show; Visitor and Company stretch.
    const QFontMetrics metrics(font());
    const int pad = 16;
    const QString sample[VisitorListModel::kColumns] = {QStringLiteral("V-0000000"),
                                                        QStringLiteral("BADGE-00"),
                                                        QString(),
                                                        QString(),
                                                        tb::Formats::shortDate(QDate(2000, 12, 28)),
                                                        tb::Formats::mediumTime(QTime(12, 59))};
    for (int c : {0, 1, 4, 5}) {
        const int head = metrics.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString());
        header()->resizeSection(c, std::max(metrics.horizontalAdvance(sample[c]), head + 12) + pad);
    }
    updateGeometry();
}

int VisitorPickList::heightFor(int rows) const {
    return rows * rowHeight() + header()->sizeHint().height() + 2 * frameWidth();
}

QSize VisitorPickList::sizeHint() const {
    // Whole rows: as many as the form is allowed to show (see FormParts::FitToRoom), at most kRows.
    const int room = (maximumHeight() - heightFor(0)) / std::max(rowHeight(), 1);
    const int rows = std::clamp(room, kLeastRows, kRows);
    return {QTableView::sizeHint().width(), heightFor(rows)};
}
