// Start-up build: getQZFMAlarmFieldPropManager on a generated definition set, next to its floor
// (BM_StartupBuild_Baseline): parsing the same files with pugixml and visiting every element,
// attribute and text once, which any reader of these files must do.
//
// The argument is the number of main-file fields; eight module files of a 25th of that each
// come with it (50,000 + 8 x 2,000). Every build starts as at process start: the main file
// closed and no extension defaults registered (both reset outside the timed part). The builds
// run with the stand-ins' platform interface, as a service on them does;
// BM_StartupBuildWithoutPlatformEnv/50000 is the same build on a platform that offers only the
// adapter's copying queries (no goal: it shows what the interface's views buy).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <pugixml.hpp>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "QZFMPlatformEnv.h"
#include "gen/BenchSupport.h"

namespace {

using namespace alarmdef_bench;

void buildRepeatedly(benchmark::State& state) {
    quietTrace();
    const DefinitionSet& set = cachedSet(startupShape(static_cast<int>(state.range(0))));
    useSet(set);
    long fields = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QZFMAlarmFieldPropManagerFactory::CleanCfg();
        kORTfm::CExtParaHolder::destroy();
        QZFMAlarmFieldPropManagerFactory factory;
        state.ResumeTiming();

        std::unique_ptr<QZFMAlarmFieldPropManager> manager(factory.getQZFMAlarmFieldPropManager());

        state.PauseTiming();
        if (!manager) {
            state.SkipWithError("the generated set did not build");
            break;
        }
        fields = manager->getPropCount();
        manager.reset();
        state.ResumeTiming();
    }
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    state.counters["fields"] = static_cast<double>(fields);
    state.counters["fields_per_s"] = benchmark::Counter(
        static_cast<double>(fields), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_StartupBuild(benchmark::State& state) { buildRepeatedly(state); }

void BM_StartupBuildWithoutPlatformEnv(benchmark::State& state) {
    QZFMPlatformEnv* standIn = QZFMPlatformEnv::install(nullptr);
    buildRepeatedly(state);
    QZFMPlatformEnv::install(standIn);
}

void BM_StartupBuild_Baseline(benchmark::State& state) {
    const DefinitionSet& set = cachedSet(startupShape(static_cast<int>(state.range(0))));
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = parseAndVisit(set.files);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["fields"] = static_cast<double>(set.fieldNames.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * set.totalBytes);
}

// BM_ModuleStartup: what a service's start pays at once, QZFMAlarmDefineModule::initialize()
// (the build, the record layouts, the defaults, the reload's bookkeeping: the content hash and
// the slot history) and cleanup() with the main file closed and the defaults dropped, on the
// 50,000-field set, next to the same floor (BM_ModuleStartup_Baseline).
void BM_ModuleStartup(benchmark::State& state) {
    quietTrace();
    useSet(cachedSet(startupShape(static_cast<int>(state.range(0)))));
    for (auto _ : state) {
        if (QZFMAlarmDefineModule::initialize() != 33000) {
            state.SkipWithError("the generated set did not build");
            break;
        }
        QZFMAlarmDefineModule::cleanup();
        QZFMAlarmFieldPropManagerFactory::CleanCfg();
        kORTfm::CExtParaHolder::destroy();
    }
}

void BM_ModuleStartup_Baseline(benchmark::State& state) { BM_StartupBuild_Baseline(state); }

// Each size: the build, then its floor, so a pair is measured in one run on the same files.
void sizes(benchmark::internal::Benchmark* b) {
    for (int fields : {12500, 25000, 50000, 100000}) b->Arg(fields);
}

BENCHMARK(BM_StartupBuild)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupBuild_Baseline)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupBuildWithoutPlatformEnv)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleStartup)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleStartup_Baseline)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
