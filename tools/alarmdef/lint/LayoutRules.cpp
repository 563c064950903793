// Rules on the main file's layout declaration as an author wrote it: numbers the reader takes
// otherwise than they are written. Whether the layout, the module merge and the slots are
// accepted is the library's check.
#include <string>
#include <vector>

#include "lint/LintContext.h"

namespace alarmdef_lint {

namespace {

void checkCount(LintContext& context, const DefinitionFile& file, const Parameter& p,
                const std::string& what) {
    const std::string_view text = trimBlanks(p.value);
    if (!text.empty() && !isWholeNumber(text))
        context.report(
            Rule::NumberFormat, &file, p.offset, "",
            what + " " + quoted(text) + " is read as " + std::to_string(libraryNumber(text)));
}

// The group a GroupDefine parameter's name says ("group3": 3), or -1 for another name.
long namedGroup(std::string_view name) {
    if (name.substr(0, 5) != "group" || name.size() == 5 || name.size() > 12) return -1;
    long group = 0;
    for (char c : name.substr(5)) {
        if (c < '0' || c > '9') return -1;
        group = group * 10 + (c - '0');
    }
    return group;
}

// For each group of one kind's GroupDefine whose count is written under another group's name
// (group1="2" first): the text that says the counts are read by position. Empty where the
// names agree with the positions.
std::vector<std::string> positionalCountTexts(const LayoutDeclaration& layout) {
    const ParameterRange& counts = layout.groupDefine.parameters;
    std::vector<std::string> texts(counts.size());
    bool disagree = false;
    for (size_t i = 0; i < counts.size(); ++i) {
        const long named = namedGroup(counts[i].name);
        if (named < 0 || named == static_cast<long>(i)) continue;
        disagree = true;
        texts[i] = "GroupDefine's counts are read by position, not by name: group " +
                   std::to_string(i) + "'s is count number " + std::to_string(i + 1) +
                   ", written " + std::string(counts[i].name) + "=\"" +
                   std::string(trimBlanks(counts[i].value)) + "\"";
    }
    if (!disagree) texts.clear();
    return texts;
}

const char* const kPositionalHint =
    "GroupDefine's counts are read by position, not by name: write them in the order group0, "
    "group1, ...";

// Says so where the library's findings speak of a group whose count is written under another
// name: a field's slot (by the field's kind and group), or a group's count (by its place).
void explainFindings(const FileFields& main, bool ints, const std::vector<std::string>& texts,
                     DiagnosticList& library) {
    const DefinitionFile& file = *main.file;
    const LayoutDeclaration& layout = ints ? file.intLayout() : file.strLayout();
    for (Diagnostic& d : library.mutableItems()) {
        if (d.file != file.name()) continue;
        long group = -1;
        if (d.rule == Rule::GroupOverfull || d.rule == Rule::SlotOutsideGroup) {
            const FieldDefinition* field = main.byName.find(d.field);
            if (field != nullptr && (field->type == TYPE_INT_EXT) == ints && field->isExtension())
                group = static_cast<long>(field->group);
        } else if (d.rule == Rule::GroupUnderused) {
            for (size_t i = 0; i < layout.groupDefine.parameters.size(); ++i) {
                const SourcePosition at = file.positionOf(layout.groupDefine.parameters[i].offset);
                if (at.line == d.line && at.column == d.column) group = static_cast<long>(i);
            }
        }
        if (group < 0 || static_cast<size_t>(group) >= texts.size() ||
            texts[static_cast<size_t>(group)].empty())
            continue;
        d.message += " (" + texts[static_cast<size_t>(group)] + ")";
        if (d.severity != Severity::Note) d.hint = kPositionalHint;
    }
}

}  // namespace

void explainPositionalCounts(LintContext& context, DiagnosticList& library) {
    const FileFields* main = context.mainFile();
    if (main == nullptr || main->file->status() != DefinitionFile::Status::Read ||
        !main->file->hasExtParamCount())
        return;
    const DefinitionFile& file = *main->file;
    for (bool ints : {true, false}) {
        const LayoutDeclaration& layout = ints ? file.intLayout() : file.strLayout();
        const std::vector<std::string> texts = positionalCountTexts(layout);
        if (texts.empty()) continue;
        std::string written;
        for (size_t i = 0; i < texts.size(); ++i) {
            const Parameter& p = layout.groupDefine.parameters[i];
            if (!written.empty()) written += ", ";
            written += std::string(p.name) + "=\"" + std::string(trimBlanks(p.value)) +
                       "\" is group " + std::to_string(i) + "'s count";
        }
        context.report(Rule::GroupCountOrder, &file, layout.groupDefine.parameters[0].offset, "",
                       std::string(ints ? "IntExt" : "StrExt") +
                           " GroupDefine's counts are read by position, not by name: " + written,
                       kPositionalHint);
        explainFindings(*main, ints, texts, library);
    }
}

void applyLayoutRules(LintContext& context) {
    const FileFields* main = context.mainFile();
    if (main == nullptr || main->file->status() != DefinitionFile::Status::Read ||
        !main->file->hasExtParamCount())
        return;
    const DefinitionFile& file = *main->file;
    for (const LayoutDeclaration* layout : {&file.intLayout(), &file.strLayout()}) {
        const std::string kind = layout == &file.intLayout() ? "IntExt" : "StrExt";
        if (layout->hasGroupCount) checkCount(context, file, layout->groupCount, "GroupCount");
        for (const Parameter& p : layout->groupDefine.parameters)
            checkCount(context, file, p, kind + " group count");
    }
}

}  // namespace alarmdef_lint
