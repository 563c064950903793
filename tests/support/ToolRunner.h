// Runs the built `alarmdef` tool as a user runs it, for the tests of its commands: through the
// shell, with standard output captured and standard error sent to a file. ALARMDEF_TOOL_PATH
// is empty when the tool was not built; its tests skip themselves then.
#ifndef ALARMDEF_TESTS_SUPPORT_TOOLRUNNER_H
#define ALARMDEF_TESTS_SUPPORT_TOOLRUNNER_H

#include <gtest/gtest.h>

#include <string>

#include "support/AlarmDefTest.h"

namespace alarmdef_test {

struct RunResult {
    int exitCode;     // -1 when the tool could not be started or did not exit normally
    std::string out;  // standard output
};

// Runs `alarmdef ARGUMENTS`. `arguments` goes to the shell as it stands, so the caller quotes
// paths. Standard error goes to `errFile`; standard input comes from `inputFile` when one is
// given and is the test's own otherwise.
RunResult runTool(const std::string& arguments, const std::string& errFile = "/dev/null",
                  const std::string& inputFile = "");

// The fixture of the tool's tests: skips the test when the tool was not built, and gives it a
// temporary directory for copies of the bundled example (examples/kort_root), its database
// and its logs.
class ToolTest : public ::testing::Test {
  protected:
    void SetUp() override;

    // Copies the bundled example to <temporary directory>/NAME and returns that root.
    ::testing::AssertionResult copyExample(const std::string& name) const;
    std::string root(const std::string& name) const { return m_tmp.path() + "/" + name; }
    // The main definition file under the root NAME.
    std::string mainFile(const std::string& name) const {
        return root(name) + "/common/alarm/conf/dornsvc_alarm_define.xml";
    }

    TempDir m_tmp;
};

// Replaces the first `from` in `file` with `to`; fails when the file has no `from`.
::testing::AssertionResult replaceInFile(const std::string& file, const std::string& from,
                                         const std::string& to);

}  // namespace alarmdef_test

#endif
