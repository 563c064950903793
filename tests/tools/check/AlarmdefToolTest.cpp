// The built `alarmdef` tool on the bundled example and on a broken copy of it: check, dump
// and log, their output and their exit codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "support/AlarmDefTest.h"
#include "support/ToolRunner.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using alarmdef_test::RunResult;
using alarmdef_test::runTool;

// Gives each test two roots: "good", an unchanged copy of the example, and "broken", which differs
// from it in a single index.
class AlarmdefToolTest : public alarmdef_test::ToolTest {
  protected:
    void SetUp() override {
        ToolTest::SetUp();
        // The skip in the base class returns only from its own SetUp(), so without this the copies
        // would still be made.
        if (IsSkipped()) return;
        ASSERT_TRUE(copyExample("good"));
        ASSERT_TRUE(copyExample("broken"));
        // One extension field moved outside its group's declared three parameters.
        ASSERT_TRUE(alarmdef_test::replaceInFile(mainFile("broken"), "group=\"0\" index=\"2\"",
                                                 "group=\"0\" index=\"7\""));
    }

    // `more` is appended unquoted, so it can carry several arguments, such as a table name and an
    // option. Each call overwrites the same standard error file.
    RunResult run(const std::string& command, const std::string& root,
                  const std::string& more = "") {
        // The parameter hides the method of the same name, hence this->.
        return runTool(command + " --root '" + this->root(root) + "' " + more,
                       m_tmp.path() + "/stderr.txt");
    }
};

TEST_F(AlarmdefToolTest, CheckSummarisesTheExample) {
    RunResult result = run("check", "good");
    EXPECT_EQ(0, result.exitCode) << result.out;
    // Nothing but the summary: the library's traces are no findings.
    EXPECT_EQ(0u, result.out.find("fields: 49 (6 from module files)\n")) << result.out;
    EXPECT_THAT(result.out, HasSubstr("\nerrors: 0, warnings: 0\n"));
    EXPECT_THAT(result.out, HasSubstr("module files: 2\n"));
    EXPECT_THAT(result.out, HasSubstr("wireless_alarm_define_ext.xml"));
    EXPECT_THAT(result.out, HasSubstr("layout: 4 IntExt groups, 4 StrExt groups"));
    EXPECT_THAT(result.out, HasSubstr("64 32 512"));
    EXPECT_THAT(result.out, HasSubstr("limits: location 255, additional text 250"));
    EXPECT_THAT(result.out, HasSubstr("result: 33000"));
}

