/*
 * Serves a report's rows straight from a record set in memory. A group is a row of the set, and
 * its children are the records of the named chapter on that row; an empty chapter name means a
 * plain list without children. Where there is no set, counts are zero and lookups fail.
 */
#include "report/RecordsetRows.h"

#include "data/Recordset.h"

namespace tb::report {

// m_owned is declared before m_set, so the pointer is read after the move has filled it.
RecordsetRows::RecordsetRows(std::shared_ptr<const Recordset> set, QString chapter)
    : m_owned(std::move(set)), m_set(m_owned.get()), m_chapter(std::move(chapter)) {}

RecordsetRows::RecordsetRows(const Recordset* set, QString chapter)
    : m_set(set), m_chapter(std::move(chapter)) {}

int RecordsetRows::rowCount() const {
    return m_set ? m_set->RecordCount() : 0;
}

const Recordset* RecordsetRows::children(int group) const {
    return m_set && !m_chapter.isEmpty() ? m_set->chapter(group, m_chapter) : nullptr;
}

int RecordsetRows::childCount(int group) const {
    const Recordset* set = children(group);
    return set ? set->RecordCount() : 0;
}

bool RecordsetRows::groupValue(int group, const QString& field, QVariant* value) const {
    if (!m_set || group < 0 || group >= m_set->RecordCount())
        return false;
    const int column = m_set->fieldIndex(field);
    if (column < 0)
        return false;
    *value = m_set->value(group, column);
    return true;
}

qint64 RecordsetRows::countValues(int group, const QString& field) const {
    // A negative group asks for the count over the whole set.
    const Recordset* set = m_chapter.isEmpty() || group < 0 ? m_set : children(group);
    if (!set)
        return 0;
    const int column = set->fieldIndex(field);
    qint64 n = 0;
    for (int r = 0, rows = set->RecordCount(); r < rows && column >= 0; ++r) {
        if (!set->value(r, column).isNull())
            ++n;
    }
    return n;
}

PageRows RecordsetRows::readRows(const std::vector<RowSpan>& spans) const {
    PageRows out;
    for (const RowSpan& span : spans) {
        const Recordset* set = span.group < 0 ? m_set : children(span.group);
        const int rows = set ? set->RecordCount() : 0;
        for (int i = 0; i < span.count; ++i) {
            const int row = span.first + i;
            // A row outside its set still gets an entry, an empty one, so the result matches the
            // rows asked for by position.
            out.rows.push_back(row >= 0 && row < rows ? RowRef{set, row} : RowRef{});
        }
    }
    return out;
}

} // namespace tb::report
