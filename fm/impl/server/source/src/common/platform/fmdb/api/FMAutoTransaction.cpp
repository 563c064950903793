/*
 * Hands out one lazily leased pool connection, asking the fault plan first so that a planned
 * failure is answered before the pool is touched.
 */
#include "fmdb/api/FMAutoTransaction.h"

#include "fmdb/harness/FaultPlan.h"

using kORTfmdb::FaultPlan;

FMAutoTransaction::FMAutoTransaction(kORTDBConnPool* pool, int timeOutMs)
    : m_pool(pool), m_timeOutMs(timeOutMs) {}

SAPooledConnection FMAutoTransaction::getConn() {
    FaultPlan::Fault fault = FaultPlan::instance().enter("getConn");
    if (fault.action == FaultPlan::Action::Fail) return SAPooledConnection();
    if (m_pool == nullptr) throw SAException("no database connection pool");
    if (m_connection.ptr() == nullptr)
        m_connection = SAPooledConnection(m_pool->acquire(m_timeOutMs));
    // Closes the connection but keeps the lease, so later calls hand out the same closed
    // connection.
    if (fault.action == FaultPlan::Action::CloseConnection) m_connection->Disconnect();
    return m_connection;
}
