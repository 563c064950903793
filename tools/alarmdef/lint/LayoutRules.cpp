// Rules on the main file's layout declaration as an author wrote it: numbers the reader takes
// otherwise than they are written. Whether the layout, the module merge and the slots are
// accepted is the library's check.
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

}  // namespace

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
