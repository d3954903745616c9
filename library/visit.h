#pragma once

#include "VisitorExport.h"

#include "data/Connection.h"
#include "data/Recordset.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

// The data object of the register: every write to the database and every list the program shows passes
// through it. Each operation opens the connection, runs one transaction around one statement and closes
// it again; nothing is cached. Writes return true or false (after showing the operation error message);
// reads return a detached record set that the caller owns, or nullptr when the read failed.
//
// Values reach the database only as bound parameters. The texts are still stored as the escaping rule
// leaves them: trimmed of blanks, without NUL characters, an apostrophe stored as one apostrophe.
//
// The published operations keep their published names and order here, from conDataBase to StripTic;
// the library's own additions stand beside the published operation they serve.
class VISITOR_EXPORT Visit {
public:
    Visit();
    ~Visit();
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;

    // The connection used by every operation; none after a failed creation.
    tb::Connection* conDataBase() const;
    void setConDataBase(std::unique_ptr<tb::Connection> connection);

    // Name of the operation that last reported an error; empty until then.
    QString strFunction() const;
    void setStrFunction(const QString& name);

    // The connection string built at creation, with the password masked: the password never leaves
    // the object. Replacing it has no effect on the connection.
    QString strConnect() const;
    void setStrConnect(const QString& connect);

    // The data layer's connection string of the register of the installation in `programFolder`, as its
    // setting says: the encrypted file mdb/visits.mdb below the folder with the setting's password, or
    // the server the setting names (Engine=PostgreSQL). Every connection to the register is made from it.
    // It holds the password: it is never shown or logged without MaskPassword. `databaseFile`, when
    // given, is the register file instead of the one below the folder (the reports read the one below
    // the current directory); a server register has no file and ignores it.
    static QString ConnectionString(const QString& programFolder, const QString& databaseFile = QString());
    // `connect` with the value of every password key replaced by asterisks.
    static QString MaskPassword(const QString& connect);

    // Marks the visit as checked out with the time and date out (time before date).
    bool CheckOutVisitor(const QString& strText, const QDateTime& timTime, const QDateTime& datDate);

    // The positions of the 17 texts of a check-in, as the check-in form fills them. The library trims
    // and escapes each; it stores State, Zip and Badge in upper case and Email in lower case.
    enum CheckInText : int {
        Company = 0,
        FName,
        MName,
        LName,
        Add1,
        Add2,
        City,
        State,
        Zip,
        Country,
        Phone1,
        Email,
        Reason,
        Visiting,
        Badge,
        FullName,
        VisitorID,
        CheckInTextCount // 17
    };

    // Inserts one visit from the 17 texts (positions in CheckInText), the miles, the date in and the
    // time in.
    bool CheckInVisitor(const QStringList& strText, qint16 intMiles, const QDateTime& datDate,
                        const QDateTime& timTime);

    // A check-in that makes its own VisitorID: "V-" and one more than the largest ID (1 on an empty
    // register), read and inserted in one write transaction, so two programs on one file never take the
    // same number; a busy file is waited for a bounded time. On a server, "V-" and the next number of the
    // register's sequence, taken by the insert itself (which also stores it as the ID). `strText` holds the
    // texts 0 to 15 of the check-in array (a 17th is ignored). On true, `visitorId` receives the identifier
    // stored; on false the operation error message has been shown and nothing is stored.
    bool CheckInNewVisitor(const QStringList& strText, qint16 intMiles, const QDateTime& datDate,
                           const QDateTime& timTime, QString* visitorId);

    // All visits / the visits not checked out, ordered by FullName.
    std::unique_ptr<tb::Recordset> LoadVisitors();
    std::unique_ptr<tb::Recordset> LoadCurrentVisitors();

    // What a pick list reads beside those two: only the cells it shows — VisitorID, Badge, FullName,
    // Company, then CheckInDate and CheckInTime of the visits present or CheckOutDate and CheckOutTime of
    // all visits — in stored (ID) order, handed row by row to `sink` with no record set in between (the
    // list orders them itself). All visits are read in ID ranges at once, as LoadVisitors reads them.
    // Like the lists, it reports nothing; false when the read failed.
    enum class ListRows { Present, All };
    bool LoadListRows(ListRows which, tb::RowSink& sink);

    // Asks the "** WARNING **" question, then deletes the visit in a short transaction of its own;
    // false when the user declined or the deletion failed.
    bool PurgeVisitors(const QString& strText);

