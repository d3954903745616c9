#pragma once

// The list by reason's index is made off the clerk's wait: after the start-up (a register of an earlier
// setup lacks it) and after a large dated purge (which drops it; see Visit::PurgeCheckedOutBefore). The
// build holds the register's write lock for a second or two at a million visits; until it is done the
// list orders its keys in memory, as it does without the index.
namespace ReasonListIndex {

// Starts the build on a thread of its own unless one is running; it writes nothing when the index is
// there already.
void BuildInBackground();

// Waits for a build this program started, so that a write of the desk's own does not queue behind its
// lock. True when none runs (any more).
bool WaitForBuild(int milliseconds = -1);

} // namespace ReasonListIndex
