#pragma once

#include "VisitorExport.h"

#include <QString>
#include <QStringList>

// The register's tables and indexes, beside the statements the library runs against them. The setup
// tool creates a new register through Create; tests that need a differently made register use
// Statements.
namespace VisitorSchema {

// The statements that create the tables and their indexes, in order.
VISITOR_EXPORT QStringList Statements();

// The indexes a register made by an earlier setup may lack, each harmless where it is there already:
// a new register gets them through Statements, an older one when the library adds what is missing.
VISITOR_EXPORT QStringList AddedIndexStatements();

// Creates the tables in a new, empty register file with that password, all or nothing. False, with the
// reason (never the password), when the file cannot be opened or a table cannot be made.
VISITOR_EXPORT bool Create(const QString& file, const QString& password, QString* reason);

} // namespace VisitorSchema
