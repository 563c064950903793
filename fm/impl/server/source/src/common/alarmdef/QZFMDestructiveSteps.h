// The steps of a reconciliation that may lose stored values, and leaving them to the operator.
// With QZFMSchemaChangeSettings::leaveDestructive() on, updateTable drops no column and makes
// no change that the fault database's classification (fmdb/product/SchemaChangeKind.h, the one
// the tool's plan and `table update` guard use) calls destructive, a narrowing for instance;
// additions and widenings go ahead. Services of two definition versions that reconcile one
// table during a rolling upgrade then no longer undo each other: the table keeps the columns
// either version needs, each as wide as the wider one wants, until the operator removes what
// the last version no longer has. Internal (not installed).
//
// Results: ok, or unavailable (no connection) / a database exception when the table's column
// types cannot be read (nothing is left out then, and the reconciliation stops). Each step left
// out is traced at level 3 and told to the listener of QZFMSchemaChangeSettings. std::bad_alloc
// passes.
#ifndef QZFM_ALARMDEF_QZFMDESTRUCTIVESTEPS_H
#define QZFM_ALARMDEF_QZFMDESTRUCTIVESTEPS_H

#include <string>
#include <vector>

#include "QZFMSchemaStatus.h"

struct QZFMAlarmFieldProp;

namespace qzfm {

// Takes out of `toDrop` every column and out of `toUpdate` every change of `table` on `client`
// that could lose a stored value.
SchemaStatus leaveToOperator(const std::string& table, int client,
                             std::vector<QZFMAlarmFieldProp*>& toDrop,
                             std::vector<QZFMAlarmFieldProp*>& toUpdate);

}  // namespace qzfm

#endif
