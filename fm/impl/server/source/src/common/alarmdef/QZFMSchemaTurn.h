// QZFMSchemaTurn: the turn of one schema operation of the library on one table. While it lives
// the operation holds the table's schema lock (kORTfmdb::SchemaLock), waiting for another
// holder at most as long as QZFMSchemaChangeSettings::lockWait() says, with a level 2 trace of
// who holds it when it has to wait. A dry run (the fault database journals the schema changes
// instead of making them) changes nothing and takes no turn. Internal (not installed).
//
// Results: taken() false when the lock could not be had (a level 5 trace says why); the
// operation then fails and changes nothing. Nothing throws (but std::bad_alloc).
#ifndef QZFM_ALARMDEF_QZFMSCHEMATURN_H
#define QZFM_ALARMDEF_QZFMSCHEMATURN_H

#include <memory>
#include <string>

#include "fmdb/api/SchemaLock.h"

class QZFMSchemaTurn {
  public:
    // `operation` names the operation in the traces (createTable, updateTable, dropTable).
    QZFMSchemaTurn(const char* operation, const std::string& table);
    ~QZFMSchemaTurn();
    QZFMSchemaTurn(const QZFMSchemaTurn&) = delete;
    QZFMSchemaTurn& operator=(const QZFMSchemaTurn&) = delete;

    bool taken() const { return m_taken; }

  private:
    std::unique_ptr<kORTfmdb::SchemaLock> m_lock;
    bool m_taken = false;
};

#endif
