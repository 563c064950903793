// kORTDBConnPool: a bounded pool of SQLite connections to one database file.
//
// Connections are opened on demand up to the bound and reused. acquire() leases one as a
// shared handle; when the last handle is gone the connection goes back to the pool (rolled
// back first if its user left a transaction open, and closed instead if it was disconnected).
// Destroying the pool first writes the write-ahead log back into the database file, then
// closes the idle connections; leased ones are closed when returned, so a lease may outlive the
// pool safely. A read-only pool opens an existing file read-only and never creates one.
//
// Results: open() and acquire() throw SAException (time-out, closed pool, a connection that
// cannot be opened; a connection slot reserved for it is given back first); nothing else fails.
// A bound below 1 counts as 1. std::bad_alloc passes.
#ifndef KORT_PLATFORM_FMDB_KORTDBCONNPOOL_H
#define KORT_PLATFORM_FMDB_KORTDBCONNPOOL_H

#include <memory>
#include <string>

class SAConnection;

class kORTDBConnPool {
  public:
    kORTDBConnPool(std::string path, int maxConnections, int busyTimeoutMs, bool readOnly = false);
    ~kORTDBConnPool();
    kORTDBConnPool(const kORTDBConnPool&) = delete;
    kORTDBConnPool& operator=(const kORTDBConnPool&) = delete;

    // Opens a first connection, so that a pool for an unusable file is found out at once.
    // Throws SAException.
    void open();

    // Leases a connection, waiting up to timeoutMs for one to be free. Throws SAException on
    // time-out or when no connection can be opened.
    std::shared_ptr<SAConnection> acquire(int timeoutMs);

    // Closes the idle connections (leased ones stay): behind a session-pooling PgBouncer each
    // one keeps a server connection that another process may need meanwhile. The next
    // acquire() opens a new one.
    void closeIdle();

    const std::string& path() const;
    int maxConnections() const;
    bool readOnly() const;
    int openConnections() const;  // leased and idle

  private:
    struct State;
    // Takes a connection back from a lease (the lease's deleter).
    static void giveBack(const std::shared_ptr<State>& state, SAConnection* raw);

    std::shared_ptr<State> m_state;
};

#endif
