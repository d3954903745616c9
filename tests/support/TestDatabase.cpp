/*
 * Runs SQL straight on the register of a program folder, over one connection that the constructor
 * opens and the object keeps for life. The reading helpers all go through query() and turn a null
 * recordset into a marker of their own instead of passing it on: -1, "<no row>", an empty list or
 * "<unreadable>".
 */
#include "TestDatabase.h"

#include "visit.h"

#include <algorithm>

TestDatabase::TestDatabase(const QString& programFolder) : m_con(Visit::ConnectionString(programFolder)) {
    m_con.Open();
}

TestDatabase::~TestDatabase() = default;

std::unique_ptr<tb::Recordset> TestDatabase::query(const QString& sql, const QVariantList& params) {
    return m_con.Execute(sql, params);
}

int TestDatabase::exec(const QString& sql, const QVariantList& params) {
    return m_con.ExecuteNonQuery(sql, params);
}

int TestDatabase::count(const QString& table, const QString& where) {
    // Both texts go into the SQL as they are, so where is a bare condition: count("tblVisitor",
    // "ID > 5") runs SELECT COUNT(*) FROM tblVisitor WHERE ID > 5.
    const auto rs = query(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                          (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    return rs && !rs->Eof() ? rs->field(0).toInt() : -1;
}

QVariant TestDatabase::value(const QString& visitorId, const QString& column) {
    const auto rs = query(QStringLiteral("SELECT * FROM tblVisitor WHERE VisitorID = ?"), {visitorId});
    // A failed query gives the same text as a missing visit; lastError() helps to tell them apart.
    if (!rs || rs->Eof())
        return QStringLiteral("<no row>");
    return rs->field(column);
}

QStringList TestDatabase::visitorIds() {
    QStringList ids;
    const auto rs = query(QStringLiteral("SELECT VisitorID FROM tblVisitor"));
    if (!rs)
        return ids;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        ids << rs->field(0).toString();
    // The query sets no order, so the IDs are sorted here, as text: "10" comes before "9".
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<QStringList> TestDatabase::profileRows() {
    // Reading by name in this fixed order keeps each row independent of the table's own column
    // order; City is at index 3.
    static const char* const columns[] = {"Company", "Add1",   "Add2",   "City",  "State", "Zip",
                                          "Country", "Phone1", "Phone2", "Email", "URL"};
    QList<QStringList> rows;
    const auto rs = query(QStringLiteral("SELECT * FROM tblConfig"));
    if (!rs)
        return rows;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        QStringList row;
        for (const char* column : columns)
            row << rs->field(QString::fromLatin1(column)).toString();
        rows << row;
    }
    return rows;
}

// The visits in the order of their IDs (a new one comes last); the profile rows, which have no key that
// keeps one order on both engines, sorted.
QStringList TestDatabase::snapshot() {
    QStringList rows;
    for (const bool visits : {true, false}) {
        const auto rs = query(visits ? QStringLiteral("SELECT * FROM tblVisitor ORDER BY ID")
                                     : QStringLiteral("SELECT * FROM tblConfig"));
        // One unreadable table discards the rows gathered so far, so half a register is not taken
        // for a whole one.
        if (!rs)
            return {QStringLiteral("<unreadable>")};
        QStringList tableRows;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            QStringList values;
            // Null and empty text both convert to an empty string, so null gets a mark: 7, empty,
            // null becomes "tblVisitor:7||<null>".
            for (int c = 0; c < rs->fieldCount(); ++c)
                values << rs->field(c).toString() +
                              (rs->field(c).isNull() ? QStringLiteral("<null>") : QString());
            tableRows << (visits ? QStringLiteral("tblVisitor:") : QStringLiteral("tblConfig:")) +
                             values.join(QLatin1Char('|'));
        }
        if (!visits)
            tableRows.sort();
        rows << tableRows;
    }
    return rows;
}

QString TestDatabase::lastError() const {
    return m_con.lastError().description;
}
