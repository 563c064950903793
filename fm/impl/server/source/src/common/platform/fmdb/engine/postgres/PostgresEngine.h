// The PostgreSQL engine of the fault database: one libpq connection to a server, chosen by a
// libpq URI (postgresql://user@host/db, postgresql:///db?host=/socket/dir). It executes what
// the layers above decide, in PostgreSQL's own terms:
//   names      a name longer than the server keeps (63 bytes), written by the fault database or
//              in a statement, is refused before anything runs, never cut by the server;
//              every name the fault database writes is folded to lower case, as PostgreSQL
//              folds unquoted names, so that statements written without quotes (the library's
//              "select * from tbl_alm_log", a DBA's) reach the same objects; names are looked
//              up without regard to case. An owner prefix is a PostgreSQL schema; a table
//              without one is found on the search path.
//   types      the products' column types become PostgreSQL's (tinyint and smallint:
//              smallint; int: integer; nvarchar(n): varchar(n); nchar(n): char(n)); where
//              PostgreSQL would read the type back in other words, the product's type is kept
//              as the column's comment ("fmdb type: nvarchar(64)"), so that result columns
//              report the same type codes and sizes as on SQLite
//   changes    a column change is ALTER COLUMN ... TYPE with SET/DROP NOT NULL in one
//              transaction (no rebuild), refused first when a stored value would not survive
//              (counted in the server; a widening reads no value at all)
//   locks      a schema change waits for its locks in attempts of 100 ms (SET LOCAL
//              lock_timeout) with pauses between them, so writers never queue behind it for
//              long, up to engineWaits::schemaWaitMs() in all; it commits only while the
//              schema-lock leases its thread holds are still its own (SchemaLeases.h)
//   catalogue  the default-constraint lookup (sqlite/SqliteSystemCatalogue.h) is answered
//              from pg_attrdef
//   values     always bound (":n" and "?" become $n), one statement per call
//   settings   nothing is set on the session: behind a transaction-pooling PgBouncer a session
//              setting would stay on the server connection and reach the pooler's other
//              clients. Every transaction carries what the connection needs, set locally
//              (set_config(..., true)): the lock time-out (lock_timeout) and, on a read-only
//              connection, transaction_read_only. A statement outside a transaction goes in
//              one round trip with them (one implicit transaction), a BEGIN as well; statements
//              are unnamed, so no prepared statement is left on a server connection
//   read-only  a read-only connection runs each statement in a read-only transaction of its
//              own, or makes the transaction its user begins read-only
// Server errors become SAException with the server's message; the URI, which may carry a
// password, is never part of a message.
//
// Results as for every engine (DatabaseEngine.h): SAException on failure; createTable() and
// carryOut() run their statements in one transaction (or savepoint), rolled back before the
// exception leaves.
#ifndef KORT_PLATFORM_FMDB_POSTGRESENGINE_H
#define KORT_PLATFORM_FMDB_POSTGRESENGINE_H

#include <libpq-fe.h>

#include <chrono>
#include <memory>

#include "fmdb/engine/DatabaseEngine.h"

namespace kORTfmdb {

struct PgConnCloser {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct PgResultClearer {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgConn = std::unique_ptr<PGconn, PgConnCloser>;
using PgResult = std::unique_ptr<PGresult, PgResultClearer>;

class PostgresConnection : public EngineConnection {
  public:
    // readOnly: every transaction of the session is read-only. Throws SAException.
    PostgresConnection(const std::string& uri, int lockTimeOutMs, bool readOnly);

    std::unique_ptr<ResultRows> execute(const std::string& sql, const BoundValues& values) override;
    bool tableExists(const TableName& table) override;
    bool columnExists(const TableName& table, const std::string& column) override;
    bool indexExists(const TableName& table, const std::string& index) override;
    TableSnapshot describeTable(const TableName& table) override;
    void createTable(const std::string& sql, const TableName& table,
                     const std::vector<NewColumn>& columns) override;
    void createIndex(const std::string& sql, const TableName& table, const std::string& index,
                     const std::vector<std::string>& columns, bool unique) override;
    void dropTable(const std::string& sql, const TableName& table) override;
    void carryOut(const ProductDecision& decision) override;
    UnfitValues countUnfitValues(const TableName& table, const std::string& column,
                                 const std::string& newType, TextUnit unit) override;
    void setLockTimeOut(int milliseconds) override;
    void rollbackOpenTransaction() noexcept override;
    bool usable() const noexcept override;
    // The URI the connection was made with.
    const std::string& database() const noexcept { return m_database; }
    // True while a transaction is open (also an aborted one).
    bool transactionOpen() const noexcept;
    // False when the server has closed the connection since its last answer (it ended the
    // session, or died); reads what has arrived without waiting for more.
    bool stillConnected() noexcept;

    // Runs a statement, ignoring its failure; nothing once the server stopped answering.
    void runQuietly(const char* sql) noexcept;
    // When the server last showed that it is alive (an answer, or a probe answered).
    std::chrono::steady_clock::time_point lastHeard() const noexcept { return m_lastHeard; }

    // Runs a statement with text values ($1, $2, ...); throws on a server error, and when the
    // server stops answering (ServerAnswer.h; the connection is unusable from then on).
    PgResult run(const std::string& sql, const std::vector<std::optional<std::string>>& values);

    // How many times this process has read a table's column list from a server, for tests of
    // how often a caller reads the catalogue.
    static long catalogueListings() noexcept;

  private:
    friend struct PostgresCatalogue;
    struct Table;
    // Whether the table is there (and then what it is); throws SAException when the lookup
    // fails. findTable throws also for a table that is not there.
    bool lookUpTable(const TableName& table, Table* found);
    Table findTable(const TableName& table);
    void carryOutOnServer(const ProductDecision& decision);

    PgResult runOnce(const std::string& sql, const std::vector<std::optional<std::string>>& values);
    // Runs a statement outside a transaction together with the settings every transaction of
    // the connection carries, in one round trip: before it (its implicit transaction carries
    // them) or after it (the transaction a BEGIN opens carries them).
    PgResult runWithSettings(const std::string& sql,
                             const std::vector<std::optional<std::string>>& values,
                             bool settingsFirst);
    const std::string& transactionSettings() const;

    PgConn m_conn;
    std::string m_database;  // the URI, for the schema-lock leases held on it
    bool m_readOnly;
    int m_lockTimeOutMs;
    unsigned long m_id;  // tells this connection's catalogue from an earlier one's
    std::chrono::steady_clock::time_point m_lastHeard;
    bool m_silent = false;  // the server stopped answering: nothing more is sent
};

}  // namespace kORTfmdb

#endif
