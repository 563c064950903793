// Diagnostic: one finding of the definition linter, located in a definition file, and the
// ordered list of them that one check produces.
#ifndef ALARMDEF_TOOL_LINT_DIAGNOSTIC_H
#define ALARMDEF_TOOL_LINT_DIAGNOSTIC_H

#include <cstddef>
#include <string>
#include <vector>

#include "QZFMDefinitionRule.h"

namespace alarmdef_lint {

typedef QZFMDefinitionRule Rule;

// error: the library rejects the set, or a deployment step (a table's field log, or creating
// that table on one of the database products) would fail. warning: accepted and deployable,
// but the library does something the author very likely did not mean. note: information.
enum class Severity { Error, Warning, Note };

const char* severityName(Severity severity);

struct Diagnostic {
    Severity severity = Severity::Error;
    Rule rule = Rule::LibraryRejection;  // see RuleCatalogue
    std::string file;                    // bare name in the definition directory
    int line = 1;                        // 1-based
    int column = 1;                      // 1-based, in characters
    int byteColumn = 1;                  // 1-based, in bytes of the UTF-8 text
    std::string field;                   // empty when no field is concerned
    std::string message;
    std::string hint;
    // The file named does not exist (a missing main file): line and column are 1:1, and no
    // output form points into it.
    bool fileMissing = false;
};

class DiagnosticList {
  public:
    void add(Diagnostic diagnostic) { m_items.push_back(std::move(diagnostic)); }
    const std::vector<Diagnostic>& items() const { return m_items; }
    std::vector<Diagnostic>& mutableItems() { return m_items; }
    Diagnostic& operator[](size_t i) { return m_items[i]; }
    size_t size() const { return m_items.size(); }
    size_t count(Severity severity) const;
    // True when a diagnostic of `rule` is present.
    bool has(Rule rule) const;
    // Orders by file (in the given order of file names), then line and column; findings of
    // one place keep the order in which they were made, where those at [madeFirstBegin,
    // madeFirstEnd) of the list count as made before all others.
    void sortByPlace(const std::vector<std::string>& fileOrder, size_t madeFirstBegin = 0,
                     size_t madeFirstEnd = 0);

  private:
    std::vector<Diagnostic> m_items;
};

}  // namespace alarmdef_lint

#endif
