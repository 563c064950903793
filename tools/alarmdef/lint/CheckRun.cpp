/*
 * Produces the outcome of one check. The linter reads the directory and yields the diagnostics;
 * the verdict is the linter's own or, when traces are wanted, that of the library started on the
 * calling thread while the linter works on a second one. Both ways then meet: a rejection without
 * an error is given one, and the findings are sorted, counted and moved into the report.
 */
#include "lint/CheckRun.h"

#include <algorithm>
#include <exception>
#include <thread>

#include <sys/stat.h>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmDefineUtil.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "lint/DefinitionLinter.h"
#include "lint/LintContext.h"
#include "lint/RuleCatalogue.h"

namespace alarmdef_lint {

namespace {

// A thread joined when the object goes, also when the start-up beside it throws.
class JoiningThread {
  public:
    template <typename Function>
    explicit JoiningThread(Function function) : m_thread(std::move(function)) {}
    // Blocks until the function has returned. The function must not throw: an exception leaving a
    // thread ends the process.
    ~JoiningThread() { m_thread.join(); }
    JoiningThread(const JoiningThread&) = delete;
    JoiningThread& operator=(const JoiningThread&) = delete;

  private:
    std::thread m_thread;
};

// When the start-up rejects a set the library's check accepted, which the two sharing one
// code rules out, the verdict still needs an error to show.
void reportUnexplainedRejection(const std::string& definitionDir, const std::string& mainFile,
                                DiagnosticList& diagnostics) {
    // One error is enough to explain the rejection; warnings and notes are not.
    for (const Diagnostic& d : diagnostics.items())
        if (d.severity == Severity::Error) return;
    Diagnostic d;
    d.rule = Rule::LibraryRejection;
    d.file = mainFile;
    d.message = "the library's start-up rejected the definitions (its traces say why)";
    struct stat status;
    // Decides whether SARIF places the finding at the file or at the directory.
    d.fileMissing = ::stat((definitionDir + "/" + mainFile).c_str(), &status) != 0;
    d.hint = ruleInfo(d.rule).fix;
    diagnostics.add(std::move(d));
}

}  // namespace

// Defined here, where DefinitionLinter is a complete type, because destroying the unique_ptr
// member needs its destructor.
CheckOutcome::CheckOutcome() = default;
CheckOutcome::~CheckOutcome() = default;
CheckOutcome::CheckOutcome(CheckOutcome&&) noexcept = default;
CheckOutcome& CheckOutcome::operator=(CheckOutcome&&) noexcept = default;

CheckOutcome runCheck(const std::string& definitionDir, const CheckSettings& settings) {
    CheckOutcome outcome;
    CheckReport& report = outcome.report;
    report.definitionDir = definitionDir;
    struct stat status;
    report.definitionDirExists = ::stat(definitionDir.c_str(), &status) == 0;
    outcome.readFiles.reset(new DefinitionLinter(definitionDir));
    DefinitionLinter& linter = *outcome.readFiles;
    if (!settings.startUpTraces) {
        linter.run();
        report.accepted = linter.accepted();
        report.result = report.accepted ? QZFMAlarmDefineUtil::RESULT_SUCCESS
                                        : QZFMAlarmDefineUtil::RESULT_FAILURE;
    } else {
        // The start-up's traces are held back; the linter's thread traces nothing.
        kORTcommon::TraceCapture capture(settings.traceLevel);
        // Needs no lock: the reader thread sets it, and it is read only after the block below has
        // joined that thread.
        std::exception_ptr lintFailure;
        {
            JoiningThread reader([&linter, &lintFailure] {
                try {
                    linter.run();
                } catch (...) {
                    lintFailure = std::current_exception();
                }
            });
            // Runs beside the linter. The clean-up calls follow once the result is stored, whether
            // or not the set was accepted.
            report.result = QZFMAlarmDefineModule::initialize();
            report.accepted = report.result == QZFMAlarmDefineUtil::RESULT_SUCCESS;
            QZFMAlarmDefineModule::cleanup();
            QZFMAlarmFieldPropManagerFactory::CleanCfg();
            kORTfm::CExtParaHolder::destroy();
        }
        outcome.traces = capture.records();
        // Rethrown only now, with the thread joined and the library cleaned up.
        if (lintFailure) std::rethrow_exception(lintFailure);
    }
    // The summary is the linter's in both cases, also when the verdict came from the start-up.
    if (report.accepted) report.summary = linter.summary();

    DiagnosticList diagnostics = linter.takeDiagnostics();
    // Has to come before the sort and the counts, so that an added error gets its place and is
    // counted.
    if (!report.accepted) reportUnexplainedRejection(definitionDir, kMainFileName, diagnostics);
    diagnostics.sortByPlace(linter.fileNames(), linter.libraryFindingsBegin(),
                            linter.libraryFindingsEnd());
    report.errors = diagnostics.count(Severity::Error);
    report.warnings = diagnostics.count(Severity::Warning);
    report.notes = settings.withNotes ? diagnostics.count(Severity::Note) : 0;
    // Handed over as they are (tens of thousands on a hostile set), notes taken out in place.
    std::vector<Diagnostic>& items = diagnostics.mutableItems();
    // Removal keeps the sorted order of the findings that stay.
    if (!settings.withNotes)
        items.erase(
            std::remove_if(items.begin(), items.end(),
                           [](const Diagnostic& d) { return d.severity == Severity::Note; }),
            items.end());
    report.diagnostics = std::move(items);
    return outcome;
}

}  // namespace alarmdef_lint
