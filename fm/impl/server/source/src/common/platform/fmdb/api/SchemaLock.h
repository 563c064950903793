// kORTfmdb::SchemaLock: while it lives, this thread holds the schema of one table, so that
// processes (and threads) that create, reconcile or drop the same table take turns instead of
// interleaving their statements. It guards against other holders only: statements that do not
// take the lock are not held back. The alarm library takes it itself around createTable,
// updateTable and dropTable; a caller may hold it around them as well (it is re-entrant).
//
//   {
//       kORTfmdb::SchemaLock lock("tbl_alm_log");    // waits at most 60 s for another holder
//       QZFMAlarmFieldDBInterface().updateTable(log);
//   }                                                // released here
//
// How it is held across processes is a SchemaLockMechanism (SchemaLockMechanism.h), one per
// engine; this class adds what every engine shares: the bounded wait, telling whoever waits
// who holds the lock, and re-entrance within a thread. Threads of one process take turns here
// before the mechanism is asked.
//
// Table names compare without case ("TBL_ALM_LOG" and "tbl_alm_log" share a lock), but an
// owner prefix is part of the name. Re-entrant: the thread that holds a table's lock may ask for
// it again and gets it at once; the lock goes when the last of its holder objects goes.
//
// Results: no codes. The constructors throw SAException with the reason and hold nothing then:
// a name that is no plain table name, a lock that cannot be taken (no server, unwritable
// directory), or a wait over its limit (the text then names who held the lock). The destructor
// never throws. std::bad_alloc passes.
#ifndef KORT_PLATFORM_FMDB_SCHEMALOCK_H
#define KORT_PLATFORM_FMDB_SCHEMALOCK_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kORTfmdb {

// Told once per lock that has to wait: the table (as the caller named it) and who holds its
// lock, as far as the engine can say (process, host and program; on PostgreSQL since when and
// how long its lease still runs).
using SchemaLockWaitNotice =
    std::function<void(const std::string& table, const std::string& holder)>;

// How long a lock waits for another holder, and whom it tells that it waits.
struct SchemaLockWait {
    static constexpr std::chrono::milliseconds kDefaultLimit = std::chrono::seconds(60);

    std::chrono::milliseconds limit = kDefaultLimit;  // 0: no wait at all
    SchemaLockWaitNotice onWait;                      // may be empty
};

class SchemaLock {
  public:
    // Locks `table` of the configured fault database (CDBMaintain::databasePath()), waiting
    // at most SchemaLockWait::kDefaultLimit.
    explicit SchemaLock(const std::string& table);
    // Locks `table` of `database`: a PostgreSQL connection string or a file path, as
    // DatabaseLocation.h decides (a setting that is neither is refused, never shown).
    SchemaLock(const std::string& database, const std::string& table);
    SchemaLock(const std::string& database, const std::string& table, const SchemaLockWait& wait);
    ~SchemaLock();

    SchemaLock(const SchemaLock&) = delete;
    SchemaLock& operator=(const SchemaLock&) = delete;

    // Told of every wait of any lock in this process, after the lock's own onWait (the tool
    // says it on standard error). Empty: no one.
    static void setWaitListener(SchemaLockWaitNotice listener);

  private:
    std::string m_key;  // database and lock name, as the process's holds know it
};

}  // namespace kORTfmdb

#endif
