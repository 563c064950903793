#include "fmdb/api/SchemaLock.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/EngineRegistry.h"
#include "fmdb/api/SQLAPI.h"
#include "fmdb/base/SqlIdentifier.h"
#include "fmdb/engine/SchemaLockMechanism.h"
#include "utils/KortText.h"

namespace kORTfmdb {

namespace {

using Clock = std::chrono::steady_clock;

// Between two attempts a waiting lock sleeps this long at first, twice as long each time after,
// up to the longest: a short wait is noticed at once, a long one costs the holder little.
const std::chrono::milliseconds kFirstPause(5);
const std::chrono::milliseconds kLongestPause(200);

// The name every holder of a table agrees on: owner.name or name, lower case (SQL folds
// unquoted names, and the library writes names as given).
std::string lockName(const std::string& table) {
    TableName parsed;
    if (!TableName::parse(table, &parsed)) {
        throw SAException("schema lock: not a plain table name: " + table);
    }
    std::string name =
        parsed.owner().empty() ? parsed.name() : parsed.owner() + "." + parsed.name();
    return kORTtext::lowerAscii(std::move(name));
}

// The locks the threads of this process hold, so that a thread re-enters its own and the
// others take turns before the mechanism is asked. Made on first use, never destroyed.
class ProcessHolds {
  public:
    static ProcessHolds& instance() {
        static ProcessHolds* holds = new ProcessHolds();
        return *holds;
    }

    // True when this thread holds `key` already (now once more). Otherwise waits until no other
    // thread of the process holds it and records this thread as its holder; `tellWait` is
    // called (without the mutex) once when it has to wait. Throws on passing `deadline`.
    bool enter(const std::string& key, Clock::time_point deadline,
               const std::function<void()>& tellWait, const std::function<void()>& timedOut) {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto held = m_holds.find(key);
        if (held != m_holds.end() && held->second.owner == std::this_thread::get_id()) {
            ++held->second.depth;
            return true;
        }
        if (held != m_holds.end()) {
            lock.unlock();
            tellWait();
            lock.lock();
            while (m_holds.count(key) != 0) {
                if (m_freed.wait_until(lock, deadline) == std::cv_status::timeout &&
                    m_holds.count(key) != 0) {
                    lock.unlock();
                    timedOut();  // throws
                }
            }
        }
        m_holds[key] = Hold{std::this_thread::get_id(), 1, nullptr};
        return false;
    }

    // The mechanism that holds `key` across processes for this thread, once it holds it.
    void adopt(const std::string& key, std::unique_ptr<SchemaLockMechanism> mechanism) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holds[key].mechanism = std::move(mechanism);
    }

    // One holder object of `key` goes. The last one releases the lock across processes before
    // the next thread of this process may ask for it.
    void leave(const std::string& key) {
        std::unique_ptr<SchemaLockMechanism> release;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto held = m_holds.find(key);
            if (held == m_holds.end() || --held->second.depth > 0) return;
            release = std::move(held->second.mechanism);
        }
        release.reset();
        forget(key);
    }

    // The lock of `key` is no longer this process's.
    void forget(const std::string& key) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_holds.erase(key);
        }
        m_freed.notify_all();
    }

    void setListener(SchemaLockWaitNotice listener) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listener = std::move(listener);
    }
    SchemaLockWaitNotice listener() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_listener;
    }

  private:
    struct Hold {
        std::thread::id owner;
        int depth = 0;
        std::unique_ptr<SchemaLockMechanism> mechanism;
    };

    std::mutex m_mutex;  // guards m_holds and m_listener
    std::condition_variable m_freed;
    std::map<std::string, Hold> m_holds;
    SchemaLockWaitNotice m_listener;
};

std::string seconds(std::chrono::milliseconds wait) {
    const long long ms = wait.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// Tells the lock's own notice and the process's listener, once per lock.
class WaitTeller {
  public:
    WaitTeller(const std::string& table, const SchemaLockWait& wait)
        : m_table(table), m_wait(wait) {}

    void tell(const std::string& holder) {
        m_holder = holder;
        if (m_told) return;
        m_told = true;
        if (m_wait.onWait) m_wait.onWait(m_table, holder);
        const SchemaLockWaitNotice listener = ProcessHolds::instance().listener();
        if (listener) listener(m_table, holder);
    }

    [[noreturn]] void timedOut() const {
        throw SAException("schema lock: gave up after " + seconds(m_wait.limit) +
                          " waiting for the schema lock of " + m_table + " held by " + m_holder);
    }

  private:
    const std::string& m_table;
    const SchemaLockWait& m_wait;
    std::string m_holder;
    bool m_told = false;
};

// Asks `mechanism` until it holds the lock, pausing in between, or throws at `deadline`.
// Where the mechanism asks for it, the process's idle connections to `database` are closed
// first: a process that waits for the lock while keeping a pooler's server connection, and
// the holder that needs one more for its change, could otherwise wait for each other.
void acquire(SchemaLockMechanism& mechanism, const std::string& database,
             Clock::time_point deadline, WaitTeller& teller) {
    if (mechanism.waitsWithoutConnections()) {
        CDBMaintain::instance()->closeIdleConnections(database);
    }
    std::chrono::milliseconds pause = kFirstPause;
    while (!mechanism.tryAcquire()) {
        teller.tell(mechanism.holder());
        const Clock::time_point now = Clock::now();
        if (now >= deadline) teller.timedOut();
        mechanism.pause();
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, kLongestPause);
    }
}

}  // namespace

SchemaLock::SchemaLock(const std::string& table)
    : SchemaLock(CDBMaintain::instance()->databasePath(), table) {}

SchemaLock::SchemaLock(const std::string& database, const std::string& table)
    : SchemaLock(database, table, SchemaLockWait()) {}

SchemaLock::SchemaLock(const std::string& database, const std::string& table,
                       const SchemaLockWait& wait) {
    const std::string name = lockName(table);
    const Clock::time_point deadline = Clock::now() + wait.limit;
    WaitTeller teller(table, wait);
    m_key = database + '\n' + name;
    ProcessHolds& holds = ProcessHolds::instance();
    const bool reentered = holds.enter(
        m_key, deadline,
        [&] { teller.tell("another thread of this process, " + thisProcessAsHolder()); },
        [&] { teller.timedOut(); });
    if (reentered) return;
    try {
        std::unique_ptr<SchemaLockMechanism> mechanism = makeSchemaLockMechanism(database, name);
        acquire(*mechanism, database, deadline, teller);
        holds.adopt(m_key, std::move(mechanism));
    } catch (...) {
        holds.forget(m_key);
        throw;
    }
}

SchemaLock::~SchemaLock() { ProcessHolds::instance().leave(m_key); }

void SchemaLock::setWaitListener(SchemaLockWaitNotice listener) {
    ProcessHolds::instance().setListener(std::move(listener));
}

}  // namespace kORTfmdb
