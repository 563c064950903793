#include "FMDBConnectionGuard.h"

#include "QZFMResultCodes.h"
#include "QZFMTrace.h"
#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"

FMDBConnectionGuard::FMDBConnectionGuard(const char* file, int line)
    : m_threadLimit(file, line), m_result(kNoConnection) {
    kORTfmdb::CDBMaintain* maintain = kORTfmdb::CDBMaintain::instance();
    if (maintain->GetDBPool() == nullptr && maintain->Init(kPoolSize) != qzfm::kSuccess33000) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "FMDB_CONNECTION_GUARD Get database connection fail!");
        return;
    }
    const int timeOut = maintain->getConnPoolTimeOut();
    m_transaction = std::make_unique<FMAutoTransaction>(maintain->GetDBPool(), timeOut);
    try {
        m_connection = m_transaction->getConn();
    } catch (const SAException& e) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "Get database connection throw SAException!");
        kORTfmdb::CFMDBTools::showDBErrMsg(e, QZFM_FIXED_TEXT("FMDB_CONNECTION_GUARD"));
        return;
    }
    if (static_cast<SAConnection*>(m_connection) == nullptr || !m_connection->isConnected()) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "Get database connection fail!");
        return;
    }
    m_result = kConnected;
}

FMDBConnectionGuard::~FMDBConnectionGuard() {
    // The members' own order would do the same; spelled out because the order matters: the
    // command borrows the connection, and the transaction gives the connection back only when
    // no handle on it is left.
    m_command.reset();
    m_connection = SAPooledConnection();
    m_transaction.reset();
}

SACommand& FMDBConnectionGuard::command(const SAString& statement) {
    m_command.reset();
    m_command = std::make_unique<SACommand>(connection(), statement, 0);
    return *m_command;
}
