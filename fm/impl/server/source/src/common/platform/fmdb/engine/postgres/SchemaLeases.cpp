/*
 * Keeps the schema leases this process holds, by thread, and checks them inside the transaction of
 * a schema change. held() and released() edit one registry under a mutex; the other calls copy out
 * the calling thread's leases on one database and run any SQL with the mutex free. A change must
 * therefore run on the thread that registered its lease: on another thread no lease is found and
 * nothing is refused. markOf() and endChangesFencedOut() build the same text from a token, which
 * is how a new holder finds its predecessor's session.
 */
#include "fmdb/engine/postgres/SchemaLeases.h"

#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "fmdb/base/FmdbErrorCode.h"
#include "fmdb/base/FmdbTrace.h"
#include "fmdb/base/SAException.h"
#include "fmdb/engine/postgres/PostgresEngine.h"

namespace kORTfmdb {

namespace {

// Matches on the token, not on the expiry: a lease that ran out but was not taken over is extended
// and still counts. now() is the transaction's start, so a length of 20000 ends 20 s after that.
const char* const kConfirm =
    "update fmdb_schema_lock set expires = now() + cast($3 as int) * interval '1 millisecond' "
    "where name = $1 and token = $2 returning 1";

// Every lease held in this process, by holding thread. Made on first use, never destroyed.
class HeldLeases {
  public:
    static HeldLeases& instance() {
        static HeldLeases* held = new HeldLeases();
        return *held;
    }
    void add(SchemaLeases::Lease lease) {
        std::lock_guard<std::mutex> lock(m_mutex);
        eraseLocked(lease.token);  // taken again after it was lost: held once
        m_leases.emplace(std::this_thread::get_id(), std::move(lease));
    }
    void remove(const std::string& token) {
        std::lock_guard<std::mutex> lock(m_mutex);
        eraseLocked(token);
    }
    // Returns copies, in the order they were added, so no caller holds the mutex during a round
    // trip.
    std::vector<SchemaLeases::Lease> ofThisThreadOn(const std::string& database) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<SchemaLeases::Lease> found;
        const auto range = m_leases.equal_range(std::this_thread::get_id());
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second.database == database) found.push_back(it->second);
        }
        return found;
    }

  private:
    // The caller holds m_mutex, which is not recursive. The map is keyed by thread, so a token is
    // searched for, and may be removed from any thread; an unknown one changes nothing.
    void eraseLocked(const std::string& token) {
        for (auto it = m_leases.begin(); it != m_leases.end(); ++it) {
            if (it->second.token == token) {
                m_leases.erase(it);
                return;
            }
        }
    }

    mutable std::mutex m_mutex;  // guards m_leases
    std::multimap<std::thread::id, SchemaLeases::Lease> m_leases;
};

const char* const kMarkPrefix = "fmdb schema change ";

// Ends the transaction, if it is still open, of the session marked with the token of the holder
// a lease was taken over from: only that holder's, never a change of another lease table (a
// service on another schema of the same database) or one between its check and the end.
const char* const kEndFencedOut =
    "select a.pid, pg_terminate_backend(a.pid) from pg_stat_activity a where a.datname = "
    "current_database() and a.pid <> pg_backend_pid() and a.xact_start is not null and "
    "a.application_name = $1";

}  // namespace

std::string SchemaLeases::markOf(const std::string& database) {
    const std::vector<Lease> leases = HeldLeases::instance().ofThisThreadOn(database);
    // PostgreSQL keeps 63 bytes of an application_name. The prefix takes 19, leaving 44 for the
    // token; both places that build the mark must cut alike or the comparison fails.
    return leases.empty() ? std::string() : (kMarkPrefix + leases.front().token).substr(0, 63);
}

void SchemaLeases::endChangesFencedOut(PostgresConnection& connection,
                                       const std::string& database) {
    for (const Lease& lease : HeldLeases::instance().ofThisThreadOn(database)) {
        if (lease.fencedOut.empty()) continue;
        const std::string mark = (kMarkPrefix + lease.fencedOut).substr(0, 63);
        // A failure is only traced, and the next lease is still tried.
        try {
            PgResult ended = connection.run(kEndFencedOut, {mark});
            for (int row = 0; row < PQntuples(ended.get()); ++row) {
                FMDB_TRACE(FMDB_LEVEL_ERROR,
                           "SchemaLock, ended the transaction of backend %s (%s): its lease was "
                           "taken over, so its change could not commit, and it held locks the "
                           "change of the lease's new holder waits for",
                           PQgetvalue(ended.get(), row, 0), mark.c_str());
            }
        } catch (const SAException& e) {
            FMDB_TRACE(FMDB_LEVEL_ERROR,
                       "SchemaLock, cannot end the changes of holders whose lease was taken "
                       "over: %s",
                       e.ErrText().c_str());
        }
    }
}

void SchemaLeases::held(Lease lease) { HeldLeases::instance().add(std::move(lease)); }

void SchemaLeases::released(const std::string& token) { HeldLeases::instance().remove(token); }

// Call it in the change's open transaction: the update locks the lease row until commit, so no
// takeover can slip in between. The first lost lease throws, and the caller must then roll back.
void SchemaLeases::confirmInTransaction(PostgresConnection& connection,
                                        const std::string& database) {
    for (const Lease& lease : HeldLeases::instance().ofThisThreadOn(database)) {
        PgResult confirmed = connection.run(
            kConfirm, {lease.name, lease.token, std::to_string(lease.length.count())});
        if (PQntuples(confirmed.get()) == 0) {
            throw SAException("schema lock: the lease of " + lease.name +
                                  " ran out and another holder has taken it over; the change "
                                  "is not made",
                              errorCode::kGeneral);
        }
    }
}

}  // namespace kORTfmdb
