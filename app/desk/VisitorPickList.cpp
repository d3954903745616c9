/*
 * Shows the visitors of a register as a flat table, either those to check out or those to purge,
 * and copies the row the clerk picks into labels handed in by the caller. A fill reads a recordset
 * through the shared objVisit, turns each record into six texts and gives them to the model, after
 * which the recordset is released and the view works from the model alone. A click or Enter sends
 * the selected row to the labels, while a click on a column header re-sorts the model. The kind
 * given at construction decides the headings, the query, the date and time fields and which cells
 * the labels receive.
 */
#include "desk/VisitorPickList.h"

#include "desk/VisitorListModel.h"
#include "shell/modGlobal.h"
#include "shell/modMain.h"

#include "core/Formats.h"
#include "widgets/BusyCursor.h"

#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>

#include <array>

namespace {

// Which cell (0-based column) each lblData label shows.
QList<int> labelColumns(PickListKind kind) {
    // Cell 3, the company, is skipped here, so the third label shows the date in and the fourth
    // the time in. The order must match the order of the labels passed to the constructor.
    if (kind == PickListKind::CheckOut)
        return {1, 2, 4, 5};
    return {1, 2, 3, 4, 5};
}

// Dates and times repeat a great deal in a register, and formatting one through the locale costs far
// more than a look-up: each distinct day and each minute of the day is formatted once per fill.
class CellFormatter {
public:
    QString date(const QVariant& value) {
        const QDate day = dateTimeOf(value).date();
        if (!day.isValid())
            return {};
        // The Julian day number is the key, so two visits on one day share one formatted text
        // whatever their times.
        auto it = m_days.constFind(day.toJulianDay());
        if (it == m_days.constEnd())
            it = m_days.insert(day.toJulianDay(), tb::Formats::shortDate(day));
        return *it;
    }

    QString time(const QVariant& value) {
        const QTime time = dateTimeOf(value).time();
        if (!time.isValid())
            return {};
        // The minute of the day is the index: 14:05:40 gives 14 * 60 + 5 = 845. A valid time
        // yields 0 to 1439, which stays inside the array. Seconds are dropped, so all times within
        // one minute share a text.
        const int minute = time.hour() * 60 + time.minute();
        QString& text = m_minutes[static_cast<std::size_t>(minute)];
        // A null string marks a minute not formatted yet.
        if (text.isNull())
            text = tb::Formats::mediumTime(QTime(time.hour(), time.minute()));
        return text;
    }

private:
    // A value that is null or no date/time value leaves its cell blank.
    static QDateTime dateTimeOf(const QVariant& value) {
        // The type is checked first because toDateTime() would also convert other types, such as a
        // string that reads as a date.
        if (value.isNull() || value.metaType().id() != QMetaType::QDateTime)
            return {};
        return value.toDateTime();
    }

    QHash<qint64, QString> m_days;
    std::array<QString, 24 * 60> m_minutes;
};

} // namespace

VisitorPickList::VisitorPickList(PickListKind kind, QList<QLabel*> lblData, QLabel* lblID, QWidget* parent)
    : QTreeView(parent), m_kind(kind), m_lblData(std::move(lblData)), m_lblID(lblID),
      m_model(new VisitorListModel(this)) {
    setObjectName(QStringLiteral("lvVisitors"));
    m_model->setHeaders(headers(kind));
    setModel(m_model);

    // A flat list of equal rows: uniform heights let the view lay out a million rows without asking
    // each one for its size.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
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
    const int widths[VisitorListModel::kColumns] = {70, 90, 220, 200, 90, 80};
    for (int c = 0; c < VisitorListModel::kColumns; ++c)
        head->resizeSection(c, widths[c]);
    // Sections count from 0 but ColumnClick counts from 1, so a click on the third heading arrives
    // there as 3 and sorts model column 2.
    connect(head, &QHeaderView::sectionClicked, this, [this](int section) { ColumnClick(section + 1); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex&) { ShowSelectedVisitor(); });
}

