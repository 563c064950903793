// FMAutoTransaction: a scoped lease of one pool connection. getConn() leases it on first call
// (waiting up to the time-out for a free one) and hands out shared handles to it; the
// connection returns to the pool when the guard and every handle are gone, rolled back if a
// transaction was left open. Statements run in autocommit unless their user begins one.
//
// Results: getConn() throws SAException, or answers an empty handle when a FaultPlan fails
// "getConn"; callers test isConnected(). std::bad_alloc passes.
#ifndef KORT_PLATFORM_FMDB_FMAUTOTRANSACTION_H
#define KORT_PLATFORM_FMDB_FMAUTOTRANSACTION_H

#include "fmdb/api/SQLAPI.h"
#include "fmdb/api/kORTDBConnPool.h"

class FMAutoTransaction {
  public:
    // timeOutMs: how long getConn() waits for a free connection.
    FMAutoTransaction(kORTDBConnPool* pool, int timeOutMs);
    FMAutoTransaction(const FMAutoTransaction&) = delete;
    FMAutoTransaction& operator=(const FMAutoTransaction&) = delete;

    // Throws SAException when there is no pool or no connection can be had in time. An empty
    // handle (isConnected() false) when a FaultPlan fails the call.
    SAPooledConnection getConn();

  private:
    kORTDBConnPool* m_pool;
    int m_timeOutMs;
    SAPooledConnection m_connection;
};

#endif
