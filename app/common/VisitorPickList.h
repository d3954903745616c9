#pragma once

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTableView>

class QAbstractButton;
class QLineEdit;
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
// The list reads only the cells it shows, straight into its compact form (see PickListRows), so a
// register of a million visits stays quick to show, scroll, sort and search.
//
// The row picked is always the current row: however the highlight moves (click, arrow keys, Home, End,
// page keys, a sort or a search), lblID and lblData follow it, so the forms act on the row highlighted.
// A search box above the list (searchBar(), placed by the form) shows only the rows whose visitor,
// company, identifier or badge contains the typed text, ignoring case and accents, with the count of rows
// shown beside it; Escape clears it, Enter picks the current (or first) row and hands the focus on.
class VisitorPickList : public QTableView {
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
    // The refill after a completed check-out or purge, when the clerk goes on to the next visitor: the
    // search that found the last one is emptied, so every row shows again, and the focus goes to the
    // search box for the next letters.
    void FillForNextVisitor();

    // Copies the selected row into lblID and lblData and gives the list the focus; with no selected row
    // nothing changes.
    void ShowSelectedVisitor();

    // Takes the highlight off the list (the form's Cancel clears the pick it shows).
    void clearPick();

    // The search box and the count of rows shown, in one row for the form to place above the list.
    QWidget* searchBar() const { return m_searchBar; }
    QLineEdit* searchBox() const { return m_search; }
    QLabel* countLabel() const { return m_count; }
    // Where Enter in the search box sends the focus once it has picked a row: the form's OK or Purge,
    // which Enter then presses (letters, Enter, Enter), though it is not the form's default button.
    void setEnterTarget(QAbstractButton* target);
    // Shows only the rows that contain the text (what typing in the search box does).
    void search(const QString& text);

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

    // The rows the list shows when the form has the room, and the fewest it shows when it has not.
    static constexpr int kRows = 20;
    static constexpr int kLeastRows = 3;

    QSize sizeHint() const override;
    QHeaderView* header() const { return horizontalHeader(); } // the column headers

protected:
    // Home and End go to the first and last row, as in any list, and the page keys a page on, whether a
    // row is highlighted or not.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCurrent(); // the current row into the labels, or nothing picked
    void updateCount();
    void fitToFont();
    int rowHeight() const;
    int heightFor(int rows) const; // the list's height with that many rows in sight
    PickListKind m_kind;
    QList<QLabel*> m_lblData;
    QLabel* m_lblID;
    VisitorListModel* m_model;
    QPointer<QWidget> m_searchBar; // the form's once placed; the list's own until then
    QLineEdit* m_search = nullptr;
    QLabel* m_count = nullptr;
    QPointer<QAbstractButton> m_enterTarget;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_sortColumn = 1;
};
