#pragma once

#include "core/ServerSettings.h"

#include <QString>

namespace tb {

// The installation setting tallowbrook.ini in the program folder, section [Database]. Engine= says where
// the register is: absent (or SQLCipher) for the encrypted file below the program folder, opened with
// Password=; PostgreSQL for a register on a server, reached with Host=, Port=, Database=, User=,
// Password=, SSLMode=, SSLRootCert=, and optionally ConnectTimeout= (seconds) and Schema= (the schema
// of the register's tables). Written once by the setup tool and readable by the owner only.
class InstallSettings {
public:
    static QString fileName() { return QStringLiteral("tallowbrook.ini"); }

    // The database password of the installation in `programFolder`; empty when the setting is missing or
    // has no password.
    static QString databasePassword(const QString& programFolder);

    // The engine the setting names; Unknown for a value that is neither (see engineName).
    enum class Engine { SQLCipher, PostgreSQL, Unknown };
    static Engine engine(const QString& programFolder);
    // The Engine= value as written (empty when absent), for a message about a value that is not known.
    static QString engineName(const QString& programFolder);

    // Where the register's server is, as the setting says (a port that is no number reads as -1).
    using Server = ServerSettings;
    static Server server(const QString& programFolder);

    // What the setting in `programFolder` is like, so a broken installation can be told apart from the
    // others: there and complete, missing, not readable by this user, without a password (the file
    // engine), naming an engine that is not known, or (the server engine) without Host, Database or User
    // or with a port or a connection timeout that is no number.
    enum class State { Good, Missing, Unreadable, NoPassword, UnknownEngine, NoServer };
    static State state(const QString& programFolder);

    // Writes a new setting file with mode 0600. Never overwrites: false when the file exists or cannot be
    // written, with the reason in `error`.
    static bool writeNew(const QString& programFolder, const QString& password, QString* error);
    // The same for a register on a server: Engine=PostgreSQL and the server's keys (empty ones left out).
    static bool writeNewServer(const QString& programFolder, const Server& server, QString* error);
};

} // namespace tb
