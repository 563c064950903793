// FMDBConnectionGuard: one guarded piece of work on a connection of the fault database, at one
// place of the source.
//
// Made through FMDB_CONNECTION_GUARD(name), which names the place by file and line, so that
// each place has its own bound on concurrent threads. Construction takes, in this order, the
// thread limit of the place, the connection pool (opened with CDBMaintain::Init() when there is
// none yet), a transaction and a pooled connection from it; result() then tells whether the
// connection can be used (33000) or not (33002, already traced). The command of the work is made
// through command() and owned by the guard. Everything is released when the guard goes, in the
// order command, pooled connection, transaction, thread limit - also after a failed construction.
#ifndef QZFM_ALARMDEF_FMDBCONNECTIONGUARD_H
#define QZFM_ALARMDEF_FMDBCONNECTIONGUARD_H

#include <memory>

#include "QZFMAlarmDefineUtil.h"
#include "fmdb/api/CFMThreadLimitSingle.h"
#include "fmdb/api/FMAutoTransaction.h"
#include "fmdb/api/SQLAPI.h"

// Internal to the library (not exported, not installed); the tests that drive its failure paths
// compile it in.
class FMDBConnectionGuard {
  public:
    // Any SAException from the pool calls other than getConn() passes to the caller.
    FMDBConnectionGuard(const char* file, int line);
    ~FMDBConnectionGuard();
    FMDBConnectionGuard(const FMDBConnectionGuard&) = delete;
    FMDBConnectionGuard& operator=(const FMDBConnectionGuard&) = delete;

    // 33000 when connection() can be used, 33002 otherwise.
    int result() const { return m_result; }
    bool ok() const { return m_result == kConnected; }

    // The guarded connection (borrowed); null unless ok().
    SAConnection* connection() const { return ok() ? m_connection.ptr() : nullptr; }

    // Makes the command of the guarded work (command type 0) on the connection, replacing any
    // earlier one. Only when ok().
    SACommand& command(const SAString& statement);

    static const int kConnected = QZFMAlarmDefineUtil::RESULT_SUCCESS;
    static const int kNoConnection = QZFMAlarmDefineUtil::RESULT_FAILURE;
    // What the guard passes to CDBMaintain::Init when no pool exists yet; the fault database
    // decides what it means (the stand-in: the pool's size, when the library opens it first).
    static const int kPoolSize = 5;

  private:
    // Declared in the reverse of the release order: members are destroyed last to first.
    kORTfmdb::CFMThreadLimitSingle m_threadLimit;
    std::unique_ptr<FMAutoTransaction> m_transaction;
    SAPooledConnection m_connection;
    std::unique_ptr<SACommand> m_command;
    int m_result;
};

#define FMDB_CONNECTION_GUARD(name) FMDBConnectionGuard name(__FILE__, __LINE__)

#endif
