// `alarmdef check`: the definition linter. Starts the library on the definition directory (its
// result is the verdict), reads the files itself with positions, and reports each finding at
// the element or attribute responsible, as text, JSON or SARIF, then a summary of what the
// library made of the set. Exit 0 when accepted without an error, 1 on any error (a rejection
// included; with --strict also on a warning), 2 on a usage error.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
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

// The library's traces are held back while it starts, so that a valid set prints nothing but
// the summary. When the user asked for traces (-v or --trace-file) they are passed on to the
// trace client afterwards, unchanged: the trace file receives the start-up traces.
void passTracesOn(const std::vector<kORTcommon::TraceRecord>& traces) {
    const CommonOptions& common = commonOptions();
    if (!common.verbose && common.traceFile.empty()) return;
    kORTcommon::TraceClient* client = kORTcommon::TraceClient::instance();
    for (const kORTcommon::TraceRecord& record : traces)
        if (client->checkValid(record.level, record.module))
            client->trace(record.level, record.module, client->setBody("%s", record.body.c_str()));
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

    const int threshold = kORTcommon::TraceClient::instance()->level();
    const alarmdef_lint::CheckOutcome outcome =
        alarmdef_lint::runCheck(std::string(root) + "/common/alarm/conf",
                                std::min(threshold, LOWEST_CAPTURED_LEVEL), options.notes);
    passTracesOn(outcome.traces);
    alarmdef_lint::CheckReport report = outcome.report;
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
