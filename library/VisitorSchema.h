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

// The same tables and indexes on a PostgreSQL server, each made only when it is missing (nothing is ever
// dropped or altered): real date and time columns, ID a bigint from the sequence seqVisitorID (which
// gives the visit numbers too), texts ordered by their characters' code points as in the file, and
// FullName of the collation nocase, which the data layer orders as the file's NOCASE (see PgTranslator).
// Names are quoted so the server keeps the file's spelling of them.
VISITOR_EXPORT QStringList ServerStatements();

// Runs ServerStatements on the server the connection string names (Engine=PostgreSQL), all or nothing.
// False, with the reason (never the password), when the server cannot be reached or a statement fails.
VISITOR_EXPORT bool CreateOnServer(const QString& connectionString, QString* reason);

// Creates the tables in a new, empty register file with that password, all or nothing. False, with the
// reason (never the password), when the file cannot be opened or a table cannot be made.
VISITOR_EXPORT bool Create(const QString& file, const QString& password, QString* reason);

} // namespace VisitorSchema
