#pragma once

#include "core/InstallSettings.h"

#include <QString>
#include <QStringList>

// Lays down a program folder and creates its encrypted database (or the register's tables on a server): the
// only code that ever creates them.
// The tables themselves are the library's (VisitorSchema).
namespace ProgramFolderSetup {

// How a folder gets its program: a copy of a staged program folder (`source`), or, for a program installed
// once for every user of the machine (the package's), links to that installation's pictures, help and
// notice and no copy of the program, so that upgrading the installation upgrades every folder.
enum class Program { Copied, Linked };

// The folder layout: the program files from `source` (a staged program folder; nothing is copied when
// it is the target itself), bin/, mdb/, images/, Help/, text/, then the installation setting with a new
// random password and mdb/visits.mdb encrypted with it. An existing database or setting is never
// overwritten; `messages` says what was done and what was kept. False when the folder cannot be used.
// Linked: `source` is the installed program's folder, and images/, Help/ and text/ become links to its own
// (a folder or link already there is kept).
bool LayDown(const QString& target, const QString& source, QStringList* messages,
             Program program = Program::Copied);

// Only the setting and the database (with both tables, empty), in an existing folder. False, with the
// reason, when either exists already or cannot be written.
bool CreateDatabase(const QString& programFolder, QString* message);

// The server a libpq connection setting names ("host=... port=... dbname=... user=... password=...
// sslmode=... sslrootcert=..." or a postgresql:// address), as the installation setting keeps it. False,
// with the reason (never the password), when it cannot be read, names no host, database or user, or holds
// a key the setting cannot keep.
bool ServerFromConnInfo(const QString& connInfo, tb::InstallSettings::Server* server, QString* reason);

// A program folder whose register is on a PostgreSQL server: the folders and program files as LayDown, no
// database file; the register's tables, indexes and sequence made on the server where they are missing
// (a register another desk's setup made is used as it is, its visits kept); then the installation setting
// with Engine=PostgreSQL and the server's keys, mode 0600. An existing setting is never overwritten. False
// when the folder cannot be used or the server cannot be reached or written; then no setting is written.
bool LayDownForServer(const QString& target, const QString& source, const QString& connInfo,
                      QStringList* messages, Program program = Program::Copied);

} // namespace ProgramFolderSetup
