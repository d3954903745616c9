#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace tb {
class Recordset;
}

namespace tb::report {

// A run of detail rows that one page prints: rows [first, first + count) of a list (group -1), or of one
// group's chapter in a grouped report.
struct RowSpan {
    int group = -1;
    int first = 0;
    int count = 0;
};

// One row as read for a page: a row of a record set, or none (set null) when the row is gone.
struct RowRef {
    const Recordset* set = nullptr;
    int row = -1;
};

// The rows of a page, in the order of the spans asked for. `keep` holds whatever the references point
// into for as long as the page needs them.
struct PageRows {
    std::vector<RowRef> rows;
    std::shared_ptr<const void> keep;
};

// Where a report's rows come from. The engine counts pages with rowCount and childCount alone and reads
// the rows of a page only when that page is laid out, so a source may keep its rows anywhere: in memory,
// or in the database to be read a page at a time.
class ReportRows {
public:
    virtual ~ReportRows() = default;

    // The rows of a list, or the groups of a grouped report.
    virtual int rowCount() const = 0;
    // The detail rows of a group (0 for a list).
    virtual int childCount(int group) const = 0;
    // A field of a group's own row (what its header and footer print); false when the group has no such
    // field.
    virtual bool groupValue(int group, const QString& field, QVariant* value) const = 0;
    // How many detail rows of the group (of the whole list when group < 0) have a value in the field.
    virtual qint64 countValues(int group, const QString& field) const;
    // The rows of the spans, one after the other, read at once.
    virtual PageRows readRows(const std::vector<RowSpan>& spans) const = 0;
};

} // namespace tb::report
