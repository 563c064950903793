// Lookups on the installed field manager, the service's hot path: getProp by field name and
// getPropByDbName by column name on a manager of 5,000 fields, on one thread and on
// T = min(8, cores) threads at once (the manager is read without locks, so T threads should
// do nearly T times the work). The baselines look the same keys up in a plain std::map of the
// same size, the container the manager's lookups are described with.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "gen/BenchSupport.h"

namespace {

using namespace alarmdef_bench;

const int kFields = 5000;

// The names and column names of a generated 5,000-field set, with a manager holding them.
struct LookupSet {
    LookupSet() {
        quietTrace();
        DefinitionSetShape shape;
        shape.mainFields = kFields;
        shape.moduleFiles = 0;
        shape.tableFields = 0;
        const DefinitionSet& set = cachedSet(shape);
        names = set.fieldNames;
        dbNames = set.dbNames;
        for (size_t i = 0; i < names.size(); ++i) {
            std::unique_ptr<QZFMAlarmFieldProp> prop(new QZFMAlarmFieldProp());
            prop->setName(names[i].c_str());
            prop->setDbName(dbNames[i].c_str());
            plain[names[i]] = prop.get();
            manager.pushPropList(prop.release());
        }
    }
    std::vector<std::string> names;
    std::vector<std::string> dbNames;
    QZFMAlarmFieldPropManager manager;
    std::map<std::string, QZFMAlarmFieldProp*> plain;
};

const LookupSet& lookupSet() {
    static const LookupSet* set = new LookupSet();  // shared by every thread, never destroyed
    return *set;
}

// Each thread walks the keys from its own starting point, so threads do not touch the same
// record at the same moment.
template <typename Lookup>
void runLookups(benchmark::State& state, const std::vector<std::string>& keys, Lookup lookup) {
    size_t i = static_cast<size_t>(state.thread_index()) * 997 % keys.size();
    size_t misses = 0;
    for (auto _ : state) {
        const QZFMAlarmFieldProp* prop = lookup(keys[i]);
        benchmark::DoNotOptimize(prop);
        misses += prop == nullptr;
        if (++i == keys.size()) i = 0;
    }
    if (misses != 0) state.SkipWithError("a key was not found");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_GetProp(benchmark::State& state) {
    const LookupSet& set = lookupSet();
    runLookups(state, set.names, [&](const std::string& k) { return set.manager.getProp(k); });
}

void BM_GetPropByDbName(benchmark::State& state) {
    const LookupSet& set = lookupSet();
    runLookups(state, set.dbNames,
               [&](const std::string& k) { return set.manager.getPropByDbName(k); });
}

void BM_GetProp_Baseline(benchmark::State& state) {
    const LookupSet& set = lookupSet();
    runLookups(state, set.names, [&](const std::string& k) -> const QZFMAlarmFieldProp* {
        auto it = set.plain.find(k);
        return it == set.plain.end() ? nullptr : it->second;
    });
}

void threads(benchmark::internal::Benchmark* b) {
    b->Threads(1);
    if (scalingThreads() > 1) b->Threads(scalingThreads());
    b->UseRealTime();
}

BENCHMARK(BM_GetProp)->Apply(threads);
BENCHMARK(BM_GetPropByDbName)->Apply(threads);
BENCHMARK(BM_GetProp_Baseline)->Apply(threads);

}  // namespace
