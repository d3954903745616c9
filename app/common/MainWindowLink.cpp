/*
 * Keeps one process-wide pointer, set by construction and cleared by destruction unless a newer
 * object replaced it.
 */
#include "common/MainWindowLink.h"

namespace {

MainWindowLink* g_current = nullptr;

} // namespace

MainWindowLink* MainWindowLink::current() {
    return g_current;
}

MainWindowLink::MainWindowLink() {
    g_current = this;
}

MainWindowLink::~MainWindowLink() {
    if (g_current == this)
        g_current = nullptr;
}
