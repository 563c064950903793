// Lookups on the installed field manager, the service's hot path: getProp by field name and
// getPropByDbName by column name on a manager of 5,000 fields, on one thread and on
// T = min(8, cores) threads at once (the manager is read without locks, so T threads should
// do nearly T times the work). The baselines look the same keys up in a plain std::map of the
// same size, the container the manager's lookups are described with. Lookups by slot are
// measured against lookups by name on the same manager (below).
#include <benchmark/benchmark.h>

#include <cstdint>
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

// getProp(type, group, index) on managers of 5,000 and 50,000 extension fields, each in a
// slot of its own; the baseline looks the same records up by name on the same manager, so a
// lookup by slot that is not constant time (a walk of the list) shows as a growing ratio.
struct SlotSet {
    explicit SlotSet(int fields) {
        for (int i = 0; i < fields; ++i) {
            std::unique_ptr<QZFMAlarmFieldProp> prop(new QZFMAlarmFieldProp());
            const std::string n = std::to_string(i);
            prop->setName(("slotField_" + n).c_str());
            prop->setDbName(("SLOTFIELD_" + n).c_str());
            prop->setType(i % 2 == 0 ? QZFMAlarmFieldProp::TYPE_INT_EXT
                                     : QZFMAlarmFieldProp::TYPE_STR_EXT);
            prop->setGroup(i / 2 % 16);
            prop->setIndex(i / 32);
            slots.push_back(Slot{static_cast<int32_t>(prop->getType()),
                                 static_cast<int32_t>(prop->getGroup()),
                                 static_cast<int32_t>(prop->getIndex())});
            names.push_back(prop->getName());
            manager.pushPropList(prop.release());
        }
    }
    struct Slot {
        int32_t type, group, index;
    };
    std::vector<Slot> slots;
    std::vector<std::string> names;
    QZFMAlarmFieldPropManager manager;
};

const SlotSet& slotSet(int fields) {
    static std::map<int, const SlotSet*> sets;  // built before timing, never destroyed
    const SlotSet*& set = sets[fields];
    if (set == nullptr) set = new SlotSet(fields);
    return *set;
}

void BM_GetPropBySlot(benchmark::State& state) {
    const SlotSet& set = slotSet(static_cast<int>(state.range(0)));
    size_t i = 0;
    size_t misses = 0;
    for (auto _ : state) {
        const SlotSet::Slot& s = set.slots[i];
        const QZFMAlarmFieldProp* prop = set.manager.getProp(s.type, s.group, s.index);
        benchmark::DoNotOptimize(prop);
        misses += prop == nullptr;
        if (++i == set.slots.size()) i = 0;
    }
    if (misses != 0) state.SkipWithError("a slot was not found");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_GetPropBySlot_Baseline(benchmark::State& state) {
    const SlotSet& set = slotSet(static_cast<int>(state.range(0)));
    size_t i = 0;
    size_t misses = 0;
    for (auto _ : state) {
        const QZFMAlarmFieldProp* prop = set.manager.getProp(set.names[i]);
        benchmark::DoNotOptimize(prop);
        misses += prop == nullptr;
        if (++i == set.names.size()) i = 0;
    }
    if (misses != 0) state.SkipWithError("a name was not found");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_GetPropBySlot)->Arg(5000)->Arg(50000);
BENCHMARK(BM_GetPropBySlot_Baseline)->Arg(5000)->Arg(50000);

BENCHMARK(BM_GetProp)->Apply(threads);
BENCHMARK(BM_GetPropByDbName)->Apply(threads);
BENCHMARK(BM_GetProp_Baseline)->Apply(threads);

}  // namespace
