/*
 * Turns report rows into CSV text and writes it to a file. Save looks up the report's columns and
 * grouping, ToCsv writes the heading row and then the visits, and appendRow passes each cell,
 * headings included, through Cell and so through Quote. Grouped reports are flattened: each visit
 * in a group's chapter becomes a row that repeats the group's value.
 */
#include "reports/CsvExport.h"

#include "reports/ReportTable.h"

#include "core/Formats.h"
#include "data/Recordset.h"

#include <QSaveFile>
#include <QStringList>

#include <cmath>

namespace CsvExport {

namespace {

// The two named formats apply only to date-time values; other values get the default text. An
// invalid or null value gives a null string, which ToCsv has to allow for in group values.
QString formatted(const QVariant& value, const QString& format) {
    if (!value.isValid() || value.isNull())
        return {};
    const bool isDateTime = value.metaType().id() == QMetaType::QDateTime;
    if (format == QLatin1String("MM/dd/yyyy") && isDateTime)
        return tb::Formats::usDate(value.toDateTime().date());
    if (format == QLatin1String("h:mm AMPM") && isDateTime)
        return tb::Formats::shortTime12(value.toDateTime().time());
    return tb::Formats::defaultText(value);
}

void appendRow(QString& out, const QStringList& cells) {
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += Cell(cells[i]);
    }
    out += QStringLiteral("\r\n");
}

// A null leading string means there is no group column, while an empty one that is not null still
// writes an empty first cell.
void appendRows(QString& out, const tb::Recordset& set, const QList<ReportLayouts::ListColumn>& columns,
                const QString& leading) {
    // Field positions are looked up once per set, not once per row. A negative position yields an
    // empty cell, which keeps later columns under their headings.
    std::vector<int> index;
    for (const auto& column : columns)
        index.push_back(set.fieldIndex(column.field));
    for (int row = 0, rows = set.RecordCount(); row < rows; ++row) {
        QStringList cells;
        if (!leading.isNull())
            cells << leading;
        for (qsizetype c = 0; c < columns.size(); ++c)
            cells << (index[c] < 0 ? QString() : formatted(set.value(row, index[c]), columns[c].format));
        appendRow(out, cells);
    }
}

} // namespace

QString Quote(const QString& value) {
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) &&
        !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
        return value;
    QString out = value;
    // Inner quotes are doubled before the outer pair is added: 5" pipe, cut becomes "5"" pipe,
    // cut".
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString Cell(const QString& value) {
    if (value.isEmpty())
        return value;
    const QChar first = value.front();
    bool formula = first == QLatin1Char('=') || first == QLatin1Char('@') || first == QLatin1Char('\t') ||
                   first == QLatin1Char('\r');
    if (first == QLatin1Char('+') || first == QLatin1Char('-')) {
        // "+44 20 7946 0958", "-5" and "-" stay as typed: nothing in them can call a function or a cell.
        for (const QChar c : value)
            if (!c.isDigit() && !QStringLiteral(" ()+-./").contains(c)) {
                // One character outside the digits and the listed signs is enough: -2+A1 is marked
                // when the loop reaches the A.
                formula = true;
                break;
            }
    }
    // The apostrophe goes on before quoting so that it ends up inside the quotes: =A1,B1 becomes
    // "'=A1,B1".
    return Quote(formula ? QLatin1Char('\'') + value : value);
}

QString ToCsv(const tb::Recordset& rows, const QList<ReportLayouts::ListColumn>& columns,
              const QString& groupField, const QString& chapter) {
    QString out;
    QStringList headings;
    // The group column is headed by its field name, as no separate heading is passed in.
    if (!groupField.isEmpty())
        headings << groupField;
    for (const auto& column : columns)
        headings << column.heading;
    appendRow(out, headings);
    if (groupField.isEmpty()) {
        appendRows(out, rows, columns, QString());
        return out;
    }
    const int groupColumn = rows.fieldIndex(groupField);
    for (int row = 0, n = rows.RecordCount(); row < n; ++row) {
        const tb::Recordset* children = rows.chapter(row, chapter);
        // A group row without a chapter adds no lines to the file.
        if (!children)
            continue;
        const QString group =
            groupColumn < 0 ? QString() : formatted(rows.value(row, groupColumn), QString());
        // A null group value is replaced by an empty string that is not null. Otherwise appendRows
        // would leave out the first cell and shift these rows one column to the left.
        appendRows(out, *children, columns, group.isNull() ? QStringLiteral("") : group);
    }
    return out;
}

bool Save(const QString& fileName, ReportLayouts::Id id, const tb::Recordset& rows) {
    const ReportEntry& report = ReportTable::Entry(id);
    const QString text = ToCsv(rows, report.columns, report.groupField, report.chapter);
    // QSaveFile writes to a temporary file and puts it in place at commit, so an existing export
    // survives a failed save.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    // Also returns false when the write before it failed, so that result needs no check of its
    // own.
    return file.commit();
}

} // namespace CsvExport
