// SchemaLeases: the schema-lock leases (PostgresSchemaLock.h) that the threads of this process
// hold, and the check a schema change makes with them.
//
// A lease can run out while its holder still works: an outage longer than the lease stops its
// renewals, and once the server is back another process may take the lease over. The former
// holder must then not make its change, or two changes of one table would run at once. So a
// schema change checks, in its own transaction and just before it commits, that every lease
// its thread holds on that database still carries the holder's token, and renews it there:
// the update locks the lease row until the transaction ends, so that one who would take the
// lease over waits for the commit and then finds the lease renewed. A change whose lease is no
// longer its holder's is refused and rolled back: nothing of it is kept.
//
// A lease is known by the URI its lock was taken with: a change made on a connection to the
// same URI is checked. Thread-safe.
#ifndef KORT_PLATFORM_FMDB_ENGINE_POSTGRES_SCHEMALEASES_H
#define KORT_PLATFORM_FMDB_ENGINE_POSTGRES_SCHEMALEASES_H

#include <chrono>
#include <string>

namespace kORTfmdb {

class PostgresConnection;

class SchemaLeases {
  public:
    struct Lease {
        std::string database;  // the URI
        std::string name;
        std::string token;
        std::chrono::milliseconds length;  // how long a renewal makes it run
        // The token of the holder this lease was taken over from, whose change may still
        // hold the table's locks; empty when the lease was free.
        std::string fencedOut;
    };

    // The calling thread holds `lease` from now on.
    static void held(Lease lease);
    // The lease with `token` is no longer held (by whichever thread held it).
    static void released(const std::string& token);

    // In the transaction open on `connection` (a connection to `database`): confirms and
    // renews every lease the calling thread holds on `database`. Throws SAException when one
    // is no longer this holder's; the caller rolls the transaction back.
    static void confirmInTransaction(PostgresConnection& connection, const std::string& database);

    // Fencing out a stalled holder. Each schema change made under a lease shows it for its
    // transaction as the session's application_name "fmdb schema change TOKEN" (the first
    // lease of its thread on the database: a name holds 63 bytes), so that an operator sees it
    // in pg_stat_activity, and so that the next holder can tell a doomed change: one whose
    // token no lease row carries any more (taken over) would be refused at its commit anyway.
    // markOf: that name, empty when the thread holds no lease on `database`.
    static std::string markOf(const std::string& database);
    // Ends (pg_terminate_backend) the transactions of such doomed changes, which may hold the
    // locks the calling holder's change waits for (a holder stalled before its commit), and
    // traces each at level 5. Only a thread that holds a lease on `database` does so; a failure
    // (no right to end another session) is traced and changes nothing.
    static void endChangesFencedOut(PostgresConnection& connection, const std::string& database);
};

}  // namespace kORTfmdb

#endif
