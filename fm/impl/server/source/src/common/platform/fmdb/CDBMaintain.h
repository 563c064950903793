// kORTfmdb::CDBMaintain: the fault-database library's process-wide maintenance object.
//
// getDBType() reports the database client type (SQLAPI++ numbering: 2 Oracle, 3 SQL Server,
// 8 Sybase, 11 handled like 8; any other number is the default product). It comes from
// KORT_FMDB_CLIENT_TYPE (default 0) unless set in code with setClientType() before use.
#ifndef KORT_PLATFORM_FMDB_CDBMAINTAIN_H
#define KORT_PLATFORM_FMDB_CDBMAINTAIN_H

#include <atomic>

namespace kORTfmdb {

class CDBMaintain {
public:
    static CDBMaintain* instance();

    CDBMaintain(const CDBMaintain&) = delete;
    CDBMaintain& operator=(const CDBMaintain&) = delete;

    // Asked on hot paths (every column-name lookup), so it is one atomic load.
    int getDBType() const { return m_clientType.load(std::memory_order_relaxed); }

    // In-code setting for tests and the tool.
    void setClientType(int clientType) { m_clientType.store(clientType, std::memory_order_relaxed); }
    // Back to the value of KORT_FMDB_CLIENT_TYPE (re-read now).
    void resetClientType();

private:
    CDBMaintain();
    ~CDBMaintain() = default;

    std::atomic<int> m_clientType;
};

}  // namespace kORTfmdb

#endif
