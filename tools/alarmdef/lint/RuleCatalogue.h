// RuleCatalogue: what each rule of the definition linter (QZFMDefinitionRule, shared with the
// library's definition check) catches, its severity and how to fix it. The SARIF output lists
// every rule, in the enumeration's order, as the tool's rules; docs/linter.md's rules table is
// written from it.
#ifndef ALARMDEF_TOOL_LINT_RULECATALOGUE_H
#define ALARMDEF_TOOL_LINT_RULECATALOGUE_H

#include "lint/Diagnostic.h"

namespace alarmdef_lint {

struct RuleInfo {
    Severity severity;  // the rule's own; a finding may be made at another
    const char* catches;
    const char* fix;
};

RuleInfo ruleInfo(Rule rule);

}  // namespace alarmdef_lint

#endif
