// `alarmdef diff`: the comparison a reload would make, between two copies of the bundled
// example, in JSON and in text, with the exit codes and the table plans.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/ToolRunner.h"

namespace {

using alarmdef_test::replaceInFile;
using alarmdef_test::runTool;
using json = nlohmann::json;
using ::testing::HasSubstr;

// Each test starts from two identical copies of the example, "old" and "new", edits text in "new"
// only, and runs the tool to compare them. What the tool then reports can therefore be traced to
// that one edit. The tests look at the exit code first: 0 for a compatible change, 1 for a refused
// change or a broken set, and 2 for wrong arguments. They then compare the JSON or text on
// standard output with exact expected values.
class DiffToolTest : public alarmdef_test::ToolTest {
  protected:
    void SetUp() override {
        ToolTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // copies below would still run for a skipped test.
        if (IsSkipped()) return;
        ASSERT_TRUE(copyExample("old"));
        ASSERT_TRUE(copyExample("new"));
    }
    // The text in more goes unquoted onto the end of the command line, so it can hold several
    // options or be empty, which leaves the tool on its defaults.
    alarmdef_test::RunResult diff(const std::string& more) {
        return runTool("diff --from '" + root("old") + "' --root '" + root("new") + "' " + more,
                       root("err.log"));
    }
};

TEST_F(DiffToolTest, ACompatibleChangeInJson) {
    ASSERT_TRUE(replaceInFile(mainFile("new"), "title=\"Site\" defaultValue=\"unknown site\"",
                              "title=\"Site\" defaultValue=\"somewhere\""));
    // One edited attribute shows up as two changes, because the expected result below lists both
    // length and dbLength for ackOperator.
    ASSERT_TRUE(replaceInFile(mainFile("new"), "<ackOperator type=\"String\" length=\"64\"",
                              "<ackOperator type=\"String\" length=\"96\""));
    const alarmdef_test::RunResult run = diff("--format json");
    ASSERT_EQ(0, run.exitCode) << run.out;
    const json document = json::parse(run.out);
    const std::vector<std::string> keys{"compatible", "added",   "removed",
                                        "changed",    "reasons", "hash"};
    std::vector<std::string> present;
    for (auto it = document.begin(); it != document.end(); ++it) present.push_back(it.key());
    // The whole set of names is compared, so an additional member fails the test just as a missing
    // one does. Their order is left open, since json sorts its keys.
    EXPECT_THAT(present, ::testing::UnorderedElementsAreArray(keys));
    EXPECT_TRUE(document["compatible"].get<bool>());
    EXPECT_EQ(json::array(), document["added"]);
    EXPECT_EQ(json::array(), document["reasons"]);
    // Arrays compare in order: ackOperator must come before siteName, although siteName was edited
    // first.
    EXPECT_EQ(json::parse(R"([{"field":"ackOperator","what":["length","dbLength"]},
                               {"field":"siteName","what":["defaultValue"]}])"),
              document["changed"]);
    EXPECT_NE(document["hash"]["from"], document["hash"]["to"]);
    EXPECT_EQ(16u, document["hash"]["from"].get<std::string>().size());
}

TEST_F(DiffToolTest, AnIncompatibleChangeNamesItsReasons) {
    ASSERT_TRUE(replaceInFile(mainFile("new"), "dbName=\"SITENAME\"", "dbName=\"SITE\""));
    const alarmdef_test::RunResult run = diff("--format json");
    EXPECT_EQ(1, run.exitCode);
    const json document = json::parse(run.out);
    EXPECT_FALSE(document["compatible"].get<bool>());
    EXPECT_EQ(json::parse(R"([{"file":"dornsvc_alarm_define.xml","line":null,"field":"siteName",
                               "message":"dbName changes from SITENAME to SITE"}])"),
              document["reasons"]);

    // With no --format the report comes out as text, and the refusal must give the same exit code
    // as in JSON.
    const alarmdef_test::RunResult text = diff("");
    EXPECT_EQ(1, text.exitCode);
    EXPECT_THAT(text.out, HasSubstr("compatible: no\n"));
    EXPECT_THAT(text.out, HasSubstr("refused: dornsvc_alarm_define.xml: siteName: dbName changes "
                                    "from SITENAME to SITE\n"));
}

TEST_F(DiffToolTest, TheTextListsTheColumnChangesTablePlanWould) {
    // The search text starts at the siteName tag because length="64" alone also occurs in
    // ackOperator.
    ASSERT_TRUE(replaceInFile(mainFile("new"),
                              "<siteName type=\"StrExt\" group=\"0\" index=\"0\" length=\"64\"",
                              "<siteName type=\"StrExt\" group=\"0\" index=\"0\" length=\"96\""));
    const alarmdef_test::RunResult run = diff("--format text");
    ASSERT_EQ(0, run.exitCode) << run.out;
    EXPECT_THAT(run.out, HasSubstr("changed: siteName (length, dbLength)\n"));
    for (const char* table : {"tbl_alm_log", "tbl_event_log"}) {
        const alarmdef_test::RunResult plan =
            runTool(std::string("table plan ") + table + " --from '" + root("old") + "' --root '" +
                        root("new") + "'",
                    root("err.log"));
        ASSERT_EQ(0, plan.exitCode);
        EXPECT_THAT(plan.out, HasSubstr("alter column SITENAME varchar ( 96 )"));
        // The plan must appear in the diff byte for byte and start on its own line, which the
        // leading line break enforces.
        EXPECT_THAT(run.out, HasSubstr("\n" + plan.out)) << table;
    }
}

TEST_F(DiffToolTest, AnInvalidSetAndUsageErrors) {
    // The broken element is never closed, so the file is not well-formed XML. The tool must still
    // print a JSON document with a reason and exit with 1, not 2.
    ASSERT_TRUE(replaceInFile(mainFile("new"), "<AlarmFieldDef>", "<AlarmFieldDef><broken>"));
    const alarmdef_test::RunResult invalid = diff("--format json");
    EXPECT_EQ(1, invalid.exitCode);
    const json document = json::parse(invalid.out);
    EXPECT_FALSE(document["compatible"].get<bool>());
    // This stops the test before it reads element 0, which an empty array does not have.
    ASSERT_FALSE(document["reasons"].empty());
    EXPECT_EQ("dornsvc_alarm_define.xml", document["reasons"][0]["file"]);

    EXPECT_EQ(2, runTool("diff --root '" + root("new") + "'", root("err.log")).exitCode);
    EXPECT_EQ(2, diff("--format yaml").exitCode);
}

}  // namespace
