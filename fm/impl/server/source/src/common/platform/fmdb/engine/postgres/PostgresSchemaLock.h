// The schema lock of a PostgreSQL database: a lease, one row per locked table in the table
// fmdb_schema_lock (made on first use in the first schema of the search path), holding the
// holder's token, who it is (pid, host, program), since when, and until when the lease runs.
// Taking it is one statement (one round trip) that inserts the row, or takes over one whose
// lease ran out; the table is made only when that statement finds it missing. One thread of
// the process renews every lease it holds, each every 2 s (no thread per lock), and the
// holder deletes its row when it lets go (one round trip). A holder that dies stops renewing:
// its lease ends at most one lease length (20 s) later. A lease statement waits at most 100 ms
// for the row's lock (a holder's change confirms its lease under it until it commits): the
// lock then counts as held, and SchemaLock's bounded wait, with its notice of who holds it,
// goes on.
// A waiter holds no connection between its attempts: each attempt connects, and one that finds
// the lease another's closes its connection again (SchemaLock closes the process's idle pool
// connections before the first), since behind a session-pooling PgBouncer every open client
// connection keeps a server connection that the holder may need for its change.
// A lease that ran out while its holder still worked (an outage longer than the lease) may be
// taken over; the holder's schema changes check their lease before they commit and are
// refused once it is another's (SchemaLeases.h).
//
// Why a row and not an advisory lock: every statement stands alone (autocommit), so the lock
// holds behind a transaction-pooling PgBouncer (where a session lock is taken on one server
// connection and released on another, or kept by a connection nobody uses any more), and the
// row is replicated like any other, so that after a failover the lock is still held on the
// new primary and the holder's renewals go on there (its connection waits out the failover,
// FailoverConnection.h). A lease outlives a failover that ends within it. See
// SchemaLockMechanism.h.
#ifndef KORT_PLATFORM_FMDB_ENGINE_POSTGRES_POSTGRESSCHEMALOCK_H
#define KORT_PLATFORM_FMDB_ENGINE_POSTGRES_POSTGRESSCHEMALOCK_H

#include <chrono>
#include <memory>
#include <string>

#include "fmdb/engine/SchemaLockMechanism.h"

namespace kORTfmdb {

// How long a lease runs without renewal, and how often its holder renews it.
struct LeaseTiming {
    std::chrono::milliseconds length{20000};
    std::chrono::milliseconds renewal{2000};
};
// The timing of the leases taken from now on, process-wide (tests shorten it). Thread-safe.
void setLeaseTiming(LeaseTiming timing);
LeaseTiming leaseTiming();

// Throws SAException when the server cannot be reached or the lock table cannot be made (the
// URI is never part of the reason).
std::unique_ptr<SchemaLockMechanism> makePostgresSchemaLock(const std::string& uri,
                                                            const std::string& name);

}  // namespace kORTfmdb

#endif
