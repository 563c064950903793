// A transaction on a pooled connection, released with the guard.
#ifndef ALARMDEF_PLATFORM_INTERFACE_FMDB_FMAUTOTRANSACTION_H
#define ALARMDEF_PLATFORM_INTERFACE_FMDB_FMAUTOTRANSACTION_H

#include "fmdb/api/SQLAPI.h"
#include "fmdb/api/kORTDBConnPool.h"

class FMAutoTransaction {
  public:
    FMAutoTransaction(kORTDBConnPool* pool, int timeOutMs);
    ~FMAutoTransaction();
    FMAutoTransaction(const FMAutoTransaction&) = delete;
    FMAutoTransaction& operator=(const FMAutoTransaction&) = delete;
    SAPooledConnection getConn();
};

#endif
