// The linter's rules, one mistake per case: each case changes the small clean set of the
// fixture, and `alarmdef check --format json` must report exactly the expected findings, the
// main one with its severity and rule at the file, line, column and field responsible, while
// the verdict stays the library's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "LintFixture.h"

namespace alarmdef_lint_test {
namespace {

struct LintCase {
    const char* name;
    std::vector<Edit> edits;
    bool accepted;  // the library's verdict
    const char* severity;
    const char* rule;
    const char* file;
    const char* marker;  // the finding stands where this text begins
    const char* after;   // the marker is searched from here ("" from the start)
    const char* field;
    std::vector<std::string> alsoRules;  // further errors and warnings the case implies
};

// A field added at the end of the main file's FieldDefine.
Edit mainField(const std::string& element) {
    return M("  </FieldDefine>", "    " + element + "\n  </FieldDefine>");
}
Edit moduleField(const std::string& element) {
    return X("  </FieldDefine>", "    " + element + "\n  </FieldDefine>");
}
const char* const kMainName = "dornsvc_alarm_define.xml";
const char* const kModuleName = "radio_alarm_define_ext.xml";

const std::vector<LintCase>& rejectionCases() {
    static const std::vector<LintCase> cases = {
        {"UnknownType",
         {M(R"(<location type="String")", R"(<location type="string")")},
         false,
         "error",
         "unknown-type",
         kMainName,
         "type=\"string\"",
         "",
         "location",
         {}},
        {"UnknownTypeInModule",
         {X(R"(<cellId type="IntExt")", R"(<cellId type="Int")")},
         false,
         "error",
         "unknown-type",
         kModuleName,
         "type=\"Int\"",
         "",
         "cellId",
         {}},
        {"IntegerWidth",
         {M(R"(<alarmId type="Integer" length="4")", R"(<alarmId type="Integer" length="3")")},
         false,
         "error",
         "integer-width",
         kMainName,
         "length=\"3\"",
         "",
         "alarmId",
         {}},
        {"IndexOutsideGroup",
         {M(R"(group="0" index="0" length="4" dbName="ALM_COUNTER")",
            R"(group="0" index="1" length="4" dbName="ALM_COUNTER")")},
         false,
         "error",
         "slot-outside-group",
         kMainName,
         "index=\"1\"",
         "",
         "counter",
         {}},
        {"GroupOutsideLayout",
         {M(R"(group="0" index="0" length="64")", R"(group="5" index="0" length="64")")},
         false,
         "error",
         "slot-outside-group",
         kMainName,
         "group=\"5\"",
         "",
         "siteName",
         {}},
        {"SlotTakenTwice",
         {M(R"(group0="1" group1="0"/></IntExtParam>)", R"(group0="2" group1="0"/></IntExtParam>)"),
          mainField(R"(<other type="IntExt" group="0" index="0" length="4" dbName="OTHER_NUM"/>)")},
         false,
         "error",
         "slot-taken",
         kMainName,
         "index=",
         "<other",
         "other",
         {}},
        {"GroupOverfull",
         {mainField(R"(<other type="IntExt" group="0" index="1" length="4" dbName="OTHER_NUM"/>)")},
         false,
         "error",
         "group-overfull",
         kMainName,
         "index=",
         "<other",
         "other",
         {}},
        {"NegativeGroupInMain",
         {M(R"(group="0" index="0" length="4" dbName="ALM_COUNTER")",
            R"(group="-1" index="0" length="4" dbName="ALM_COUNTER")")},
         false,
         "error",
         "negative-slot",
         kMainName,
         "group=\"-1\"",
         "",
         "counter",
         {}},
        {"NegativeIndexInModule",
         {X(R"(index="0" length="4" dbName="CELL_ID")",
            R"(index="-1" length="4" dbName="CELL_ID")")},
         false,
         "error",
         "negative-slot",
         kModuleName,
         "index=\"-1\"",
         "",
         "cellId",
         {}},
        {"ModuleMixesGroups",
         {X(R"(<cellName type="StrExt" group="2")", R"(<cellName type="StrExt" group="3")")},
         false,
         "error",
         "module-mixed-groups",
         kModuleName,
         "group=\"3\"",
         "",
         "cellName",
         {}},
        {"FieldRepeatedInFile",
         {mainField(R"(<location type="String" length="10"/>)")},
         false,
         "error",
         "duplicate-field",
         kMainName,
         "<location type=\"String\" length=\"10\"",
         "",
         "location",
         {}},
        {"FieldRepeatedInModuleFile",
         {moduleField(R"(<cellId type="IntExt" group="2" index="1" length="4"/>)")},
         false,
         "error",
         "duplicate-field",
         kModuleName,
         "<cellId",
         "<cellName",
         "cellId",
         {}},
        {"GroupCountMismatch",
         {M(R"(<StrExtParam GroupCount="2">)", R"(<StrExtParam GroupCount="3">)")},
         false,
         "error",
         "layout-count-mismatch",
         kMainName,
         "<GroupDefine",
         "<StrExtParam",
         "",
         {}},
        {"ModuleGroupAboveLimit",
         {X(R"(<cellId type="IntExt" group="2")", R"(<cellId type="IntExt" group="70000")")},
         false,
         "error",
         "layout-limit",
         kModuleName,
         "group=\"70000\"",
         "",
         "cellId",
         {}},
        {"MalformedXml",
         {M("</FieldDefine>", "</FieldDefin>")},
         false,
         "error",
         "xml-syntax",
         kMainName,
         "FieldDefin>",
         "",
         "",
         {}},  // the parser's position, as the library traces it
        {"UnknownEncoding",
         {X(R"(encoding="UTF-8")", R"(encoding="NO-SUCH-ENCODING")")},
         false,
         "error",
         "unreadable-file",
         kModuleName,
         "<?xml",
         "",
         "",
         {}},
        {"NoLayoutDeclaration",
         {M(R"(    <StrExtParam GroupCount="2"><GroupDefine group0="1" group1="0"/></StrExtParam>
)",
            "")},
         false,
         "error",
         "missing-element",
         kMainName,
         "<AlarmFieldDef>",
         "",
         "",
         {}},
        {"NoFieldDefineInModule",
         {X("<FieldDefine>", "<FieldList>"), X("</FieldDefine>", "</FieldList>")},
         false,
         "error",
         "missing-element",
         kModuleName,
         "<AlarmFieldDef>",
         "",
         "",
         {}},
        {"MainFileMissing",
         {M("", "")},
         false,
         "error",
         "missing-element",
         kMainName,
         "",
         "",
         "",
         {}},
    };
    return cases;
}

class LintRulesToolTest : public LintFixture, public ::testing::WithParamInterface<LintCase> {};

TEST_P(LintRulesToolTest, ReportsTheMistakeWhereItStands) {
    const LintCase& c = GetParam();
    writeSet(c.edits);
    int exitCode = -1;
    const nlohmann::json document = checkJson("", &exitCode);
    ASSERT_TRUE(document.is_object());
    EXPECT_EQ(c.accepted, document["accepted"]) << document.dump(2);
    EXPECT_EQ(c.accepted, document["result"] == 33000);

    const std::vector<nlohmann::json> found = findings(document);
    std::multiset<std::string> rules;
    for (const nlohmann::json& d : found) rules.insert(d["rule"].get<std::string>());
    std::multiset<std::string> expectedRules(c.alsoRules.begin(), c.alsoRules.end());
    expectedRules.insert(c.rule);
    EXPECT_EQ(expectedRules, rules) << document.dump(2);

    const nlohmann::json* main = nullptr;
    for (const nlohmann::json& d : found)
        if (d["rule"] == c.rule && main == nullptr) main = &d;
    ASSERT_NE(nullptr, main) << document.dump(2);
    EXPECT_EQ(c.severity, (*main)["severity"]);
    EXPECT_EQ(c.file, (*main)["file"]);
    EXPECT_EQ(c.field, (*main)["field"]);
    Position expected{1, 1};
    if (*c.marker != '\0') expected = positionOf(c.file, c.marker, c.after);
    EXPECT_EQ(expected.line, (*main)["line"]) << document.dump(2);
    EXPECT_EQ(expected.column, (*main)["column"]) << document.dump(2);
    EXPECT_FALSE((*main)["message"].get<std::string>().empty());
    EXPECT_FALSE((*main)["hint"].get<std::string>().empty());

    bool anyError = false;
    for (const nlohmann::json& d : found) anyError = anyError || d["severity"] == "error";
    EXPECT_EQ(c.accepted && !anyError ? 0 : 1, exitCode);
}

INSTANTIATE_TEST_SUITE_P(LibraryRejections, LintRulesToolTest,
                         ::testing::ValuesIn(rejectionCases()),
                         [](const ::testing::TestParamInfo<LintCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace alarmdef_lint_test
