#include "common/VisitorPickList.h"

#include "common/FormServices.h"
#include "common/ProgramGlobals.h"
#include "common/VisitorListModel.h"

#include "core/Formats.h"
#include "core/JetDate.h"
#include "data/Recordset.h"
#include "widgets/BusyCursor.h"

#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

// Which cell (0-based column) each lblData label shows.
QList<int> labelColumns(PickListKind kind) {
    if (kind == PickListKind::CheckOut)
        return {1, 2, 4, 5};
    return {1, 2, 3, 4, 5};
}

// Dates and times repeat a great deal in a register, and formatting one through the locale costs far
// more than a look-up: each distinct day and each minute of the day is formatted once per fill, and the
// list takes the formatted text as UTF-8 straight from here.
class CellFormatter {
public:
    CellFormatter() {
        // A register of some years holds a few thousand distinct days.
        m_days.reserve(4096);
    }

    QByteArrayView date(const tb::Recordset::CellView& cell, bool isDateTime) {
        double days = 0;
        if (!numberOf(cell, isDateTime, &days))
            return {};
        qint64 dayCount = 0;
        qint64 ms = 0;
        if (!split(days, &dayCount, &ms))
            return slowText(m_slowDate, tb::Formats::shortDate(tb::JetDate::toDateTime(days).date()));
        auto it = m_days.constFind(dayCount);
        if (it == m_days.constEnd())
            it = m_days.insert(dayCount,
                               tb::Formats::shortDate(tb::JetDate::toDateTime(days).date()).toUtf8());
        return *it;
    }

    QByteArrayView time(const tb::Recordset::CellView& cell, bool isDateTime) {
        double days = 0;
        if (!numberOf(cell, isDateTime, &days))
            return {};
        qint64 dayCount = 0;
        qint64 ms = 0;
        if (!split(days, &dayCount, &ms)) {
            const QTime t = tb::JetDate::toDateTime(days).time();
            return slowText(m_slowTime,
                            t.isValid() ? tb::Formats::mediumTime(QTime(t.hour(), t.minute())) : QString());
        }
        const auto minute = static_cast<std::size_t>(ms / 60000);
        QByteArray& text = m_minutes[minute];
        if (text.isNull())
            text = tb::Formats::mediumTime(QTime(int(minute / 60), int(minute % 60))).toUtf8();
        return text;
    }

private:
    // Only a number in a date/time field is a date or a time; anything else leaves its cell blank.
    static bool numberOf(const tb::Recordset::CellView& cell, bool isDateTime, double* days) {
        if (!isDateTime)
            return false;
        if (cell.kind == tb::Recordset::CellView::Kind::Integer)
            *days = double(cell.integer);
        else if (cell.kind == tb::Recordset::CellView::Kind::Real)
            *days = cell.real;
        else
            return false;
        return true;
    }

    // The day and the millisecond of the day of a stored value, reckoned as JetDate::toDateTime reckons
    // them; false for a value far outside any register's dates, which then takes the general path.
    static bool split(double days, qint64* dayCount, qint64* ms) {
        if (!(std::fabs(days) < 1e7))
            return false;
        constexpr double kMsPerDay = 86400000.0;
        const double whole = std::trunc(days);
        *ms = std::llround(std::fabs(days - whole) * kMsPerDay);
        *dayCount = static_cast<qint64>(whole);
        if (*ms >= static_cast<qint64>(kMsPerDay)) {
            *ms -= static_cast<qint64>(kMsPerDay);
            *dayCount += days < 0 ? -1 : 1;
        }
        return true;
    }

    // A row's date and time each keep their own buffer: both are read before the row is stored.
    static QByteArrayView slowText(QByteArray& buffer, const QString& text) {
        buffer = text.toUtf8();
        return buffer;
    }

    QHash<qint64, QByteArray> m_days;
    std::array<QByteArray, 24 * 60> m_minutes;
    QByteArray m_slowDate;
    QByteArray m_slowTime;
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
    const int fields[VisitorListModel::kColumns] = {
        rs.fieldIndex(QStringLiteral("VisitorID")),
        rs.fieldIndex(QStringLiteral("Badge")),
        rs.fieldIndex(QStringLiteral("FullName")),
        rs.fieldIndex(QStringLiteral("Company")),
        rs.fieldIndex(out ? QStringLiteral("CheckOutDate") : QStringLiteral("CheckInDate")),
        rs.fieldIndex(out ? QStringLiteral("CheckOutTime") : QStringLiteral("CheckInTime")),
    };
    // Each row is read once along its cells, up to the last field the list shows.
    const int width = *std::max_element(std::begin(fields), std::end(fields)) + 1;
    std::vector<tb::Recordset::CellView> row(static_cast<std::size_t>(std::max(width, 1)));
    const bool dateField = fields[4] >= 0 && rs.isDateTimeField(fields[4]);
    const bool timeField = fields[5] >= 0 && rs.isDateTimeField(fields[5]);
    CellFormatter format;
    QByteArray other[4]; // a text cell that is not stored as text (a number, say), in its default form
    const int rows = rs.RecordCount();
    m_model->beginRows(rows);
    QByteArrayView cells[VisitorListModel::kColumns];
    for (int r = 0; r < rows; ++r) {
        if (rs.cellViews(r, row.data(), width) < width)
            continue;
        // The identifier goes in exactly as stored: it is what the forms hand back to the library.
        for (int c = 0; c < 4; ++c) {
            cells[c] = {};
            if (fields[c] < 0)
                continue;
            const tb::Recordset::CellView& cell = row[static_cast<std::size_t>(fields[c])];
            if (cell.kind == tb::Recordset::CellView::Kind::Text) {
                cells[c] = QByteArrayView(cell.utf8, cell.bytes);
            } else if (cell.kind != tb::Recordset::CellView::Kind::Null) {
                other[c] = rs.text(r, fields[c]).toUtf8();
                cells[c] = other[c];
            }
        }
        cells[4] = fields[4] < 0 ? QByteArrayView()
                                 : format.date(row[static_cast<std::size_t>(fields[4])], dateField);
        cells[5] = fields[5] < 0 ? QByteArrayView()
                                 : format.time(row[static_cast<std::size_t>(fields[5])], timeField);
        m_model->addRowUtf8(cells); // a row whose key is already listed is left out
    }
    m_model->endRows();
    ReleaseRecordset();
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
    QTreeView::keyPressEvent(event);
}
