#pragma once

namespace tb {

// The hourglass while a handler works. The guard restores the pointer when it ends, on every path;
// release() restores it early (before a message box or a report is shown) and is safe to call twice.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    void release();

    // How many guards are holding the hourglass now (tests check the balance).
    static int depth();

private:
    bool m_active = true;
};

} // namespace tb
