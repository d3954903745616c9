/*
 * Three flags record what the scope opened, began and ended, so the destructor undoes only what is
 * still outstanding.
 */
#include "data/Transaction.h"

#include "data/Connection.h"

namespace tb {

Transaction::Transaction(Connection& connection, Kind kind) : m_connection(connection) {
    if (!m_connection.isOpen())
        m_opened = m_connection.Open();
    if (m_connection.isOpen())
        m_began = kind == Kind::Write ? m_connection.BeginWriteTrans() : m_connection.BeginTrans();
}

Transaction::~Transaction() {
    rollback();
    if (m_opened && m_connection.isOpen())
        m_connection.Close();
}

bool Transaction::commit() {
    // Not begun: the error of the step that failed stays the connection's.
    if (!m_began || m_ended)
        return false;
    // A failed commit leaves m_ended false, so rollback() still acts.
    m_ended = m_connection.CommitTrans();
    return m_ended;
}

void Transaction::rollback() {
    // Asks the connection too, since the transaction may already have ended there.
    if (m_began && !m_ended && m_connection.inTransaction())
        m_connection.RollbackTrans();
    // Set even when nothing was rolled back: a later commit() returns false.
    m_ended = true;
}

} // namespace tb
