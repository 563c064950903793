// HarnessHooks: the statement journal (with its dry run), the fault plan and the server statement
// log as the fault database's hooks (base/StatementHooks.h). A test binary installs them before
// its first test (tests/support does so for every one), the tool for a command that records its
// statements (StatementRecording); a process that installs nothing runs every statement as it
// is, with nothing journaled and no fault planned.
//
// Results: installHarness() cannot fail; installing twice is installing once.
#ifndef KORT_PLATFORM_FMDB_HARNESS_HARNESSHOOKS_H
#define KORT_PLATFORM_FMDB_HARNESS_HARNESSHOOKS_H

namespace kORTfmdb {

void installHarness();

}  // namespace kORTfmdb

#endif
