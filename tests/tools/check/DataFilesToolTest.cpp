// The built `alarmdef` tool on the complete definition files of tests/data: the same
// definitions written as attributes and as child elements give the same field manager, and
// check, dump and log report what those files define. Also the options every command shares.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/AlarmDefTest.h"
#include "support/ToolRunner.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using alarmdef_test::readFile;
using alarmdef_test::RunResult;
using alarmdef_test::runTool;
using alarmdef_test::writeFile;

// Sets up one root per way of writing the main file. Both get the same module file, so a
// difference between their dumps can only come from the form of the main file.
class DataFilesToolTest : public alarmdef_test::ToolTest {
  protected:
    void SetUp() override {
        ToolTest::SetUp();
        // Without this a skipped test would still write its definition files.
        if (IsSkipped()) return;
        for (const char* form : {"attributes", "elements"}) {
            const std::string conf = root(form) + "/common/alarm/conf/";
            // The main file takes its fixed name under the root, whichever form it is copied from.
            writeFile(conf + "dornsvc_alarm_define.xml",
                      readFile(data(std::string("main_") + form + ".xml")));
            writeFile(conf + "radio_alarm_define_ext.xml",
                      readFile(data("radio_alarm_define_ext.xml")));
        }
    }

    static std::string data(const std::string& name) {
        return std::string(ALARMDEF_TEST_DATA_DIR) + "/" + name;
    }
    // Each run replaces this file, so a test has to read it before it starts the tool again.
    std::string errFile() const { return m_tmp.path() + "/stderr.txt"; }

    // `form` is the name of the root, "attributes" or "elements".
    RunResult run(const std::string& command, const std::string& form,
                  const std::string& more = "") {
        return runTool(command + " --root '" + root(form) + "' " + more, errFile());
    }
};

TEST_F(DataFilesToolTest, CheckAcceptsTheCompleteFilesAndSummarisesThem) {
    // One form is enough here, since another test shows that both give the same manager.
    RunResult result = run("check", "attributes");
    ASSERT_EQ(0, result.exitCode) << result.out;
    // No finding: the summary comes first.
    EXPECT_THAT(result.out, ::testing::StartsWith("fields: 18 (3 from module files)\n"
                                                  "module files: 1\n"
                                                  "  radio_alarm_define_ext.xml\n"
                                                  "layout: 3 IntExt groups, 3 StrExt groups\n"));
    // The module's group 2 follows the main file's groups 0 and 1, with its text lengths.
    EXPECT_THAT(result.out, HasSubstr("  IntExt      2          1  \n"));
    EXPECT_THAT(result.out, HasSubstr("  StrExt      1          1  512\n"));
    // Group 2 holds two text parameters, of lengths 48 and 16; the first number is the group, the
    // second the count.
    EXPECT_THAT(result.out, HasSubstr("  StrExt      2          2  48 16\n"));
    EXPECT_THAT(result.out, HasSubstr("limits: location 200, additional text 300\n"
                                      "errors: 0, warnings: 0\n"
                                      "result: 33000 (definitions accepted)\n"));
    // Looks only at standard output, where the findings and the summary go; traces are written to
    // standard error.
    EXPECT_THAT(result.out, Not(HasSubstr("XML Verify")));
}

TEST_F(DataFilesToolTest, AttributeAndElementFormsGiveTheSameManager) {
    RunResult attributes = run("dump", "attributes");
    RunResult elements = run("dump", "elements");
    ASSERT_EQ(0, attributes.exitCode) << attributes.out;
    ASSERT_EQ(0, elements.exitCode) << elements.out;
    const nlohmann::json doc = nlohmann::json::parse(attributes.out);
    // Plain json compares objects without regard to member order, but arrays such as the field
    // list must also agree in order.
    EXPECT_EQ(doc, nlohmann::json::parse(elements.out));

    ASSERT_EQ(18u, doc["fields"].size());
    // These point into `doc`, so they stay valid only while it is neither changed nor destroyed. A
    // name that is not found leaves its pointer null, which the assertions below catch before it
    // is used.
    const nlohmann::json* repairAdvice = nullptr;
    const nlohmann::json* vendorName = nullptr;
    for (const nlohmann::json& field : doc["fields"]) {
        if (field["name"] == "repairAdvice") repairAdvice = &field;
        if (field["name"] == "vendorName") vendorName = &field;
    }
    ASSERT_NE(nullptr, repairAdvice);
    ASSERT_NE(nullptr, vendorName);
    // An XML attribute cannot hold a bare ampersand, so this text also shows that the entity was
    // resolved.
    EXPECT_EQ("Shown to the operator & kept", (*repairAdvice)["description"]);
    EXPECT_EQ("vendor", (*vendorName)["idMap"]);
    // Absent flags read as false, whatever a new record starts with.
    EXPECT_EQ(false, (*vendorName)["isPersistent"]);

    // Number of parameters in each group, by group number: integer group 0 has 2, groups 1 and 2
    // have 1 each, which matches the three groups in the summary of check.
    EXPECT_EQ((std::vector<int>{2, 1, 1}), doc["intExtSubGroupCountList"].get<std::vector<int>>());
    EXPECT_EQ((std::vector<int>{2, 1, 2}), doc["strExtSubGroupCountList"].get<std::vector<int>>());
    EXPECT_EQ(nlohmann::json::parse(R"([{"group":0,"index":0,"value":7},
                                        {"group":1,"index":0,"value":1},
                                        {"group":2,"index":0,"value":-1}])"),
              doc["intDefaults"]);
    // Only parameters with a default are listed: text group 1 has no entry, and neither has index
    // 1 of groups 0 and 2.
    EXPECT_EQ(nlohmann::json::parse(R"([{"group":0,"index":0,"value":"unknown site"},
                                        {"group":2,"index":0,"value":"unnamed cell"}])"),
              doc["strDefaults"]);
}

