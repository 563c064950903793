// CheckRun: one run of `alarmdef check` without its output: the library's definition check
// (its verdict is the start-up's, its build the start-up's build) and the linter's rules on the
// definition directory, giving the report to write. The tool and the benchmark share it.
#ifndef ALARMDEF_TOOL_LINT_CHECKRUN_H
#define ALARMDEF_TOOL_LINT_CHECKRUN_H

#include <memory>
#include <string>
#include <vector>

#include "lint/CheckReport.h"
#include "trace/TraceCapture.h"

namespace alarmdef_lint {

class DefinitionLinter;

struct CheckSettings {
    bool withNotes = false;  // notes are reported too
    // The start-up's own traces are wanted (-v, --trace-file): the library is then started on
    // $KORT_ROOT beside the check (and cleaned up again), its traces at `traceLevel` and above
    // recorded instead of written. Without, nothing is started: the check's build is the one a
    // start-up runs, so the verdict and summary are the same.
    bool startUpTraces = false;
    int traceLevel = 2;
};

struct CheckOutcome {
    CheckOutcome();
    ~CheckOutcome();
    CheckOutcome(CheckOutcome&&) noexcept;
    CheckOutcome& operator=(CheckOutcome&&) noexcept;

    CheckReport report;
    // With startUpTraces: the start-up's traces, in order, to be passed on where the user
    // asked for them.
    std::vector<kORTcommon::TraceRecord> traces;
    // What the check read and built (the documents, the linter's model of each file), given
    // back with the outcome rather than before it is returned: a process that writes the
    // report and exits may leave all of it to its exit (the tool does).
    std::unique_ptr<DefinitionLinter> readFiles;
};

// Checks `definitionDir`. The report: diagnostics in file and position order (notes only
// withNotes), their counts, the verdict and, for an accepted set, the summary.
CheckOutcome runCheck(const std::string& definitionDir, const CheckSettings& settings);

}  // namespace alarmdef_lint

#endif
