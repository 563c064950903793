// FailoverConnection: the PostgreSQL engine connection that waits out a lost server instead of
// failing, as a primary that fails over to its standby is lost for a few seconds. It owns one
// PostgresConnection at a time and makes a new one when the server went away; libpq then
// finds the new primary among the hosts of the URI (target_session_attrs=read-write), or a
// pooler in front reaches it.
//
// What counts as lost: a broken connection (the server died, was shut down or restarted, a
// pooler closed it), a connection attempt that no server answers or that a server refuses for
// now (starting up, shutting down, a standby where a primary is wanted, a pooler that cannot
// reach its server), and a write refused as read-only on a read-write connection (it reached a
// server that has just become a standby). Anything else (a wrong password, a missing database,
// an SQL error) fails at once as before.
//
// How long: up to engineWaits::failoverWaitMs() (KORT_FMDB_FAILOVER_WAIT, default 30 s) from
// the first loss of a call, trying again every 100 ms; then the call fails with an SAException
// that says so. A database this process has never reached is not waited for when no server
// answers at all: a wrong address or a server that is down at start-up is reported at once.
// Waiting is traced at level 2, once when it starts and once when the server is back.
//
// What is repeated: a call that only reads (catalogue lookups, a query) runs again. A schema
// change whose connection broke mid-way is first checked against the catalogue of the server
// now reached, since PostgreSQL's DDL is transactional (it either committed or not): it is run
// again only when its effect is not there, so nothing is done twice. A plain statement that
// writes is not repeated once sent: it fails, saying that whether it took effect is unknown.
// Neither is anything inside a transaction its user opened: the transaction is gone.
//
// Results as for every engine (DatabaseEngine.h). The FaultPlan operations "ServerCall" and
// "ServerReply" with the action "closed" lose the server before a call runs / after it ran
// and before its answer came, as a failover may.
#ifndef KORT_PLATFORM_FMDB_FAILOVERCONNECTION_H
#define KORT_PLATFORM_FMDB_FAILOVERCONNECTION_H

#include <functional>
#include <memory>
#include <string>

#include "fmdb/engine/DatabaseEngine.h"

class SAException;

namespace kORTfmdb {

class PostgresConnection;

class FailoverConnection : public EngineConnection {
  public:
    // Connects, waiting as above. Throws SAException.
    FailoverConnection(std::string uri, int lockTimeOutMs, bool readOnly);
    ~FailoverConnection() override;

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
    // False once a wait ran out: the pool then closes it.
    bool usable() const noexcept override;

    // Runs a statement that may safely run twice (a lease taken or renewed under one's own
    // token, a delete of one's own row), waiting out a loss like a read.
    std::unique_ptr<ResultRows> executeRepeatable(const std::string& sql,
                                                  const BoundValues& values);

  private:
    using Call = std::function<void(PostgresConnection&)>;
    using Check = std::function<bool(PostgresConnection&)>;
    enum class Repeat { Always, IfNotDone, Never };
    class Outage;

    // Runs `call` on the server, waiting out losses. IfNotDone: after a loss `done` tells
    // whether the call had taken effect before it is run again.
    void onServer(const char* what, Repeat repeat, const Call& call, const Check& done = {});
    void connect(Outage& outage);
    // Whether `error` lost the server; throws at once for a server that refuses writes for
    // good.
    bool isLoss(const SAException& error);

    std::string m_uri;
    int m_lockTimeOutMs;
    bool m_readOnly;
    std::unique_ptr<PostgresConnection> m_server;
};

}  // namespace kORTfmdb

#endif
