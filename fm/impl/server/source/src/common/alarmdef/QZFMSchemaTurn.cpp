/*
 * The constructor decides everything: a dry run counts as a turn without any lock, otherwise a
 * SchemaLock is constructed and owned until destruction. An SAException ends in a trace and
 * taken() false, so a caller must ask taken() before it changes the table.
 */
#include "QZFMSchemaTurn.h"

#include "QZFMSchemaChangeSettings.h"
#include "QZFMTrace.h"
#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/SQLAPI.h"
#include "fmdb/harness/StatementJournal.h"

QZFMSchemaTurn::QZFMSchemaTurn(const char* operation, const std::string& table) {
    if (kORTfmdb::StatementJournal::instance().dryRun()) {
        m_taken = true;
        return;
    }
    kORTfmdb::SchemaLockWait wait;
    wait.limit = QZFMSchemaChangeSettings::lockWait();
    wait.onWait = [operation](const std::string& lockedTable, const std::string& holder) {
        QZFM_TRACE(QZFM_LEVEL_DETAIL,
                   "QZFMAlarmFieldDBInterface::%s, waiting for the schema lock of %s held by %s",
                   operation, lockedTable.c_str(), holder.c_str());
    };
    try {
        m_lock = std::make_unique<kORTfmdb::SchemaLock>(
            kORTfmdb::CDBMaintain::instance()->databasePath(), table, wait);
        // Reached only when the lock's constructor returned; a throw skips it and leaves the
        // member at its initial false.
        m_taken = true;
    } catch (const SAException& e) {
        QZFM_TRACE(QZFM_LEVEL_ERROR, "QZFMAlarmFieldDBInterface::%s, schema lock of %s: %s",
                   operation, table.c_str(), e.ErrText().c_str());
    }
}

QZFMSchemaTurn::~QZFMSchemaTurn() = default;
