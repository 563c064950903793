// Live reload. BM_Reload: QZFMAlarmDefineModule::reload of a generated set of 50,000 main-file
// fields and eight module files of 2,000 (the whole reload: the files read again, the set built
// beside the live one, compared field by field with it, shared with it and published), next to
// its baseline BM_Reload_Baseline: the cold start of the same set (initialize after a
// clean-up). Two versions of the set that differ in one default take turns, so that every
// reload builds, is accepted and compares every field. BM_ReloadUnchanged: a reload of the
// files the live set was built from (the content hash read, nothing built), next to the same
// cold start.
//
// BM_ReaderThroughput: readers (field lookups, records filled with the defaults, match keys)
// on 4 threads for a fixed time, their calls per second; idle, and DuringReloads with another
// thread reloading the two versions in turn back to back.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmDefineUtil.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "almrecord/AlmRecord.h"
#include "gen/BenchSupport.h"

namespace {

using namespace alarmdef_bench;

const int kReaders = 4;
const auto kWindow = std::chrono::milliseconds(300);

// Back to the state of a process that has not started the library.
void stopLibrary() {
    QZFMAlarmDefineModule::cleanup();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    kORTfm::CExtParaHolder::destroy();
}

// Version `variant` (0 or 1) of the shape: the two differ in one default.
const DefinitionSet& version(int mainFields, int variant) {
    DefinitionSetShape shape = startupShape(mainFields);
    shape.variant = variant;
    return cachedSet(shape);
}

void BM_Reload(benchmark::State& state) {
    quietTrace();
    const int fields = static_cast<int>(state.range(0));
    version(fields, 1);
    useSet(version(fields, 0));
    stopLibrary();
    if (QZFMAlarmDefineModule::initialize() != 33000) {
        state.SkipWithError("the generated set did not build");
        return;
    }
    int next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        useSet(version(fields, next));
        next = 1 - next;
        state.ResumeTiming();

        QZFMReloadReport report;
        const long result = QZFMAlarmDefineModule::reload(&report);

        state.PauseTiming();
        if (result != 33000 || report.unchanged || report.changed.size() != 1) {
            state.SkipWithError("the reload was refused or found no change");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["fields"] = QZFMAlarmFieldPropManager::instance()->getPropCount();
    stopLibrary();
}

void BM_ReloadUnchanged(benchmark::State& state) {
    quietTrace();
    useSet(cachedSet(startupShape(static_cast<int>(state.range(0)))));
    stopLibrary();
    if (QZFMAlarmDefineModule::initialize() != 33000) {
        state.SkipWithError("the generated set did not build");
        return;
    }
    for (auto _ : state) {
        QZFMReloadReport report;
        if (QZFMAlarmDefineModule::reload(&report) != 33000 || !report.unchanged) {
            state.SkipWithError("the reload built a set");
            break;
        }
    }
    stopLibrary();
}

void coldStart(benchmark::State& state) {
    quietTrace();
    useSet(cachedSet(startupShape(static_cast<int>(state.range(0)))));
    for (auto _ : state) {
        state.PauseTiming();
        stopLibrary();
        state.ResumeTiming();
        if (QZFMAlarmDefineModule::initialize() != 33000) {
            state.SkipWithError("the generated set did not build");
            break;
        }
    }
    stopLibrary();
}

void BM_Reload_Baseline(benchmark::State& state) { coldStart(state); }
void BM_ReloadUnchanged_Baseline(benchmark::State& state) { coldStart(state); }

kORTfm::AlmRecord_t keyRecord(int i) {
    kORTfm::AlmRecord_t record;
    record.setAlarmId(1000 + i);
    record.setMoDn("NE=" + std::to_string(i) + ",Board=1");
    record.setLocation("slot " + std::to_string(i));
    record.strategyFlag = i % 4;
    return record;
}

// One reader's loop until `stop`: a lookup by name, a record filled with the defaults, a match
// key. Returns the calls made.
long readUntil(const std::vector<std::string>& names, const std::atomic<bool>& stop, int seed) {
    long calls = 0;
    std::string key;
    const kORTfm::AlmRecord_t keyed = keyRecord(seed);
    for (size_t i = static_cast<size_t>(seed); !stop.load(std::memory_order_relaxed); ++i) {
        benchmark::DoNotOptimize(
            QZFMAlarmFieldPropManager::instance()->getProp(names[i % names.size()]));
        kORTfm::AlmRecord_t record;
        kORTfm::CExtParaHolder::instance()->fillIntAndStrExtVal(record);
        benchmark::DoNotOptimize(record.getIntExtParam(0, 0));
        QZFMAlarmDefineUtil::GetAlmMatchKeyByStrategy(keyed, key,
                                                      QZFMAlarmDefineUtil::STRATEGY_FROM_RECORD);
        calls += 3;
    }
    return calls;
}

void readerThroughput(benchmark::State& state, bool reloading) {
    quietTrace();
    const DefinitionSet& set = version(5000, 0);
    const DefinitionSet& other = version(5000, 1);
    for (auto _ : state) {
        useSet(set);
        stopLibrary();
        if (QZFMAlarmDefineModule::initialize() != 33000) {
            state.SkipWithError("the generated set did not build");
            break;
        }
        std::atomic<bool> stop(false);
        std::atomic<long> calls(0);
        long reloads = 0;
        std::vector<std::thread> readers;
        const auto start = std::chrono::steady_clock::now();
        for (int t = 0; t < kReaders; ++t)
            readers.emplace_back([&, t] { calls += readUntil(set.fieldNames, stop, t * 7919); });
        if (reloading) {
            while (std::chrono::steady_clock::now() - start < kWindow) {
                useSet(reloads % 2 == 0 ? other : set);
                QZFMAlarmDefineModule::reload();
                ++reloads;
            }
        } else {
            std::this_thread::sleep_for(kWindow);
        }
        stop.store(true);
        for (std::thread& reader : readers) reader.join();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        state.SetItemsProcessed(calls.load());
        state.counters["reloads"] = static_cast<double>(reloads);
    }
    stopLibrary();
}

void BM_ReaderThroughput_Idle(benchmark::State& state) { readerThroughput(state, false); }
void BM_ReaderThroughput_DuringReloads(benchmark::State& state) { readerThroughput(state, true); }

BENCHMARK(BM_Reload)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reload_Baseline)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadUnchanged)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadUnchanged_Baseline)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderThroughput_Idle)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderThroughput_DuringReloads)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
