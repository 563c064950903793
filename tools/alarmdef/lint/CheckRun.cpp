#include "lint/CheckRun.h"

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmDefineUtil.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "almrecord/AlmRecord.h"
#include "lint/DefinitionLinter.h"

namespace alarmdef_lint {

namespace {

CheckSummary summarise(QZFMAlarmFieldPropManager& manager) {
    CheckSummary summary;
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

}  // namespace

LibraryVerdict runLibrary(int captureLevel) {
    LibraryVerdict verdict;
    kORTcommon::TraceCapture capture(captureLevel);
    verdict.result = QZFMAlarmDefineModule::initialize();
    verdict.accepted = verdict.result == QZFMAlarmDefineUtil::RESULT_SUCCESS;
    if (verdict.accepted) verdict.summary = summarise(*QZFMAlarmFieldPropManager::instance());
    QZFMAlarmDefineModule::cleanup();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    kORTfm::CExtParaHolder::destroy();
    verdict.traces = capture.records();
    return verdict;
}

CheckReport makeReport(const std::string& definitionDir, const LibraryVerdict& verdict,
                       bool withNotes) {
    CheckReport report;
    report.result = verdict.result;
    report.accepted = verdict.accepted;
    report.definitionDir = definitionDir;
    report.summary = verdict.summary;

    DefinitionLinter linter(definitionDir);
    linter.run();
    if (!verdict.accepted) linter.explainRejection(verdict.traces);
    DiagnosticList diagnostics = linter.diagnostics();
    diagnostics.sortByPlace(linter.fileNames());
    for (const Diagnostic& d : diagnostics.items()) {
        if (d.severity == Severity::Note && !withNotes) continue;
        report.diagnostics.push_back(d);
    }
    report.errors = diagnostics.count(Severity::Error);
    report.warnings = diagnostics.count(Severity::Warning);
    report.notes = withNotes ? diagnostics.count(Severity::Note) : 0;
    return report;
}

}  // namespace alarmdef_lint
