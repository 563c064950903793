// Memory of the start-up build, counted by this program's own operator new/delete and by
// pugixml's allocation hooks (both go through the counting functions below):
//   bytes_per_field  what a built manager keeps, per field (freed again when it is deleted)
//   peak_bytes       the most the 50,000-field build had allocated at once, from a closed main
//                    file and an empty extension holder, as at process start
//   pugixml_bytes    the pugixml documents of the same files, all loaded at once
//   peak_ratio       peak_bytes / pugixml_bytes
// BM_CheckReportMemory/text|sarif (with the tool's linter): `alarmdef check` on the
// 100,000-field set with a finding in every field, the report written whole (to /dev/null):
//   peak_mb            the most the check and its report had allocated at once
//   startup_peak_mb    the start-up's build of the same set, as BM_BuildMemory counts it
//   bytes_per_finding  peak_mb per finding
// A streamed report costs nothing beside its findings, so SARIF's peak is the text's.
// Times are not the point here (counting slows every allocation); see startup_bench.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <pugixml.hpp>

#include "CExtParaHolder.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "gen/BenchSupport.h"
#ifdef ALARMDEF_BENCH_LINT
#include "lint/CheckRun.h"
#endif

namespace {

std::atomic<long long> g_live(0);
std::atomic<long long> g_peak(0);

void* countedAlloc(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) return nullptr;
    const long long live = g_live.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                           static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load(std::memory_order_relaxed);
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

// Not inlined: inlined into operator delete, GCC sees free() on a pointer of a new-expression
// and warns of a mismatch it cannot tell is intended (this program's operator new mallocs).
[[gnu::noinline]] void countedFree(void* p) {
    if (p == nullptr) return;
    g_live.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}

// Starts a measurement: the peak from now on, above what is live now.
long long resetPeak() {
    const long long live = g_live.load();
    g_peak.store(live);
    return live;
}

const int kMainFields = 50000;

void BM_BuildMemory(benchmark::State& state) {
    using namespace alarmdef_bench;
    quietTrace();
    pugi::set_memory_management_functions(countedAlloc, countedFree);
    const DefinitionSet& set = cachedSet(startupShape(kMainFields));
    useSet(set);

    long long pugixmlBytes = 0;
    long long peakBytes = 0;
    double perField = 0;
    for (auto _ : state) {
        {
            std::vector<std::unique_ptr<pugi::xml_document>> docs;
            const long long before = g_live.load();
            parseAndVisit(set.files, &docs);
            pugixmlBytes = g_live.load() - before;
        }

        QZFMAlarmFieldPropManagerFactory::CleanCfg();
        kORTfm::CExtParaHolder::destroy();
        const long long before = resetPeak();
        std::unique_ptr<QZFMAlarmFieldPropManager> manager(
            QZFMAlarmFieldPropManagerFactory().getQZFMAlarmFieldPropManager());
        peakBytes = g_peak.load() - before;
        if (!manager) {
            state.SkipWithError("the generated set did not build");
            break;
        }
        const long long withManager = g_live.load();
        const long fields = manager->getPropCount();
        manager.reset();
        perField = static_cast<double>(withManager - g_live.load()) / static_cast<double>(fields);
    }
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    state.counters["bytes_per_field"] = perField;
    state.counters["peak_bytes"] = static_cast<double>(peakBytes);
    state.counters["pugixml_bytes"] = static_cast<double>(pugixmlBytes);
    state.counters["peak_ratio"] =
        pugixmlBytes > 0 ? static_cast<double>(peakBytes) / static_cast<double>(pugixmlBytes) : 0;
}

BENCHMARK(BM_BuildMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef ALARMDEF_BENCH_LINT
void BM_CheckReportMemory(benchmark::State& state, bool sarif) {
    using namespace alarmdef_bench;
    quietTrace();
    pugi::set_memory_management_functions(countedAlloc, countedFree);
    const DefinitionSet& set = cachedSet(startupShape(static_cast<int>(state.range(0))));
    const std::string& root = findingsRoot(set);
    ::setenv("KORT_ROOT", root.c_str(), 1);
    std::FILE* sink = std::fopen("/dev/null", "w");
    if (sink == nullptr) std::abort();
    const double mb = 1024.0 * 1024.0;
    long long peak = 0;
    long long startUpPeak = 0;
    size_t findings = 0;
    for (auto _ : state) {
        QZFMAlarmFieldPropManagerFactory::CleanCfg();
        kORTfm::CExtParaHolder::destroy();
        long long before = resetPeak();
        {
            std::unique_ptr<QZFMAlarmFieldPropManager> manager(
                QZFMAlarmFieldPropManagerFactory().getQZFMAlarmFieldPropManager());
            startUpPeak = g_peak.load() - before;
        }
        QZFMAlarmFieldPropManagerFactory::CleanCfg();
        kORTfm::CExtParaHolder::destroy();
        before = resetPeak();
        {
            const alarmdef_lint::CheckOutcome outcome = alarmdef_lint::runCheck(
                root + "/common/alarm/conf", alarmdef_lint::CheckSettings());
            if (sarif)
                alarmdef_lint::writeSarif(sink, outcome.report, "bench");
            else
                alarmdef_lint::writeText(sink, outcome.report);
            findings = outcome.report.diagnostics.size();
        }
        peak = g_peak.load() - before;
    }
    std::fclose(sink);
    if (findings < static_cast<size_t>(state.range(0)))
        state.SkipWithError("the findings are missing");
    state.counters["peak_mb"] = static_cast<double>(peak) / mb;
    state.counters["startup_peak_mb"] = static_cast<double>(startUpPeak) / mb;
    state.counters["bytes_per_finding"] =
        findings > 0 ? static_cast<double>(peak) / static_cast<double>(findings) : 0;
}

BENCHMARK_CAPTURE(BM_CheckReportMemory, text, false)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckReportMemory, sarif, true)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace

// Every allocation of the program and of the libraries it loads is counted.
void* operator new(size_t size) {
    void* p = countedAlloc(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void operator delete(void* p) noexcept { countedFree(p); }
void operator delete[](void* p) noexcept { countedFree(p); }
void operator delete(void* p, size_t) noexcept { countedFree(p); }
void operator delete[](void* p, size_t) noexcept { countedFree(p); }