    // The company profile from the 11 texts.
    bool AddConfig(const QStringList& strText);
    bool UpdateConfig(const QStringList& strText);

    // The company profile rows.
    std::unique_ptr<tb::Recordset> LoadConfig();

    // The kinds of visit RefreshFiles lists.
    enum RefreshType : quint8 {
        Present = 1,                  // not checked out
        CheckedOut = 2,               // checked out
        CheckedOutBeforeTomorrow = 3, // checked out before this time tomorrow
    };

    // VisitorID of the visits of that kind (a RefreshType); nullptr for any other number.
    std::unique_ptr<tb::Recordset> RefreshFiles(quint8 bytType);
    // Whether RefreshFiles of that kind would list at least one visit: the same read, stopped at its first
    // row (the menus' checks before a list or a form, which need nothing more: a million VisitorIDs took a
    // quarter of a second). False for any other number and when the register cannot be read.
    bool AnyVisits(quint8 bytType);

    // Whether a visit with this VisitorID is in the register: one look-up in the identifier index.
    // `ok`, when given, says whether the register could be read at all (false: the answer is false and
    // means nothing).
    bool VisitorExists(const QString& visitorId, bool* ok = nullptr);

    // One row with NewVisitorID, the largest ID (null on an empty table).
    std::unique_ptr<tb::Recordset> FetchVisitorID();

    // Text helpers.
    QString StripSpaces(const QString& strText) const;
    QString StripTic(const QString& strText) const;

    // Beyond one-at-a-time purging: the visits checked out before a date (visits still present are never
    // counted or deleted). The count is -1 when it cannot be read; the purge deletes them all in one
    // transaction and gives the number deleted, or -1 after the operation error message. A purge of a
    // fifth or more of the register leaves the list by reason's index to BuildReasonListIndex.
    int CountCheckedOutBefore(const QDate& before);
    int PurgeCheckedOutBefore(const QDate& before);

    // Returning visitors: the last visit of each distinct last name + first name + company whose last
    // name begins with `lastName` (as the check-in stores it, in upper case) and, when given, whose first
    // name and company begin with `firstName` and `company` (case ignored). Newest first, at most `limit`
    // rows, every column of the visit. The typed texts are plain text, never a pattern. nullptr when the
    // register cannot be read; like the other reads it shows nothing.
    std::unique_ptr<tb::Recordset> LoadReturningVisitors(const QString& lastName, const QString& firstName,
                                                         const QString& company, int limit);

    // Adds to the register the indexes that a register made by an earlier setup lacks. Harmless when
    // they are there; false (and nothing shown) when the register cannot be written.
    bool AddMissingIndexes();
    // Makes the index of the list by reason where it is missing: in a register of an earlier setup, and
    // after a large dated purge, which drops it rather than make the clerk wait for it (see
    // VisitorSchema::BuildReasonListIndex). On a connection of its own, touching nothing of this object, so
    // it may run on any thread; false (nothing shown) when the register cannot be written. The register is
    // the one of the installation in `programFolder` (empty: the current program folder).
    static bool BuildReasonListIndex(const QString& programFolder = QString());

    // What state the installation's setting and register are in, so the start-up can say what is wrong
    // before anything else: reads the setting, opens the register (rewriting a file of the older key form
    // once) and has every page checked; on a server, connects and finds the register's tables. Shows
    // nothing and writes no log; safe on any thread.
    enum class RegisterState {
        Sound,
        SettingMissing,
        SettingUnreadable,
        NoPassword,
        DatabaseMissing,
        DatabaseNoAccess,
        NotOpenable, // the password does not open it, or it is no register
        Damaged,
        Unknown,           // busy or some other failure: the later steps say what they find
        UnknownEngine,     // the setting's Engine= is neither SQLCipher nor PostgreSQL
        NoServer,          // Engine=PostgreSQL without Host, Database or User, or with a port that is none
        ServerUnreachable, // the server does not answer
        ServerRegisterMissing, // the server answers, but the database or its tables are not there
        ServerNoAccess,        // the server refuses the login or the read
    };
    static RegisterState CheckRegister();
    // The first part of that check alone, which opens nothing: the register file is there and the setting
    // holds a password, or the setting names a server completely (Sound); or what is missing.
    static RegisterState CheckSetting();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
