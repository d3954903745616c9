/*
 * Pairs each wait cursor pushed on Qt's override stack with one pop, so nested guards keep it
 * until the last lets go.
 */
#include "widgets/BusyCursor.h"

#include <QApplication>

namespace tb {

namespace {
int g_depth = 0;
}

BusyCursor::BusyCursor() {
    ++g_depth;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    release();
}

void BusyCursor::release() {
    if (!m_active)
        return;
    m_active = false;
    --g_depth;
    QApplication::restoreOverrideCursor();
}

int BusyCursor::depth() {
    return g_depth;
}

} // namespace tb
