// alarmdef_gen: writes a generated definition directory, for profiling the library by hand
// (for example `alarmdef check` or perf on a benchmark) on the same files the benchmarks use.
//
//   alarmdef_gen ROOT [--fields N] [--modules M] [--module-fields K] [--table-fields T]
//                     [--module-table-fields U] [--default-every D] [--variant V]
// Then KORT_ROOT=ROOT points the library at it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gen/DefinitionSetGenerator.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: alarmdef_gen ROOT [--fields N] [--modules M] [--module-fields K]\n"
                 "                    [--table-fields T] [--module-table-fields U]"
                 " [--default-every D] [--variant V]\n");
    return 2;
}

// A non-negative decimal number, or -1.
int parseCount(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 10000000) return -1;
    return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') return usage();
    alarmdef_bench::DefinitionSetShape shape;
    struct Option {
        const char* name;
        int* target;
    } options[] = {
        {"--fields", &shape.mainFields},
        {"--modules", &shape.moduleFiles},
        {"--module-fields", &shape.moduleFields},
        {"--table-fields", &shape.tableFields},
        {"--module-table-fields", &shape.moduleTableFields},
        {"--default-every", &shape.defaultEvery},
        {"--variant", &shape.variant},
    };
    for (int i = 2; i < argc; i += 2) {
        int* target = nullptr;
        for (const Option& option : options)
            if (std::strcmp(argv[i], option.name) == 0) target = option.target;
        if (target == nullptr || i + 1 >= argc) return usage();
        *target = parseCount(argv[i + 1]);
        if (*target < 0) return usage();
    }

    alarmdef_bench::DefinitionSet set;
    std::string error;
    if (!alarmdef_bench::writeDefinitionSet(argv[1], shape, &set, &error)) {
        std::fprintf(stderr, "alarmdef_gen: %s\n", error.c_str());
        return 1;
    }
    std::printf("%zu fields in %zu files, %ld bytes, under %s\n", set.fieldNames.size(),
                set.files.size(), set.totalBytes, set.confDir.c_str());
    return 0;
}
