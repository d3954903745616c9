#include "report/ReportRows.h"

#include "data/Recordset.h"

#include <algorithm>

namespace tb::report {

qint64 ReportRows::countValues(int group, const QString& field) const {
    // Read in runs of a bounded size, so that a long list is counted without being held at once.
    constexpr int kRun = 1000;
    const int rows = group < 0 ? rowCount() : childCount(group);
    qint64 n = 0;
    for (int first = 0; first < rows; first += kRun) {
        const PageRows run = readRows({RowSpan{group, first, std::min(kRun, rows - first)}});
        const Recordset* lastSet = nullptr;
        int column = -1;
        for (const RowRef& ref : run.rows) {
            if (!ref.set)
                continue;
            if (ref.set != lastSet) {
                lastSet = ref.set;
                column = ref.set->fieldIndex(field);
            }
            if (column >= 0 && !ref.set->value(ref.row, column).isNull())
                ++n;
        }
    }
    return n;
}

} // namespace tb::report
