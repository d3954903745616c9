#pragma once

// How the program's heap hands memory back to the system. A list of a million visits passes through
// blocks of several megabytes while it fills; the desk should not keep them afterwards.
namespace HeapPolicy {

// Once per process, before any window: blocks of 128 KiB and more are mapped on their own and go back to
// the system when freed. The allocator's default raises that size each time such a block is freed, so
// after a fill had freed its sort keys the fill's next passing blocks came from the heap and stayed
// resident (bench/README.md, "Figures behind the code's choices").
void Apply();

// Hands memory freed inside the heap back to the system at once (after a large fill, a clear, a sort).
void GiveBackFreed();

} // namespace HeapPolicy
