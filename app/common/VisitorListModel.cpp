/*
 * Presents the rows of m_rows to a Qt view as read-only text. A fill runs from beginFill(), which
 * opens a model reset and hands out the row sink, to endFill(), which orders or drops the rows and
 * closes the reset; in between the model reports no rows, and clearing, sorting and searching do
 * nothing. Sorting keeps persistent indexes on their visits, while clearing and searching reset
 * the model.
 */
#include "common/VisitorListModel.h"

#include "common/HeapPolicy.h"

namespace {

// A large list leaves much freed memory with the allocator; hand it back to the system at once, so the
// desk's other work does not inherit a heap grown by one fill.
void giveBackFreedMemory() {
    HeapPolicy::GiveBackFreed();
}

} // namespace

VisitorListModel::VisitorListModel(QObject* parent) : QAbstractTableModel(parent) {}

void VisitorListModel::setHeaders(const QStringList& headers) {
    m_headers = headers;
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

void VisitorListModel::clear() {
    if (m_filling)
        return;
    // Taken before the rows go: a list that was already empty has no memory worth handing back.
    const bool had = m_rows.totalCount() > 0;
    beginResetModel();
    m_rows.clear();
    endResetModel();
    if (had)
        giveBackFreedMemory();
}

tb::RowSink& VisitorListModel::beginFill() {
    // Must come first: clear() runs a complete reset of its own, and returns at once when
    // m_filling is set.
    clear();
    beginResetModel();
    m_filling = true;
    return m_rows;
}

void VisitorListModel::endFill(bool ok) {
    if (!m_filling)
        return;
    if (ok)
        m_rows.finish();
    else
        m_rows.clear();
    // Dropped before endResetModel(), because views ask for rowCount() during that signal and
    // would get 0 while it is set.
    m_filling = false;
    endResetModel();
    giveBackFreedMemory();
}

void VisitorListModel::sortByText(int column, Qt::SortOrder order) {
    if (m_filling || column < 0 || column >= kColumns || m_rows.totalCount() < 2)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The selection and the current row follow their visit to its new place.
    const QModelIndexList before = persistentIndexList();
    // A handle names the row itself, not its shown position, so it still finds the visit after the
    // sort.
    std::vector<PickListRows::Handle> handles;
    handles.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        handles.push_back(m_rows.shownAt(index.row()));
    m_rows.sortByText(column, order == Qt::DescendingOrder);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row = m_rows.shownRowOf(handles[static_cast<std::size_t>(i)]);
        after.push_back(row < 0 ? QModelIndex() : index(row, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    giveBackFreedMemory();
}

void VisitorListModel::search(const QString& text) {
    // Repeating the current text would cost the view a reset, and with it the selection, for the
    // same rows.
    if (m_filling || text == m_rows.searchText())
        return;
    beginResetModel();
    m_rows.search(text);
    endResetModel();
}

QString VisitorListModel::cell(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumns)
        return {};
    const QByteArrayView text = m_rows.cell(m_rows.shownAt(row), column);
    return QString::fromUtf8(text.data(), text.size());
}

int VisitorListModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children; during a fill the read's threads may still be adding rows.
    return parent.isValid() || m_filling ? 0 : m_rows.shownCount();
}

int VisitorListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant VisitorListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return cell(index.row(), index.column());
    return {};
}

QVariant VisitorListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_headers.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_headers.at(section);
}
