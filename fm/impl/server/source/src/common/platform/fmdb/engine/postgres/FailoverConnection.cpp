#include "fmdb/engine/postgres/FailoverConnection.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "fmdb/base/FmdbTrace.h"
#include "fmdb/base/SAException.h"
#include "fmdb/base/StatementHooks.h"
#include "fmdb/engine/EngineWaits.h"
#include "fmdb/engine/postgres/PostgresEngine.h"
#include "fmdb/engine/postgres/PostgresText.h"
#include "fmdb/engine/postgres/ServerAnswer.h"
#include "fmdb/product/ProductStatement.h"

namespace kORTfmdb {

namespace {

using Clock = std::chrono::steady_clock;
// Also the granularity of the deadline: the last pause is cut short to end on it.
const std::chrono::milliseconds kRetryInterval(100);

// A case-sensitive substring search, so a phrase must be spelled as the server or pooler writes it
// but may stand anywhere in a longer message.
bool saysAnyOf(const std::string& message, std::initializer_list<const char*> phrases) {
    for (const char* phrase : phrases) {
        if (message.find(phrase) != std::string::npos) return true;
    }
    return false;
}

// What a pooler in front (PgBouncer) says when it refuses a statement before any server saw
// it: it could not reach one, or queued the statement past its own time-out. Such a statement
// can be sent again once a server is back, whatever it does.
bool poolerSaysNeverSent(const std::string& message) {
    return saysAnyOf(message,
                     {"pgbouncer cannot connect to server", "server login has been failing",
                      "query_wait_timeout", "client_login_timeout",
                      "no more connections allowed (max_client_conn)", "pooler is shutting down"});
}

// What a server or a pooler in front says at a statement while its primary changes. "server
// conn crashed" is PgBouncer's word for a server connection lost under the statement, which
// may have run.
bool statementSaysNotReadyYet(const std::string& message) {
    return poolerSaysNeverSent(message) ||
           saysAnyOf(
               message,
               {"the database system is shutting down", "the database system is starting up",
                "terminating connection due to administrator command", "server conn crashed"});
}

// ... and at a connection attempt: also a standby (or a server becoming one) where the URI
// asks for a primary.
bool connectionSaysNotReadyYet(const std::string& message) {
    // The wider list is for connection attempts, when no statement has been sent and trying again
    // costs nothing. At a statement isLoss() uses the narrow list, because a match there discards
    // the connection; a read-only refusal is recognised there by its code instead.
    return statementSaysNotReadyYet(message) ||
           saysAnyOf(message, {"is starting up", "shutting down", "in recovery", "hot standby",
                               "read-only", "not yet accepting connections", "cannot connect now",
                               // a server that went down in the middle of the attempt
                               "server closed the connection unexpectedly",
                               "could not receive data from server", "too many clients",
                               "no more connections allowed"});
}

// The databases this process has reached at least once (by URI), never destroyed.
class ReachedDatabases {
  public:
    // Allocated once and not freed, so a thread still connecting while the process exits finds the
    // mutex and the set alive.
    static ReachedDatabases& instance() {
        static ReachedDatabases* reached = new ReachedDatabases();
        return *reached;
    }
    void add(const std::string& uri) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_uris.insert(uri);
    }
    bool contains(const std::string& uri) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_uris.count(uri) != 0;
    }

  private:
    mutable std::mutex m_mutex;
    std::unordered_set<std::string> m_uris;
};

// Makes two spellings of a type comparable: "NUMERIC(10, 2)" and "numeric(10,2)" both become
// "numeric(10,2)".
std::string normalType(const std::string& type) {
    std::string out;
    for (char c : postgres::lower(type)) {
        if (c != ' ') out += c;
    }
    return out;
}

// Returns a pointer into the caller's snapshot, valid as long as that snapshot lives, or null when
// no column has the name in either case.
const TableSnapshot::Column* findColumn(const TableSnapshot& table, const std::string& name) {
    for (const TableSnapshot::Column& column : table.columns) {
        if (postgres::lower(column.name) == postgres::lower(name)) return &column;
    }
    return nullptr;
}

