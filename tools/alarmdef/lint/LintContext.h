// LintContext: what the rules of one lint run share: the files read, each file's fields as
// the library's reader sees them, and the diagnostics made so far. Internal to the linter.
#ifndef ALARMDEF_TOOL_LINT_LINTCONTEXT_H
#define ALARMDEF_TOOL_LINT_LINTCONTEXT_H

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lint/DefinitionFile.h"
#include "lint/Diagnostic.h"
#include "lint/FieldDefinition.h"
#include "lint/NameIndex.h"

namespace alarmdef_lint {

struct FileFields {
    std::unique_ptr<DefinitionFile> file;
    bool isMain = false;
    std::vector<FieldDefinition> fields;  // in file order
    // Per field: its name was seen earlier in the same file (the library rejects the file).
    std::vector<bool> repeated;
    // The first field of each name in this file. Filled by the file rules.
    NameIndex byName;
    // Where the file's first unread element that holds fields stands (the file rules).
    bool holdsUnreadFields = false;
    size_t unreadFieldsOffset = 0;
};

struct LintContext {
    std::string dir;
    bool mainPresent = false;
    std::vector<FileFields> files;  // main file first (when present), then module files
    DiagnosticList diagnostics;

    // The fields the library keeps (none its check rejected), in the order it takes their
    // slots: main fields in file order, then module fields by name (the first module file
    // defining a name winning).
    std::vector<const FieldDefinition*> acceptedMain;
    std::vector<const FieldDefinition*> acceptedModule;
    NameIndex acceptedModuleByName;

    // Where the main file has a misspelt TableDef (0: it has none): the module files' table
    // entries are lost because of it.
    size_t misspeltMainTableDef = 0;
    // The first unread element that holds fields (null: none), in file order: a table entry no
    // file defines may be one of its fields.
    const DefinitionFile* unreadFieldsFile = nullptr;
    size_t unreadFieldsOffset = 0;
    // The attribute each unknown attribute name most likely meant (null: none), as found so
    // far; names are views into the files' text.
    std::unordered_map<std::string_view, const char*> attributeSuggestions;

    FileFields* mainFile() { return mainPresent ? &files.front() : nullptr; }

    // Adds a diagnostic of `rule` at `offset` of `file` (null: the definition directory's
    // main file name, line 1). `severity` defaults to the rule's own. Its line and column are
    // found by resolvePositions(), all at once.
    void report(const char* rule, const DefinitionFile* file, size_t offset, std::string_view field,
                std::string message, std::string hint = "");
    void report(const char* rule, Severity severity, const DefinitionFile* file, size_t offset,
                std::string_view field, std::string message, std::string hint = "");
    // Gives every diagnostic reported with an offset its line and column, file by file in the
    // order of the offsets, so that the text of each file is walked once.
    void resolvePositions();

  private:
    struct PendingPosition {
        const DefinitionFile* file;
        size_t offset;
        size_t diagnostic;
    };
    std::vector<PendingPosition> m_pending;
};

// Quotes a name for a message: 'name'.
std::string quoted(std::string_view text);

// The rules on one file by itself (reading, elements, attributes, values), run as soon as it
// is read; the others run on the whole set.
void applyFileRules(LintContext& context, FileFields& entry);
void applyLayoutRules(LintContext& context);  // numbers of the layout declaration
void applyTableRules(LintContext& context);   // table definitions and columns

}  // namespace alarmdef_lint

#endif