TEST_F(AlarmdefToolTest, CheckReportsTheFindingThatStopsABrokenDirectory) {
    RunResult result = run("check", "broken");
    EXPECT_EQ(1, result.exitCode) << result.out;
    // FILE:LINE:COLUMN: SEVERITY: MESSAGE [rule], at the index attribute that is wrong.
    const std::string mainFile =
        m_tmp.path() + "/broken/common/alarm/conf/dornsvc_alarm_define.xml";
    // The expected position is worked out from the broken file itself, so the test keeps working
    // when the example gains or loses lines.
    const std::string text = alarmdef_test::readFile(mainFile);
    const size_t at = text.find("index=\"7\"");
    // Start of the line that holds the attribute. If there is no newline before it, rfind() gives
    // npos and adding 1 wraps to 0, the start of the file.
    const size_t lineStart = text.rfind('\n', at) + 1;
    // Lines and columns count from 1. With 4 newlines before the attribute the line is 5; with
    // `at` 130 and `lineStart` 120 the column is 11.
    const std::string line = std::to_string(
        1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    const std::string column = std::to_string(at - lineStart + 1);
    EXPECT_THAT(result.out, HasSubstr(mainFile + ":" + line + ":" + column + ": error: "));
    EXPECT_THAT(result.out, HasSubstr(" [slot-outside-group]\n    hint: "));
    EXPECT_THAT(result.out, HasSubstr("result: 33002"));
    // The summary's layout part must be missing when the definitions are refused.
    EXPECT_THAT(result.out, Not(HasSubstr("layout:")));
}

TEST_F(AlarmdefToolTest, DumpWritesTheManagerAsJson) {
    RunResult result = run("dump", "good");
    // ASSERT rather than EXPECT: output of a failed run might not parse, and the exception would
    // hide the real cause.
    ASSERT_EQ(0, result.exitCode) << result.out;
    // ordered_json keeps members in the order they were written. Plain json sorts them by name,
    // which would make the check of the member order below meaningless.
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(result.out);
    EXPECT_EQ(33000, doc["result"]);
    const auto& first = doc["fields"].at(0);
    std::vector<std::string> members;
    for (const auto& item : first.items()) members.push_back(item.key());
    EXPECT_THAT(members,
                ::testing::ElementsAre("name", "dbName", "group", "index", "type", "dbType",
                                       "length", "dbLength", "title", "description", "isDbIndex",
                                       "isDBUnique", "isDBnullAllowed", "isPersistent", "idMap"));
    // One entry per group, so the list's length has to agree with the separate count.
    EXPECT_EQ(doc["intExtGroupCount"], doc["intExtSubGroupCountList"].size());
    EXPECT_EQ(2u, doc["moduleFiles"].size());
    // Module fields follow the main file's, in the module map's (name) order.
    const auto& fields = doc["fields"];
    const auto& moduleFields = doc["moduleFields"];
    ASSERT_FALSE(moduleFields.empty());
    // Keeps the unsigned subtraction below from wrapping and proves that the main file gave fields
    // as well.
    ASSERT_GT(fields.size(), moduleFields.size());
    // Module fields are the tail of the list: with the 49 fields that check reports, 6 of them
    // from modules, the tail starts at index 43.
    const size_t firstModule = fields.size() - moduleFields.size();
    for (size_t i = 0; i < moduleFields.size(); ++i)
        EXPECT_EQ(moduleFields[i], fields[firstModule + i]["name"]);
    // Defaults in slot order; the GB18030 module's text arrives as UTF-8.
    const auto& strDefaults = doc["strDefaults"];
    // back() needs at least one element.
    ASSERT_FALSE(strDefaults.empty());
    EXPECT_EQ(3, strDefaults.back()["group"]);
    // Spelled as bytes, so the comparison does not depend on the encoding of this source file.
    EXPECT_EQ("\xE6\x9C\xAA\xE7\x9F\xA5\xE5\xB0\x8F\xE5\x8C\xBA", strDefaults.back()["value"]);
}

TEST_F(AlarmdefToolTest, DumpOfABrokenDirectoryReportsFailure) {
    RunResult result = run("dump", "broken");
    EXPECT_EQ(1, result.exitCode);
    // Even a failed dump has to print a document that parses, with the failure code and an empty
    // field list, so that a script can read the reason.
    const nlohmann::json doc = nlohmann::json::parse(result.out);
    EXPECT_EQ(33002, doc["result"]);
    EXPECT_TRUE(doc["fields"].empty());
}

TEST_F(AlarmdefToolTest, LogGivesTheTableFieldsOrFailure) {
    RunResult log = run("log", "good", "tbl_event_log");
    ASSERT_EQ(0, log.exitCode) << log.out;
    const nlohmann::json doc = nlohmann::json::parse(log.out);
    // log reports 0 for success and -1 for failure, unlike check and dump with 33000 and 33002.
    EXPECT_EQ(0, doc["result"]);
    EXPECT_EQ("tbl_event_log", doc["tableName"]);
    EXPECT_EQ("logId", doc["fieldNames"].at(0));

    // A table name that log refuses by default; --any-table below lifts the refusal for the same
    // name.
    RunResult unknown = run("log", "good", "tbl_cur_alm");
    EXPECT_EQ(1, unknown.exitCode);
    EXPECT_EQ(-1, nlohmann::json::parse(unknown.out)["result"]);

    EXPECT_EQ(0, run("log", "good", "tbl_cur_alm --any-table").exitCode);
    // Exit code 2 marks a wrong command line, as distinct from 1 for a request that was understood
    // but failed.
    EXPECT_EQ(2, run("log", "good", "tbl_alm_log --client-type nosuchdb").exitCode);
}

}  // namespace
