// The steps of a reconciliation that may lose stored values, and leaving them to the operator.
// With QZFMSchemaChangeSettings::leaveDestructive() on, updateTable drops no column and makes
// no change that could lose a stored value; additions and widenings go ahead. Services of two
// definition versions that reconcile one table during a rolling upgrade then no longer undo
// each other: the table keeps the columns either version needs, each as wide as the wider one
// wants, until the operator removes what the last version no longer has. Internal (not
// installed).
//
// What could lose a value is decided from the columns as the reconciliation read them (under
// its schema turn) and the column the change would make: a change keeps every value only when
// it stays an integer column no narrower or a text column no shorter (SQL Server reporting a
// text column's size in bytes, four per character); any other change (a narrowing, another
// kind of column, a column type the library cannot tell) is left. Each step left out is
// traced at level 3 and told to the listener of QZFMSchemaChangeSettings. Nothing fails (but
// std::bad_alloc).
#ifndef QZFM_ALARMDEF_QZFMDESTRUCTIVESTEPS_H
#define QZFM_ALARMDEF_QZFMDESTRUCTIVESTEPS_H

#include <string>
#include <vector>

#include "fmdb/api/SQLAPI.h"

struct QZFMAlarmFieldProp;

namespace qzfm {

// Takes out of `toDrop` every column and out of `toUpdate` every change of `table` (whose
// columns are `columns`) on `client` that could lose a stored value.
void leaveToOperator(const std::string& table, int client, const std::vector<SAColumn>& columns,
                     std::vector<QZFMAlarmFieldProp*>& toDrop,
                     std::vector<QZFMAlarmFieldProp*>& toUpdate);

}  // namespace qzfm

#endif
