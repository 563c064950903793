// CheckRun: one run of `alarmdef check` without its output: the library started on the
// definition directory (its result is the verdict, its traces held back), then the linter on
// the same files, giving the report to write. The tool and the benchmark share it.
#ifndef ALARMDEF_TOOL_LINT_CHECKRUN_H
#define ALARMDEF_TOOL_LINT_CHECKRUN_H

#include <string>
#include <vector>

#include "lint/CheckReport.h"
#include "trace/TraceCapture.h"

namespace alarmdef_lint {

struct LibraryVerdict {
    long result = 0;  // QZFMAlarmDefineModule::initialize
    bool accepted = false;
    CheckSummary summary;                         // of the installed manager, when accepted
    std::vector<kORTcommon::TraceRecord> traces;  // at captureLevel and above, in order
};

// Starts the library on $KORT_ROOT, takes the summary of an accepted set and cleans up again
// (manager, main file, extension defaults), with every trace at `captureLevel` and above
// recorded instead of written.
LibraryVerdict runLibrary(int captureLevel);

// Lints `definitionDir` and makes the report: the verdict's result, the diagnostics in file
// and position order (notes only `withNotes`), their counts and the summary.
CheckReport makeReport(const std::string& definitionDir, const LibraryVerdict& verdict,
                       bool withNotes);

}  // namespace alarmdef_lint

#endif
