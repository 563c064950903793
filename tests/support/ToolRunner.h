// Runs the built `alarmdef` tool as a user runs it, for the tests of its commands: through the
// shell, with standard output captured and standard error sent to a file. ALARMDEF_TOOL_PATH
// is empty when the tool was not built; its tests skip themselves then.
#ifndef ALARMDEF_TESTS_SUPPORT_TOOLRUNNER_H
#define ALARMDEF_TESTS_SUPPORT_TOOLRUNNER_H

#include <string>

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

}  // namespace alarmdef_test

#endif
