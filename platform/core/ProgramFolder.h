#pragma once

#include <QString>

namespace tb {

// The program folder, where the database, its setting, the pictures, the help file and the logs live: the
// folder named by the environment variable TALLOWBROOK_FOLDER, else the folder of the running executable.
// A program installed once for every user (the package) is started with the variable naming the user's
// own folder; a program laid down in a folder of its own needs none. Tests point it at a temporary
// program folder of their own.
class ProgramFolder {
public:
    static constexpr const char* kEnvironmentVariable = "TALLOWBROOK_FOLDER";

    static QString path();
    static void
    setPath(const QString& folder); // empty puts the environment's or the executable's folder back

    // A file below the program folder, named with either kind of slash and in any case
    // ("Images\\lf-00.gif" finds images/lf-00.gif). Returns the path that exists, or the plain joined path
    // when nothing matches, so that callers can still say which file they looked for.
    static QString resolve(const QString& relative);

    // The same lookup below any folder.
    static QString resolveIn(const QString& base, const QString& relative);

    // The installed files every part of the program names, relative to the program folder.
    static QString databaseName(); // "mdb/visits.mdb", the encrypted register
    static QString helpName();     // "Help/Tallowbrook Help.chm"

    // The register file below the program folder, and below any folder.
    static QString databaseFile();
    static QString databaseFileIn(const QString& base);
};

} // namespace tb
