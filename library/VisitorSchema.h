#pragma once

#include "VisitorExport.h"

#include <QString>
#include <QStringList>

namespace tb {
class Connection;
}

// The register's tables and indexes, beside the statements the library runs against them. The setup
// tool creates a new register through Create; tests that need a differently made register use
// Statements.
namespace VisitorSchema {

// The statements that create the tables and their indexes, in order.
VISITOR_EXPORT QStringList Statements();

// The register's tables: what a check of a register finds there before it counts as one.
VISITOR_EXPORT QStringList Tables();
// The visits, which the library reads and writes everywhere.
inline constexpr char kVisitTable[] = "tblVisitor";

// The indexes a register made by an earlier setup may lack, each harmless where it is there already:
// a new register gets them through Statements, an older one when the library adds what is missing.
VISITOR_EXPORT QStringList AddedIndexStatements();

// The index that holds the checked-out visits in the order of the list by reason. It is the one index a
// large dated purge does not make again inside its transaction (remaking it would double the clerk's
// wait): the purge drops it, and BuildReasonListIndex makes it afterwards, off the clerk's wait, as it
// makes it in a register of an earlier setup. Without it the list orders its keys in memory.
inline constexpr char kReasonListIndex[] = "idxVisitorByReason";
VISITOR_EXPORT QString ReasonListIndexStatement();
// Whether the register open on the connection holds that index as ReasonListIndexStatement makes it (an
// index of that name made otherwise does not count). Never on a server, which keeps no such index.
VISITOR_EXPORT bool HoldsReasonListIndex(tb::Connection& connection);

// Makes that index in the register file the connection string names, unless it is there already (then
// nothing is written). It holds the register's write lock while it builds: one to four seconds at a
// million checked-out visits, more for longer names. True on a server (which keeps no such index); false,
// with the reason, when the register cannot be opened or written.
VISITOR_EXPORT bool BuildReasonListIndex(const QString& connectionString, QString* reason = nullptr);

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
