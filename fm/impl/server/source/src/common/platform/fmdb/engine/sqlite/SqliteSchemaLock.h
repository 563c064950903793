// The schema lock of a SQLite database: flock() on "<database>.<table>.schema-lock" beside the
// database file (left in place; it holds no data). The holder writes who it is (pid, host,
// program) into the file, and clears it when it lets go; a waiter reads it from there. The
// operating system releases the flock when the holder dies. See SchemaLockMechanism.h.
#ifndef KORT_PLATFORM_FMDB_ENGINE_SQLITE_SQLITESCHEMALOCK_H
#define KORT_PLATFORM_FMDB_ENGINE_SQLITE_SQLITESCHEMALOCK_H

#include <memory>
#include <string>

#include "fmdb/engine/SchemaLockMechanism.h"

namespace kORTfmdb {

// Throws SAException when the lock file cannot be opened (the path is in the reason).
std::unique_ptr<SchemaLockMechanism> makeSqliteSchemaLock(const std::string& database,
                                                          const std::string& name);

}  // namespace kORTfmdb

#endif
