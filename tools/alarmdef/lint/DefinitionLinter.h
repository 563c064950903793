// DefinitionLinter: checks every file of a definition directory and produces located
// diagnostics.
//
//   DefinitionLinter linter(definitionDir);
//   linter.run();
//   DiagnosticList diagnostics = linter.takeDiagnostics();
//
// What decides whether the library accepts the set is the library's own definition check
// (QZFMDefinitionCheck): its findings are passed on as they are, and it reads the files (in
// the library's order, through the library's adapter) for the linter's own rules, which add
// only what concerns deployment (tables, columns on each database product) and authoring
// (spelling, values read otherwise than written, content the library never reads). The rules
// on each file by itself run on threads of the linter's as soon as the check has read the
// file, while the check goes on; the rules on the whole set once it is done. Where the linter
// sees the cause of a library finding the library could not name (a misspelt root or section,
// GroupDefine counts named out of order, what was open where the parser stopped), the finding
// is placed or worded at that cause, and the library's further findings that cause explains
// become notes naming it; the verdict stays the library's, with at least one error for it.
#ifndef ALARMDEF_TOOL_LINT_DEFINITIONLINTER_H
#define ALARMDEF_TOOL_LINT_DEFINITIONLINTER_H

#include <memory>
#include <string>
#include <vector>

#include "lint/Diagnostic.h"

class QZFMDefinitionCheck;
struct QZFMDefinitionSummary;

namespace alarmdef_lint {

struct FileFields;
struct LintContext;

class DefinitionLinter {
  public:
    explicit DefinitionLinter(std::string definitionDir);
    ~DefinitionLinter();
    DefinitionLinter(const DefinitionLinter&) = delete;
    DefinitionLinter& operator=(const DefinitionLinter&) = delete;

    // Runs the library's check and the rules. Touches no state the library's start-up uses and
    // traces nothing, so it may run beside a start-up.
    void run();

    // The library's verdict on the set as its check found it (run() first).
    bool accepted() const;
    // What a start-up makes of the set, when accepted (run() first).
    const QZFMDefinitionSummary& summary() const;
    // Hands the diagnostics over (the linter keeps none), unsorted: the library's findings
    // stand at [libraryFindingsBegin(), libraryFindingsEnd()) and count as made first
    // (DiagnosticList::sortByPlace).
    DiagnosticList takeDiagnostics();
    size_t libraryFindingsBegin() const { return m_libraryBegin; }
    size_t libraryFindingsEnd() const { return m_libraryEnd; }
    // The files in the library's reading order (main file first), by bare name.
    std::vector<std::string> fileNames() const;

  private:
    class FileReader;

    // Makes room for every file of the check, once its file list is settled.
    void prepareFiles();
    // Reads file number `file` of the check (once) and runs the rules on it alone; two files
    // may be read at once.
    void readFile(size_t file);
    // The fields of a file read, each as the library's reader takes it.
    static void readFields(FileFields& entry);
    // The rules on the whole set, once every file is read.
    void check();

    std::string m_dir;
    std::unique_ptr<QZFMDefinitionCheck> m_check;
    std::unique_ptr<LintContext> m_context;
    DiagnosticList m_libraryDiagnostics;  // the library's findings, until check()
    size_t m_libraryBegin = 0;
    size_t m_libraryEnd = 0;
    bool m_accepted = false;
};

}  // namespace alarmdef_lint

#endif
