// Every test binary runs with the fault database's harness installed (the statement journal, the
// fault plan and the server statement log: fmdb/harness/HarnessHooks.h), from before its first
// test, so that any test may plan faults and read the journal. Compiled into each test binary
// (an interface source of the support library): a static library's object that no one calls
// would not be linked.
#include "fmdb/harness/HarnessHooks.h"

namespace {

const bool g_harnessInstalled = [] {
    kORTfmdb::installHarness();
    return true;
}();

}  // namespace
