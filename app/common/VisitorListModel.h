#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The rows of the visitor pick list, held as the texts the list shows and nothing else. Each column keeps
// its cells in one UTF-8 buffer with an offset per row, and the order the list shows is a permutation of
// row numbers: a fill appends, a sort reorders the permutation only, and a million rows take a few dozen
// bytes each.
class VisitorListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kColumns = 6;

    explicit VisitorListModel(QObject* parent = nullptr);

    void setHeaders(const QStringList& headers);

    // Filling: clear(), then beginRows(expected) / addRow(...) per row / endRows().
    void clear();
    void beginRows(int expected);
    // The six cell texts of one row; false (and nothing stored) when the row's key, its first cell, is
    // already in the list.
    bool addRow(const QString (&cells)[kColumns]);
    // The same with the cells already in UTF-8; cells that are not valid UTF-8 are stored as the text
    // they show (invalid bytes replaced), exactly as addRow would store them.
    bool addRowUtf8(const QByteArrayView (&cells)[kColumns]);
    void endRows();

    // Sorts the present rows once by the text of `column` (0-based) in the given order; rows with equal
    // text keep the order they were added in.
    void sortByText(int column, Qt::SortOrder order);

    QString cell(int row, int column) const; // row in the order shown
    std::size_t memoryBytes() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Column {
        QByteArray text;              // the cells of all rows, back to back
        std::vector<quint32> offsets; // start of row i at offsets[i], its end at offsets[i + 1]
    };

    QByteArrayView raw(quint32 stored, int column) const;
    bool keyTaken(QByteArrayView key, quint32 hash) const;
    void rememberKey(quint32 stored, quint32 hash);
    void placeKey(quint32 stored, quint32 hash);
    void growKeyTable();

    QStringList m_headers;
    Column m_columns[kColumns];
    std::vector<quint32> m_order; // shown row -> stored row
    // Open-addressing table by key: the key's hash in the high half, its stored row + 1 in the low half;
    // 0 = free. The hash spares reading another row's key for nearly every slot that is not a match.
    std::vector<quint64> m_keySlots;
    quint32 m_rowsAdded = 0;
    bool m_filling = false;
};
