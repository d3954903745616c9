#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tb {

// Turns a statement written for the register file's engine into one the PostgreSQL server runs with the
// same meaning, so that the library and the reports write every statement once.
//
// The rules, each outside quoted texts, quoted identifiers and comments:
// - "?" placeholders become $1, $2, ... in order ("?N" becomes $N).
// - "[Alias]" becomes "Alias".
// - A bare word that names a table or a column of the server's schema (any case) becomes that name quoted
//   as the schema spells it: the server's tables keep the spelling of the file's (mixed case, say), so a
//   record set's field names read the same on both engines.
// - Now() becomes the moment from Clock, bound as one more value after the caller's ($n::timestamp), so a
//   test's clock is the server's "now" too; "Now() + d" and "Now() - d" (a number of days, whole or not,
//   or a placeholder) become that moment moved by d days.
// - "NOT INDEXED" and "INDEXED BY name" are dropped: the server's planner picks its own way.
// - "WHERE 0" and "WHERE 1" become WHERE FALSE and WHERE TRUE.
// - In ORDER BY, a column of the collation named nocase, or a term with COLLATE NOCASE, is ordered by
//   translate(column, 'A..Z', 'a..z') COLLATE "C": the 26 ASCII letters folded and every other character
//   in code point order, which is exactly the file engine's NOCASE order (the server's own lower() and
//   case-insensitive collations fold other letters too and order by language). COLLATE BINARY becomes
//   COLLATE "C".
// - An item of the outermost select list that is neither a plain column, "*", nor named with AS is named
//   after its own text as written ("MIN(ID)", "FullName IS NOT NULL"), as the file engine names it. The
//   server cuts such a name at 63 bytes; the connection gives the record set the whole name
//   (fieldNames).
// - LIMIT and everything else pass as they are.
// PRAGMA statements and the file engine's catalogue (sqlite_master) are refused: what code needs of them
// is a method of Connection, which each engine answers in its own way.
class PgTranslator {
public:
    // What the translation needs to know of the server's schema: table and column names by their lower
    // case, each with its spelling; and the columns (lower case) whose collation is nocase.
    struct Catalogue {
        QHash<QString, QString> names;
        QSet<QString> noCase;
    };

    struct Result {
        QString sql;
        int placeholders = 0; // how many values the caller binds
        int nowParameter = 0; // the number of the value that carries Now(), 0 when there is none
        QString error;        // why the statement cannot run on the server; empty when it can
        // The name of each column of the outermost select list that was named after its text, in order;
        // empty for the others. Empty altogether when a "*" makes the columns unknown here.
        QStringList fieldNames;
        bool ok() const { return error.isEmpty(); }
    };

    static Result translate(const QString& sql, const Catalogue& catalogue);

    // The expression that orders a text as the file engine's NOCASE does.
    static QString noCaseKey(const QString& quotedColumn);
};

} // namespace tb
