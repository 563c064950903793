// kORTfmdb::SchemaLock: while it lives, this process holds the schema of one table, so that
// processes (and threads) that create, reconcile or drop the same table take turns instead of
// interleaving their statements. It guards against other holders only: statements that do not
// take the lock are not held back.
//
//   {
//       kORTfmdb::SchemaLock lock("tbl_alm_log");    // blocks until no one else holds it
//       QZFMAlarmFieldDBInterface().updateTable(log);
//   }                                                // released here
//
// The lock lives outside the connection pool, so the statements run under it are not blocked
// by it:
//   PostgreSQL (libpq URI)  a session advisory lock on a connection of the lock's own; the key
//                           is a 64-bit hash of the table name, sent as a bound value
//   SQLite (file path)      flock() on a lock file beside the database,
//                           "<database>.<table>.schema-lock" (left in place; it holds no data)
// Either is released when the holder dies, so a crashed process leaves no stale lock.
// Table names compare without case ("TBL_ALM_LOG" and "tbl_alm_log" share a lock), but an
// owner prefix is part of the name. Not re-entrant: a thread that holds a table's lock and asks
// for it again waits for itself.
//
// Results: no codes. The constructors throw SAException with the reason and hold nothing then;
// the destructor never throws (a failed unlock is left to the end of the session).
// advisoryKey() cannot fail. std::bad_alloc passes.
#ifndef KORT_PLATFORM_FMDB_SCHEMALOCK_H
#define KORT_PLATFORM_FMDB_SCHEMALOCK_H

#include <cstdint>
#include <memory>
#include <string>

namespace kORTfmdb {

class SchemaLock {
  public:
    // Locks `table` of the configured fault database (CDBMaintain::databasePath()).
    explicit SchemaLock(const std::string& table);
    // Locks `table` of `database`: a PostgreSQL connection string or a file path, as
    // DatabaseLocation.h decides. Both throw SAException when the name is not a plain table
    // name, the setting is neither, or the lock cannot be taken (no server, unwritable
    // directory), with the reason (never a password).
    SchemaLock(const std::string& database, const std::string& table);
    ~SchemaLock();

    SchemaLock(const SchemaLock&) = delete;
    SchemaLock& operator=(const SchemaLock&) = delete;

    // The advisory-lock key of a table on PostgreSQL (exposed so that operators can find the
    // holder in pg_locks: classid and objid are its high and low 32 bits).
    static std::int64_t advisoryKey(const std::string& table);

    class Holder;  // one per engine

  private:
    std::unique_ptr<Holder> m_holder;
};

}  // namespace kORTfmdb

#endif
