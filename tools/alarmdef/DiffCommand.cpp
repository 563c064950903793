// `alarmdef diff --from OLD_ROOT [--root NEW_ROOT] [--live FILE] [--format text|json]`: what a
// live reload from the definitions of OLD_ROOT to those of NEW_ROOT (else KORT_ROOT) would do,
// without a running service - the library's own build and compatibility check
// (QZFMDefinitionComparison) - and, in text form, per table the column changes `table plan
// --from` would list. With --live, FILE is the slot history a service running OLD_ROOT's
// definitions wrote (QZFMAlarmDefineModule::liveSlotHistory), and the verdict is that
// service's: a slot a field removed by an earlier reload held stays that field's. Exit 0 when
// the change is compatible, 1 when it is not (an invalid set included), 2 on a usage error or
// a --live file that cannot be read or used.
//
// JSON: {"compatible", "added": [{"field"}], "removed": [{"field"}], "changed": [{"field",
// "what": [attribute names]}], "reasons": [{"file", "line", "field", "message"}], "hash":
// {"from", "to"}}, the hashes as 16 hexadecimal digits and a line not known as null.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "QZFMAlarmDefineUtil.h"
#include "QZFMDefinitionComparison.h"
#include "QZFMReloadReport.h"
#include "TablePlan.h"
#include "TablePlanCommand.h"
#include "ToolCommand.h"
#include "fmdb/harness/ToolInterface.h"

