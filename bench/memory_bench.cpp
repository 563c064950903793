// Memory of the start-up build, counted by this program's own operator new/delete and by
// pugixml's allocation hooks (both go through the counting functions below):
//   bytes_per_field  what a built manager keeps, per field (freed again when it is deleted)
//   peak_bytes       the most the 50,000-field build had allocated at once, from a closed main
//                    file and an empty extension holder, as at process start
//   pugixml_bytes    the pugixml documents of the same files, all loaded at once
//   peak_ratio       peak_bytes / pugixml_bytes
// Times are not the point here (counting slows every allocation); see startup_bench.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <pugixml.hpp>

#include "CExtParaHolder.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "gen/BenchSupport.h"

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
