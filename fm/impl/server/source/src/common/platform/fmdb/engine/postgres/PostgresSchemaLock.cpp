#include "fmdb/engine/postgres/PostgresSchemaLock.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "fmdb/base/FmdbTrace.h"
#include "fmdb/base/SAException.h"
#include "fmdb/engine/EngineWaits.h"
#include "fmdb/engine/postgres/FailoverConnection.h"
#include "fmdb/engine/postgres/SchemaLeases.h"

namespace kORTfmdb {

namespace {

const char* const kCreateTable =
    "create table if not exists fmdb_schema_lock (name varchar(300) primary key, token "
    "varchar(64) not null, holder varchar(300) not null, since timestamptz not null, expires "
    "timestamptz not null)";

// Inserts the row, or takes over one whose lease ran out (or that is already this holder's:
// the statement may run twice after a lost answer). It answers the token it replaced, so that
// the new holder knows exactly whose change it fenced out (null when there was none).
const char* const kTake =
    "with before as (select token from fmdb_schema_lock where name = :1) "
    "insert into fmdb_schema_lock as l (name, token, holder, since, expires) values (:1, :2, :3, "
    "now(), now() + cast(:4 as int) * interval '1 millisecond') on conflict (name) do update "
    "set token = excluded.token, holder = excluded.holder, since = excluded.since, expires = "
    "excluded.expires where l.expires < now() or l.token = excluded.token returning "
    "(select token from before)";
// Matches the token but not the end time: a lease that ran out is revived if nobody took it over
// meanwhile. No row returned means the row is gone or carries another token.
const char* const kRenew =
    "update fmdb_schema_lock set expires = now() + cast(:3 as int) * interval '1 millisecond' "
    "where name = :1 and token = :2 returning 1";
// The token keeps a late release from deleting the row of a holder that took the lock over; a
// repeated release deletes nothing.
const char* const kRelease = "delete from fmdb_schema_lock where name = :1 and token = :2";
const char* const kHolder =
    "select holder, to_char(since at time zone 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), "
    "cast(ceil(extract(epoch from expires - now())) as int) from fmdb_schema_lock where name = :1 "
    "and "
    "expires >= now()";

std::mutex g_timingMutex;  // guards g_timing
LeaseTiming g_timing;

// A lease statement waits this long for a row another transaction has locked (a holder's
// change confirming its lease until it commits): the lock is then as good as held, and
// SchemaLock's own wait (bounded by KORT_SCHEMA_LOCK_WAIT, telling who holds it) goes on.
const int kRowLockWaitMs = 100;

// A token no other holder has: pid, time and randomness.
std::string newToken() {
    std::random_device device;
    std::mt19937_64 random(
        device() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return std::to_string(::getpid()) + "-" + std::to_string(random());
}

// For kTake and kRenew a returned row is the only sign of success: when their condition fails, the
// statement succeeds with no row.
bool yieldsARow(std::unique_ptr<ResultRows> rows) { return rows != nullptr && rows->next(); }

// Whether kTake took the lease, and the token of the holder it took it from (empty when the
// row was new or already this holder's).
bool taken(std::unique_ptr<ResultRows> rows, const std::string& ownToken, std::string* replaced) {
    replaced->clear();
    if (rows == nullptr || !rows->next()) return false;
    const char* before = rows->value(0);
    if (before != nullptr && ownToken != before) *replaced = before;
    return true;
}

bool lockTableMissing(const SAException& e) {
    return e.ErrText().str().find("\"fmdb_schema_lock\" does not exist") != std::string::npos;
}

class PostgresLeaseLock;

// The one thread of the process that renews every lease it holds, each at its own interval,
// so that taking a lock starts no thread. It is started with the first lease and stays; made
// on first use and never destroyed (a lease may outlive the statics at exit).
class LeaseRenewer {
  public:
    static LeaseRenewer& instance() {
        static LeaseRenewer* renewer = new LeaseRenewer();
        return *renewer;
    }
    void add(PostgresLeaseLock* lease, std::chrono::milliseconds interval);
    // Returns once no renewal of `lease` runs and none will.
    void remove(PostgresLeaseLock* lease);

  private:
    struct Entry {
        PostgresLeaseLock* lease;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point due;
    };
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Entry> m_entries;
    PostgresLeaseLock* m_renewing = nullptr;  // the lease being renewed now, without m_mutex
    bool m_started = false;
};

class PostgresLeaseLock : public SchemaLockMechanism {
  public:
    PostgresLeaseLock(const std::string& uri, const std::string& name)
        : m_database(uri),
          m_name(name),
          m_token(newToken()),
          m_holder(thisProcessAsHolder()),
          m_timing(leaseTiming()) {
        // Connected at once, so that an unreachable database is said before any wait.
        std::lock_guard<std::mutex> lock(m_mutex);
        connection();
    }

    ~PostgresLeaseLock() override {
        LeaseRenewer::instance().remove(this);
        SchemaLeases::released(m_token);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_held) return;
        try {
            connection().executeRepeatable(kRelease, {{1, m_name}, {2, m_token}});
        } catch (const SAException& e) {
            // The lease ends by itself.
            FMDB_TRACE(FMDB_LEVEL_ERROR,
                       "SchemaLock, cannot release %s (its lease ends within %d s): %s",
                       m_name.c_str(), static_cast<int>((m_timing.length.count() + 999) / 1000),
                       e.ErrText().c_str());
        }
    }

    // One statement: the row inserted or a lapsed lease taken over. The lock table is made
    // only when the statement finds it missing (the first use of a database).
    bool tryAcquire() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        const BoundValues take{{1, m_name}, {2, m_token}, {3, m_holder}, {4, lengthMs()}};
        std::string fencedOut;
        try {
            m_held = taken(connection().executeRepeatable(kTake, take), m_token, &fencedOut);
        } catch (const SAException& e) {
            if (e.ErrNativeCode() == SQLITE_BUSY) return false;  // the row is locked: held
            if (!lockTableMissing(e)) throw;
            makeLockTable();
            m_held = taken(connection().executeRepeatable(kTake, take), m_token, &fencedOut);
        }
        if (m_held) {
            SchemaLeases::held({m_database, m_name, m_token, m_timing.length, fencedOut});
            LeaseRenewer::instance().add(this, m_timing.renewal);
        }
        return m_held;
    }

