#include "fmdb/api/FMAutoTransaction.h"

#include "fmdb/base/StatementHooks.h"

using kORTfmdb::PlannedFault;

FMAutoTransaction::FMAutoTransaction(kORTDBConnPool* pool, int timeOutMs)
    : m_pool(pool), m_timeOutMs(timeOutMs) {}

SAPooledConnection FMAutoTransaction::getConn() {
    PlannedFault fault = kORTfmdb::hooks::enter("getConn");
    if (fault.action == PlannedFault::Action::Fail) return SAPooledConnection();
    if (m_pool == nullptr) throw SAException("no database connection pool");
    if (m_connection.ptr() == nullptr)
        m_connection = SAPooledConnection(m_pool->acquire(m_timeOutMs));
    if (fault.action == PlannedFault::Action::CloseConnection) m_connection->Disconnect();
    return m_connection;
}
