// Filling new alarm records with the extension defaults (CExtParaHolder::fillIntAndStrExtVal)
// with 64 integer and 64 text defaults, on one thread and on T = min(8, cores) threads at once.
// Every fill takes the holder's lock shared, so the threads should not wait for each other.
// The baseline writes the same values into the record from a local copy, without the holder.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "CExtParaHolder.h"
#include "ExtParaIndex.h"
#include "almrecord/AlmRecord.h"
#include "gen/BenchSupport.h"

namespace {

const unsigned kGroups = 2;
const unsigned kPerGroup = 32;  // 2 x 32 = 64 of each kind
const unsigned kTextLength = 64;

struct Defaults {
    std::vector<std::pair<kORTfm::ExtParaIndex, int32_t>> ints;
    std::vector<std::pair<kORTfm::ExtParaIndex, std::string>> texts;
};

// Publishes a layout that holds every default and registers the defaults once.
const Defaults& defaults() {
    static const Defaults* d = [] {
        alarmdef_bench::quietTrace();
        unsigned counts[kGroups];
        unsigned lengths0[kPerGroup];
        unsigned lengths1[kPerGroup];
        unsigned* lengths[kGroups] = {lengths0, lengths1};
        for (unsigned g = 0; g < kGroups; ++g) {
            counts[g] = kPerGroup;
            for (unsigned i = 0; i < kPerGroup; ++i) lengths[g][i] = kTextLength;
        }
        kORTfm::AlmRecord_t::intExtMetadata.init(kGroups, counts);
        kORTfm::AlmRecord_t::strExtMetadata.init(kGroups, counts, lengths);

        Defaults* made = new Defaults();  // never destroyed: shared by every thread
        kORTfm::CExtParaHolder* holder = kORTfm::CExtParaHolder::instance();
        for (int g = 0; g < static_cast<int>(kGroups); ++g) {
            for (int i = 0; i < static_cast<int>(kPerGroup); ++i) {
                kORTfm::ExtParaIndex slot(g, i);
                const std::string text = "default text of slot " + std::to_string(g * 100 + i);
                holder->insertIntExtValue(slot, g * 1000 + i);
                holder->insertStrExtValue(slot, text);
                made->ints.emplace_back(slot, g * 1000 + i);
                made->texts.emplace_back(slot, text);
            }
        }
        return made;
    }();
    return *d;
}

void BM_FillExtDefaults(benchmark::State& state) {
    defaults();
    kORTfm::CExtParaHolder* holder = kORTfm::CExtParaHolder::instance();
    kORTfm::AlmRecord_t record;  // one per thread, made after the layout was published
    for (auto _ : state) {
        holder->fillIntAndStrExtVal(record);
        benchmark::ClobberMemory();
    }
    if (record.getIntExtParam(1, 31) != 1031) state.SkipWithError("defaults were not written");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_FillExtDefaults_Baseline(benchmark::State& state) {
    const Defaults& d = defaults();
    kORTfm::AlmRecord_t record;
    for (auto _ : state) {
        for (const auto& entry : d.ints)
            record.setIntExtParam(entry.first.group, entry.first.index, entry.second);
        for (const auto& entry : d.texts)
            record.setStrExtParam(entry.first.group, entry.first.index, entry.second.c_str());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void threads(benchmark::internal::Benchmark* b) {
    b->Threads(1);
    if (alarmdef_bench::scalingThreads() > 1) b->Threads(alarmdef_bench::scalingThreads());
    b->UseRealTime();
}

BENCHMARK(BM_FillExtDefaults)->Apply(threads);
BENCHMARK(BM_FillExtDefaults_Baseline)->Apply(threads);

}  // namespace
