// FaultPlan: makes chosen calls of the fault database fail, so that every failure path of its
// callers can be driven against the real engine (tests and the command-line tool). The fault
// database asks it through its hooks (base/StatementHooks.h) once the harness is installed
// (HarnessHooks.h); a plan of a process without them plans nothing.
//
// Operations are named "ExecuteSQL", "IsTableExist", "isColumnExist", "IsIndexExist",
// "CreateTable", "DropTable", "CreateIndex", "getConn", "Execute" (SACommand), "FetchNext",
// "getFieldNameFromDB" and "Init". Calls are counted per operation from the last clear(); a
// planned fault hits the n-th call (1-based), and with `repeat` every later call too.
// Actions:
//   Throw            the call throws SAException ("fault plan: <op> call <n>")
//   Fail             the call fails without running: it returns `code`; calls returning bool
//                    return false; FetchNext reports no row; getConn returns an empty
//                    connection
//   CloseConnection  getConn only: it returns a connection that is already closed
// Text form (parse): "op:n[+]:throw", "op:n[+]:fail[=code]", "op:n[+]:closed", several
// joined by ','; '+' means repeat.
//
// Results: parse() a bool with the reason; enter() throws SAException for a planned throw; the
// rest cannot fail.
#ifndef KORT_PLATFORM_FMDB_FAULTPLAN_H
#define KORT_PLATFORM_FMDB_FAULTPLAN_H

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fmdb/base/FmdbResult.h"
#include "fmdb/base/StatementHooks.h"

namespace kORTfmdb {

class FaultPlan {
  public:
    using Action = PlannedFault::Action;
    using Fault = PlannedFault;

    static FaultPlan& instance();

    FaultPlan(const FaultPlan&) = delete;
    FaultPlan& operator=(const FaultPlan&) = delete;

    void add(const std::string& operation, int nth, Action action, int code = result::kFailure,
             bool repeat = false);
    void throwOn(const std::string& operation, int nth) { add(operation, nth, Action::Throw); }
    void failOn(const std::string& operation, int nth, int code = result::kFailure) {
        add(operation, nth, Action::Fail, code);
    }
    // Adds the faults of a text plan; false (and nothing added) when it does not parse.
    bool parse(const std::string& text, std::string* error);
    // Forgets every planned fault and every call count.
    void clear();
    int calls(const std::string& operation) const;

    // Called at the start of each named operation: counts the call, throws SAException for a
    // planned Throw, and otherwise returns the planned fault (action None for a normal call).
    Fault enter(const char* operation);

  private:
    FaultPlan() = default;

    struct Entry {
        std::string operation;
        int nth;
        Action action;
        int code;
        bool repeat;
    };

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    std::map<std::string, int> m_calls;
};

}  // namespace kORTfmdb

#endif
