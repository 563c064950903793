// `alarmdef table plan` and the guard of `alarmdef table update`: what a create or an update
// would do to a table, shown before anything changes (TablePlan.h).
//
//   table plan TABLE --root NEW [--client-type N|all]   the statements that create the table,
//                                                       on a scratch database
//   table plan TABLE --root NEW --from OLD_ROOT         the statements that bring a table made
//                                                       from OLD_ROOT to NEW, on a scratch
//                                                       database
//   table plan TABLE --root NEW --db FILE               against the user's database (its table,
//                                                       or its create when it has none), which
//                                                       is only read; destructive statements
//                                                       count the rows holding values they
//                                                       would lose
//
// A scratch database is a fresh file in a temporary directory of its own, removed afterwards:
// no file of the user's is touched. `all` plans for the four wordings side by side (client
// types 2, 3, 8 and the default, 0).
#ifndef ALARMDEF_TOOL_TABLEPLANCOMMAND_H
#define ALARMDEF_TOOL_TABLEPLANCOMMAND_H

#include <string>
#include <vector>

#include "DatabaseOptions.h"
#include "QZFMAlarmFieldLog.h"
#include "TablePlan.h"

namespace alarmdef_tool {

struct PlanRequest {
    std::string table;
    std::string fromRoot;      // --from; empty: plan the create
    DatabaseOptions database;  // --db and --client-type (a number, a product name or "all")
    bool anyTable = false;
    bool generatedIndexNames = false;
    bool asJson = false;
};

// Prints the plan; the exit code (0, 1 when a plan is incomplete or fails, 2 on a usage error).
int runTablePlan(const PlanRequest& request);

// Appends to `plans` the plan of `request` on a scratch database of `clientType`: the create,
// or with request.fromRoot the update of a table the old definitions made. The exit code (0, or
// 1 after a message on stderr when the definitions give no table); SAException passes through.
int planOnScratch(const PlanRequest& request, int clientType, std::vector<TablePlan>& plans);

// Prints one plan as `table plan` does: a heading, then each statement with its kind.
void printTablePlan(const TablePlan& plan);

// For `table update` without --allow-destructive, before it changes anything: true when the
// update may run; false, after printing the destructive statements and the rows whose values
// they would lose (or why the plan could not be made), when it must not.
bool updateMayRun(QZFMAlarmFieldLog* log, bool asJson);

}  // namespace alarmdef_tool

#endif
