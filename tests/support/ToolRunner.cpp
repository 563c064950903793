/*
 * Builds a shell command around the tool, reads its standard output through a pipe and turns the
 * wait status into an exit code. The fixture and the file helpers set up the directories such runs
 * work on.
 */
#include "support/ToolRunner.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

namespace alarmdef_test {

RunResult runTool(const std::string& arguments, const std::string& errFile,
                  const std::string& inputFile) {
    std::string command = std::string("'") + ALARMDEF_TOOL_PATH + "' " + arguments;
    if (!inputFile.empty()) command += " < '" + inputFile + "'";
    command += " 2>'" + errFile + "'";
    // The result starts as a failure, so a pipe that cannot be opened is reported as -1 with no
    // output.
    RunResult result{-1, ""};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    // Reached only after the output has been read to its end, so the child cannot block on a full
    // pipe while pclose() waits for it.
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void ToolTest::SetUp() {
    // GTEST_SKIP() leaves only this function, so a fixture that extends SetUp() has to ask
    // IsSkipped() before going on.
    if (std::string(ALARMDEF_TOOL_PATH).empty()) GTEST_SKIP() << "tool not built";
}

::testing::AssertionResult ToolTest::copyExample(const std::string& name) const {
    const std::string source = std::string(ALARMDEF_SOURCE_DIR) + "/examples/kort_root";
    if (std::system(("cp -r '" + source + "' '" + root(name) + "'").c_str()) != 0)
        return ::testing::AssertionFailure() << "cannot copy " << source << " to " << root(name);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult replaceInFile(const std::string& file, const std::string& from,
                                         const std::string& to) {
    std::string text = readFile(file);
    const std::string::size_type at = text.find(from);
    if (at == std::string::npos)
        return ::testing::AssertionFailure() << file << " has no \"" << from << "\"";
    text.replace(at, from.size(), to);
    writeFile(file, text);
    return ::testing::AssertionSuccess();
}

}  // namespace alarmdef_test