namespace alarmdef_tool {
namespace {

using json = nlohmann::ordered_json;

struct DiffOptions {
    std::string fromRoot;
    std::string liveFile;  // empty: compare the two directories alone
    std::string format = "text";
};

DiffOptions& options() {
    static DiffOptions opts;
    return opts;
}

std::string hex(uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

json reportJson(const QZFMReloadReport& report, uint64_t fromHash) {
    json added = json::array(), removed = json::array(), changed = json::array();
    for (const std::string& field : report.added) added.push_back({{"field", field}});
    for (const std::string& field : report.removed) removed.push_back({{"field", field}});
    for (const QZFMReloadFieldChange& change : report.changed)
        changed.push_back({{"field", change.field}, {"what", change.what}});
    json reasons = json::array();
    for (const QZFMReloadReason& reason : report.reasons)
        reasons.push_back({{"file", reason.file},
                           {"line", reason.line > 0 ? json(reason.line) : json(nullptr)},
                           {"field", reason.field},
                           {"message", reason.message}});
    return json{{"compatible", report.result == QZFMAlarmDefineUtil::RESULT_SUCCESS},
                {"added", added},
                {"removed", removed},
                {"changed", changed},
                {"reasons", reasons},
                {"hash", {{"from", hex(fromHash)}, {"to", hex(report.contentHash)}}}};
}

void printList(const char* label, const std::vector<std::string>& names) {
    std::string line;
    for (const std::string& name : names) line += (line.empty() ? "" : ", ") + name;
    std::printf("%s: %s\n", label, line.empty() ? "none" : line.c_str());
}

void printReport(const QZFMReloadReport& report, uint64_t fromHash) {
    const bool compatible = report.result == QZFMAlarmDefineUtil::RESULT_SUCCESS;
    std::printf("compatible: %s\n", compatible ? "yes" : "no");
    printList("added", report.added);
    printList("removed", report.removed);
    std::vector<std::string> changed;
    for (const QZFMReloadFieldChange& change : report.changed) {
        std::string what;
        for (const std::string& attribute : change.what)
            what += (what.empty() ? "" : ", ") + attribute;
        changed.push_back(change.field + " (" + what + ")");
    }
    printList("changed", changed);
    for (const QZFMReloadReason& reason : report.reasons) {
        std::string place = reason.file.empty() ? "(definitions)" : reason.file;
        if (reason.line > 0) place += ":" + std::to_string(reason.line);
        if (!reason.field.empty()) place += ": " + reason.field;
        std::printf("refused: %s: %s\n", place.c_str(), reason.message.c_str());
    }
    std::printf("hash: %s -> %s\n", hex(fromHash).c_str(), hex(report.contentHash).c_str());
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
        if (n == name) return true;
    return false;
}

// Per table of the new definitions, the statements that bring a table made from the old ones
// to them (or create it, when the old ones have none), on a scratch database of the client
// type in use; a table only the old definitions have is named.
void printTablePlans(const std::string& fromRoot, const std::string& toRoot) {
    std::vector<std::string> oldTables, newTables;
    QZFMDefinitionComparison::tableNames(fromRoot, oldTables);
    QZFMDefinitionComparison::tableNames(toRoot, newTables);
    for (const std::string& table : newTables) {
        PlanRequest request;
        request.table = table;
        request.anyTable = true;
        if (contains(oldTables, table)) request.fromRoot = fromRoot;
        std::vector<TablePlan> plans;
        std::printf("\n");
        try {
            if (planOnScratch(request, kORTfmdb::clientType(), plans) != EXIT_OK) {
                std::printf("table %s: no plan (see above)\n", table.c_str());
                continue;
            }
        } catch (const SAException& e) {
            std::printf("table %s: no plan: %s\n", table.c_str(), e.ErrText().c_str());
            continue;
        }
        for (const TablePlan& plan : plans) printTablePlan(plan);
    }
    for (const std::string& table : oldTables) {
        if (!contains(newTables, table))
            std::printf("\ntable %s: no longer defined (the library drops no table)\n",
                        table.c_str());
    }
}

bool readWholeFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return false;
    text = content.str();
    return true;
}

int runDiff() {
    const DiffOptions& opts = options();
    if (opts.format != "text" && opts.format != "json") {
        std::fprintf(stderr, "alarmdef diff: unknown format %s (text or json)\n",
                     opts.format.c_str());
        return EXIT_USAGE;
    }
    const char* root = std::getenv("KORT_ROOT");  // --root, set before the run, or the caller's
    if (root == nullptr || *root == '\0') {
        std::fprintf(stderr,
                     "alarmdef diff: no definitions to compare with: give --root or set "
                     "KORT_ROOT\n");
        return EXIT_USAGE;
    }
    const std::string toRoot = root;
    QZFMReloadReport report;
    uint64_t fromHash = 0;
    long result = 0;
    if (opts.liveFile.empty()) {
        result = QZFMDefinitionComparison::compare(opts.fromRoot, toRoot, report, fromHash);
    } else {
        std::string history;
        if (!readWholeFile(opts.liveFile, history)) {
            std::fprintf(stderr, "alarmdef diff: cannot read --live %s: %s\n",
                         opts.liveFile.c_str(), std::strerror(errno));
            return EXIT_USAGE;
        }
        result =
            QZFMDefinitionComparison::compare(opts.fromRoot, toRoot, history, report, fromHash);
        if (result != QZFMAlarmDefineUtil::RESULT_SUCCESS &&
            result != QZFMAlarmDefineUtil::RESULT_FAILURE) {
            std::fprintf(
                stderr, "alarmdef diff: --live %s: %s\n", opts.liveFile.c_str(),
                report.reasons.empty() ? "cannot be used" : report.reasons.front().message.c_str());
            return EXIT_USAGE;
        }
    }
    if (opts.format == "json") {
        std::printf("%s\n", reportJson(report, fromHash)
                                .dump(2, ' ', false, json::error_handler_t::replace)
                                .c_str());
    } else {
        printReport(report, fromHash);
        printTablePlans(opts.fromRoot, toRoot);
    }
    return result == QZFMAlarmDefineUtil::RESULT_SUCCESS ? EXIT_OK : EXIT_LIBRARY_FAILURE;
}

RunFunction setupDiff(CLI::App& command) {
    DiffOptions& opts = options();
    command.add_option("--from", opts.fromRoot, "Installation root of the definitions before")
        ->required();
    command.add_option("--live", opts.liveFile,
                       "Slot history a service running the definitions before wrote");
    command.add_option("--format", opts.format, "text (default) or json");
    return &runDiff;
}

const ToolCommandRegistrar registrar("diff", "What a live reload from other definitions would do",
                                     &setupDiff);

}  // namespace
}  // namespace alarmdef_tool
