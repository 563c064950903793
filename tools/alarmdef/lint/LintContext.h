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
#include "lint/InParts.h"
#include "lint/NameIndex.h"

namespace alarmdef_lint {

// An offset that names no place.
inline constexpr size_t kNoPlace = static_cast<size_t>(-1);

// The main definition file's name in the definition directory.
inline constexpr char kMainFileName[] = "dornsvc_alarm_define.xml";

// Diagnostics as rules make them: at a byte offset of a file, whose line and column are found
// by resolvePositions(), all at once.
class DiagnosticSink {
  public:
    DiagnosticList diagnostics;

    // Adds a diagnostic of `rule` at `offset` of `file` (null: the definition directory's
    // main file name, line 1). `severity` defaults to the rule's own.
    void report(Rule rule, const DefinitionFile* file, size_t offset, std::string_view field,
                std::string message, std::string hint = "");
    void report(Rule rule, Severity severity, const DefinitionFile* file, size_t offset,
                std::string_view field, std::string message, std::string hint = "");
    // Gives every diagnostic reported with an offset its line and column, file by file in the
    // order of the offsets, so that the text of each file is walked once.
    void resolvePositions();
    // Takes over `other`'s diagnostics after this one's, their positions still to be found.
    void append(DiagnosticSink&& other);
    // Room for `count` diagnostics in all, for appending without growing step by step.
    void reserve(size_t count);

  private:
    struct PendingPosition {
        const DefinitionFile* file;
        size_t offset;
        size_t diagnostic;
    };
    std::vector<PendingPosition> m_pending;
};

// What the linter says of an attribute name it does not know: the message and the hint (the
// name it most likely meant; empty: none).
struct UnknownAttributeText {
    std::string message;
    std::string hint;
    std::string_view meant;  // the attribute it most likely meant, or empty
};

// An element or attribute that stands where the library needs another (a misspelt or wrapped
// root or section): the library's missing-element findings of that place belong at it.
struct StructureCause {
    size_t diagnostic;    // its own finding among the file's, until the library's joins it
    size_t offset;        // where it stands
    size_t parentOffset;  // where the library's finding stands: the element it searched
    std::string missing;  // the element or attribute the library misses there; empty: any
};

// What the rules on one file by itself find, and remember as they go. Each file's rules run on
// one reading thread, files side by side.
struct FileFindings : DiagnosticSink {
    // What is said of each unknown attribute name, as found so far; names are views into the
    // file's text.
    std::unordered_map<std::string_view, UnknownAttributeText> unknownAttributes;
    // Where the element stands that keeps the library from the file's TableDef: a misspelt
    // TableDef, or a misspelt or wrapped root (kNoPlace: none).
    size_t misspeltTableDef = kNoPlace;
    std::vector<StructureCause> causes;
};

// A field and its name, for lists in name order.
struct NamedField {
    std::string_view name;
    const FieldDefinition* field;
};

struct FileFields {
    std::unique_ptr<DefinitionFile> file;
    bool isMain = false;
    std::vector<FieldDefinition> fields;  // in file order
    // Per field: its name was seen earlier in the same file (the library rejects the file).
    std::vector<bool> repeated;
    // The first field of each name in this file (indexFieldNames).
    NameIndex byName;
    // A module file's fields in name order, repeats left out (orderByName): the build takes
    // the module fields' slots by name.
    std::vector<NamedField> fieldsByName;
    // Where the file's first unread element that holds fields stands (the file rules).
    bool holdsUnreadFields = false;
    size_t unreadFieldsOffset = 0;
    // The file rules' findings, until they join the set's.
    FileFindings findings;
};

// The set-wide rules report into the context itself.
struct LintContext : DiagnosticSink {
    std::string dir;
    bool mainPresent = false;
    std::vector<FileFields> files;  // main file first (when present), then module files

    // The fields the library keeps (none its check rejected), in the order it takes their
    // slots: main fields in file order, then module fields by name (the first module file
    // defining a name winning).
    std::vector<const FieldDefinition*> acceptedMain;
    std::vector<const FieldDefinition*> acceptedModule;
    NameIndex acceptedModuleByName;

    // Where the element stands that keeps the library from the main file's TableDef (its
    // misspelling, a misspelt or wrapped root; kNoPlace: none): the module files' table
    // entries are lost because of it.
    size_t misspeltMainTableDef = kNoPlace;
    // The first unread element that holds fields (null: none), in file order: a table entry no
    // file defines may be one of its fields.
    const DefinitionFile* unreadFieldsFile = nullptr;
    size_t unreadFieldsOffset = 0;

    FileFields* mainFile() { return mainPresent ? &files.front() : nullptr; }
};

// How a consequence names its cause, as the library's consequences do: " (FILE:LINE)" to end
// its message, and the hint to correct the error at FILE:LINE:COLUMN.
struct CauseText {
    std::string suffix;
    std::string hint;
};
CauseText causeAt(const DefinitionFile& file, size_t offset);

// Quotes a name for a message: 'name'.
std::string quoted(std::string_view text);

// Which fields of a file repeat a name given earlier in it (entry.repeated), and the first
// field of each name (entry.byName), from the names of the file's nodes alone: it may run
// while entry.fields (sized already) is being read.
void indexFieldNames(FileFields& entry);
// Fills entry.fieldsByName, once the names are indexed (a module file's, as soon as it is read:
// the set's order of the module fields merges those of the files).
void orderByName(FileFields& entry);
// The rules on one file by itself (reading, elements, attributes, values), run as soon as it
// is read and its names indexed, into entry.findings; the others run on the whole set.
void applyFileRules(FileFields& entry);
// Gives each cause among the file's findings the library's missing-element findings it
// explains (those of `library` in the file, at the place the library searched): the first takes
// the cause's place, message and hint, in place of the cause's own finding, and the others
// become notes naming it. Run once the file's findings have their positions.
void attachLibraryFindings(FileFields& entry, DiagnosticList& library);
// Markup the parser forgives (a bare '&' or '<', an entity XML does not define, a control
// character, text after the root): a warning at each, read from the text as written.
void checkForgivenMarkup(FileFindings& context, const DefinitionFile& file);
// The library's XML syntax errors say what was open where the parser stopped (an element, a
// comment, a tag), with a note where it was opened.
void explainSyntaxErrors(LintContext& context, DiagnosticList& library);
// The library's integer-width finding of an Integer field whose length is misspelt (lenght)
// stands at the misspelling and says the length is missing; a misspelt length that no finding
// said (the field refused for another reason) is an unknown attribute. After the table rules.
void explainMissingLengths(LintContext& context, DiagnosticList& library);
void applyLayoutRules(LintContext& context);  // numbers of the layout declaration
// GroupDefine counts written under other groups' names (group1="2" first): a warning at the
// GroupDefine, and the library's findings on those groups say the counts are read by position.
void explainPositionalCounts(LintContext& context, DiagnosticList& library);
void applyTableRules(LintContext& context);  // table definitions and columns

}  // namespace alarmdef_lint

#endif
