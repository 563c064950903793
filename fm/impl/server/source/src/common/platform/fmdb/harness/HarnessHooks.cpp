/*
 * Connects the statement hooks to the fault plan, the statement journal and the server statement
 * log. Harness keeps no state of its own: each override passes its call on to them.
 */
#include "fmdb/harness/HarnessHooks.h"

#include <utility>

#include "fmdb/base/StatementHooks.h"
#include "fmdb/harness/FaultPlan.h"
#include "fmdb/harness/ServerStatementLog.h"
#include "fmdb/harness/StatementJournal.h"

namespace kORTfmdb {

namespace {

class Harness final : public StatementHooks {
  public:
    PlannedFault enter(const char* operation) override {
        return FaultPlan::instance().enter(operation);
    }
    void record(JournalEntry entry) override {
        StatementJournal::instance().record(std::move(entry));
    }
    bool dryRun() const override { return StatementJournal::instance().dryRun(); }
    void serverStatement(const char* sql) override { noteServerStatement(sql); }
};

}  // namespace

void installHarness() {
    // Made on the first call only, so a repeated call installs the same object again.
    static Harness* harness = new Harness();  // process lifetime: statements may run at exit
    installStatementHooks(harness);
}

}  // namespace kORTfmdb
