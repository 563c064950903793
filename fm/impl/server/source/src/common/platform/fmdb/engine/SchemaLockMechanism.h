// SchemaLockMechanism: one way of holding a table's schema lock across processes, one per
// engine (engine/sqlite/SqliteSchemaLock, engine/postgres/PostgresSchemaLock). SchemaLock
// (SchemaLock.h) asks it without waiting and does the waiting itself, so a
// mechanism only has to take the lock or say that someone else has it, and say who:
//
//   SQLite (file path)      flock() on "<database>.<table>.schema-lock" beside the database
//                           (left in place); the holder writes who it is into the file
//   PostgreSQL (libpq URI)  a lease row in fmdb_schema_lock with who holds it and until when,
//                           renewed by the holder; it holds behind a transaction-pooling
//                           PgBouncer and across a failover (PostgresSchemaLock.h)
//
// Taking and releasing are not traced: the library takes the lock around every schema change,
// and its traces of those stay as they were. Either is released when the holder dies (the lease
// within its length), so a crashed process leaves no stale lock for long.
//
// Results: no codes. The constructor of each, tryAcquire() and makeSchemaLockMechanism()
// (EngineRegistry.h, which picks the engine's mechanism) throw
// SAException with the reason (the URI, which may carry a password, is never part of it);
// holder() answers a description and never throws (but std::bad_alloc); the destructor
// releases a held lock and never throws.
#ifndef KORT_PLATFORM_FMDB_ENGINE_SCHEMALOCKMECHANISM_H
#define KORT_PLATFORM_FMDB_ENGINE_SCHEMALOCKMECHANISM_H

#include <memory>
#include <string>

namespace kORTfmdb {

class SchemaLockMechanism {
  public:
    virtual ~SchemaLockMechanism() = default;

    // Takes the lock when no one holds it: true when it is now held by this object.
    virtual bool tryAcquire() = 0;
    // Who holds the lock now, for a person reading why a change waits.
    virtual std::string holder() = 0;

    // Where a client connection may occupy a server connection that another process needs (a
    // session-pooling PgBouncer keeps one for each client until it disconnects), whoever asks
    // for the lock holds no connection while it waits: SchemaLock closes the idle connections
    // of the process's pool to the database before the first attempt, and calls pause()
    // between attempts. Otherwise each waiter would keep a server connection for nothing, and
    // a pool smaller than two per waiter would leave the holder none for its change.
    virtual bool waitsWithoutConnections() const { return false; }
    // Between two attempts that found the lock held: gives back what waiting needs not hold.
    // Never throws (but std::bad_alloc).
    virtual void pause() {}
};

// This process as a holder describes itself: "pid N on HOST (PROGRAM)".
std::string thisProcessAsHolder();

}  // namespace kORTfmdb

#endif
