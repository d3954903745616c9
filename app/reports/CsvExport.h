#pragma once

#include "reports/ReportLayouts.h"

#include <QString>

namespace tb {
class Recordset;
}

// The rows of a list report as a CSV file (UTF-8, a header row, one row per visit, values as the report
// prints them but never cut short). A grouped report starts each row with its group's field.
namespace CsvExport {

// The file's text. groupField is the field of the group row put first (empty for plain lists).
QString ToCsv(const tb::Recordset& rows, const QList<ReportLayouts::ListColumn>& columns,
              const QString& groupField = QString(), const QString& chapter = QString());

// Writes the report's rows to the file; false when it cannot be written.
bool Save(const QString& fileName, ReportLayouts::Id id, const tb::Recordset& rows);

// One field quoted as CSV wants it: between double quotes when it holds a comma, a quote or a line break.
QString Quote(const QString& value);

// One field as it is written: a value a spreadsheet would take for a formula (it begins with "=", "@", a
// tab or a carriage return, or with "+" or "-" followed by more than a number or a phone number) gets a
// leading apostrophe, so a name typed at the desk can never run as a formula; then it is quoted.
QString Cell(const QString& value);

} // namespace CsvExport
