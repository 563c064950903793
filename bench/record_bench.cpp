// Alarm records on many threads, as a service makes them: BM_RecordCreateFill makes a record
// and fills it with the extension defaults (CExtParaHolder::fillIntAndStrExtVal); BM_RecordLookups
// looks a field up by name and by slot on the installed manager; each on one thread and on
// T = min(8, cores) threads at once, after the module start-up of the generated 660-field set.
// The _DuringReloads forms run the same while another thread reloads two versions of the set
// (differing in one default) in turn back to back. Nothing on these paths takes a process-wide
// lock or writes memory other threads read, so T threads should do nearly T times the work
// (goal: at least 0.85 x T x one thread's rate, idle and during reloads).
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "almrecord/AlmRecord.h"
#include "gen/BenchSupport.h"

namespace {

using namespace alarmdef_bench;

const DefinitionSet& version(int variant) {
    DefinitionSetShape shape = startupShape(500);
    shape.variant = variant;
    return cachedSet(shape);
}

struct Slot {
    int32_t type, group, index;
};

// The started library and the names and slots to look up; made once, shared by every thread.
struct Started {
    Started() {
        quietTrace();
        version(1);
        useSet(version(0));
        QZFMAlarmDefineModule::cleanup();
        if (QZFMAlarmDefineModule::initialize() != 33000) return;
        for (const QZFMAlarmFieldProp* prop : *QZFMAlarmFieldPropManager::instance()) {
            names.push_back(prop->name);
            if (prop->type == QZFMAlarmFieldProp::TYPE_INT_EXT ||
                prop->type == QZFMAlarmFieldProp::TYPE_STR_EXT)
                slots.push_back(Slot{prop->type, prop->group, prop->index});
        }
    }
    std::vector<std::string> names;
    std::vector<Slot> slots;
};

const Started& started() {
    static const Started* s = new Started();  // never destroyed
    return *s;
}

// A thread that reloads the two versions in turn until stopped (the first thread's).
class Reloader {
  public:
    void start() {
        m_stop.store(false);
        m_thread = std::thread([this] {
            for (int i = 1; !m_stop.load(std::memory_order_relaxed); ++i) {
                useSet(version(i % 2));
                QZFMAlarmDefineModule::reload();
                m_reloads.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    long stop() {
        m_stop.store(true);
        m_thread.join();
        useSet(version(0));
        QZFMAlarmDefineModule::reload();
        return m_reloads.exchange(0);
    }

  private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_reloads{0};
};

Reloader& reloader() {
    static auto* r = new Reloader();  // never destroyed
    return *r;
}

template <typename Body>
void run(benchmark::State& state, bool reloading, Body body) {
    const Started& s = started();
    if (s.names.empty()) {
        state.SkipWithError("the generated set did not build");
        return;
    }
    if (reloading && state.thread_index() == 0) reloader().start();
    size_t i = static_cast<size_t>(state.thread_index()) * 7919;
    for (auto _ : state) body(s, i++);
    if (reloading && state.thread_index() == 0)
        state.counters["reloads"] = static_cast<double>(reloader().stop());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void createFill(const Started&, size_t) {
    kORTfm::AlmRecord_t record;
    kORTfm::CExtParaHolder::instance()->fillIntAndStrExtVal(record);
    benchmark::DoNotOptimize(record.getIntExtParam(0, 0));
}

void lookups(const Started& s, size_t i) {
    const QZFMAlarmFieldPropManager* manager = QZFMAlarmFieldPropManager::instance();
    const Slot& slot = s.slots[i % s.slots.size()];
    benchmark::DoNotOptimize(manager->findProp(s.names[i % s.names.size()]));
    benchmark::DoNotOptimize(manager->getProp(slot.type, slot.group, slot.index));
}

void BM_RecordCreateFill(benchmark::State& state) { run(state, false, createFill); }
void BM_RecordCreateFill_DuringReloads(benchmark::State& state) { run(state, true, createFill); }
void BM_RecordLookups(benchmark::State& state) { run(state, false, lookups); }
void BM_RecordLookups_DuringReloads(benchmark::State& state) { run(state, true, lookups); }

void threads(benchmark::internal::Benchmark* b) {
    b->Threads(1);
    if (scalingThreads() > 1) b->Threads(scalingThreads());
    b->UseRealTime();
}

BENCHMARK(BM_RecordCreateFill)->Apply(threads);
BENCHMARK(BM_RecordCreateFill_DuringReloads)->Apply(threads);
BENCHMARK(BM_RecordLookups)->Apply(threads);
BENCHMARK(BM_RecordLookups_DuringReloads)->Apply(threads);

}  // namespace
