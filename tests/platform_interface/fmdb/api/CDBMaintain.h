// The fault database's process-wide maintenance object.
#ifndef ALARMDEF_PLATFORM_INTERFACE_FMDB_CDBMAINTAIN_H
#define ALARMDEF_PLATFORM_INTERFACE_FMDB_CDBMAINTAIN_H

#include "fmdb/api/CFMDBConnectParams.h"
#include "fmdb/api/kORTDBConnPool.h"

namespace kORTfmdb {

// Reached through a static accessor, it gives out connection parameters by value and the pool as a
// pointer to a type declared only by name, which callers can pass on to FMAutoTransaction.
class CDBMaintain {
  public:
    static CDBMaintain* instance();
    int getDBType() const;
    CFMDBConnectParams getAlarmDBParams() const;
    kORTDBConnPool* GetDBPool() const;
    int Init(int poolSize);
    int getConnPoolTimeOut() const;
};

}  // namespace kORTfmdb

#endif
