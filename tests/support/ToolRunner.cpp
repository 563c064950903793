#include "support/ToolRunner.h"

#include <sys/wait.h>

#include <cstdio>

namespace alarmdef_test {

RunResult runTool(const std::string& arguments, const std::string& errFile,
                  const std::string& inputFile) {
    std::string command = std::string("'") + ALARMDEF_TOOL_PATH + "' " + arguments;
    if (!inputFile.empty()) command += " < '" + inputFile + "'";
    command += " 2>'" + errFile + "'";
    RunResult result{-1, ""};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace alarmdef_test
