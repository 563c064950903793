// `alarmdef check` as a whole: the bundled example is clean, the text form is the one editors
// and CI parse, the exit codes (usage errors, --strict), and where the library's traces go.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <regex>
#include <string>

#include "LintFixture.h"

namespace alarmdef_lint_test {
namespace {

using ::testing::HasSubstr;

class CheckOutputToolTest : public LintFixture {
  protected:
    void SetUp() override {
        LintFixture::SetUp();
        ::unsetenv("KORT_TRACE_FILE");  // traces would go there instead of standard error
    }
};

TEST_F(CheckOutputToolTest, TheBundledExampleIsClean) {
    const std::string example = std::string(ALARMDEF_SOURCE_DIR) + "/examples/kort_root";
    const alarmdef_test::RunResult json =
        alarmdef_test::runTool("check --format json --notes --root '" + example + "'", errFile());
    EXPECT_EQ(0, json.exitCode) << json.out;
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_TRUE(document["accepted"]);
    EXPECT_EQ(nlohmann::json::array(), document["diagnostics"]) << document.dump(2);

    const alarmdef_test::RunResult text =
        alarmdef_test::runTool("check --root '" + example + "'", errFile());
    EXPECT_EQ(0, text.exitCode);
    EXPECT_EQ(0u, text.out.find("fields: ")) << text.out;
    EXPECT_EQ("", alarmdef_test::readFile(errFile()));
}

TEST_F(CheckOutputToolTest, TextFindingsAreLocatedLinesWithAHint) {
    writeSet({M(R"(length="255" dbName="ALM_LOCATION")", R"(lenght="255" dbName="ALM_LOCATION")")});
    const alarmdef_test::RunResult result = check();
    EXPECT_EQ(1, result.exitCode) << result.out;  // the text column of length 0 is an error
    const std::regex finding(
        R"((^|\n)(\S+):(\d+):(\d+): (error|warning): [^\n]+ \[([a-z-]+)\]\n    hint: [^\n]+\n)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(result.out, match, finding)) << result.out;
    EXPECT_EQ(confDir() + "/" + kMainFile, match[2].str());
    EXPECT_THAT(result.out, HasSubstr(": warning: unknown attribute 'lenght' is ignored "
                                      "[unknown-attribute]\n    hint: did you mean 'length'?\n"));
    EXPECT_THAT(result.out, HasSubstr("\nerrors: 1, warnings: 1\nresult: 33000 (definitions "
                                      "accepted)\n"));
}

TEST_F(CheckOutputToolTest, StrictCountsWarningsAsErrors) {
    writeSet({M(R"(isDBIndex="true")", R"(isDBIndex="yes")")});
    int plain = -1;
    const nlohmann::json document = checkJson("", &plain);
    ASSERT_EQ(1u, findings(document).size()) << document.dump(2);
    EXPECT_EQ("flag-value", findings(document)[0]["rule"]);
    EXPECT_EQ(0, plain);
    int strict = -1;
    checkJson("--strict", &strict);
    EXPECT_EQ(1, strict);
}

TEST_F(CheckOutputToolTest, UsageErrorsExitTwo) {
    writeSet({});
    const char* saved = std::getenv("KORT_ROOT");
    const std::string savedRoot = saved != nullptr ? saved : "";
    ::unsetenv("KORT_ROOT");
    EXPECT_EQ(2, alarmdef_test::runTool("check", errFile()).exitCode);
    EXPECT_THAT(alarmdef_test::readFile(errFile()), HasSubstr("--root"));
    if (saved != nullptr) ::setenv("KORT_ROOT", savedRoot.c_str(), 1);
    EXPECT_EQ(2, check("--format xml").exitCode);
}

TEST_F(CheckOutputToolTest, TracesOnlyWhenAskedForAndTheTraceFileGetsTheStartUp) {
    writeSet({});
    const alarmdef_test::RunResult quiet = check();
    EXPECT_EQ(0, quiet.exitCode) << quiet.out;
    EXPECT_EQ("", alarmdef_test::readFile(errFile()));

    const std::string traceFile = m_tmp.path() + "/trace.log";
    const alarmdef_test::RunResult traced = check("--trace-file '" + traceFile + "'");
    EXPECT_EQ(quiet.out, traced.out);
    EXPECT_EQ("", alarmdef_test::readFile(errFile()));
    const std::string traces = alarmdef_test::readFile(traceFile);
    EXPECT_THAT(traces, HasSubstr(" 3 16 getQZFMAlarmFieldPropManagerMsg file name: "));
    EXPECT_THAT(traces, HasSubstr(" 5 16 QZFMAlarmFieldPropManagerXMLFactory init successful\n"));
    EXPECT_THAT(traces, ::testing::Not(HasSubstr(" 2 16 ")));

    const alarmdef_test::RunResult verbose = check("-v");
    EXPECT_EQ(quiet.out, verbose.out);
    EXPECT_THAT(alarmdef_test::readFile(errFile()), HasSubstr(" 2 16 "));
}

}  // namespace
}  // namespace alarmdef_lint_test
