// Memory of a process that reloads for years. BM_ReloadMemory/MAIN/RELOADS runs reload_soak
// (bench/gen) as a process of its own: a start-up of the generated set of MAIN main-file fields
// (and eight module files of MAIN / 25), then RELOADS reloads in which two versions of the set
// that differ in one default take turns (730: two years of daily reloads of the 6,600-field
// set; 100 of the 66,000-field one). Counters:
//   rss_after_startup_mb, rss_after_reloads_mb  the process's resident size at both points
//   rss_ratio             the second over the first (goal: at most 1.3)
//   heap_growth_kb        heap in use after the reloads less after the start-up (mallinfo2,
//                         mapped blocks included; the allocator's thread caches are off)
//   retained_kb           the last reload's report.retainedBytes
//   retained_vs_growth    retained_kb / heap_growth_kb (goal: within 10 % of 1)
// Once each; the time is that of the reloads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "gen/BenchSupport.h"

namespace {

using namespace alarmdef_bench;

void BM_ReloadMemory(benchmark::State& state) {
    const int mainFields = static_cast<int>(state.range(0));
    DefinitionSetShape shapes[2] = {startupShape(mainFields), startupShape(mainFields)};
    shapes[1].variant = 1;
    // Without the allocator's per-thread caches, whose freed blocks it counts as in use.
    const std::string command = "GLIBC_TUNABLES=glibc.malloc.tcache_count=0 " +
                                std::string(ALARMDEF_RELOAD_SOAK) + " '" +
                                cachedSet(shapes[0]).root + "' '" + cachedSet(shapes[1]).root +
                                "' " + std::to_string(state.range(1));
    for (auto _ : state) {
        long long rssStart = 0, rssEnd = 0, growth = 0, micros = 0;
        unsigned long long retained = 0;
        std::FILE* soak = popen(command.c_str(), "r");
        const int read = soak == nullptr ? 0
                                         : std::fscanf(soak, "%lld %lld %lld %llu %lld", &rssStart,
                                                       &rssEnd, &growth, &retained, &micros);
        const int status = soak == nullptr ? -1 : pclose(soak);
        if (read != 5 || status != 0) {
            state.SkipWithError("reload_soak failed: a start-up or reload was refused");
            break;
        }
        state.SetIterationTime(static_cast<double>(micros) / 1e6);
        state.counters["rss_after_startup_mb"] = static_cast<double>(rssStart) / 1048576.0;
        state.counters["rss_after_reloads_mb"] = static_cast<double>(rssEnd) / 1048576.0;
        state.counters["rss_ratio"] = static_cast<double>(rssEnd) / static_cast<double>(rssStart);
        state.counters["heap_growth_kb"] = static_cast<double>(growth) / 1024.0;
        state.counters["retained_kb"] = static_cast<double>(retained) / 1024.0;
        state.counters["retained_vs_growth"] =
            growth > 0 ? static_cast<double>(retained) / static_cast<double>(growth) : 0.0;
    }
}

BENCHMARK(BM_ReloadMemory)
    ->Args({5000, 730})
    ->Args({50000, 100})
    ->Iterations(1)
    ->Repetitions(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
