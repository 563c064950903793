#include "lint/CheckRun.h"

#include <exception>
#include <thread>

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

// A thread joined when the object goes, also when the start-up beside it throws.
class JoiningThread {
  public:
    template <typename Function>
    explicit JoiningThread(Function function) : m_thread(std::move(function)) {}
    ~JoiningThread() { m_thread.join(); }
    JoiningThread(const JoiningThread&) = delete;
    JoiningThread& operator=(const JoiningThread&) = delete;

  private:
    std::thread m_thread;
};

}  // namespace

CheckOutcome runCheck(const std::string& definitionDir, int captureLevel, bool withNotes) {
    CheckOutcome outcome;
    CheckReport& report = outcome.report;
    report.definitionDir = definitionDir;
    DefinitionLinter linter(definitionDir);
    bool checked = false;
    {
        // One capture for both threads: the library's traces, and the loader's about a file
        // it refuses to the linter (taken out again below).
        kORTcommon::TraceCapture capture(captureLevel);
        std::exception_ptr readFailure;
        {
            JoiningThread reader([&linter, &readFailure, &checked] {
                try {
                    linter.read();
                    // The rules need the library for nothing but a refused file's reason,
                    // which is in the traces only once the start-up is over.
                    if (!linter.hasUnreadableFile()) {
                        linter.check();
                        checked = true;
                    }
                } catch (...) {
                    readFailure = std::current_exception();
                }
            });
            report.result = QZFMAlarmDefineModule::initialize();
            report.accepted = report.result == QZFMAlarmDefineUtil::RESULT_SUCCESS;
            if (report.accepted) report.summary = summarise(*QZFMAlarmFieldPropManager::instance());
            QZFMAlarmDefineModule::cleanup();
            QZFMAlarmFieldPropManagerFactory::CleanCfg();
            kORTfm::CExtParaHolder::destroy();
        }
        outcome.traces = capture.records();
        if (readFailure) std::rethrow_exception(readFailure);
    }
    linter.takeLoaderTraces(outcome.traces);
    if (!checked) linter.check();
    if (!report.accepted) linter.explainRejection(outcome.traces);

    DiagnosticList diagnostics = linter.diagnostics();
    diagnostics.sortByPlace(linter.fileNames());
    for (const Diagnostic& d : diagnostics.items()) {
        if (d.severity == Severity::Note && !withNotes) continue;
        report.diagnostics.push_back(d);
    }
    report.errors = diagnostics.count(Severity::Error);
    report.warnings = diagnostics.count(Severity::Warning);
    report.notes = withNotes ? diagnostics.count(Severity::Note) : 0;
    return outcome;
}

}  // namespace alarmdef_lint
