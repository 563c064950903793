// StatementHooks: what a test or the tool may watch and steer on the way a call of the fault
// database takes, declared below every layer that calls it and installed from above:
//
//   enter(operation)       each named call ("ExecuteSQL", "getConn", "ServerCall", ...) as it
//                          starts: a planned fault may make it throw or fail
//   record(entry)          each statement text with its result (33000, 33002 or a planned code)
//   dryRun()               while true, statements that change the schema are recorded and not run
//   serverStatement(sql)   each text the PostgreSQL engine sends to its server
//
// The fault database itself holds no journal and no fault plan: harness/ implements these hooks
// with its StatementJournal, FaultPlan and ServerStatementLog (HarnessHooks.h), and a test binary
// or a tool command installs them. With none installed a call costs one atomic load, no fault is
// planned, nothing is recorded and nothing is a dry run.
//
//   installStatementHooks(&myHooks);   // not owned; must outlive its installation
//   ...
//   installStatementHooks(nullptr);    // none again
//
// A call in flight may still use the hooks it found, so hooks are replaced or removed only while
// no statement runs (between tests), or are never destroyed (the harness's).
//
// Results: the free functions in namespace hooks never fail, except that enter() passes the
// SAException of a planned throw; what an installed hook throws besides passes (std::bad_alloc).
#ifndef KORT_PLATFORM_FMDB_BASE_STATEMENTHOOKS_H
#define KORT_PLATFORM_FMDB_BASE_STATEMENTHOOKS_H

#include <string>

#include "fmdb/base/FmdbResult.h"

namespace kORTfmdb {

// What a call is to do, as planned for it.
struct PlannedFault {
    enum class Action {
        None,            // a normal call
        Throw,           // throw SAException (enter() throws it itself)
        Fail,            // fail without running: return `code`, false, no row, no connection
        CloseConnection  // getConn and the PostgreSQL server calls: the connection is closed
    };
    Action action = Action::None;
    int code = result::kFailure;
};

// One statement as it reached (or did not reach) the database.
struct JournalEntry {
    std::string operation;  // "ExecuteSQL", "SACommand", "CreateTable", "CreateIndex", "DropTable"
    std::string statement;  // the text as sent (or, for the three tools, as built)
    int result;
    bool executed;  // false: not run (dry run, or failed before it reached the engine)
};

class StatementHooks {
  public:
    virtual ~StatementHooks() = default;

    // Counts the call; throws SAException for a planned throw, else returns the planned fault.
    virtual PlannedFault enter(const char* operation) = 0;
    virtual void record(JournalEntry entry) = 0;
    virtual bool dryRun() const = 0;
    virtual void serverStatement(const char* sql) = 0;
};

// Installs `hooks` (null: none) for every thread, and returns the ones installed before.
StatementHooks* installStatementHooks(StatementHooks* hooks) noexcept;

// True for a statement whose first word is alter, create, drop or dump (any case): what a dry
// run keeps from the database.
bool changesSchema(const std::string& sql);

// What the fault database calls on its way; each does nothing without installed hooks.
namespace hooks {
PlannedFault enter(const char* operation);
void record(JournalEntry entry);
bool dryRun();
void serverStatement(const char* sql);
}  // namespace hooks

}  // namespace kORTfmdb

#endif
