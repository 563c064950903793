// reload_soak: a service's life in one process, for reload_memory_bench, which runs it afresh
// for each measurement so that nothing of the benchmark program counts:
//   reload_soak ROOT_A ROOT_B RELOADS
// starts the library on ROOT_A, then reloads RELOADS times with ROOT_B and ROOT_A in turn, and
// prints one line: the resident size after the start-up and after the reloads (bytes), the heap
// in use grown between them (bytes), the last report's retainedBytes, and the reloads' time
// (microseconds). Exit 1 when a start-up or reload is refused or finds no change, 2 on usage.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "QZFMAlarmDefineModule.h"
#include "gen/BenchSupport.h"

namespace {

long long residentBytes() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<long long>(resident) * sysconf(_SC_PAGESIZE);
}

}  // namespace

// Heap in use, the allocator's mapped blocks included (large ones are mapped apart).
long long heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks) + static_cast<long long>(info.hblkhd);
}

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: reload_soak ROOT_A ROOT_B RELOADS\n");
        return 2;
    }
    alarmdef_bench::quietTrace();
    const std::string roots[2] = {argv[1], argv[2]};
    const int reloads = std::atoi(argv[3]);
    setenv("KORT_ROOT", roots[0].c_str(), 1);
    if (QZFMAlarmDefineModule::initialize() != 33000) return 1;
    const long long rssStart = residentBytes();
    const long long heapStart = heapInUse();
    const auto start = std::chrono::steady_clock::now();
    QZFMReloadReport report;
    for (int i = 1; i <= reloads; ++i) {
        setenv("KORT_ROOT", roots[i % 2].c_str(), 1);
        if (QZFMAlarmDefineModule::reload(&report) != 33000 || report.unchanged) return 1;
    }
    const long long micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
    std::printf("%lld %lld %lld %zu %lld\n", rssStart, residentBytes(), heapInUse() - heapStart,
                report.retainedBytes, micros);
    QZFMAlarmDefineModule::cleanup();
    return 0;
}
