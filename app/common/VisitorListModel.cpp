#include "common/VisitorListModel.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

// The list compares cells as text: ASCII letters without regard to case, every other character by its
// code point (UTF-8 bytes compare in code-point order).
inline unsigned char fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

int compareFolded(QByteArrayView a, QByteArrayView b, qsizetype from) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = from; i < n; ++i) {
        const unsigned char x = fold(static_cast<unsigned char>(a[i]));
        const unsigned char y = fold(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The first eight folded bytes as one number, so that most comparisons of a sort are one integer
// comparison. Cells hold no NUL, so a shorter cell sorts before a longer one that begins the same way.
quint64 prefixKey(QByteArrayView text) {
    quint64 key = 0;
    for (int i = 0; i < 8; ++i) {
        key <<= 8;
        if (i < text.size())
            key |= fold(static_cast<unsigned char>(text[i]));
    }
    return key;
}

} // namespace

VisitorListModel::VisitorListModel(QObject* parent) : QAbstractTableModel(parent) {
    for (Column& column : m_columns)
        column.offsets.assign(1, 0);
}

void VisitorListModel::setHeaders(const QStringList& headers) {
    m_headers = headers;
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

void VisitorListModel::clear() {
    beginResetModel();
    for (Column& column : m_columns) {
        column.text = QByteArray();
        column.offsets.assign(1, 0);
        column.offsets.shrink_to_fit();
    }
    m_order.clear();
    m_order.shrink_to_fit();
    m_keySlots.clear();
    m_keySlots.shrink_to_fit();
    m_rowsAdded = 0;
    endResetModel();
}

void VisitorListModel::beginRows(int expected) {
    clear();
    beginResetModel();
    m_filling = true;
    const std::size_t rows = static_cast<std::size_t>(std::max(expected, 0));
    // A first guess of the text per cell spares most of the buffers' regrowth; endRows gives back what
    // was not used.
    const int guess[kColumns] = {8, 6, 20, 18, 10, 8};
    for (int c = 0; c < kColumns; ++c) {
        m_columns[c].offsets.reserve(rows + 1);
        m_columns[c].text.reserve(static_cast<qsizetype>(rows) * guess[c]);
    }
    std::size_t tableSize = 1024;
    while (tableSize < rows * 2)
        tableSize *= 2;
    m_keySlots.assign(tableSize, 0);
}

QByteArrayView VisitorListModel::raw(quint32 stored, int column) const {
    const Column& c = m_columns[column];
    const quint32 begin = c.offsets[stored];
    return QByteArrayView(c.text.constData() + begin, c.offsets[stored + 1] - begin);
}

bool VisitorListModel::keyTaken(QByteArrayView key, quint32 hash) const {
    if (key.isEmpty() || m_keySlots.empty())
        return false;
    const std::size_t mask = m_keySlots.size() - 1;
    for (std::size_t slot = hash & mask; m_keySlots[slot] != 0; slot = (slot + 1) & mask) {
        const quint64 entry = m_keySlots[slot];
        if (static_cast<quint32>(entry >> 32) == hash && raw(static_cast<quint32>(entry) - 1, 0) == key)
            return true;
    }
    return false;
}

void VisitorListModel::placeKey(quint32 stored, quint32 hash) {
    const std::size_t mask = m_keySlots.size() - 1;
    std::size_t slot = hash & mask;
    while (m_keySlots[slot] != 0)
        slot = (slot + 1) & mask;
    m_keySlots[slot] = (static_cast<quint64>(hash) << 32) | (stored + 1);
}

void VisitorListModel::rememberKey(quint32 stored, quint32 hash) {
    if (raw(stored, 0).isEmpty())
        return;
    if ((static_cast<std::size_t>(m_rowsAdded) + 1) * 2 > m_keySlots.size())
        growKeyTable();
    placeKey(stored, hash);
}

void VisitorListModel::growKeyTable() {
    m_keySlots.assign(std::max<std::size_t>(1024, m_keySlots.size() * 2), 0);
    for (quint32 stored = 0; stored < m_rowsAdded; ++stored) {
        const QByteArrayView key = raw(stored, 0);
        if (!key.isEmpty())
            placeKey(stored, static_cast<quint32>(qHash(key)));
    }
}

namespace {

// A cell that is plain ASCII (nearly all of them) is already stored as it shows.
bool isAscii(QByteArrayView text) {
    const char* p = text.data();
    const qsizetype n = text.size();
    unsigned char any = 0;
    for (qsizetype i = 0; i < n; ++i)
        any |= static_cast<unsigned char>(p[i]);
    return any < 0x80;
}

} // namespace

bool VisitorListModel::addRow(const QString (&cells)[kColumns]) {
    QByteArray utf8[kColumns];
    QByteArrayView views[kColumns];
    for (int c = 0; c < kColumns; ++c) {
        utf8[c] = cells[c].toUtf8();
        views[c] = utf8[c];
    }
    return addRowUtf8(views);
}

bool VisitorListModel::addRowUtf8(const QByteArrayView (&cells)[kColumns]) {
    if (m_rowsAdded == std::numeric_limits<quint32>::max() - 1)
        return false;
    // Anything but ASCII goes through a decode and encode, so that the stored bytes are the text shown.
    QByteArray shown[kColumns];
    QByteArrayView text[kColumns];
    for (int c = 0; c < kColumns; ++c) {
        text[c] = cells[c];
        if (!isAscii(text[c])) {
            shown[c] = QString::fromUtf8(text[c]).toUtf8();
            text[c] = shown[c];
        }
    }
    // Offsets are 32-bit: a column of more than 4 GB of text takes no further row.
    for (int c = 0; c < kColumns; ++c) {
        if (static_cast<quint64>(m_columns[c].text.size()) + static_cast<quint64>(text[c].size()) >
            std::numeric_limits<quint32>::max())
            return false;
    }
    const auto hash = static_cast<quint32>(qHash(text[0]));
    if (keyTaken(text[0], hash))
        return false;
    for (int c = 0; c < kColumns; ++c) {
        Column& column = m_columns[c];
        column.text.append(text[c].data(), text[c].size());
        column.offsets.push_back(static_cast<quint32>(column.text.size()));
    }
    rememberKey(m_rowsAdded, hash);
    ++m_rowsAdded;
    if (!m_filling) {
        beginInsertRows(QModelIndex(), static_cast<int>(m_order.size()), static_cast<int>(m_order.size()));
        m_order.push_back(m_rowsAdded - 1);
        endInsertRows();
    }
    return true;
}

void VisitorListModel::endRows() {
    for (Column& column : m_columns) {
        column.text.squeeze();
        column.offsets.shrink_to_fit();
    }
    // Keys are checked only while a fill adds rows; the table would only cost memory afterwards.
    m_keySlots.clear();
    m_keySlots.shrink_to_fit();
    m_order.resize(m_rowsAdded);
    std::iota(m_order.begin(), m_order.end(), 0u);
    m_filling = false;
    endResetModel();
}

void VisitorListModel::sortByText(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kColumns || m_order.size() < 2)
        return;
    struct Entry {
        quint64 key;
        quint32 stored;
    };
    std::vector<Entry> entries;
    entries.reserve(m_order.size());
    for (quint32 stored : m_order)
        entries.push_back({prefixKey(raw(stored, column)), stored});
    const bool descending = order == Qt::DescendingOrder;
    // Equal cells keep the order in which the library returned their rows.
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        int cmp = 0;
        if (a.key != b.key)
            cmp = a.key < b.key ? -1 : 1;
        else
            cmp = compareFolded(raw(a.stored, column), raw(b.stored, column), 8);
        if (cmp == 0)
            return a.stored < b.stored;
        return descending ? cmp > 0 : cmp < 0;
    });
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The selection and the current row follow their visit to its new place.
    const QModelIndexList before = persistentIndexList();
    std::vector<quint32> oldOrder;
    if (!before.isEmpty())
        oldOrder = m_order;
    for (std::size_t i = 0; i < entries.size(); ++i)
        m_order[i] = entries[i].stored;
    if (!before.isEmpty()) {
        std::vector<quint32> shownAt(m_rowsAdded, 0);
        for (std::size_t i = 0; i < m_order.size(); ++i)
            shownAt[m_order[i]] = static_cast<quint32>(i);
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& index : before) {
            const int row = static_cast<int>(shownAt[oldOrder[index.row()]]);
            after.push_back(this->index(row, index.column()));
        }
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString VisitorListModel::cell(int row, int column) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_order.size() || column < 0 || column >= kColumns)
        return {};
    const QByteArrayView text = raw(m_order[row], column);
    return QString::fromUtf8(text.data(), text.size());
}

std::size_t VisitorListModel::memoryBytes() const {
    std::size_t bytes = sizeof(*this);
    for (const Column& column : m_columns)
        bytes += column.text.capacity() + column.offsets.capacity() * sizeof(quint32);
    return bytes + m_order.capacity() * sizeof(quint32) + m_keySlots.capacity() * sizeof(quint64);
}

int VisitorListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int VisitorListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant VisitorListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return cell(index.row(), index.column());
}

QVariant VisitorListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_headers.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_headers.at(section);
}
