// CheckRun: one run of `alarmdef check` without its output: the library started on the
// definition directory (its result is the verdict, its traces held back) while the linter
// reads the same files, then the linter's rules, giving the report to write. The tool and the
// benchmark share it.
#ifndef ALARMDEF_TOOL_LINT_CHECKRUN_H
#define ALARMDEF_TOOL_LINT_CHECKRUN_H

#include <string>
#include <vector>

#include "lint/CheckReport.h"
#include "trace/TraceCapture.h"

namespace alarmdef_lint {

struct CheckOutcome {
    CheckReport report;
    // The start-up's traces at the capture level and above, in order, to be passed on where
    // the user asked for traces.
    std::vector<kORTcommon::TraceRecord> traces;
};

// Starts the library on $KORT_ROOT (its result is the verdict; the summary of an accepted set
// is taken and everything cleaned up again: manager, main file, extension defaults) while the
// linter checks `definitionDir` on a second thread; every start-up trace at `captureLevel` and
// above is recorded instead of written. The report: diagnostics in file and position order
// (notes only `withNotes`), their counts and the summary.
CheckOutcome runCheck(const std::string& definitionDir, int captureLevel, bool withNotes);

}  // namespace alarmdef_lint

#endif
