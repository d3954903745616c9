#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace tb {

// A detached, static set of rows with named fields, as a read returns it: it can be moved through,
// counted and read after its connection has closed, and it never sees a later change to the database.
// The caller owns it. Field values are QVariant: null for a null column (QVariant() with isNull()),
// qint64 for whole numbers, double for real numbers, QString for text, and a naive QDateTime (see
// JetDate) for columns declared DATETIME and for values of Now().
//
// Rows are stored compactly (text as UTF-8, one buffer for the whole set), so that a million visits fit
// comfortably in memory; values are made on demand.
class Recordset {
public:
    Recordset(); // an open, empty set with no fields
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Cursor. A set is empty when it is at its end and at its beginning at once.
    bool isOpen() const;
    bool Eof() const;
    bool Bof() const;
    void MoveFirst();
    void MoveNext();
    int AbsolutePosition() const; // 0-based current row; RecordCount() at the end
    int RecordCount() const;
    bool Close(); // false when already closed; every read of a closed set gives null

    // Fields of the current row.
    int fieldCount() const;
    QString fieldName(int column) const;
    int fieldIndex(const QString& name) const; // case-insensitive; -1 when there is none
    QVariant field(const QString& name) const;
    QVariant field(int column) const;

    // Random access, for list models and the report engine.
    QVariant value(int row, int column) const;
    QString text(int row, int column) const; // the value's default text form; "" for null

    // One cell as stored, without making a value of it: what a fill of a long list reads. A text points
    // into the set's own buffer (UTF-8, not NUL-terminated) and stays valid while the set lives and is
    // neither sorted, closed nor added to.
    struct CellView {
        enum class Kind { Null, Integer, Real, Text };
        Kind kind = Kind::Null;
        qint64 integer = 0;
        double real = 0;
        const char* utf8 = nullptr;
        int bytes = 0;
    };
    // The first `count` cells of one row, read in one pass along the row; returns how many were read
    // (fewer when the set has fewer fields, 0 for a closed set or a row out of range).
    int cellViews(int row, CellView* out, int count) const;
    bool isDateTimeField(int column) const; // declared DATETIME

    // A chapter of a shaped set: the child rows that belong to the current (or given) parent row.
    const Recordset* chapter(const QString& name) const;
    const Recordset* chapter(int row, const QString& name) const;

    // Building (used by the connection and the shaping step).
    void setFields(const QStringList& names, const std::vector<bool>& isDateTime);
    void beginRow();
    void addNull();
    void addInteger(qint64 v);
    void addReal(double v);
    void addText(const char* utf8, int bytes);
    void addText(const QString& v);
    void endRow();
    // Moves every row of `other` (same fields, no chapters) to the end of this set without copying them;
    // false, and nothing moves, when the two sets do not match.
    bool takeRows(Recordset& other);
    void addChapter(const QString& name, std::vector<std::unique_ptr<Recordset>> perRow);
    std::size_t memoryBytes() const;

    // How texts compare when rows are ordered: byte by byte in UTF-8 (Binary), or in the engine's
    // case-insensitive order (NoCase, see NoCaseOrder), as the engine's collations of the same names do.
    enum class TextOrder { Binary, NoCase };

    // Orders the rows by one column exactly as the engine's ORDER BY on that column orders them: nulls
    // first, then numbers by value, then texts; rows with equal values keep their present order (so a set
    // read in row order comes out as "ORDER BY column, ID"). Rows are not copied: only their references
    // move. The cursor goes back to the first row. False (and nothing changes) for a column not in the set.
    bool sortBy(int column, TextOrder order);

    // The shaping step: one parent row per distinct value of `column` of `inner` (nulls first, then
    // numbers, then texts in the order of their characters), carrying that column and the chapter
    // `chapterName`: a set with all fields of `inner` and that value's rows in the order of `inner`.
    static std::unique_ptr<Recordset> groupBy(const Recordset& inner, int column, const QString& chapterName);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tb
