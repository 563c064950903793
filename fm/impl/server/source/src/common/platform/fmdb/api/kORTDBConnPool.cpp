#include "fmdb/api/kORTDBConnPool.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "fmdb/api/SQLAPI.h"
#include "fmdb/base/FmdbTrace.h"
#include "fmdb/engine/DatabaseEngine.h"

// Held by shared_ptr from the pool and from each lease's deleter, so a connection returned after
// the pool is gone still finds the mutex and the closed flag.
struct kORTDBConnPool::State {
    std::string path;
    int maxConnections;
    int busyTimeoutMs;
    bool readOnly;
    std::mutex mutex;
    std::condition_variable returned;
    std::vector<std::unique_ptr<SAConnection>> idle;
    // Counts idle and leased connections and slots reserved for a connection still being opened.
    int open = 0;
    bool closed = false;
};

kORTDBConnPool::kORTDBConnPool(std::string path, int maxConnections, int busyTimeoutMs,
                               bool readOnly)
    : m_state(std::make_shared<State>()) {
    m_state->readOnly = readOnly;
    m_state->path = std::move(path);
    // With a bound of 0 an open pool would never have a free slot, and each acquire would time
    // out.
    m_state->maxConnections = maxConnections < 1 ? 1 : maxConnections;
    m_state->busyTimeoutMs = busyTimeoutMs;
}

kORTDBConnPool::~kORTDBConnPool() {
    std::vector<std::unique_ptr<SAConnection>> idle;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->closed = true;
        idle.swap(m_state->idle);
        m_state->open -= static_cast<int>(idle.size());
    }
    m_state->returned.notify_all();
    // SQLite folds the log back when the last connection to the file closes, but a lease that
    // outlives the pool, or another process, may keep it open: checkpoint now, so that a copy
    // of the database file alone holds every change made through this pool. Closing waits for
    // no one: what another client's open read transaction still needs stays in the log (as
    // safe as the file) and is said at level 2, for whoever copies the file alone.
    // The last connection of the process can also give the log up altogether.
    if (!idle.empty() && !m_state->readOnly) {
        std::unique_ptr<SAConnection> last = std::move(idle.back());
        idle.clear();
        if (!last->Checkpoint()) {
            FMDB_TRACE(FMDB_LEVEL_DETAIL,
                       "kORTDBConnPool, closed; another client still reads, so part of the "
                       "write-ahead log stays beside the database file (its -wal file) until a "
                       "later checkpoint");
        }
    }
}

// The returned lease is dropped at once, which puts the new connection on the idle list for the
// next acquire.
void kORTDBConnPool::open() { acquire(0); }

std::shared_ptr<SAConnection> kORTDBConnPool::acquire(int timeoutMs) {
    std::unique_ptr<SAConnection> connection;
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        auto ready = [this] {
            return m_state->closed || !m_state->idle.empty() ||
                   m_state->open < m_state->maxConnections;
        };
        if (!m_state->returned.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
            throw SAException("no free database connection within " + std::to_string(timeoutMs) +
                              " ms");
        }
        if (m_state->closed) throw SAException("the connection pool is closed");
        if (!m_state->idle.empty()) {
            connection = std::move(m_state->idle.back());
            m_state->idle.pop_back();
        } else {
            ++m_state->open;  // reserved; opened below without holding the lock
        }
    }
    if (!connection) {
        try {
            connection = std::make_unique<SAConnection>();
            connection->Connect(m_state->path, m_state->busyTimeoutMs, m_state->readOnly);
        } catch (...) {
            {
                std::lock_guard<std::mutex> lock(m_state->mutex);
                // Gives the reserved slot back. Without this, two failed connects on a pool
                // bounded at 2 would leave it full with nothing to lend.
                --m_state->open;
            }
            m_state->returned.notify_one();
            throw;
        }
    }
    std::shared_ptr<State> state = m_state;
    return std::shared_ptr<SAConnection>(connection.release(),
                                         [state](SAConnection* raw) { giveBack(state, raw); });
}

void kORTDBConnPool::closeIdle() {
    std::vector<std::unique_ptr<SAConnection>> idle;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        idle.swap(m_state->idle);
        m_state->open -= static_cast<int>(idle.size());
    }
    m_state->returned.notify_all();
    // Closed here, without the pool's mutex.
}

const std::string& kORTDBConnPool::path() const { return m_state->path; }
int kORTDBConnPool::maxConnections() const { return m_state->maxConnections; }
bool kORTDBConnPool::readOnly() const { return m_state->readOnly; }
int kORTDBConnPool::openConnections() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->open;
}

void kORTDBConnPool::giveBack(const std::shared_ptr<State>& state, SAConnection* raw) {
    std::unique_ptr<SAConnection> connection(raw);
    if (connection->isConnected()) {
        connection->engine()->rollbackOpenTransaction();
        // Disconnecting a lost connection makes the test below free its slot instead of putting it
        // back on the idle list.
        if (!connection->engine()->usable()) connection->Disconnect();
    }
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->closed || !connection->isConnected()) {
            --state->open;
        } else {
            state->idle.push_back(std::move(connection));
        }
    }
    // Either outcome, an idle connection or a freed slot, serves exactly one waiter.
    state->returned.notify_one();
}
