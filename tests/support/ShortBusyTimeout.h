#pragma once

#include "data/Connection.h"

// For tests that hold a lock on purpose: the connections opened meanwhile give up after a short wait
// instead of the program's two seconds. The old wait comes back with the end of the scope.
class ShortBusyTimeout {
public:
    explicit ShortBusyTimeout(int milliseconds = 50)
        : m_previous(tb::Connection::setBusyTimeout(milliseconds)) {}
    ~ShortBusyTimeout() { tb::Connection::setBusyTimeout(m_previous); }
    ShortBusyTimeout(const ShortBusyTimeout&) = delete;
    ShortBusyTimeout& operator=(const ShortBusyTimeout&) = delete;

private:
    int m_previous;
};