    std::string holder() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        try {
            std::unique_ptr<ResultRows> rows =
                connection().executeRepeatable(kHolder, {{1, m_name}});
            if (rows == nullptr || !rows->next()) return "a holder that has just let it go";
            return std::string(rows->value(0)) + " since " + rows->value(1) +
                   " (its lease ends in " + rows->value(2) + " s unless renewed)";
        } catch (const SAException& e) {
            if (e.ErrNativeCode() == SQLITE_BUSY) {
                return "a holder whose change is confirming its lease (the row is locked)";
            }
            return "unknown (" + e.ErrText().str() + ")";
        }
    }

    // Behind a session-pooling PgBouncer the connection holds a server connection for as long
    // as it is open: a waiter closes it between attempts (the next attempt connects again, and
    // waits out a failover as any connection does), so that the holder gets one for its change.
    bool waitsWithoutConnections() const override { return true; }
    void pause() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_held) m_conn.reset();
    }

    // From the renewer's thread. False once the lease is another's (it is not renewed again).
    bool renew() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_held) return false;
        try {
            if (!yieldsARow(connection().executeRepeatable(
                    kRenew, {{1, m_name}, {2, m_token}, {3, lengthMs()}}))) {
                FMDB_TRACE(FMDB_LEVEL_ERROR,
                           "SchemaLock, the lease of %s ran out and another holder has it: "
                           "this process no longer holds the lock",
                           m_name.c_str());
                m_held = false;
                return false;
            }
        } catch (const SAException& e) {
            FMDB_TRACE(FMDB_LEVEL_ERROR, "SchemaLock, cannot renew the lease of %s: %s",
                       m_name.c_str(), e.ErrText().c_str());
        }
        return true;
    }

  private:
    // The lease's connection, connected again after a pause. m_mutex held. Throws SAException.
    FailoverConnection& connection() {
        if (m_conn == nullptr) {
            try {
                m_conn = std::make_unique<FailoverConnection>(m_database, kRowLockWaitMs, false);
            } catch (const SAException& e) {
                throw SAException("schema lock: cannot connect to the fault database: " +
                                  e.ErrText().str());
            }
        }
        return *m_conn;
    }

    void makeLockTable() {
        try {
            connection().executeRepeatable(kCreateTable, {});
        } catch (const SAException& e) {
            // Two first users at once: the other one's table is as good as this one's.
            if (e.ErrNativeCode() != SQLITE_CONSTRAINT) {
                throw SAException("schema lock: cannot make the lock table fmdb_schema_lock: " +
                                  e.ErrText().str());
            }
        }
    }

    std::string lengthMs() const { return std::to_string(m_timing.length.count()); }

    std::string m_database;
    std::string m_name;
    std::string m_token;
    std::string m_holder;
    LeaseTiming m_timing;
    std::unique_ptr<FailoverConnection> m_conn;  // null between attempts of a wait
    std::mutex m_mutex;  // one statement at a time on m_conn; guards m_conn and m_held
    bool m_held = false;
};

void LeaseRenewer::add(PostgresLeaseLock* lease, std::chrono::milliseconds interval) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back({lease, interval, std::chrono::steady_clock::now() + interval});
    if (!m_started) {
        m_started = true;
        std::thread([this] { run(); }).detach();
    }
    m_changed.notify_all();
}

void LeaseRenewer::remove(PostgresLeaseLock* lease) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_renewing != lease; });
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) { return e.lease == lease; }),
                    m_entries.end());
}

void LeaseRenewer::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_entries.empty()) {
            m_changed.wait(lock);
            continue;
        }
        auto next = std::min_element(m_entries.begin(), m_entries.end(),
                                     [](const Entry& a, const Entry& b) { return a.due < b.due; });
        if (std::chrono::steady_clock::now() < next->due) {
            // A copy: add() may grow m_entries while this thread waits, moving the entry.
            const auto due = next->due;
            m_changed.wait_until(lock, due);
            continue;
        }
        Entry entry = *next;
        m_entries.erase(next);
        m_renewing = entry.lease;
        lock.unlock();
        const bool again = entry.lease->renew();
        lock.lock();
        m_renewing = nullptr;
        if (again) {
            entry.due = std::chrono::steady_clock::now() + entry.interval;
            m_entries.push_back(entry);
        }
        m_changed.notify_all();
    }
}

}  // namespace

void setLeaseTiming(LeaseTiming timing) {
    std::lock_guard<std::mutex> lock(g_timingMutex);
    g_timing = timing;
}

LeaseTiming leaseTiming() {
    std::lock_guard<std::mutex> lock(g_timingMutex);
    return g_timing;
}

// The caller gets a connected lock that is not yet held; tryAcquire() has to follow, and
// destroying the object releases it.
std::unique_ptr<SchemaLockMechanism> makePostgresSchemaLock(const std::string& uri,
                                                            const std::string& name) {
    return std::make_unique<PostgresLeaseLock>(uri, name);
}

}  // namespace kORTfmdb