// Whether what a product statement does is already in the table.
bool alreadyCarriedOut(PostgresConnection& server, const ProductDecision& d) {
    // Asked on a new connection after a loss. The catalogue entry a thread holds is tied to the id
    // of the connection that read it, so describeTable() reads this server and not what was known
    // before the loss.
    const ProductStatement& s = d.statement;
    using Kind = ProductStatement::Kind;
    // PostgresConnection::carryOut() does nothing for this kind, so there is no effect to look
    // for, whether or not the table exists.
    if (s.kind == Kind::DumpTransaction) return true;
    // With no table the answer is "not done" even for a dropped column: the change then runs again
    // and the caller gets the server's own error.
    if (!server.tableExists(s.table)) return false;
    const TableSnapshot table = server.describeTable(s.table);
    switch (s.kind) {
        case Kind::AddColumn:
            return findColumn(table, s.name) != nullptr;
        case Kind::DropColumn:
            return findColumn(table, s.name) == nullptr;
        case Kind::ChangeColumn: {
            const TableSnapshot::Column* column = findColumn(table, s.name);
            // Type and nullability must both match, as one ALTER TABLE sets both. A statement that
            // gives no nullability counts as nullable, which is how the engine carries it out.
            return column != nullptr && normalType(column->type) == normalType(s.typeSql()) &&
                   column->notNull == (s.nullability == ProductStatement::Nullability::NotNull);
        }
        case Kind::DropConstraint: {
            // The decision names the column, since PostgreSQL keeps a default on the column and
            // not as a named constraint. An empty or unknown name finds no column, so the change
            // runs again and reports its error.
            const TableSnapshot::Column* column = findColumn(table, d.columnLosingDefault);
            return column != nullptr && !column->hasDefault;
        }
        case Kind::DumpTransaction:
            return true;
    }
    return false;
}

// A plain statement that only reads, or that begins a transaction: running it again is
// harmless.
bool repeatable(const std::string& sql) {
    // Skips blanks and opening parentheses, so "(select 1) union ..." yields "select". A statement
    // opening with WITH or with a comment is not recognised and counts as a write, which errs
    // towards not repeating it.
    std::string::size_type start = sql.find_first_not_of(" \t\r\n(");
    if (start == std::string::npos) return false;
    std::string::size_type end = start;
    while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
    const std::string word = postgres::lower(sql.substr(start, end - start));
    return word == "select" || word == "show" || word == "values" || word == "begin" ||
           word == "start";
}

// Returns the exception instead of throwing it, so that the throw stands visibly in onServer(),
// where the loop ends.
SAException transactionGone(const std::string& why) {
    return SAException(
        "the connection to the fault database was lost inside a transaction: the transaction is "
        "gone (" +
            why + ")",
        SQLITE_IOERR);
}

void planLoss(const char* operation, std::unique_ptr<PostgresConnection>& server) {
    if (hooks::enter(operation).action == PlannedFault::Action::CloseConnection) {
        server.reset();
        throw SAException(std::string("fault plan: the server was lost (") + operation + ")",
                          SQLITE_IOERR);
    }
}

}  // namespace

// One call's wait for the server: when it began, the deadline, the traces.
class FailoverConnection::Outage {
  public:
    explicit Outage(const char* what) : m_what(what) {}
    ~Outage() {
        if (m_started && m_back) {
            const long long ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start)
                    .count();
            FMDB_TRACE(FMDB_LEVEL_DETAIL,
                       "FailoverConnection, %s: the fault database is back after %lld ms", m_what,
                       ms);
        }
    }
    // The server was lost: waits a moment, or throws when the wait has run out. `since`: when
    // the server was last heard from, where that was before now (it stopped answering).
    void lost(const std::string& why, Clock::time_point since = Clock::time_point::max()) {
        if (!m_started) {
            m_started = true;
            m_start = std::min(Clock::now(), since);
            m_limitMs = engineWaits::failoverWaitMs();
            FMDB_TRACE(
                FMDB_LEVEL_DETAIL,
                "FailoverConnection, %s: the fault database is not reachable (%s); waiting up "
                "to %d ms for it",
                m_what, why.c_str(), m_limitMs);
        }
        const Clock::time_point deadline = m_start + std::chrono::milliseconds(m_limitMs);
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", m_limitMs / 1000.0);
            throw SAException(std::string("the fault database was not reachable again within ") +
                                  seconds + " s (" + why + ")",
                              SQLITE_CANTOPEN);
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(kRetryInterval, deadline - now));
    }
    void back() { m_back = true; }

  private:
    const char* m_what;
    bool m_started = false;
    bool m_back = false;
    Clock::time_point m_start;
    int m_limitMs = 0;
};

FailoverConnection::FailoverConnection(std::string uri, int lockTimeOutMs, bool readOnly)
    : m_uri(std::move(uri)), m_lockTimeOutMs(lockTimeOutMs), m_readOnly(readOnly) {
    // If the wait runs out or the error is not a passing one, connect() throws and no object comes
    // into being, so a constructed connection starts with a server.
    Outage outage("connect");
    connect(outage);
    outage.back();
}

// Defined here because the header only declares PostgresConnection, and unique_ptr needs the
// complete type to delete it.
FailoverConnection::~FailoverConnection() = default;

