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

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "ToolCommand.h"
#include "almrecord/AlmRecord.h"
#include "lint/CheckReport.h"
#include "lint/DefinitionLinter.h"
#include "trace/TraceCapture.h"
#include "trace/TraceClient.h"

namespace alarmdef_tool {
namespace {

const long RESULT_OK = 33000;
// The function guards trace at level 1; below 2 nothing of use to an author is traced.
const int LOWEST_CAPTURED_LEVEL = 2;

struct CheckOptions {
    std::string format = "text";
    bool strict = false;
    bool notes = false;
};

CheckOptions& checkOptions() {
    static CheckOptions options;
    return options;
}

alarmdef_lint::CheckSummary summarise(QZFMAlarmFieldPropManager& manager) {
    alarmdef_lint::CheckSummary summary;
    manager.getMsgAllMduNames(summary.moduleFiles);
    QZFMAlarmFieldPropManager::PropMap moduleFields;
    manager.popMsgPropMap(moduleFields);
    summary.fields = manager.getPropCount();
    summary.moduleFields = static_cast<long>(moduleFields.size());

    const kORTfm::QZFMIntSeqSeqMetadata& intLayout = kORTfm::AlmRecord_t::intExtMetadata;
    const kORTfm::QZFMStrSeqSeqMetadata& strLayout = kORTfm::AlmRecord_t::strExtMetadata;
    for (unsigned g = 0; g < intLayout.groupCount(); ++g)
        summary.intExtCounts.push_back(intLayout.paramCount(g));
    for (unsigned g = 0; g < strLayout.groupCount(); ++g) {
        summary.strExtCounts.push_back(strLayout.paramCount(g));
        std::vector<unsigned> lengths;
        for (unsigned i = 0; i < strLayout.paramCount(g); ++i)
            lengths.push_back(strLayout.maxLength(g, i));
        summary.strExtMaxLengths.push_back(std::move(lengths));
    }
    summary.locationLimit = manager.getAlmLocInfoLimit();
    summary.additionalTextLimit = QZFMAlarmFieldPropManager::getAlmAppendInfoLimit();
    return summary;
}

// Starts the library on the set (its result is the verdict), takes the summary of an accepted
// set and cleans up again, with the library's traces held back so that a valid set prints
// nothing but the summary. When the user asked for traces (-v or --trace-file) they are passed
// on to the trace client afterwards, unchanged: the trace file receives the start-up traces.
void runLibrary(alarmdef_lint::CheckReport& report, std::vector<kORTcommon::TraceRecord>& traces) {
    kORTcommon::TraceClient* client = kORTcommon::TraceClient::instance();
    {
        kORTcommon::TraceCapture capture(std::min(client->level(), LOWEST_CAPTURED_LEVEL));
        report.result = QZFMAlarmDefineModule::initialize();
        report.accepted = report.result == RESULT_OK;
        if (report.accepted) report.summary = summarise(*QZFMAlarmFieldPropManager::instance());
        QZFMAlarmDefineModule::cleanup();
        QZFMAlarmFieldPropManagerFactory::CleanCfg();
        kORTfm::CExtParaHolder::destroy();
        traces = capture.records();
    }
    const CommonOptions& common = commonOptions();
    if (!common.verbose && common.traceFile.empty()) return;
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

    alarmdef_lint::CheckReport report;
    report.definitionDir = std::string(root) + "/common/alarm/conf";
    std::vector<kORTcommon::TraceRecord> traces;
    runLibrary(report, traces);

    alarmdef_lint::DefinitionLinter linter(report.definitionDir);
    linter.run();
    if (!report.accepted) linter.explainRejection(traces);
    alarmdef_lint::DiagnosticList diagnostics = linter.diagnostics();
    diagnostics.sortByPlace(linter.fileNames());
    for (const alarmdef_lint::Diagnostic& d : diagnostics.items()) {
        if (d.severity == alarmdef_lint::Severity::Note && !options.notes) continue;
        report.diagnostics.push_back(d);
    }
    report.errors = diagnostics.count(alarmdef_lint::Severity::Error);
    report.warnings = diagnostics.count(alarmdef_lint::Severity::Warning);
    report.notes = options.notes ? diagnostics.count(alarmdef_lint::Severity::Note) : 0;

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
