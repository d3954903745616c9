#pragma once

#include <QString>
#include <QStringList>

// Lays down a program folder and creates its encrypted database: the only code that ever creates it.
// The tables themselves are the library's (VisitorSchema).
namespace ProgramFolderSetup {

// The folder layout: the program files from `source` (a staged program folder; nothing is copied when
// it is the target itself), bin/, mdb/, images/, Help/, text/, then the installation setting with a new
// random password and mdb/visits.mdb encrypted with it. An existing database or setting is never
// overwritten; `messages` says what was done and what was kept. False when the folder cannot be used.
bool LayDown(const QString& target, const QString& source, QStringList* messages);

// Only the setting and the database (with both tables, empty), in an existing folder. False, with the
// reason, when either exists already or cannot be written.
bool CreateDatabase(const QString& programFolder, QString* message);

} // namespace ProgramFolderSetup
