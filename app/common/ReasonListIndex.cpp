#include "common/ReasonListIndex.h"

#include "visit.h"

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

void BuildInBackground() {
    QThreadPool& pool = builder();
    if (pool.activeThreadCount() > 0)
        return;
    pool.start([] { Visit::BuildReasonListIndex(); });
}

bool WaitForBuild(int milliseconds) {
    return builder().waitForDone(milliseconds);
}

} // namespace ReasonListIndex
