// The one road by which a statement reaches the engine, shared by SACommand::Execute and the
// CFMDBTools calls. It honours the dry-run switch, has the product rules decide the product
// statements (ProductStatement) and the engine carry the decision out, runs the statements the
// products share as plain SQL, refuses on an emulated product any text it does not recognise
// (on the default product that runs as plain SQL too), and records the text with its result
// through the statement hooks (the journal).
//
// Results: no codes. Both throw SAException on failure, journaled first with 33002; a dry-run
// schema change is journaled 33000 and not run, or 33002 (and thrown) when its check refuses it.
// Anything else `work` throws (std::bad_alloc) passes unjournaled.
#ifndef KORT_PLATFORM_FMDB_STATEMENTRUNNER_H
#define KORT_PLATFORM_FMDB_STATEMENTRUNNER_H

#include <functional>
#include <memory>
#include <string>

#include "fmdb/engine/DatabaseEngine.h"

namespace kORTfmdb {

// Returns the statement's rows, not yet read, when the text yields some; otherwise null after
// running it. Throws SAException on failure; the journal then holds result 33002.
std::unique_ptr<ResultRows> runStatement(EngineConnection& engine, const std::string& sql,
                                         const char* journalOperation, const BoundValues& values);

// Journals `sql` under `journalOperation` around `work`, the engine call that carries it out
// (for the statements the fault database writes itself), with the same dry run. Throws.
// In a dry run `dryRunCheck` (when given) stands in for `work`: it makes the checks that need
// no change, so that a statement sure to fail is journaled 33002 (not executed) and fails the
// dry run as it would fail the real one; runStatement checks a product statement so against
// the product's rules and the table as it is.
void runJournaled(const std::string& sql, const char* journalOperation,
                  const std::function<void()>& work,
                  const std::function<void()>& dryRunCheck = nullptr);

}  // namespace kORTfmdb

#endif
