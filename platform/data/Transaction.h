#pragma once

namespace tb {

class Connection;

// One transaction for the length of a scope: opens the connection when it is closed, begins a read or a
// write transaction, and when the scope ends rolls back what was not committed and closes the connection
// if it opened it. So every way out of an operation, an early return included, leaves the register as the
// operation found it, and no lock outlives the operation.
//
// A failed step leaves its error on the connection for the caller to read before the scope ends; the
// steps after it still run (and fail) where the caller goes on.
class Transaction {
public:
    enum class Kind {
        // BeginTrans: one state of the register to its end. It may write too, beside other programs'
        // writes, where what it writes depends on nothing it read.
        Read,
        // BeginWriteTrans: the right to write from the first statement on, one writer at a time.
        Write,
    };

    Transaction(Connection& connection, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Whether the connection is open and the transaction began.
    bool began() const { return m_began; }
    // Commits; false on failure (the connection's error says why, and the end of the scope rolls back).
    bool commit();
    // Rolls back now, where a caller must end the transaction before the scope does.
    void rollback();

private:
    Connection& m_connection;
    bool m_opened = false;
    bool m_began = false;
    bool m_ended = false;
};

} // namespace tb
