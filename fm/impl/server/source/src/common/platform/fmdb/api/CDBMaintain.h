// kORTfmdb::CDBMaintain: the fault-database library's process-wide maintenance object: the
// settings of the alarm database and its connection pool.
//
// Settings, each readable from the environment and settable in code before first use:
//   KORT_FMDB              path of the SQLite file (default "fmdb.sqlite" in the working
//                          directory), or a libpq URI (postgresql://...) of a PostgreSQL
//                          database (DatabaseEngine.h); setDatabasePath()
//   KORT_FMDB_CLIENT_TYPE  the client type getDBType() reports (SQLAPI++ numbering: 2 Oracle,
//                          3 SQL Server, 8 Sybase, 11 handled like 8; any other number is the
//                          default product; default 0); setClientType()
//   KORT_FMDB_FAILOVER_WAIT  seconds a call waits for a PostgreSQL fault database that is lost
//                          or changing its primary before it fails (default 30; 0: no wait);
//                          setFailoverWaitMs() (FailoverConnection.h)
//   KORT_SCHEMA_LOCK_WAIT  seconds a schema change waits in all for the locks it needs while
//                          other clients hold the table (default 60; the library's schema
//                          lock waits as long); a change that cannot have them by then fails
//                          and changes nothing; setSchemaWaitMs()
// In-code settings of the pool itself, also before first use: its size (setPoolSize, which
// holds whichever caller opens the pool first; without it Init's argument, or
// kDefaultPoolSize for Init()) and read-only use (setReadOnly: an existing database is only
// read, and a file is never created).
// The pool exists from a successful Init() until close() or reset(); the object owns it.
// GetDBPool() hands out a borrowed pointer that close() and reset() invalidate (they are for
// the end of a process, tests and the tool, when no other thread uses the database). Closing
// the pool writes the SQLite write-ahead log back into the database file, so that the file
// alone holds every change; the service (or the tool) that opened it closes it, and so does
// the end of the process (an exit handler, registered when a pool first opens).
//
// Results: Init 33000/33002 (or a FaultPlan's code), the setters a bool (false once the pool is
// open); the rest cannot fail. Init catches the pool's SAException, traces it at level 5 and
// answers 33002; only a FaultPlan's planned throw of "Init" and std::bad_alloc pass.
#ifndef KORT_PLATFORM_FMDB_CDBMAINTAIN_H
#define KORT_PLATFORM_FMDB_CDBMAINTAIN_H

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "fmdb/api/CFMDBConnectParams.h"
#include "fmdb/api/kORTDBConnPool.h"

namespace kORTfmdb {

class CDBMaintain {
  public:
    static CDBMaintain* instance();

    CDBMaintain(const CDBMaintain&) = delete;
    CDBMaintain& operator=(const CDBMaintain&) = delete;

    // Asked on hot paths (every column-name lookup), so it is one atomic load.
    int getDBType() const { return m_clientType.load(std::memory_order_relaxed); }

    // In-code setting for tests and the tool.
    void setClientType(int clientType) {
        m_clientType.store(clientType, std::memory_order_relaxed);
    }
    // Back to the value of KORT_FMDB_CLIENT_TYPE (re-read now).
    void resetClientType();

    // Sets the database file; false (nothing changed) once the pool is open.
    bool setDatabasePath(const std::string& path);
    // The in-code path, else KORT_FMDB, else "fmdb.sqlite".
    std::string databasePath() const;

    // The alarm database: name "fmdb" and the database path.
    CFMDBConnectParams getAlarmDBParams() const;

    // The longest table, column or index name, in bytes, that the configured database keeps
    // as written: the least of the fault database's own limit (128), the product's
    // (ProductFacts: Oracle 30) and the engine's (PostgreSQL 63). A longer name is refused,
    // never cut; callers check their names against it before they change anything.
    size_t longestName() const;

    // Opens the pool with at most `poolSize` connections, or the size set in code
    // (setPoolSize) when there is one. 33000 when the pool exists (also when it already did,
    // whatever the size), 33002 for a size below 1 or a database that cannot be opened
    // (nothing is kept then, so a later call tries again).
    int Init(int poolSize);
    // Opens the pool with the set size (setPoolSize), else kDefaultPoolSize: what every user
    // inside the platform calls, so the first of them does not decide the size by accident.
    int Init() { return Init(poolSize()); }

    // False (nothing changed) once the pool is open.
    bool setPoolSize(int poolSize);
    int poolSize() const;
    bool setReadOnly(bool readOnly);
    bool readOnly() const;
    kORTDBConnPool* GetDBPool() const;
    // Closes the pool's idle connections when the pool is open on `database`
    // (kORTDBConnPool::closeIdle); nothing otherwise.
    void closeIdleConnections(const std::string& database);

    // Milliseconds FMAutoTransaction waits for a free connection (default 10000).
    int getConnPoolTimeOut() const { return m_poolTimeOutMs.load(std::memory_order_relaxed); }
    void setConnPoolTimeOut(int milliseconds) {
        m_poolTimeOutMs.store(milliseconds, std::memory_order_relaxed);
    }

    // Milliseconds a call waits out a lost PostgreSQL server (FailoverConnection.h); the
    // in-code value, else KORT_FMDB_FAILOVER_WAIT (seconds), else 30 s. Read at each wait, so
    // it may change at any time; a negative value returns to the environment's.
    int failoverWaitMs() const;
    void setFailoverWaitMs(int milliseconds);
    // The bound of a schema change's wait for its locks, in milliseconds: the in-code value,
    // else KORT_SCHEMA_LOCK_WAIT, else kDefaultSchemaWaitMs. A value below 0 is taken as 0.
    int schemaWaitMs() const;
    void setSchemaWaitMs(int milliseconds);
    // Back to the environment's value.
    void clearSchemaWait();

    // Closes the pool (checkpointing the write-ahead log); the settings stay.
    void close();
    // Closes the pool and forgets every in-code setting (path, client type, time-outs, pool
    // size, read-only, failover wait, schema wait).
    void reset();

    static const char* const kAlarmDBName;
    static constexpr int kDefaultPoolTimeOutMs = 10000;
    static constexpr int kBusyTimeOutMs = 5000;
    static constexpr int kDefaultPoolSize = 8;
    static constexpr int kDefaultFailoverWaitMs = 30000;
    static constexpr int kDefaultSchemaWaitMs = 60000;

  private:
    CDBMaintain();
    ~CDBMaintain() = default;
    std::string databasePathLocked() const;  // m_mutex held

    std::atomic<int> m_clientType;
    std::atomic<int> m_poolTimeOutMs;
    mutable std::mutex m_mutex;  // guards m_path, m_poolSize, m_readOnly and m_pool
    std::string m_path;          // empty: from the environment
    int m_poolSize = 0;          // 0: kDefaultPoolSize
    bool m_readOnly = false;
    std::unique_ptr<kORTDBConnPool> m_pool;
};

}  // namespace kORTfmdb

#endif
