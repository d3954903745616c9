#pragma once

#include <QString>

#include <memory>

class QLockFile;

// One running copy of the program: a lock file in the user's runtime folder, held for the life of the
// process. A lock left behind by a copy that died is taken over, since its owner no longer runs.
class SingleInstance {
public:
    // The lock file every copy tries to take.
    static QString lockFileName();

    // True when this process now holds the lock (or already held it); false when another copy runs.
    static bool acquire();
    // Gives the lock up (at the program's end); harmless when not held.
    static void release();
    static bool held();
};
