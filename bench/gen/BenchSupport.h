// Shared set-up of the benchmark programs: quiet tracing, generated definition sets kept for
// the whole run, the thread count of the scaling benchmarks, and the pugixml floor that the
// start-up build is compared with.
#ifndef ALARMDEF_BENCH_GEN_BENCHSUPPORT_H
#define ALARMDEF_BENCH_GEN_BENCHSUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "gen/DefinitionSetGenerator.h"
#include "gen/XmlFloor.h"

namespace alarmdef_bench {

// Raises the trace threshold above every level, so that tracing costs one check per message.
void quietTrace();

// The set written for `shape`, generated on first use under a temporary root that lives until
// the program exits. Aborts the program when it cannot be written.
const DefinitionSet& cachedSet(const DefinitionSetShape& shape);

// Points the library at `set`: sets KORT_ROOT and closes the main definition file, so that the
// next build opens the new one.
void useSet(const DefinitionSet& set);

// The shape of the start-up benchmarks: `mainFields` main-file fields and eight module files
// of mainFields / 25 fields each (2,000 for 50,000).
DefinitionSetShape startupShape(int mainFields);

// Writes `text` to the file `path` as it is.
void writeAll(const std::string& path, const std::string& text);

// The root of a copy of `set` whose main file is one line with a misspelt attribute in every
// field (a finding each, all on one line), made once per set for the program.
const std::string& findingsRoot(const DefinitionSet& set);

// T of the scaling goals: min(8, cores).
int scalingThreads();

}  // namespace alarmdef_bench

#endif
