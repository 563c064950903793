// `alarmdef check`: the definition linter. Starts the library on the definition directory,
// prints every finding the library traced while building the field manager, then a summary
// of what was accepted: the fields, the module files, the published extension layout with the
// text lengths, and the length limits. Exit 0 when the definitions were accepted, 1 otherwise.
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "ToolCommand.h"
#include "almrecord/AlmRecord.h"
#include "trace/TraceCapture.h"
#include "trace/TraceClient.h"

namespace alarmdef_tool {
namespace {

const long RESULT_OK = 33000;

// Findings are the messages at the trace level in force (3, or 2 with -v); the function
// guards' level 1 lines are never findings.
long initializeCapturingFindings(std::vector<kORTcommon::TraceRecord>& findings) {
    int level = kORTcommon::TraceClient::instance()->level();
    kORTcommon::TraceCapture capture(level < 2 ? 2 : level);
    long result = QZFMAlarmDefineModule::initialize();
    findings = capture.records();
    return result;
}

// Each distinct finding once, in order of first appearance, with how often it occurred: the
// reader reports every absent optional attribute, which would otherwise bury the rest.
void printFindings(const std::vector<kORTcommon::TraceRecord>& findings) {
    std::vector<std::pair<const kORTcommon::TraceRecord*, size_t>> distinct;
    std::map<std::pair<int, std::string>, size_t> position;
    for (const kORTcommon::TraceRecord& finding : findings) {
        auto inserted =
            position.emplace(std::make_pair(finding.level, finding.body), distinct.size());
        if (inserted.second)
            distinct.emplace_back(&finding, 1);
        else
            ++distinct[inserted.first->second].second;
    }
    std::printf("findings: %zu (%zu distinct)\n", findings.size(), distinct.size());
    for (const auto& entry : distinct) {
        if (entry.second == 1)
            std::printf("  [%d] %s\n", entry.first->level, entry.first->body.c_str());
        else
            std::printf("  [%d] %s (x%zu)\n", entry.first->level, entry.first->body.c_str(),
                        entry.second);
    }
}

void printLayoutRow(const char* kind, unsigned group, unsigned params, const std::string& lengths) {
    std::printf("  %-7s %5u %10u  %s\n", kind, group, params, lengths.c_str());
}

void printSummary(QZFMAlarmFieldPropManager& manager) {
    std::vector<std::string> moduleFiles;
    manager.getMsgAllMduNames(moduleFiles);
    QZFMAlarmFieldPropManager::PropMap moduleFields;
    manager.popMsgPropMap(moduleFields);

    std::printf("fields: %ld (%zu from module files)\n", manager.getPropCount(),
                moduleFields.size());
    std::printf("module files: %zu\n", moduleFiles.size());
    for (const std::string& name : moduleFiles) std::printf("  %s\n", name.c_str());

    const kORTfm::QZFMIntSeqSeqMetadata& intLayout = kORTfm::AlmRecord_t::intExtMetadata;
    const kORTfm::QZFMStrSeqSeqMetadata& strLayout = kORTfm::AlmRecord_t::strExtMetadata;
    std::printf("layout: %u IntExt groups, %u StrExt groups\n", intLayout.groupCount(),
                strLayout.groupCount());
    std::printf("  %-7s %5s %10s  %s\n", "kind", "group", "parameters", "text max lengths");
    for (unsigned g = 0; g < intLayout.groupCount(); ++g)
        printLayoutRow("IntExt", g, intLayout.paramCount(g), "");
    for (unsigned g = 0; g < strLayout.groupCount(); ++g) {
        std::string lengths;
        for (unsigned i = 0; i < strLayout.paramCount(g); ++i)
            lengths += (i == 0 ? "" : " ") + std::to_string(strLayout.maxLength(g, i));
        printLayoutRow("StrExt", g, strLayout.paramCount(g), lengths);
    }
    std::printf("limits: location %ld, additional text %ld\n", manager.getAlmLocInfoLimit(),
                QZFMAlarmFieldPropManager::getAlmAppendInfoLimit());
}

int runCheck() {
    std::vector<kORTcommon::TraceRecord> findings;
    const long result = initializeCapturingFindings(findings);
    printFindings(findings);
    if (result == RESULT_OK) printSummary(*QZFMAlarmFieldPropManager::instance());
    std::printf("result: %ld (%s)\n", result,
                result == RESULT_OK ? "definitions accepted" : "definitions rejected");

    QZFMAlarmDefineModule::cleanup();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    kORTfm::CExtParaHolder::destroy();
    return result == RESULT_OK ? EXIT_OK : EXIT_LIBRARY_FAILURE;
}

RunFunction setupCheck(CLI::App& /*command*/) { return &runCheck; }

const ToolCommandRegistrar registrar("check",
                                     "Check the definition directory and summarise what the "
                                     "library makes of it",
                                     &setupCheck);

}  // namespace
}  // namespace alarmdef_tool