void FailoverConnection::connect(Outage& outage) {
    for (;;) {
        try {
            m_server = std::make_unique<PostgresConnection>(m_uri, m_lockTimeOutMs, m_readOnly);
            ReachedDatabases::instance().add(m_uri);
            return;
        } catch (const SAException& e) {
            const std::string why = e.ErrText().str();
            // A server that took no connection within connect_timeout is not asked again.
            const bool timedOut = why.find("timeout expired") != std::string::npos;
            const PGPing ping = timedOut ? PQPING_NO_RESPONSE : pingBounded(m_uri);
            const bool absent = ping == PQPING_NO_RESPONSE;
            const bool notReady = ping == PQPING_REJECT || connectionSaysNotReadyYet(why);
            if (!notReady && !(absent && ReachedDatabases::instance().contains(m_uri))) throw;
            outage.lost(why);
        }
    }
}

bool FailoverConnection::isLoss(const SAException& error) {
    if (m_server == nullptr || !m_server->usable()) return true;
    // A write refused on a read-write connection: the server has just become a standby, and
    // the new primary is waited for. A server that is no standby refuses writes because it is
    // set to (default_transaction_read_only): no failover ends that, so it fails at once.
    if (!m_readOnly && error.ErrNativeCode() == SQLITE_READONLY) {
        bool standby = true;  // unknown: waited out like a loss
        try {
            PgResult recovery = m_server->run("select pg_is_in_recovery()", {});
            standby = PQntuples(recovery.get()) != 1 || PQgetvalue(recovery.get(), 0, 0)[0] == 't';
        } catch (const SAException&) {
        }
        if (!standby) {
            throw SAException(
                "the fault database refuses writes: the server is read-only (for instance "
                "default_transaction_read_only is on for the database or role) and is no "
                "standby, so no failover will change that; the connection string must lead "
                "to a server that takes writes (" +
                    error.ErrText().str() + ")",
                SQLITE_READONLY);
        }
        return true;
    }
    return statementSaysNotReadyYet(error.ErrText().str());
}

void FailoverConnection::onServer(const char* what, Repeat repeat, const Call& call,
                                  const Check& done) {
    Outage outage(what);
    bool sent = false;  // the call reached a server whose answer was lost
    for (;;) {
        if (m_server == nullptr) connect(outage);
        const bool inTransaction = m_server->transactionOpen();
        // A connection the server closed while it lay idle (a failover ends every session)
        // is found out before anything is sent on it, so that even a write may go again.
        const bool closed =
            !m_server->stillConnected() ||
            hooks::enter("ServerCall").action == PlannedFault::Action::CloseConnection;
        if (closed) {
            m_server.reset();
            if (inTransaction) throw transactionGone("the server closed the connection");
            outage.lost("the server closed the connection");
            continue;
        }
        try {
            if (sent && repeat == Repeat::IfNotDone && done(*m_server)) {
                FMDB_TRACE(
                    FMDB_LEVEL_DETAIL,
                    "FailoverConnection, %s had taken effect before the connection was lost; "
                    "not repeated",
                    what);
                outage.back();
                return;
            }
            call(*m_server);
            planLoss("ServerReply", m_server);
            outage.back();
            return;
        } catch (const SAException& e) {
            if (!isLoss(e)) throw;
            const Clock::time_point heard =
                m_server != nullptr ? m_server->lastHeard() : Clock::time_point::max();
            m_server.reset();
            if (inTransaction) throw transactionGone(e.ErrText().str());
            // Refused by the pooler or by a standby, the statement reached no server that
            // could have run it: it goes again once one is back.
            const bool neverRan =
                e.ErrNativeCode() == SQLITE_READONLY || poolerSaysNeverSent(e.ErrText().str());
            if (repeat == Repeat::Never && !neverRan) {
                throw SAException(
                    "the connection to the fault database was lost while the statement ran; "
                    "whether it took effect is not known (" +
                        e.ErrText().str() + ")",
                    SQLITE_IOERR);
            }
            sent = sent || !neverRan;
            outage.lost(e.ErrText().str(), heard);
        }
    }
}

std::unique_ptr<ResultRows> FailoverConnection::execute(const std::string& sql,
                                                        const BoundValues& values) {
    // Filled by the round that succeeds, replacing what a lost round left. It stays null for a
    // statement without a result set. The rows own their libpq result and remain readable if the
    // connection is replaced later.
    std::unique_ptr<ResultRows> rows;
    onServer("statement", repeatable(sql) ? Repeat::Always : Repeat::Never,
             [&](PostgresConnection& server) { rows = server.execute(sql, values); });
    return rows;
}

