// QZFMSchemaTurn: the turn of one schema operation of the library on one table. While it lives
// the operation holds the table's schema lock, waiting for another holder at most as long as
// QZFMSchemaChangeSettings::lockWait() says, with a level 2 trace of who holds it when it has
// to wait. The lock is the platform's, among every client of the database, when the platform
// interface offers one (QZFMPlatformEnv::lockSchema; it also knows when nothing is changed, a
// dry run, and no turn is needed); otherwise the library's own among the threads of this
// process (re-entrant, table names compared without letter case), and services in other
// processes must take turns by other means. Internal (not installed).
//
// Results: taken() false when the lock could not be had (a level 5 trace says why); the
// operation then fails and changes nothing. Nothing throws (but std::bad_alloc).
#ifndef QZFM_ALARMDEF_QZFMSCHEMATURN_H
#define QZFM_ALARMDEF_QZFMSCHEMATURN_H

#include <memory>
#include <string>

#include "QZFMPlatformEnv.h"

class QZFMSchemaTurn {
  public:
    // `operation` names the operation in the traces (createTable, updateTable, dropTable).
    QZFMSchemaTurn(const char* operation, const std::string& table);
    ~QZFMSchemaTurn();
    QZFMSchemaTurn(const QZFMSchemaTurn&) = delete;
    QZFMSchemaTurn& operator=(const QZFMSchemaTurn&) = delete;

    bool taken() const { return m_lock != nullptr; }

  private:
    std::unique_ptr<QZFMPlatformEnv::Scope> m_lock;
};

#endif
