// TablePlan: what `table create` or `table update` would send to the fault database for one
// alarm log table, each schema statement classified by what it does to the stored rows
// (fmdb/product/SchemaChangeKind.h), without changing anything. The library runs in a dry run: the
// schema statements are journalled instead of run, while the reads that decide them still run, so
// the plan is the one the library would carry out on this database now.
//
// The plan runs on the fault database as configured (CDBMaintain: path and client type) and
// leaves the statement journal empty and the dry-run switch as it found it.
#ifndef ALARMDEF_TOOL_TABLEPLAN_H
#define ALARMDEF_TOOL_TABLEPLAN_H

#include <optional>
#include <string>
#include <vector>

#include "QZFMAlarmFieldLog.h"
#include "fmdb/harness/ToolInterface.h"

namespace alarmdef_tool {

// The classification is the fault database's, shared with the library.
using kORTfmdb::ClassifiedStatement;
using kORTfmdb::classifySchemaStatement;
using kORTfmdb::ColumnType;
using kORTfmdb::ColumnTypes;
using kORTfmdb::declaredColumnType;
using kORTfmdb::SchemaChangeKind;
using kORTfmdb::schemaChangeKindName;
using kORTfmdb::upperCase;
using kORTfmdb::valueFits;

struct PlannedStatement {
    std::string statement;
    SchemaChangeKind kind;
    // Destructive statements of a plan with row counts: the rows holding a value the statement
    // would lose (a non-null value of a dropped column, a value the changed type cannot hold).
    std::optional<long long> rowsWithValues;
};

struct TablePlan {
    std::string table;
    int clientType = 0;
    long result = 0;  // the library's result; 0: the plan is complete
    std::vector<PlannedStatement> statements;

    bool ok() const { return result == 0; }
    size_t count(SchemaChangeKind kind) const;
    bool destructive() const { return count(SchemaChangeKind::Destructive) > 0; }
};

// The statements that create the table from `log` (its indexes included).
TablePlan planTableCreate(QZFMAlarmFieldLog* log, bool generatedIndexNames);

// The statements that bring the existing table to `log`, every destructive one included (the
// library's leaveDestructive setting is turned off for the tool's process). countRows: destructive
// statements count the rows whose values they would lose. Throws SAException when a count fails.
TablePlan planTableUpdate(QZFMAlarmFieldLog* log, bool countRows);

}  // namespace alarmdef_tool

#endif
