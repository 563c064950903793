// `alarmdef key` and `alarmdef rekey`, run as a user runs them: JSON lines in, JSON lines out.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/AlarmDefTest.h"
#include "support/ToolRunner.h"

namespace {

// Each test feeds lines of JSON to the tool through a temporary file and gets back the exit code
// and the output split into lines. Output lines are matched to input lines by position, so a test
// first asserts the number of lines before it indexes them. The key tests check how fields and
// strategy form the keys, and the rekey test checks how names inside an existing key are replaced.
struct ToolRun {
    int exitCode;
    std::vector<std::string> lines;  // standard output
};

// Runs the tool with `input` on standard input; traces go to a file in the temporary dir.
ToolRun runTool(const std::string& arguments, const std::string& input) {
    // The directory has to outlive the run, which reads its input from there. Afterwards the
    // output is held in a string, so nothing needs the directory once the function returns.
    alarmdef_test::TempDir dir;
    const std::string inputPath = dir.path() + "/input.jsonl";
    alarmdef_test::writeFile(inputPath, input);
    // The call needs the namespace, since the function of the same name in this file hides the
    // helper and takes only two arguments.
    const alarmdef_test::RunResult result =
        alarmdef_test::runTool(arguments, dir.path() + "/stderr", inputPath);
    ToolRun run{result.exitCode, {}};
    const std::string& output = result.out;
    std::string::size_type start = 0, end;
    // Empty lines are kept, so "a\n\nb" gives "a", "" and "b". A stray blank line in the output
    // would thus change the count the tests assert.
    while ((end = output.find('\n', start)) != std::string::npos) {
        run.lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    // When the output ends with a line break, start equals its size here and no empty last entry
    // is added.
    if (start < output.size()) run.lines.push_back(output.substr(start));  // unterminated
    return run;
}

// The ids all differ, so a key shows which field went where: in "4;66;22;NE=1,Board=2;slot 3" the
// parts are clearMatchStrategy, groupId, alarmId, moDn and location.
const char* const kRecord =
    R"({"listId":11,"alarmId":22,"preLogId":33,"occurUtcTime":44,"agentCsn":55,"groupId":66,)"
    R"("specialAlmStatus":1,"clearMatchStrategy":4,"moDn":"NE=1,Board=2","location":"slot 3",)"
    R"("neDn":"NE=1","strategySelector":0,"strategyFlag":0,"matchInfoNumber":77})";

TEST(KeyToolTest, OneLineOfKeysPerRecordAndAnErrorPerBadLine) {
    const std::string input = std::string(kRecord) + "\n\n" +  // a blank line is skipped
                              "{\"clearMatchStrategy\":10,\"moDn\":\"m\"}\n" +
                              "{\"alarmId\":\"22\"}\n" + "not json\n" + "{\"alarmID\":1}\n" +
                              "{\"clearMatchStrategy\":128}\n" + "{\"moDn\":\"tail\"}";
    ToolRun run = runTool("key", input);
    // Bad lines are reported in the output and do not change the exit code.
    EXPECT_EQ(0, run.exitCode);
    ASSERT_EQ(7u, run.lines.size());
    // Members in the documented order, every value exact.
    EXPECT_EQ(
        R"({"strategy":4,"keyResult":33000,"matchKey":"4;66;22;NE=1,Board=2;slot 3",)"
        R"("infoResult":33000,"infoKey":"4;66;22;NE=1,Board=2;slot 3","matchInfo":"11;22;33;44;4",)"
        R"("byStrategyResult":33000,"faultMatchInfo":{"matchKey":"4;66;22;NE=1,Board=2;slot 3",)"
        R"("alarmId":22,"preLogId":33,"matchInfoNumber":77,"occurUtcTime":44,"matchStrategy":4},)"
        R"("mergeKey":"NE=1,Board=2;66;22;slot 3;1"})",
        run.lines[0]);
    // Failed calls leave their outputs empty or 0; the merge key never fails.
    EXPECT_EQ(
        R"({"strategy":10,"keyResult":33002,"matchKey":"","infoResult":33002,"infoKey":"",)"
        R"("matchInfo":"","byStrategyResult":33002,"faultMatchInfo":{"matchKey":"","alarmId":0,)"
        R"("preLogId":0,"matchInfoNumber":0,"occurUtcTime":0,"matchStrategy":0},)"
        R"("mergeKey":"m;0;0;"})",
        run.lines[1]);
    const char* const errors[] = {
        R"(line 4: "alarmId" must be an integer from -2147483648 to 2147483647)",
        nullptr,  // the parser's own words
        R"(line 6: unknown member "alarmID")",
        R"(line 7: "clearMatchStrategy" must be an integer from -128 to 127)",
    };
    for (size_t i = 0; i < 4; ++i) {
        nlohmann::json error = nlohmann::json::parse(run.lines[2 + i]);
        ASSERT_TRUE(error.is_object() && error.size() == 1 && error["error"].is_string())
            << run.lines[2 + i];
        if (errors[i] != nullptr) {
            EXPECT_EQ(errors[i], error["error"].get<std::string>());
        } else {
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix and leaves the rest of the parser's message open.
            EXPECT_EQ(0u, error["error"].get<std::string>().rfind("line 5: not JSON: ", 0));
        }
    }
    // The loop went on past the bad lines, up to a last line without a line end.
    EXPECT_EQ("3;tail;0;", nlohmann::json::parse(run.lines[6])["matchKey"].get<std::string>());
}

TEST(KeyToolTest, StrategyOptionDrivesTheKeyAndTheMatchInfoRecord) {
    // With strategy 7 the key still begins with 4, and only matchStrategy in faultMatchInfo
    // carries the 7.
    ToolRun run = runTool("key --strategy 7", std::string(kRecord) + "\n");
    ASSERT_EQ(1u, run.lines.size());
    nlohmann::json keys = nlohmann::json::parse(run.lines[0]);
    EXPECT_EQ("4;66;22;NE=1,Board=2;slot 3", keys["matchKey"]);
    EXPECT_EQ(7, keys["faultMatchInfo"]["matchStrategy"]);

    // Strategy 2 uses just moDn and alarmId, while infoKey still follows the record's own
    // clearMatchStrategy of 4.
    run = runTool("key --strategy 2", std::string(kRecord) + "\n");
    ASSERT_EQ(1u, run.lines.size());
    keys = nlohmann::json::parse(run.lines[0]);
    EXPECT_EQ("2;NE=1,Board=2;22", keys["matchKey"]);
    EXPECT_EQ("4;66;22;NE=1,Board=2;slot 3", keys["infoKey"]);  // always the record's own

    EXPECT_EQ(2, runTool("key --strategy seven", "").exitCode);
}

TEST(KeyToolTest, KeyCutInsideACharacterStillGivesValidJson) {
    // After the two bytes of "2;" a key of 1023 bytes has room for 1021 more, an odd number, so
    // the cut falls inside a two-byte character. With an even remainder the key would end on a
    // whole character and this case would go untested.
    std::string moDn;
    for (int i = 0; i < 600; ++i) moDn += "\xC3\xA9";  // 1200 bytes of U+00E9
    ToolRun run = runTool("key --strategy 2", "{\"moDn\":\"" + moDn + "\"}\n");
    ASSERT_EQ(1u, run.lines.size());
    nlohmann::json keys = nlohmann::json::parse(run.lines[0]);  // throws on invalid UTF-8
    // 1023 bytes: "2;", 510 whole characters and one cut byte, shown as U+FFFD.
    EXPECT_EQ("2;" + moDn.substr(0, 1020) + "\xEF\xBF\xBD", keys["matchKey"].get<std::string>());
}

TEST(RekeyToolTest, RewritesEachLine) {
    // The first key holds the name NE=1, which equals oldNeFdn and becomes newNeFdn. The second
    // holds NE=7, which is not the old name, so the call fails with 33002. The third has a string
    // as its strategy and never gets as far as a result. In the fourth the name does match, but
    // -99999 is refused as a strategy.
    const std::string input =
        R"({"oldFdn":"NE=1,Board=2","oldNeFdn":"NE=1","newFdn":"NE=9,Board=2","newNeFdn":"NE=9",)"
        R"("oldKey":"5;66;22;NE=1;55","strategy":5})"
        "\n"
        R"({"oldFdn":"NE=1","newFdn":"NE=9","oldKey":"2;NE=7;22","strategy":2})"
        "\n"
        R"({"oldKey":"2;a;1","strategy":"2"})"
        "\n"
        R"({"oldFdn":"NE=1","newFdn":"NE=9","oldKey":"2;NE=1;22","strategy":-99999})"
        "\n";
    ToolRun run = runTool("rekey", input);
    EXPECT_EQ(0, run.exitCode);
    ASSERT_EQ(4u, run.lines.size());
    EXPECT_EQ(R"({"result":33000,"newKey":"5;66;22;NE=9;55"})", run.lines[0]);
    EXPECT_EQ(R"({"result":33002,"newKey":""})", run.lines[1]);
    // Here the strategy may be any 64-bit integer, so -99999 on the next line passes the reading
    // of the input and is refused only by the call itself, with a result instead of an error.
    EXPECT_EQ(R"({"error":"line 3: \"strategy\" must be an integer from -9223372036854775808 to )"
              R"(9223372036854775807"})",
              run.lines[2]);
    EXPECT_EQ(R"({"result":33002,"newKey":""})", run.lines[3]);
}

}  // namespace