TEST_F(DataFilesToolTest, LogListsTheMainFileColumnsThenTheModules) {
    RunResult log = run("log", "elements", "tbl_alm_log");
    ASSERT_EQ(0, log.exitCode) << log.out;
    // Compared as text rather than parsed, so the member order, the lack of spaces and the closing
    // newline are checked along with the column order.
    EXPECT_EQ(R"({"result":0,"tableName":"tbl_alm_log","fieldNames":["logId","listId","alarmId",)"
              R"("severity","moDn","neDn","location","addtionalText","occurUtcTime","siteId",)"
              R"("vendorCode","siteName","vendorName","cellId","cellName","antennaPort"]})"
              "\n",
              log.out);
    RunResult event = run("log", "attributes", "tbl_event_log");
    ASSERT_EQ(0, event.exitCode) << event.out;
    EXPECT_EQ(R"({"result":0,"tableName":"tbl_event_log","fieldNames":["logId","alarmId","moDn",)"
              R"("occurUtcTime","serviceAffect","repairAdvice"]})"
              "\n",
              event.out);
}

// Goes through the commands by name, so a new command has to be added to the list to be covered.
TEST_F(DataFilesToolTest, EveryCommandHasHelpAndTheCommonOptions) {
    for (const char* command : {"check", "dump", "log", "table", "key", "rekey"}) {
        RunResult help = runTool(std::string(command) + " --help", errFile());
        EXPECT_EQ(0, help.exitCode) << command;
        EXPECT_THAT(help.out, HasSubstr("--root")) << command;
        EXPECT_THAT(help.out, HasSubstr("-v,--verbose")) << command;
        EXPECT_THAT(help.out, HasSubstr("--trace-file")) << command;
        // An unknown option gives 2 for each command, the same code as a missing or unknown
        // command below.
        EXPECT_EQ(2, runTool(std::string(command) + " --no-such-option", errFile()).exitCode)
            << command;
    }
    // With no command at all the tool must fail instead of ending with 0.
    EXPECT_EQ(2, runTool("", errFile()).exitCode);
    EXPECT_EQ(2, runTool("frobnicate", errFile()).exitCode);
}

// Trace lines "<time> <level> <module> <body>": the levels, in order.
std::vector<int> traceLevels(const std::string& text) {
    // Reads the time as one word, then the level as a number, and drops the rest of the line:
    // "<time> 5 16 text" adds 5. Reading stops at the first line that does not fit this form, so
    // lines after it are not counted.
    std::vector<int> levels;
    std::istringstream lines(text);
    std::string time;
    int level = 0;
    std::string rest;
    while (lines >> time >> level && std::getline(lines, rest)) levels.push_back(level);
    return levels;
}

TEST_F(DataFilesToolTest, TracesGoToStandardErrorAtLevelThreeOrWhereAsked) {
    ::unsetenv("KORT_TRACE_FILE");  // the tool would append there instead of to stderr
    // This run without options is the baseline that the verbose run and the run with a trace file
    // are compared with.
    RunResult plain = run("log", "attributes", "tbl_alm_log");
    ASSERT_EQ(0, plain.exitCode);
    const std::vector<int> plainLevels = traceLevels(readFile(errFile()));
    // Without any line the loop below would pass without having checked anything.
    ASSERT_FALSE(plainLevels.empty());
    for (int level : plainLevels) EXPECT_GE(level, 3);

    RunResult verbose = run("log", "attributes", "tbl_alm_log -v");
    ASSERT_EQ(0, verbose.exitCode);
    const std::vector<int> verboseLevels = traceLevels(readFile(errFile()));
    // -v must add lines, and the search for level 2 below shows that some of them lie under the
    // usual threshold of 3.
    EXPECT_GT(verboseLevels.size(), plainLevels.size());
    EXPECT_NE(verboseLevels.end(), std::find(verboseLevels.begin(), verboseLevels.end(), 2));

    const std::string traceFile = m_tmp.path() + "/trace.log";
    RunResult toFile = run("log", "attributes", "tbl_alm_log --trace-file '" + traceFile + "'");
    ASSERT_EQ(0, toFile.exitCode);
    // With a trace file given, nothing may be left on standard error.
    EXPECT_EQ("", readFile(errFile()));
    // The same levels in the same order as in the plain run: the option changes where the traces
    // go, not which ones are written.
    EXPECT_EQ(plainLevels, traceLevels(readFile(traceFile)));
    EXPECT_THAT(readFile(traceFile),
                HasSubstr(" 5 16 QZFMAlarmFieldPropManagerXMLFactory getConcreteAlarmFieldLog "
                          "successful\n"));

    // The directory does not exist, so the file cannot be opened; the tool has to end with the
    // code for a wrong command line rather than run without its traces.
    EXPECT_EQ(2,
              run("log", "attributes", "tbl_alm_log --trace-file /nonexistent/dir/t.log").exitCode);
}

}  // namespace