VisitorPickList::~VisitorPickList() = default;

QStringList VisitorPickList::headers(PickListKind kind) {
    if (kind == PickListKind::CheckOut)
        return {QStringLiteral("Control"), QStringLiteral("Badge"),   QStringLiteral("Visitor"),
                QStringLiteral("Company"), QStringLiteral("Date In"), QStringLiteral("Time In")};
    return {QStringLiteral("Control"), QStringLiteral("Badge"),    QStringLiteral("Visitor"),
            QStringLiteral("Company"), QStringLiteral("Date Out"), QStringLiteral("Time Out")};
}

void VisitorPickList::FillVisitorList() {
    tb::BusyCursor busy;
    // Emptied before anything is read, so a missing data object or a failed load leaves an empty
    // list, not the previous rows.
    m_model->clear();
    header()->setSortIndicatorShown(false);

    if (!objVisit)
        return;
    rsData = m_kind == PickListKind::CheckOut ? objVisit->LoadCurrentVisitors() : objVisit->LoadVisitors();
    if (!rsData || !rsData->isOpen()) {
        ReleaseRecordset();
        return;
    }

    const tb::Recordset& rs = *rsData;
    const bool out = m_kind == PickListKind::Purge;
    // In the order of the model's columns and of headers(). A negative index marks a field the
    // recordset lacks, and its column is left blank below.
    const int fields[VisitorListModel::kColumns] = {
        rs.fieldIndex(QStringLiteral("VisitorID")),
        rs.fieldIndex(QStringLiteral("Badge")),
        rs.fieldIndex(QStringLiteral("FullName")),
        rs.fieldIndex(QStringLiteral("Company")),
        rs.fieldIndex(out ? QStringLiteral("CheckOutDate") : QStringLiteral("CheckInDate")),
        rs.fieldIndex(out ? QStringLiteral("CheckOutTime") : QStringLiteral("CheckInTime")),
    };
    CellFormatter format;
    const int rows = rs.RecordCount();
    m_model->beginRows(rows);
    // One array serves all rows; each pass assigns all six cells, so nothing carries over from the
    // row before.
    QString cells[VisitorListModel::kColumns];
    for (int row = 0; row < rows; ++row) {
        // The identifier goes in exactly as stored: it is what the forms hand back to the library.
        for (int c = 0; c < 4; ++c)
            cells[c] = fields[c] < 0 ? QString() : rs.text(row, fields[c]);
        cells[4] = fields[4] < 0 ? QString() : format.date(rs.value(row, fields[4]));
        cells[5] = fields[5] < 0 ? QString() : format.time(rs.value(row, fields[5]));
        m_model->addRow(cells); // a row whose key is already listed is left out
    }
    m_model->endRows();
    ReleaseRecordset();
}

void VisitorPickList::ShowSelectedVisitor() {
    tb::BusyCursor busy;
    // selectedRows() counts only rows selected across all columns, which the SelectRows behaviour
    // provides. With nothing selected the labels keep their texts.
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (!selected.isEmpty()) {
        const int row = selected.first().row();
        if (m_lblID)
            m_lblID->setText(m_model->cell(row, 0));
        const QList<int> columns = labelColumns(m_kind);
        // Stops at the shorter of the two lists, so fewer labels than columns is allowed, and a
        // null label is passed over.
        for (int i = 0; i < m_lblData.size() && i < columns.size(); ++i) {
            if (m_lblData[i])
                m_lblData[i]->setText(m_model->cell(row, columns[i]));
        }
    }
    busy.release();
    setFocus();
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
    // Sorting can move the current row out of sight, so it is scrolled back into view.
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
    // Selects the whole row, as ShowSelectedVisitor needs, but emits no clicked signal: the labels
    // stay unchanged until a click or Enter.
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
    QTreeView::keyPressEvent(event);
}
