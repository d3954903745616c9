#pragma once

#include "data/Connection.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// The rows of a visitor pick list in the compact form the list keeps, filled straight from the read
// (it is the read's row sink) with no record set in between. A read delivers six cells a row: VisitorID,
// Badge, FullName, Company, a date and a time. The four texts of a row are kept back to back in UTF-8,
// each after its length; the date and the time as the stored day numbers, formatted when shown (once per
// distinct day and minute). Rows stay where the read put them (in parts, one per thread of the read);
// every order is a list of row handles: the library's order (FullName in the engine's NOCASE order,
// tb::NoCaseOrder, nulls first, equal names in ID order, a repeated VisitorID left out), the order of the
// last header sort, and the rows a search leaves.
//
// A million visits take about 90 bytes each; the search keeps a second, folded copy of the four texts,
// made on the first search.
class PickListRows : public tb::RowSink {
public:
    static constexpr int kColumns = 6;
    static constexpr int kTexts = 4; // Control, Badge, Visitor, Company

    using Handle = quint32; // a row: its part in the top bits, its place in the part below

    PickListRows();
    ~PickListRows() override;
    PickListRows(const PickListRows&) = delete;
    PickListRows& operator=(const PickListRows&) = delete;

    void clear(); // no rows; memory given back

    // RowSink: the read fills the parts, each on its own thread.
    void beginParts(int parts) override;
    void restartPart(int part) override;
    void addRow(int part, const tb::Recordset::CellView* cells, int count) override;
    void endPart(int part) override;
    // After the read: the rows in the library's order. Every row is shown; no search, no header sort.
    void finish();

    // Rows as the list shows them now (sorted, searched).
    int shownCount() const { return static_cast<int>(m_shown.size()); }
    int totalCount() const { return static_cast<int>(m_library.size()); }
    Handle shownAt(int row) const { return m_shown[static_cast<std::size_t>(row)]; }
    // The shown position of a row, or -1 when it is not shown.
    int shownRowOf(Handle handle) const;

    // A cell as the list shows it (UTF-8; a date or time in its display form). The view stays valid
    // until the next fill or clear.
    QByteArrayView cell(Handle handle, int column) const;

    // Orders all rows once by the text of `column` in the given order; equal texts keep the library's
    // order. The search stays as it was.
    void sortByText(int column, bool descending);

    // Shows only the rows whose VisitorID, Badge, FullName or Company contains `text`, without regard to
    // case or accents; empty text shows every row. The text is taken as it is (no pattern).
    void search(const QString& text);
    const QString& searchText() const { return m_searchText; }
    // Makes the search form now (the first search would), so the first keystroke finds it made.
    void prepareSearch();

    // The form of a text that searches compare: accents taken off, case folded, control characters as
    // blanks. Public so that the rule can be tested on its own.
    static QByteArray searchForm(QStringView text);

    std::size_t memoryBytes() const;

private:
    struct Part {
        QByteArray text;                 // per row: for each of the four texts its length (varint), then it
        std::vector<quint32> starts;     // where each row begins in text
        std::vector<qint32> days;        // the day of the date; kNoDay, or kOddDay (value in oddDates)
        std::vector<qint16> minutes;     // the minute of the day of the time; -1 none, -2 odd (in oddTimes)
        QHash<quint32, double> oddDates; // values far outside any register's dates, by row
        QHash<quint32, double> oddTimes;
        // The search form of the four texts of each row, each text ended by a mark no typed text holds;
        // made on the first search.
        QByteArray folded;
        std::vector<quint32> foldedStarts; // one more than rows: the end of the last
        std::vector<bool> nameIsNull;      // FullName null (sorts before every text)
        // The VisitorIDs as the read met them: whether each (empty ones aside) came after the one before
        // in the order of keyBefore(), and where the first and the last of them lie in text. A register
        // numbers its visits as it adds them, so this nearly always holds and proves no ID repeats.
        bool keysAscending = true;
        qint64 firstKeyAt = -1;
        qint64 lastKeyAt = -1;
        quint32 firstKeyBytes = 0;
        quint32 lastKeyBytes = 0;
        // Between the end of the part and finish(): its rows with null names, and the others in runs,
        // each in the library's order (as handles), and where each run ends in byName.
        std::vector<quint32> nullNames;
        std::vector<Handle> byName;
        std::vector<std::size_t> runEnds;
    };

    QByteArrayView text(Handle handle, int cell) const;
    // True when no two rows can share a VisitorID: within each part the IDs ascend, and each part's
    // last comes before the next part's first.
    bool keysProvedUnique() const;
    // The rows that repeat a VisitorID of another row (an empty ID repeats freely), in no set order.
    std::vector<Handle> rowsOfRepeatedKeys() const;
    quint32 denseIndex(Handle handle) const;
    void buildSearchForms();

    std::vector<Part> m_parts;
    std::vector<quint32> m_partBase; // dense index of each part's first row
    std::vector<Handle> m_library;   // the library's order
    std::vector<Handle> m_sorted;    // the last header sort (empty: the library's order)
    std::vector<Handle> m_shown;     // what the list shows

    void buildSearchForm(Part& part) const;
    bool m_searchFormMade = false;
    QString m_searchText;
    std::vector<bool> m_match;

    // Display texts of dates and times, made once per day and per minute.
    mutable QHash<qint64, QByteArray> m_dayText;
    mutable std::array<QByteArray, 24 * 60> m_minuteText;
    // Values far outside any register's dates, formatted the general way.
    mutable QHash<double, QByteArray> m_oddDate;
    mutable QHash<double, QByteArray> m_oddTime;
};
