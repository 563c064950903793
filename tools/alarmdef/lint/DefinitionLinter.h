// DefinitionLinter: reads every file of a definition directory with positions and applies
// the lint rules (RuleCatalogue) to them, producing located diagnostics.
//
//   DefinitionLinter linter(definitionDir);
//   linter.run();
//   if (libraryResult != 33000) linter.explainRejection(libraryTraces);
//   for (const Diagnostic& d : linter.diagnostics().items()) ...
//
// The linter never decides whether the set is accepted; the library does. It reads the
// directory as the library does: the main file, then the module files in directory order.
#ifndef ALARMDEF_TOOL_LINT_DEFINITIONLINTER_H
#define ALARMDEF_TOOL_LINT_DEFINITIONLINTER_H

#include <memory>
#include <string>
#include <vector>

#include "lint/Diagnostic.h"
#include "trace/TraceCapture.h"

namespace alarmdef_lint {

struct LintContext;

class DefinitionLinter {
  public:
    static const char* const kMainFileName;
    static const char* const kModuleSuffix;

    explicit DefinitionLinter(std::string definitionDir);
    ~DefinitionLinter();
    DefinitionLinter(const DefinitionLinter&) = delete;
    DefinitionLinter& operator=(const DefinitionLinter&) = delete;

    // read() then check(), with the loader's traces of refused files taken for their reasons.
    void run();

    // Reads every file of the directory (no rule yet). Touches no state the library's start-up
    // uses, so it may run on another thread meanwhile; traces only what the loader says about
    // a file it refuses.
    void read();
    // Takes the reason of each file read() could not read from the loader's trace in `traces`,
    // and removes that trace from them (the library's own traces stay).
    void takeLoaderTraces(std::vector<kORTcommon::TraceRecord>& traces);
    // Applies the rules to what read() found.
    void check();
    // True when read() met a file the loader refused (its reason is in the traces).
    bool hasUnreadableFile() const;

    // For a set the library rejected: when no rule explains the rejection, reports the
    // library's own reason as an error at the best place it names (the module file being
    // read, the field in the message), so that every rejection is located.
    void explainRejection(const std::vector<kORTcommon::TraceRecord>& libraryTraces);

    const DiagnosticList& diagnostics() const;
    // The files in the library's reading order (main file first), by bare name.
    std::vector<std::string> fileNames() const;
    const std::string& definitionDir() const { return m_dir; }

  private:
    std::string m_dir;
    std::unique_ptr<LintContext> m_context;
};

}  // namespace alarmdef_lint

#endif
