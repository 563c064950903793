// RuleCatalogue: every rule of the definition linter with its id, its severity, what it
// catches and how to fix it. The SARIF output lists it as the tool's rules; docs/linter.md's
// rules table is written from it.
#ifndef ALARMDEF_TOOL_LINT_RULECATALOGUE_H
#define ALARMDEF_TOOL_LINT_RULECATALOGUE_H

#include <string>
#include <string_view>
#include <vector>

#include "lint/Diagnostic.h"

namespace alarmdef_lint {

struct RuleInfo {
    const char* id;
    Severity severity;
    // True for the rules that describe why the library rejects the set: when the library
    // rejects it and none of these fired, its own message is reported (library-rejection).
    bool rejectsSet;
    const char* catches;
    const char* fix;
};

const std::vector<RuleInfo>& ruleCatalogue();
// The rule of that id; a rule id not in the catalogue is a programming error (aborts).
const RuleInfo& ruleInfo(std::string_view id);

}  // namespace alarmdef_lint

#endif
