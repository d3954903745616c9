#pragma once

#include <QLabel>
#include <QList>
#include <QString>
#include <QTreeView>

class VisitorListModel;

// Which visits the list offers and which of its cells the form's labels show.
//   CheckOut: the visits not yet checked out, with their date and time in.
//   Purge:    every visit, with its date and time out.
enum class PickListKind { CheckOut, Purge };

// The pick list `lvVisitors` shared by the check-out and purge forms: six columns (Control, Badge,
// Visitor, Company, date, time), filled from objVisit in the library's order. A click on a row, or Enter
// on it, copies the row into the form's labels `lblData` and its hidden label `lblID`. A click on a
// column header flips the one sort direction the list keeps and sorts by that column's text once; the
// next fill shows the library's order again.
//
// The list keeps nothing but the cell texts (see VisitorListModel), so a register of a million visits
// stays quick to show, scroll and sort.
class VisitorPickList : public QTreeView {
    Q_OBJECT

public:
    // lblData: the form's value labels, in order (four on the check-out form, five on the purge form);
    // lblID: the hidden label that receives the picked visit's VisitorID. The labels stay the form's.
    VisitorPickList(PickListKind kind, QList<QLabel*> lblData, QLabel* lblID, QWidget* parent = nullptr);
    ~VisitorPickList() override;

    PickListKind kind() const { return m_kind; }

    // Empties the list and fills it from the configured read of objVisit, in the library's order. A
    // failed read leaves the list empty. The caller clears lblID and lblData first when it wants them
    // cleared.
    void FillVisitorList();

    // Copies the selected row into lblID and lblData; with no selected row nothing changes.
    void ShowSelectedVisitor();

    // The header click: `column` is the 1-based position of the clicked header.
    void ColumnClick(int column);

    int rowCount() const;
    // The text of a cell as the list shows it (row in the present order, column 0 to 5).
    QString cellText(int row, int column) const;
    // Selects (and scrolls to) a row in the present order, as a click would before it fills the labels.
    void selectRow(int row);

    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    int sortColumn() const { return m_sortColumn; } // 1-based

    VisitorListModel* listModel() const { return m_model; }

    // The headers of the two configurations.
    static QStringList headers(PickListKind kind);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    PickListKind m_kind;
    QList<QLabel*> m_lblData;
    QLabel* m_lblID;
    VisitorListModel* m_model;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_sortColumn = 1;
};
