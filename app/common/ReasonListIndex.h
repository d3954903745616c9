#pragma once

#include <QString>

// The list by reason's index is made off the clerk's wait: during the start's splash (a register of an
// earlier setup lacks it) and after a large dated purge (which drops it; see Visit::PurgeCheckedOutBefore).
// The build holds the register's write lock for one to four seconds at a million visits; until it is done
// the list orders its keys in memory, as it does without the index.
namespace ReasonListIndex {

// Builds it here, on the calling thread, where it is missing (nothing is written when it is there), and
// gives the memory of the build back; false when the register cannot be written.
bool Build(const QString& programFolder = QString());

// The same on a thread of its own; a request while a build runs waits for it and then finds the index.
void BuildInBackground();

// Waits for a build this program started, so that a write of the desk's own does not queue behind its
// lock. True when none runs (any more).
bool WaitForBuild(int milliseconds = -1);

} // namespace ReasonListIndex
