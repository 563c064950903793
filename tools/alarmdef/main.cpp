// alarmdef: checks a definition directory, shows what the library made of it, maintains alarm
// log tables in the embedded database and computes match keys. See README.md.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ToolCommand.h"
#include "alarmdef_env/StandInEnv.h"
#include "fmdb/harness/ToolInterface.h"
#include "trace/TraceClient.h"

namespace alarmdef_tool {

namespace {

struct Registered {
    const char* name;
    const char* description;
    SetupFunction setup;
};

std::vector<Registered>& registry() {
    static std::vector<Registered> commands;
    return commands;
}

CommonOptions& mutableOptions() {
    static CommonOptions options;
    return options;
}

// Applies the common options to the process: KORT_ROOT and the trace client.
bool applyCommonOptions() {
    const CommonOptions& options = mutableOptions();
    if (!options.root.empty()) setenv("KORT_ROOT", options.root.c_str(), 1);
    kORTcommon::TraceClient* trace = kORTcommon::TraceClient::instance();
    trace->setLevel(options.verbose ? 2 : 3);
    if (!options.traceFile.empty() && !trace->setFile(options.traceFile)) {
        std::fprintf(stderr, "alarmdef: cannot open trace file %s\n", options.traceFile.c_str());
        return false;
    }
    return true;
}

}  // namespace

ToolCommandRegistrar::ToolCommandRegistrar(const char* name, const char* description,
                                           SetupFunction setup) {
    registry().push_back(Registered{name, description, setup});
}

const CommonOptions& commonOptions() { return mutableOptions(); }

}  // namespace alarmdef_tool

// The commands turn every failure they expect into a message and an exit code; anything else
// that reaches main is a fault of the tool, and std::terminate's report (and core) is wanted.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
    using namespace alarmdef_tool;
    // The library runs on the stand-ins with their platform interface: positions of findings,
    // the cross-process schema lock, the record layouts published at once.
    kORTglue::installStandInEnv();
    CLI::App app{"alarmdef - alarm field definitions, alarm log tables and match keys"};
    app.set_version_flag("--version", std::string("alarmdef ") + ALARMDEF_VERSION);
    app.require_subcommand(0, 1);

    std::vector<std::pair<CLI::App*, RunFunction>> commands;
    for (const auto& entry : registry()) {
        CLI::App* sub = app.add_subcommand(entry.name, entry.description);
        CommonOptions& options = mutableOptions();
        sub->add_option("--root", options.root, "Installation root (default: $KORT_ROOT)");
        sub->add_flag("-v,--verbose", options.verbose, "Trace details (level 2)");
        sub->add_option("--trace-file", options.traceFile, "Append traces to this file");
        commands.emplace_back(sub, entry.setup(*sub));
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return code == 0 ? EXIT_OK : EXIT_USAGE;
    }
    for (auto& command : commands) {
        if (command.first->parsed()) {
            if (!applyCommonOptions()) return EXIT_USAGE;
            const int code = command.second();
            // The database file a person copies after the tool must hold every change.
            kORTfmdb::closeDatabase();
            return code;
        }
    }
    std::fputs(app.help().c_str(), stdout);
    return EXIT_USAGE;
}