std::unique_ptr<ResultRows> FailoverConnection::executeRepeatable(const std::string& sql,
                                                                  const BoundValues& values) {
    std::unique_ptr<ResultRows> rows;
    // The SQL is not examined; the caller vouches for it. The result is that of the last run: a
    // DELETE that took effect before its answer was lost finds no row the second time.
    onServer("statement", Repeat::Always,
             [&](PostgresConnection& server) { rows = server.execute(sql, values); });
    return rows;
}

bool FailoverConnection::tableExists(const TableName& table) {
    bool exists = false;
    onServer("table lookup", Repeat::Always,
             [&](PostgresConnection& server) { exists = server.tableExists(table); });
    return exists;
}

bool FailoverConnection::columnExists(const TableName& table, const std::string& column) {
    bool exists = false;
    // The lookup takes several queries on the server; a loss between them starts it again from the
    // first.
    onServer("column lookup", Repeat::Always,
             [&](PostgresConnection& server) { exists = server.columnExists(table, column); });
    return exists;
}

bool FailoverConnection::indexExists(const TableName& table, const std::string& index) {
    bool exists = false;
    onServer("index lookup", Repeat::Always,
             [&](PostgresConnection& server) { exists = server.indexExists(table, index); });
    return exists;
}

TableSnapshot FailoverConnection::describeTable(const TableName& table) {
    TableSnapshot snapshot;
    onServer("table description", Repeat::Always,
             [&](PostgresConnection& server) { snapshot = server.describeTable(table); });
    return snapshot;
}

void FailoverConnection::createTable(const std::string& sql, const TableName& table,
                                     const std::vector<NewColumn>& columns) {
    // The engine creates the table and its column comments in one transaction, so finding the
    // table after a loss means the comments are there too.
    onServer(
        "create table", Repeat::IfNotDone,
        [&](PostgresConnection& server) { server.createTable(sql, table, columns); },
        [&](PostgresConnection& server) { return server.tableExists(table); });
}

void FailoverConnection::createIndex(const std::string& sql, const TableName& table,
                                     const std::string& index,
                                     const std::vector<std::string>& columns, bool unique) {
    // Without the check, a repeat after a commit whose answer was lost would fail because the
    // index already exists.
    onServer(
        "create index", Repeat::IfNotDone,
        [&](PostgresConnection& server) { server.createIndex(sql, table, index, columns, unique); },
        [&](PostgresConnection& server) { return server.indexExists(table, index); });
}

void FailoverConnection::dropTable(const std::string& sql, const TableName& table) {
    // The check is inverted: a missing table is the success. Repeating the drop instead would end
    // in a "no such table" error.
    onServer(
        "drop table", Repeat::IfNotDone,
        [&](PostgresConnection& server) { server.dropTable(sql, table); },
        [&](PostgresConnection& server) { return !server.tableExists(table); });
}

void FailoverConnection::carryOut(const ProductDecision& decision) {
    // A second ADD COLUMN or DROP COLUMN would fail on its own earlier success, so the decision is
    // compared with the table before it is sent again.
    onServer(
        "schema change", Repeat::IfNotDone,
        [&](PostgresConnection& server) { server.carryOut(decision); },
        [&](PostgresConnection& server) { return alreadyCarriedOut(server, decision); });
}

UnfitValues FailoverConnection::countUnfitValues(const TableName& table, const std::string& column,
                                                 const std::string& newType, TextUnit unit) {
    UnfitValues counted;
    // A repeat counts the whole table again and overwrites the result, so figures from two servers
    // are not mixed.
    onServer("value count", Repeat::Always, [&](PostgresConnection& server) {
        counted = server.countUnfitValues(table, column, newType, unit);
    });
    return counted;
}

void FailoverConnection::setLockTimeOut(int milliseconds) {
    // Stored before the server is told, so that connect() hands it to whatever connection comes
    // next.
    m_lockTimeOutMs = milliseconds;
    if (m_server == nullptr) return;  // the next connection starts with it
    try {
        m_server->setLockTimeOut(milliseconds);
    } catch (const SAException& e) {
        if (!isLoss(e)) throw;
        m_server.reset();  // the next call connects again, with this time-out
    }
}

void FailoverConnection::rollbackOpenTransaction() noexcept {
    // With no server there is nothing to undo, since PostgreSQL rolls back a transaction whose
    // session ends. This does not connect or wait.
    if (m_server != nullptr) m_server->rollbackOpenTransaction();
}

// Tells whether a server is held, without probing it. It is also false after a lost transaction or
// a write of unknown outcome, as onServer() drops the server before it throws those.
bool FailoverConnection::usable() const noexcept { return m_server != nullptr; }

}  // namespace kORTfmdb
