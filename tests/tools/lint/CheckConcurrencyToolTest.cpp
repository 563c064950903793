// `alarmdef check` reads the files on a second thread while the library starts. These cases
// run in the ThreadSanitizer build as well (suite name ending in Concurrency): a clean set,
// and a set with a file the loader refuses, whose trace both threads cause and which must
// reach the trace file exactly as often as the library traced it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "support/LintFixture.h"

namespace alarmdef_lint_test {
namespace {

class CheckConcurrency : public LintFixture {
  protected:
    void SetUp() override {
        LintFixture::SetUp();
        ::unsetenv("KORT_TRACE_FILE");
    }

    static size_t occurrences(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

TEST_F(CheckConcurrency, TheBundledExampleGivesTheSameReportEveryTime) {
    const std::string example = std::string(ALARMDEF_SOURCE_DIR) + "/examples/kort_root";
    const alarmdef_test::RunResult first =
        alarmdef_test::runTool("check --format json --root '" + example + "'", errFile());
    ASSERT_EQ(0, first.exitCode) << first.out;
    for (int run = 0; run < 3; ++run) {
        const alarmdef_test::RunResult again =
            alarmdef_test::runTool("check --format json --root '" + example + "'", errFile());
        EXPECT_EQ(first.out, again.out);
        EXPECT_EQ("", alarmdef_test::readFile(errFile()));
    }
}

TEST_F(CheckConcurrency, ARefusedFileIsReportedAndTracedOnceAsTheLibraryTracesIt) {
    writeSet({X(R"(encoding="UTF-8")", R"(encoding="NO-SUCH-ENCODING")")});
    const std::string traceFile = m_tmp.path() + "/trace.log";
    const alarmdef_test::RunResult result = check("--format json --trace-file '" + traceFile + "'");
    EXPECT_EQ(1, result.exitCode);
    const nlohmann::json document = nlohmann::json::parse(result.out);
    const std::vector<nlohmann::json> found = findings(document);
    ASSERT_EQ(1u, found.size()) << document.dump(2);
    EXPECT_EQ("unreadable-file", found[0]["rule"]);
    EXPECT_THAT(found[0]["message"].get<std::string>(), ::testing::HasSubstr("NO-SUCH-ENCODING"));
    EXPECT_EQ("", alarmdef_test::readFile(errFile()));
    EXPECT_EQ(1u, occurrences(alarmdef_test::readFile(traceFile), "NO-SUCH-ENCODING"));

    // The main file is refused too: the library stops at the module file and never reads it,
    // so its refusal is the linter's alone and reaches no trace.
    writeSet({X(R"(encoding="UTF-8")", R"(encoding="NO-SUCH-ENCODING")"),
              M(R"(encoding="UTF-8")", R"(encoding="ALSO-NO-ENCODING")")});
    std::remove(traceFile.c_str());
    const alarmdef_test::RunResult both = check("--format json --trace-file '" + traceFile + "'");
    EXPECT_EQ(2u, findings(nlohmann::json::parse(both.out)).size()) << both.out;
    EXPECT_EQ(0u, occurrences(alarmdef_test::readFile(traceFile), "ALSO-NO-ENCODING"));
}

}  // namespace
}  // namespace alarmdef_lint_test
