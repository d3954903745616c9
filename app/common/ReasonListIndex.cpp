#include "common/ReasonListIndex.h"

#include "common/HeapPolicy.h"

#include "visit.h"

#include "core/ProgramFolder.h"

#include <QThreadPool>

namespace ReasonListIndex {

namespace {

// A pool of one thread: a second request while a build runs queues behind it and then finds the index
// made. The pool waits for its thread when the program ends.
QThreadPool& builder() {
    static QThreadPool pool;
    pool.setMaxThreadCount(1);
    return pool;
}

} // namespace

bool Build(const QString& programFolder) {
    const bool built = Visit::BuildReasonListIndex(programFolder);
    // The build sorted every checked-out name and held the whole index in its page cache: the desk does
    // not keep that memory.
    HeapPolicy::GiveBackFreed();
    return built;
}

void BuildInBackground() {
    // The register of the folder the program works in now, whenever the thread gets to it.
    builder().start([folder = tb::ProgramFolder::path()] { Build(folder); });
}

bool WaitForBuild(int milliseconds) {
    return builder().waitForDone(milliseconds);
}

} // namespace ReasonListIndex
