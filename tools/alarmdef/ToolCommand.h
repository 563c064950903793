// The command-line tool `alarmdef`: each command lives in a file of its own and registers
// itself here, so that adding a command touches no other file.
//
//   static ToolCommandRegistrar reg("check", "Check a definition directory", &setupCheck);
//
// A setup function adds the command's own options to its subcommand and returns the function
// that runs it. Common options (--root, -v, --trace-file) are handled before the run function
// is called; it returns the process exit code (0 success, 1 the library reported failure).
#ifndef ALARMDEF_TOOL_TOOLCOMMAND_H
#define ALARMDEF_TOOL_TOOLCOMMAND_H

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

namespace alarmdef_tool {

enum ExitCode { EXIT_OK = 0, EXIT_LIBRARY_FAILURE = 1, EXIT_USAGE = 2 };

using RunFunction = std::function<int()>;
using SetupFunction = RunFunction (*)(CLI::App& command);

struct ToolCommandRegistrar {
    ToolCommandRegistrar(const char* name, const char* description, SetupFunction setup);
};

// Options shared by every command, filled before a command runs.
struct CommonOptions {
    std::string root;       // --root, else KORT_ROOT
    bool verbose = false;   // -v: trace level 2
    std::string traceFile;  // --trace-file
};
const CommonOptions& commonOptions();

}  // namespace alarmdef_tool

#endif
