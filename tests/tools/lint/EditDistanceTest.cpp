// The edit distance behind every "did you mean": insertions, deletions and substitutions, the
// same for names longer than the row it keeps on the stack.
#include <gtest/gtest.h>

#include <string>

#include "lint/FieldDefinition.h"

namespace alarmdef_lint_test {
namespace {

TEST(EditDistanceTest, CountsInsertionsDeletionsAndSubstitutionsAlsoForLongNames) {
    const std::string longName(100, 'x');
    const std::string longTypo = longName.substr(0, 40) + "y" + longName.substr(41) + "z";
    const struct {
        std::string a;
        std::string b;
        size_t distance;
    } cases[] = {
        {"", "", 0},
        {"isPersistent", "isPersistent", 0},
        {"isPersistant", "isPersistent", 1},
        {"dbname", "dbName", 1},
        {"kitten", "sitting", 3},
        {"", "defaultValue", 12},
        {longName, longTypo, 2},
        {longTypo, longName, 2},
        {"", longName, 100},
        {longName, "", 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.distance, alarmdef_lint::editDistance(c.a, c.b)) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace alarmdef_lint_test
