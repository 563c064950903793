// The schema lock of a PostgreSQL database: a session advisory lock (key
// SchemaLock::advisoryKey) on a connection of its own, whose application_name says who holds
// it (pid, host, program); a waiter reads the holder from pg_locks and pg_stat_activity. The
// server releases the lock when the holding session ends. See SchemaLockMechanism.h.
#ifndef KORT_PLATFORM_FMDB_ENGINE_POSTGRES_POSTGRESSCHEMALOCK_H
#define KORT_PLATFORM_FMDB_ENGINE_POSTGRES_POSTGRESSCHEMALOCK_H

#include <memory>
#include <string>

#include "fmdb/api/SchemaLockMechanism.h"

namespace kORTfmdb {

// Throws SAException when the server cannot be reached (the URI is never part of the reason).
std::unique_ptr<SchemaLockMechanism> makePostgresSchemaLock(const std::string& uri,
                                                            const std::string& name);

}  // namespace kORTfmdb

#endif
