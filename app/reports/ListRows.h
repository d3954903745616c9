#pragma once

#include "reports/ReportParts.h"

#include "data/Connection.h"
#include "report/ReportRows.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <future>
#include <memory>
#include <vector>

// The rows of a list report, read from the register a page at a time.
//
// When the list opens, the identifiers (ID) of its rows are read once, in the list's order, in one
// statement: that gives the count and the span of dates for the summary line, the page count, and for a
// grouped list where each group begins. From then on the list is that array of identifiers: which visits
// it shows and in which order stay as they were when it opened, whatever another desk writes afterwards
// (a visit checked in later is not in it). The printed values of a row are read by its identifier when a
// page that shows it is laid out, a few hundred rows at a time, on a connection opened for that read
// only: the file is never held open, and no read lock is held, while a report is looked at. A visit
// purged meanwhile prints as an empty row in its place. A grouped list read through its index (see
// Statement) counts its groups first and holds its first IDs at once; the rest come within the same read,
// and the read lock goes when they are in.
class ListRows : public tb::report::ReportRows {
public:
    struct Statement {
        // A list's keys yield ID and the date the summary line spans, in the list's order unless
        // newestFirst. A grouped list's keys are read in the table's stored order, in ranges of ID (the
        // statement ends in "ID BETWEEN ? AND ?", after `params`), and put in the list's order here: they
        // yield ID, the date, the group's field, the counted field and a field that orders visits of one
        // name (see GroupedKeys).
        QString keys;
        QVariantList params;
        // The keys come in any order; the list runs by ID, highest first.
        bool newestFirst = false;
        // The fields a row prints, as a select list, and the table they are read from.
        QString columns;
        QString table;
        // A grouped list: the field of its groups, the field its group footer counts, and the name of the
        // chapter of each group's rows (for ReadAll).
        QString groupField;
        QString countedField;
        QString chapter;
        // A grouped list the register may hold an index for, in the list's order: when `indexed` finds
        // it (inside the read transaction), the groups are counted through it (`indexedGroups` yields
        // each group's value, its visits and how many have the counted field, in the list's order of the
        // groups), the summary's first and last date come from `firstDate` and `lastDate` (one value
        // each: the lowest and highest date that is a number), and the IDs in the list's order from
        // `indexedKeys`. Nothing is sorted here then, and the list opens with its first rows only: the
        // others follow on the same transaction on a thread of their own.
        std::function<bool(tb::Connection&)> indexed;
        QString indexedGroups;
        QString indexedKeys;
        QString firstDate;
        QString lastDate;
    };

    // Reads the identifiers; nullptr when the register cannot be read (the error in *error).
    static std::shared_ptr<ListRows> Open(const QString& connectionString, Statement statement,
                                          tb::DbError* error);

    const ReportParts::ListFacts& facts() const { return m_facts; }
    int visitCount() const { return int(m_facts.count); }
    // Every ID in the list's order; a list opened through an index waits here for the rest of them.
    const std::vector<qint64>& ids() const;

    // Every row at once, as the list's command yields them (a grouped list: one row per group with its
    // chapter), read in runs by identifier: for a CSV file of the whole list. nullptr when it cannot be
    // read.
    std::unique_ptr<tb::Recordset> ReadAll(tb::DbError* error = nullptr) const;

    int rowCount() const override;
    int childCount(int group) const override;
    bool groupValue(int group, const QString& field, QVariant* value) const override;
    qint64 countValues(int group, const QString& field) const override;
    tb::report::PageRows readRows(const std::vector<tb::report::RowSpan>& spans) const override;

    // A grouped list ordered here reads its keys in parts of at least this many IDs, one per core.
    static constexpr qint64 kRowsPerKeyPart = 50000;
    static constexpr int kMaxKeyParts = 4;

    // How many rows a read by identifier fetches at once (each is a bound value, and the engine takes at
    // most 999 in one statement).
    static constexpr int kWindowRows = 512;

private:
    struct Window;
    class KeySink;
    struct OpenRead;

    ListRows() = default;
    bool grouped() const { return !m_statement.groupField.isEmpty(); }
    // Opens a grouped list through its index inside the read transaction open on `read`, which it ends.
    bool openIndexed(std::unique_ptr<OpenRead> read, tb::DbError* error);
    // Where a row of a list (group -1) or of a group stands in the array of identifiers; -1 outside.
    qsizetype position(int group, int row) const;
    std::shared_ptr<const Window> readWindow(qsizetype first, qsizetype count, tb::DbError* error) const;

    QString m_connection;
    Statement m_statement;
    // The IDs in the list's order: all of them, or the first ones of a list opened through an index while
    // the rest are read (m_rest).
    std::vector<qint64> m_ids;
    std::shared_future<std::shared_ptr<const std::vector<qint64>>> m_rest;
    std::vector<int> m_groupStart; // a group's first position; one more entry: the end
    std::vector<QVariant> m_groupValues;
    std::vector<qint64> m_groupCounted;
    ReportParts::ListFacts m_facts;
    mutable std::shared_ptr<const Window> m_window;
};
