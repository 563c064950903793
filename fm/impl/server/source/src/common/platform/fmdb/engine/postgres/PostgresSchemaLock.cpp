#include "fmdb/engine/postgres/PostgresSchemaLock.h"

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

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
// the statement may run twice after a lost answer).
const char* const kTake =
    "insert into fmdb_schema_lock as l (name, token, holder, since, expires) values (:1, :2, :3, "
    "now(), now() + cast(:4 as int) * interval '1 millisecond') on conflict (name) do update "
    "set token = excluded.token, holder = excluded.holder, since = excluded.since, expires = "
    "excluded.expires where l.expires < now() or l.token = excluded.token returning 1";
const char* const kRenew =
    "update fmdb_schema_lock set expires = now() + cast(:3 as int) * interval '1 millisecond' "
    "where name = :1 and token = :2 returning 1";
const char* const kRelease = "delete from fmdb_schema_lock where name = :1 and token = :2";
const char* const kHolder =
    "select holder, to_char(since at time zone 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), "
    "cast(ceil(extract(epoch from expires - now())) as int) from fmdb_schema_lock where name = :1 "
    "and "
    "expires >= now()";

std::mutex g_timingMutex;  // guards g_timing
LeaseTiming g_timing;

// A token no other holder has: pid, time and randomness.
std::string newToken() {
    std::random_device device;
    std::mt19937_64 random(
        device() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return std::to_string(::getpid()) + "-" + std::to_string(random());
}

bool yieldsARow(std::unique_ptr<ResultRows> rows) { return rows != nullptr && rows->next(); }

class PostgresLeaseLock : public SchemaLockMechanism {
  public:
    PostgresLeaseLock(const std::string& uri, const std::string& name)
        : m_database(uri),
          m_name(name),
          m_token(newToken()),
          m_holder(thisProcessAsHolder()),
          m_timing(leaseTiming()) {
        try {
            m_conn = std::make_unique<FailoverConnection>(uri, engineWaits::kLockTimeOutMs, false);
        } catch (const SAException& e) {
            throw SAException("schema lock: cannot connect to the fault database: " +
                              e.ErrText().str());
        }
        try {
            m_conn->executeRepeatable(kCreateTable, {});
        } catch (const SAException& e) {
            // Two first users at once: the other one's table is as good as this one's.
            if (e.ErrNativeCode() != SQLITE_CONSTRAINT) {
                throw SAException("schema lock: cannot make the lock table fmdb_schema_lock: " +
                                  e.ErrText().str());
            }
        }
    }

    ~PostgresLeaseLock() override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_renewer.joinable()) m_renewer.join();
        SchemaLeases::released(m_token);
        if (!m_held) return;
        try {
            m_conn->executeRepeatable(kRelease, {{1, m_name}, {2, m_token}});
        } catch (const SAException& e) {
            // The lease ends by itself.
            FMDB_TRACE(FMDB_LEVEL_ERROR,
                       "SchemaLock, cannot release %s (its lease ends within %d s): %s",
                       m_name.c_str(), static_cast<int>((m_timing.length.count() + 999) / 1000),
                       e.ErrText().c_str());
        }
    }

    bool tryAcquire() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = yieldsARow(m_conn->executeRepeatable(
            kTake, {{1, m_name}, {2, m_token}, {3, m_holder}, {4, lengthMs()}}));
        if (m_held) SchemaLeases::held({m_database, m_name, m_token, m_timing.length});
        if (m_held && !m_renewer.joinable()) m_renewer = std::thread([this] { renew(); });
        return m_held;
    }

    std::string holder() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        try {
            std::unique_ptr<ResultRows> rows = m_conn->executeRepeatable(kHolder, {{1, m_name}});
            if (rows == nullptr || !rows->next()) return "a holder that has just let it go";
            return std::string(rows->value(0)) + " since " + rows->value(1) +
                   " (its lease ends in " + rows->value(2) + " s unless renewed)";
        } catch (const SAException& e) {
            return "unknown (" + e.ErrText().str() + ")";
        }
    }

  private:
    // The holder's thread: renews the lease until the lock is let go.
    void renew() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_wake.wait_for(lock, m_timing.renewal, [this] { return m_stopping; })) {
            try {
                if (!yieldsARow(m_conn->executeRepeatable(
                        kRenew, {{1, m_name}, {2, m_token}, {3, lengthMs()}}))) {
                    FMDB_TRACE(FMDB_LEVEL_ERROR,
                               "SchemaLock, the lease of %s ran out and another holder has it: "
                               "this process no longer holds the lock",
                               m_name.c_str());
                    m_held = false;
                    return;
                }
            } catch (const SAException& e) {
                FMDB_TRACE(FMDB_LEVEL_ERROR, "SchemaLock, cannot renew the lease of %s: %s",
                           m_name.c_str(), e.ErrText().c_str());
            }
        }
    }

    std::string lengthMs() const { return std::to_string(m_timing.length.count()); }

    std::string m_database;
    std::string m_name;
    std::string m_token;
    std::string m_holder;
    LeaseTiming m_timing;
    std::unique_ptr<FailoverConnection> m_conn;
    std::mutex m_mutex;  // one statement at a time on m_conn; guards m_held and m_stopping
    std::condition_variable m_wake;
    bool m_held = false;
    bool m_stopping = false;
    std::thread m_renewer;
};

}  // namespace

void setLeaseTiming(LeaseTiming timing) {
    std::lock_guard<std::mutex> lock(g_timingMutex);
    g_timing = timing;
}

LeaseTiming leaseTiming() {
    std::lock_guard<std::mutex> lock(g_timingMutex);
    return g_timing;
}

std::unique_ptr<SchemaLockMechanism> makePostgresSchemaLock(const std::string& uri,
                                                            const std::string& name) {
    return std::make_unique<PostgresLeaseLock>(uri, name);
}

}  // namespace kORTfmdb
