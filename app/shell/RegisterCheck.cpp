/*
 * Turns a register state into one critical message of three parts: what is wrong, what to do, and
 * a shared ending about starting again. Report picks the texts and hands them to show; where a
 * server must be named, it first reads the installation setting again. Its result steers the
 * start: on true the start-up steps go on, on false they close the program, while the company
 * profile step closes it whatever comes back.
 */
#include "shell/RegisterCheck.h"

#include "core/InstallSettings.h"
#include "core/ProgramFolder.h"
#include "core/Prompt.h"
#include "data/Connection.h"

namespace RegisterCheck {

namespace {

const QString kAgain = QStringLiteral(", then start Tallowbrook again.");
const QString kSettingTitle = QStringLiteral(" CRITICAL ERROR - INSTALLATION SETTING");
const QString kDatabaseTitle = QStringLiteral(" CRITICAL ERROR - DATABASE");
const QString kServerTitle = QStringLiteral(" CRITICAL ERROR - DATABASE SERVER");

void show(const QString& what, const QString& todo, const QString& title) {
    tb::PromptOk(what + QStringLiteral("\r\n\r\n") + todo + kAgain, tb::PromptIcon::Critical, title);
}

// The server and database the setting names, as a clerk can pass them on: never the password.
QString serverName(const tb::InstallSettings::Server& server) {
    // A port of 0 or less counts as not given and is shown as 5432, PostgreSQL's default: host
    // "db1" with port 0 gives "db1, port 5432".
    return QStringLiteral("%1, port %2").arg(server.host).arg(server.port > 0 ? server.port : 5432);
}

} // namespace

bool Report(Visit::RegisterState state, bool unknownIsBroken) {
    using State = Visit::RegisterState;
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // out a state added later without a case.
    switch (state) {
    case State::Sound:
    case State::DatabaseMissing: // the start-up's own "Database Not Found." says this
        return true;
    case State::SettingMissing:
        show(QStringLiteral(
                 "The installation setting tallowbrook.ini is missing from the program folder, so the "
                 "database cannot be opened. The database itself is in place and has not been changed."),
             QStringLiteral("Restore tallowbrook.ini from a backup of this installation"), kSettingTitle);
        return false;
    case State::SettingUnreadable:
        show(QStringLiteral(
                 "The installation setting tallowbrook.ini cannot be read by this user: it belongs to "
                 "another user, or it is not a file."),
             QStringLiteral("Have the administrator give tallowbrook.ini to the user who runs Tallowbrook, "
                            "readable by that user only"),
             kSettingTitle);
        return false;
    case State::NoPassword:
        show(QStringLiteral(
                 "The installation setting tallowbrook.ini holds no database password, so the database "
                 "cannot be opened. The database itself has not been changed."),
             QStringLiteral("Restore tallowbrook.ini from a backup of this installation"), kSettingTitle);
        return false;
    case State::DatabaseNoAccess:
        show(QStringLiteral("The database mdb/visits.mdb cannot be opened by this user."),
             QStringLiteral("Have the administrator give the database to the user who runs Tallowbrook, "
                            "readable and writable by that user only"),
             kDatabaseTitle);
        return false;
    case State::NotOpenable:
        // Setting and database are to be restored as a pair, because the password in the one has
        // to open the other; copies from different backups might not fit together.
        show(QStringLiteral(
                 "The database mdb/visits.mdb cannot be opened: the password in tallowbrook.ini does "
                 "not open it, or the file is not a Tallowbrook database. Nothing has been changed."),
             QStringLiteral(
                 "Restore tallowbrook.ini and mdb/visits.mdb together from a backup of this installation"),
             kDatabaseTitle);
        return false;
    case State::Damaged:
        // Here the database alone is to be restored: the message blames its content, not the
        // password in the setting.
        show(QStringLiteral(
                 "The database mdb/visits.mdb is damaged: part of it cannot be read, so visits cannot "
                 "be stored safely. Nothing has been changed."),
             QStringLiteral("Restore mdb/visits.mdb from the latest backup of this installation"),
             kDatabaseTitle);
        return false;
    case State::UnknownEngine:
        // The state says only that the engine is unknown, so its name is read from the setting
        // again for the text.
        show(QStringLiteral(
                 "The installation setting tallowbrook.ini names the database engine \"%1\", which "
                 "Tallowbrook does not know (it is SQLCipher or PostgreSQL), so the database cannot be "
                 "opened. The database itself has not been changed.")
                 .arg(tb::InstallSettings::engineName(tb::ProgramFolder::path())),
             QStringLiteral("Restore tallowbrook.ini from a backup of this installation"), kSettingTitle);
        return false;
    case State::NoServer:
        show(QStringLiteral(
                 "The installation setting tallowbrook.ini does not say which database server to use: "
                 "Engine=PostgreSQL needs Host, Database and User, and numbers in Port and ConnectTimeout "
                 "when they are given. The database itself has not been changed."),
             QStringLiteral("Restore tallowbrook.ini from a backup of this installation"), kSettingTitle);
        return false;
    // The braces keep `server` local to this case; without them the later case labels would jump
    // past its initialization, which C++ does not allow.
    case State::ServerUnreachable: {
        const auto server = tb::InstallSettings::server(tb::ProgramFolder::path());
        // Both values go into one arg call, which fills the places in a single pass, so a percent
        // sign in a database name is not taken for another place.
        show(QStringLiteral("The database server %1 cannot be reached, so the database %2 cannot be opened. "
                            "Nothing has been changed.")
                 .arg(serverName(server), server.database),
             QStringLiteral("Start the database server, or connect this computer to it"), kServerTitle);
        return false;
    }
    case State::ServerRegisterMissing: {
        const auto server = tb::InstallSettings::server(tb::ProgramFolder::path());
        // Here %1 is the database and %2 the server, the other way round than for an unreachable
        // server; the arguments follow that order.
        show(QStringLiteral("The database %1 on the server %2 is not there or holds no Tallowbrook register. "
                            "Nothing has been changed.")
                 .arg(server.database, serverName(server)),
             QStringLiteral("Have the administrator create the register with tallowbrook-setup --postgresql"),
             kServerTitle);
        return false;
    }
    // One state covers both a refused password and missing read rights, so the text names both
    // causes and offers a remedy for each.
    case State::ServerNoAccess: {
        const auto server = tb::InstallSettings::server(tb::ProgramFolder::path());
        show(QStringLiteral("The database server %1 does not let the user %2 open the database %3: the "
                            "password in tallowbrook.ini is not accepted, or the user may not read the "
                            "register. Nothing has been changed.")
                 .arg(serverName(server), server.user, server.database),
             QStringLiteral("Have the administrator give that user access to the register, or restore "
                            "tallowbrook.ini from a backup of this installation"),
             kServerTitle);
        return false;
    }
    case State::Unknown:
        // The start-up steps pass false, so an undecided check does not stop them.
        // LoadCompanyProfile passes true after the profile could not be loaded, and then the same
        // state must be explained.
        if (!unknownIsBroken)
            return true;
        // The connection string tells a database file from a server, as in DatabaseExists, so that
        // the message does not speak of mdb/visits.mdb when the register is on a server.
        if (!tb::Connection(Visit::ConnectionString(tb::ProgramFolder::path())).hasFile()) {
            const auto server = tb::InstallSettings::server(tb::ProgramFolder::path());
            show(QStringLiteral("The database %1 on the server %2 cannot be read just now.")
                     .arg(server.database, serverName(server)),
                 QStringLiteral("Wait a moment, or have the administrator look at the database server"),
                 kServerTitle);
            return false;
        }
        // The cause may pass by itself, so this text asks for patience and not for a restore from
        // backup.
        show(QStringLiteral("The database mdb/visits.mdb cannot be read just now; another program may be "
                            "holding it."),
             QStringLiteral("Close the other program or wait a moment"), kDatabaseTitle);
        return false;
    }
    // Reached only by a value that has no case above; it counts as sound and the start goes on
    // without a message, so a new state for a fault needs its own case.
    return true;
}

} // namespace RegisterCheck
