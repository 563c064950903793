// `alarmdef check`: the definition linter. Runs the library's definition check on the
// definition directory (the start-up's own build: its verdict is the start-up's; with -v or
// --trace-file the library is started beside it for its traces), reads the files with
// positions, and reports each finding at the element or attribute responsible, as text, JSON
// or SARIF, then a summary of what the library made of the set. Exit 0 when accepted without an
// error, 1 on any error (a rejection included; with --strict also on a warning), 2 on a usage
// error.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ToolCommand.h"
#include "lint/CheckReport.h"
#include "lint/CheckRun.h"
#include "trace/TraceCapture.h"
#include "trace/TraceClient.h"

namespace alarmdef_tool {
namespace {

// The function guards trace at level 1; below 2 nothing of use to an author is traced.
const int LOWEST_CAPTURED_LEVEL = 2;

struct CheckOptions {
    std::string format = "text";
    bool strict = false;
    bool notes = false;
    std::string columns = "characters";
};

CheckOptions& checkOptions() {
    static CheckOptions options;
    return options;
}

// Whether the user asked for the library's traces (-v or --trace-file).
bool tracesWanted() {
    const CommonOptions& common = commonOptions();
    return common.verbose || !common.traceFile.empty();
}

// The start-up's traces are held back while it runs, so that the report comes out whole; they
// are passed on to the trace client afterwards, unchanged: the trace file receives the
// start-up traces.
void passTracesOn(const std::vector<kORTcommon::TraceRecord>& traces) {
    kORTcommon::TraceClient* client = kORTcommon::TraceClient::instance();
    for (const kORTcommon::TraceRecord& record : traces)
        if (client->checkValid(record.level, record.module))
            client->trace(record.level, record.module, client->setBody("%s", record.body.c_str()));
}

// The outcome is left to the process's exit, which gives its memory back at once: the
// findings (tens of thousands on a large set, each with texts of its own), the documents and
// the model the check read would else be freed piece by piece after the report is written,
// lengthening the wait for nothing. It stays reachable, so leak checkers count it as in use.
alarmdef_lint::CheckOutcome& keptUntilExit(alarmdef_lint::CheckOutcome outcome) {
    static alarmdef_lint::CheckOutcome* kept = nullptr;  // freed by a later check only
    delete kept;  // a second check in one process gives the first back, not leaks it
    kept = new alarmdef_lint::CheckOutcome(std::move(outcome));
    return *kept;
}

int runCheck() {
    const CheckOptions& options = checkOptions();
    const char* root = std::getenv("KORT_ROOT");
    if (root == nullptr || *root == '\0') {
        std::fprintf(stderr,
                     "alarmdef check: no definitions to check: give --root DIR or set "
                     "KORT_ROOT\n");
        return EXIT_USAGE;
    }

    alarmdef_lint::CheckSettings settings;
    settings.withNotes = options.notes;
    // Without traces to show, nothing is started: the library's check decides alone.
    settings.startUpTraces = tracesWanted();
    settings.traceLevel =
        std::min(kORTcommon::TraceClient::instance()->level(), LOWEST_CAPTURED_LEVEL);
    alarmdef_lint::CheckOutcome& outcome =
        keptUntilExit(alarmdef_lint::runCheck(std::string(root) + "/common/alarm/conf", settings));
    passTracesOn(outcome.traces);
    alarmdef_lint::CheckReport& report = outcome.report;
    if (options.columns == "bytes" && options.format != "sarif")
        alarmdef_lint::countColumnsInBytes(report);

    if (options.format == "json")
        alarmdef_lint::writeJson(stdout, report);
    else if (options.format == "sarif")
        alarmdef_lint::writeSarif(stdout, report, ALARMDEF_VERSION);
    else
        alarmdef_lint::writeText(stdout, report);

    const bool failed =
        !report.accepted || report.errors > 0 || (options.strict && report.warnings > 0);
    return failed ? EXIT_LIBRARY_FAILURE : EXIT_OK;
}

RunFunction setupCheck(CLI::App& command) {
    CheckOptions& options = checkOptions();
    command.add_option("--format", options.format, "Output form: text (default), json or sarif")
        ->check(CLI::IsMember({"text", "json", "sarif"}));
    command
        .add_option(
            "--columns", options.columns,
            "How columns count in text and JSON: characters (default) or bytes (as vim counts)")
        ->check(CLI::IsMember({"characters", "bytes"}));
    command.add_flag("--strict", options.strict, "Count warnings as errors");
    command.add_flag("--notes", options.notes, "Also show notes");
    return &runCheck;
}

const ToolCommandRegistrar registrar("check",
                                     "Lint the definition directory: located findings and a "
                                     "summary of what the library makes of it",
                                     &setupCheck);

}  // namespace
}  // namespace alarmdef_tool
