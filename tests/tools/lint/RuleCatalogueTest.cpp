// Every rule of the one enumeration has its stable id (kebab-case, no two alike) and its
// catalogue entry, and the count covers them all: a rule added after the last one without
// the count moved is no rule to the reports (SARIF lists the rules up to the count).
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "QZFMDefinitionRule.h"
#include "lint/RuleCatalogue.h"

namespace {

TEST(RuleCatalogueTest, EveryRuleHasItsIdAndEntryAndTheCountCoversThemAll) {
    const std::regex kebab("[a-z]+(-[a-z]+)*");
    std::set<std::string> ids;
    for (size_t i = 0; i < kQZFMDefinitionRuleCount; ++i) {
        const auto rule = static_cast<QZFMDefinitionRule>(i);
        const std::string id = QZFMDefinitionRuleId(rule);
        SCOPED_TRACE("rule " + std::to_string(i) + " " + id);
        EXPECT_TRUE(std::regex_match(id, kebab));
        EXPECT_TRUE(ids.insert(id).second);
        const alarmdef_lint::RuleInfo info = alarmdef_lint::ruleInfo(rule);
        EXPECT_NE(std::string(), info.catches);
        EXPECT_NE(std::string(), info.fix);
    }
    EXPECT_STREQ("",
                 QZFMDefinitionRuleId(static_cast<QZFMDefinitionRule>(kQZFMDefinitionRuleCount)));
}

}  // namespace
