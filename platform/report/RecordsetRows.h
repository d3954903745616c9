#pragma once

#include "report/ReportRows.h"

namespace tb::report {

// The rows of a report held in a record set in memory: a list's rows, or for a grouped report one row
// per group whose chapter holds the group's detail rows. Used by the one-page profiles and wherever the
// rows are in hand already.
class RecordsetRows : public ReportRows {
public:
    // Keeps the set alive while the rows are in use; chapter is the grouped report's chapter (empty for
    // a list).
    RecordsetRows(std::shared_ptr<const Recordset> set, QString chapter);
    // Reads a set that the caller keeps alive.
    RecordsetRows(const Recordset* set, QString chapter);

    const Recordset* set() const { return m_set; }

    int rowCount() const override;
    int childCount(int group) const override;
    bool groupValue(int group, const QString& field, QVariant* value) const override;
    qint64 countValues(int group, const QString& field) const override;
    PageRows readRows(const std::vector<RowSpan>& spans) const override;

private:
    const Recordset* children(int group) const;

    std::shared_ptr<const Recordset> m_owned;
    const Recordset* m_set = nullptr;
    QString m_chapter;
};

} // namespace tb::report
