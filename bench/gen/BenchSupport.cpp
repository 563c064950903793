/*
 * Keeps the sets that cachedSet writes until the program exits, so benchmarks asking for the same
 * shape share one directory. A benchmark takes a set from cachedSet and passes it to useSet before
 * the library builds its definitions, because the library finds the files through KORT_ROOT.
 * findingsRoot derives its copy from a finished set and leaves that set unchanged. An exit hook
 * deletes the cached sets, so references to them end there.
 */
#include "gen/BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

#include "QZFMAlarmFieldPropManagerFactory.h"
#include "alarmdef_env/StandInEnv.h"
#include "trace/TraceClient.h"

namespace alarmdef_bench {

namespace {

// Holds each member of DefinitionSetShape. A new member must be added here and to the directory
// name in cachedSet, or two different shapes would share one set.
typedef std::tuple<int, int, int, int, int, int, int> ShapeKey;

ShapeKey keyOf(const DefinitionSetShape& s) {
    return ShapeKey(s.mainFields, s.moduleFiles, s.moduleFields, s.tableFields, s.moduleTableFields,
                    s.defaultEvery, s.variant);
}

struct Cache {
    TempRoot root;
    std::map<ShapeKey, std::unique_ptr<DefinitionSet>> sets;
    std::mutex mutex;
};

Cache& cache() {
    static Cache* instance = new Cache();  // removed by the atexit hook below
    return *instance;
}

void removeCache() { delete &cache(); }

// Every program measures the library as a service on the stand-ins runs it: with their
// platform interface installed (the start-up's goals are those of its fast path).
const bool g_standInEnvInstalled = (kORTglue::installStandInEnv(), true);

}  // namespace

void quietTrace() { kORTcommon::TraceClient::instance()->setLevel(99); }

const DefinitionSet& cachedSet(const DefinitionSetShape& shape) {
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    // The initializer of the static runs once, so the hook is registered once; a second
    // registration would delete the cache twice.
    static bool hooked = (std::atexit(removeCache), true);
    (void)hooked;
    // A new key yields a null pointer, which marks a set still to be written. The lock stays held
    // during the writing, so a second thread asking for the same shape waits for finished files.
    std::unique_ptr<DefinitionSet>& slot = c.sets[keyOf(shape)];
    if (!slot) {
        if (c.root.path().empty()) {
            std::fprintf(stderr, "bench: cannot create a temporary directory\n");
            std::abort();
        }
        const ShapeKey k = keyOf(shape);
        // For example, 5000 main fields, 8 files of 200, 360 and 5 table fields and the default
        // settings give set5000_8_200_360_5_16_0.
        const std::string root =
            c.root.path() + "/set" + std::to_string(std::get<0>(k)) + "_" +
            std::to_string(std::get<1>(k)) + "_" + std::to_string(std::get<2>(k)) + "_" +
            std::to_string(std::get<3>(k)) + "_" + std::to_string(std::get<4>(k)) + "_" +
            std::to_string(std::get<5>(k)) + "_" + std::to_string(std::get<6>(k));
        slot.reset(new DefinitionSet());
        std::string error;
        if (!writeDefinitionSet(root, shape, slot.get(), &error)) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            std::abort();
        }
    }
    return *slot;
}

void useSet(const DefinitionSet& set) {
    setenv("KORT_ROOT", set.root.c_str(), 1);
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
}

DefinitionSetShape startupShape(int mainFields) {
    DefinitionSetShape shape;
    shape.mainFields = mainFields;
    shape.moduleFiles = 8;
    // Integer division: fewer than 25 main fields leave the module files without fields.
    shape.moduleFields = mainFields / 25;
    return shape;
}

int scalingThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown.
    return cores == 0 ? 1 : static_cast<int>(cores < 8 ? cores : 8);
}

namespace {

// Replaces every `from` in `text` with `to`.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // `from` must not be empty, or the search would never advance. The result is built apart from
    // `text`, so inserted text is not searched again.
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start);
        out += to;
        start = at + from.size();
    }
    out.append(text, start, std::string::npos);
    text.swap(out);
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void writeAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

const std::string& findingsRoot(const DefinitionSet& set) {
    static std::map<std::string, std::string> roots;
    std::string& path = roots[set.confDir];
    if (path.empty()) {
        const TempRoot* root = new TempRoot();  // lives until the program exits
        path = root->path();
        const std::string conf = path + "/common/alarm/conf";
        std::string command =
            "mkdir -p '" + conf + "' && cp '" + set.confDir + "'/* '" + conf + "'";
        if (std::system(command.c_str()) != 0) std::abort();
        std::string main = readAll(set.files.front());
        replaceAll(main, "isPersistent", "isPersistant");
        replaceAll(main, "\n", " ");
        writeAll(conf + "/dornsvc_alarm_define.xml", main);
    }
    return path;
}

}  // namespace alarmdef_bench
