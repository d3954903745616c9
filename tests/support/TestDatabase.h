#pragma once

#include "data/Connection.h"
#include "data/Recordset.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

// A test folder's register (the file, or the server its setting names) opened directly, beside the library
// and the program, with the installation's own password: to seed rows the tests need and to look at what
// the code under test stored.
class TestDatabase {
public:
    explicit TestDatabase(const QString& programFolder);
    ~TestDatabase();

    bool isOpen() const { return m_con.isOpen(); }
    tb::Connection& connection() { return m_con; }

    std::unique_ptr<tb::Recordset> query(const QString& sql, const QVariantList& params = {});
    int exec(const QString& sql, const QVariantList& params = {});     // rows changed, -1 on failure
    int count(const QString& table, const QString& where = QString()); // -1 on failure
    // A column of the visit with that VisitorID; the text "<no row>" when there is none.
    QVariant value(const QString& visitorId, const QString& column);
    QStringList visitorIds(); // sorted
    // Every column of the profile rows as text, in the order of the profile array.
    QList<QStringList> profileRows();
    // Every row of both tables, every column as text: two snapshots differ when anything changed.
    QStringList snapshot();
    QString lastError() const;

private:
    tb::Connection m_con;
};
