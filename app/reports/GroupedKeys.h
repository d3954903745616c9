#pragma once

#include "reports/ReportParts.h"

#include "data/Connection.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <vector>

// The keys of a grouped list, read in the table's stored order (in parts, each on its own thread) and put
// in the list's order here. The engine's own sort of a million visits by group and name took seconds;
// here nearly every comparison is one of a few numbers.
//
// A read delivers five cells a row: ID, the date the summary spans, the group's field (a text column,
// compared byte by byte), the name (a text column, in the engine's NOCASE order: tb::NoCaseOrder) and a
// text column that orders visits of one name (byte by byte). The order is group, name, date, that column,
// then ID; a null comes before every value of its field, and a date that is a number before one that is a
// text (the engine's order).
class GroupedKeys : public tb::RowSink {
public:
    static constexpr int kCells = 5;

    // At most how many rows a part will deliver (a read in ranges of ID knows their width): room for them
    // is set aside at once instead of being copied as it grows. Memory set aside and never written is
    // never taken from the system.
    void expectRows(qint64 perPart) { m_expectedRows = perPart; }

    void beginParts(int parts) override;
    void restartPart(int part) override;
    void addRow(int part, const tb::Recordset::CellView* cells, int count) override;

    // After the read: orders the rows and gives the list's IDs in that order, where each group begins
    // (one entry more: the end), each group's value and how many of its rows have a name. The rows'
    // memory is given back.
    struct Result {
        std::vector<qint64> ids;
        std::vector<int> groupStart;
        std::vector<QVariant> groupValues;
        std::vector<qint64> namedCounts;
        ReportParts::ListFacts facts;
    };
    Result finish();

private:
    // A row kept for comparing: its ID, its date (a number, or a text), and where its texts stand in the
    // part's bytes: the name, then the tie column, then a date that is a text. 32 bytes a row.
    enum CellKind : quint8 { Null = 0, Number = 1, Text = 2 };
    struct Row {
        qint64 id = 0;
        double date = 0;
        quint32 textAt = 0;
        quint32 group = 0; // index into the part's distinct group values
        quint16 nameBytes = 0;
        quint16 tieBytes = 0;
        quint16 dateBytes = 0;
        CellKind dateKind = Null;
        quint8 nulls = 0; // bit 0: the name is null; bit 1: the tie column is null
    };
    static constexpr quint32 kNoGroup = 0xffffffffu;
    struct Part {
        QByteArray text;
        std::vector<Row> rows;
        std::vector<QByteArray> groups; // distinct values of the group field
        std::vector<bool> groupIsNull;
        QHash<QByteArray, quint32> groupIndex; // a value's place in groups
        quint32 nullGroup = kNoGroup;
    };

    // The names of two rows as NOCASE compares them (neither null).
    int compareNames(quint32 a, quint32 b) const;
    int compareTail(quint32 a, quint32 b) const;
    // Each row's place among the distinct names: 0 for a null name, names alike under NOCASE alike.
    std::vector<quint32> rankNames(std::size_t total) const;
    std::pair<const Part*, const Row*> locate(quint32 dense) const;

    std::vector<Part> m_parts;
    std::vector<quint32> m_partBase; // the dense index of each part's first row
    qint64 m_expectedRows = 0;
};
