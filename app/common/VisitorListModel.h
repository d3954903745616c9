#pragma once

#include "common/PickListRows.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

// The rows of the visitor pick list as a table model over their compact form (PickListRows): the six
// texts a row shows and nothing else, in the library's order, a header sort's order, or the rows a search
// leaves. Sorting keeps the selection and the current row on their visits; a search resets the model
// (its rows change), and the list puts its current visit back when the search still shows it.
class VisitorListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kColumns = PickListRows::kColumns;

    explicit VisitorListModel(QObject* parent = nullptr);

    void setHeaders(const QStringList& headers);

    // Filling: beginFill() empties the list and gives the sink the read hands its rows to; endFill()
    // shows them in the library's order (or nothing, when the read failed).
    void clear();
    tb::RowSink& beginFill();
    void endFill(bool ok);

    // Sorts the rows once by the text of `column` (0-based) in the given order; rows with equal text keep
    // the library's order. A search in force stays in force.
    void sortByText(int column, Qt::SortOrder order);

    // Shows the rows whose VisitorID, Badge, FullName or Company contains the text, ignoring case and
    // accents; an empty text shows every row.
    void search(const QString& text);
    QString searchText() const { return m_rows.searchText(); }
    void prepareSearch() { m_rows.prepareSearch(); }

    int totalCount() const { return m_rows.totalCount(); } // rows listed, whatever the search shows
    QString cell(int row, int column) const;               // row in the order shown
    // A row's identity that survives sorts and searches, and its shown row (-1: not shown).
    PickListRows::Handle handleAt(int row) const { return m_rows.shownAt(row); }
    int rowOf(PickListRows::Handle handle) const { return m_rows.shownRowOf(handle); }
    std::size_t memoryBytes() const { return sizeof(*this) + m_rows.memoryBytes(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    PickListRows m_rows;
    QStringList m_headers;
    bool m_filling = false;
};
