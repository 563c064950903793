// Speed of the match-key functions, each next to its baseline: a bare snprintf of the same
// format and values into a stack buffer plus one std::string, which is the least any key
// function must do. scripts/bench pairs BM_X with BM_X_Baseline and checks the ratio.
#include <ace/OS_NS_stdio.h>
#include <benchmark/benchmark.h>

#include <string>

#include "QZFMAlarmDefineUtil.h"
#include "almrecord/AlmRecord.h"

namespace {

using Util = QZFMAlarmDefineUtil;

// Values of the size a real network gives: distinguished names and locations of a few dozen
// bytes, so that every text is beyond the short-string buffer.
kORTfm::AlmRecord_t benchRecord() {
    // These numbers and names feed the baselines too, since Values copies this record; a new value
    // here reaches both sides of most pairs, while literals in the baselines have to be changed by
    // hand.
    kORTfm::AlmRecord_t record;
    record.setListId(120034);
    record.setAlarmId(200451);
    record.setPreLogId(99812);
    record.setOccurUtcTime(1766415311);
    record.setAgentCsn(7731);
    record.setGroupId(12);
    // BM_MatchInfo passes no strategy, and its baseline formats layout 4 with 4 as the last info
    // value, so this value and those literals have to stay equal.
    record.setClearMatchStrategy(4);
    record.setMoDn("NE=1001,Shelf=1,Slot=3,Board=7,Port=12");
    record.setLocation("Rack=2, Shelf=1, Slot=3, Port=12, direction=TX");
    record.setNE(kORTfm::NEInfo_t{"NE=1001,Site=Harbour-North"});
    return record;
}

// The record's values taken once, outside the timed loop, for the baselines.
struct Values {
    Values() : record(benchRecord()) {
        moDn = record.getMoDn();
        location = record.getLocation();
        // Copied into a string of its own, so that c_str() stays valid for as long as the baseline
        // loop runs.
        neDn = record.getNE().neDn;
    }
    kORTfm::AlmRecord_t record;
    std::string moDn, location, neDn;
};

// Goes through %s as an argument, so each separator costs the baseline a conversion as well as a
// byte.
const char* const SEP = ";";

// The bare formatting of each key layout.
int formatBaseline(const Values& v, int strategy, char* buf, size_t size) {
    // A reference, because this runs inside the timed loop and a copy of the record would be
    // charged to the baseline.
    const kORTfm::AlmRecord_t& r = v.record;
    // The leading number names the layout. Strategy 1 gives "1;7731;NE=1001,Site=Harbour-North"
    // for the benchmark record.
    switch (strategy) {
        case 1:
            return ACE_OS::snprintf(buf, size, "%d%s%d%s%s", 1, SEP, r.getAgentCsn(), SEP,
                                    v.neDn.c_str());
        case 2:
            return ACE_OS::snprintf(buf, size, "%d%s%s%s%d", 2, SEP, v.moDn.c_str(), SEP,
                                    r.getAlarmId());
        case 3:
            return ACE_OS::snprintf(buf, size, "%d%s%s%s%d%s%s", 3, SEP, v.moDn.c_str(), SEP,
                                    r.getAlarmId(), SEP, v.location.c_str());
        case 4:
        // Strategy 7 shares the layout of 4 and also writes 4 in front: "4;12;200451;", then the
        // 38-byte object name, ";" and the 46-byte location, 97 bytes in all, well within the
        // callers' 1024.
        case 7:
            return ACE_OS::snprintf(buf, size, "%d%s%d%s%d%s%s%s%s", 4, SEP, r.getGroupId(), SEP,
                                    r.getAlarmId(), SEP, v.moDn.c_str(), SEP, v.location.c_str());
        case 5:
            // Differs from layout 6 only in its name part: the NE's name here, the managed
            // object's there.
            return ACE_OS::snprintf(buf, size, "%d%s%d%s%d%s%s%s%d", 5, SEP, r.getGroupId(), SEP,
                                    r.getAlarmId(), SEP, v.neDn.c_str(), SEP, r.getAgentCsn());
        case 6:
            return ACE_OS::snprintf(buf, size, "%d%s%d%s%d%s%s%s%d", 6, SEP, r.getGroupId(), SEP,
                                    r.getAlarmId(), SEP, v.moDn.c_str(), SEP, r.getAgentCsn());
        // Strategy 8 lands here, as would a number outside 1 to 7, and the key starts with 8
        // whatever was passed.
        default:
            return ACE_OS::snprintf(buf, size, "%d%s%d%s%d%s%s", 8, SEP, r.getGroupId(), SEP,
                                    r.getAlarmId(), SEP, v.moDn.c_str());
    }
}

// Five numbers and no names, "120034;200451;99812;1766415311;4" for strategy 4: 32 bytes, so its
// string still allocates where the short-string buffer is smaller.
int formatInfoBaseline(const Values& v, int strategy, char* buf, size_t size) {
    const kORTfm::AlmRecord_t& r = v.record;
    return ACE_OS::snprintf(buf, size, "%d%s%d%s%d%s%d%s%d", r.getListId(), SEP, r.getAlarmId(),
                            SEP, r.getPreLogId(), SEP, r.getOccurUtcTime(), SEP, strategy);
}

void BM_MatchKey(benchmark::State& state) {
    const Values v;
    const long strategy = state.range(0);
    for (auto _ : state) {
        // A new string each time round, so every key pays for its allocation as the baseline's
        // does; one reused across iterations would keep its capacity and flatter the function.
        std::string key;
        Util::GetAlmMatchKeyByStrategy(v.record, key, strategy);
        benchmark::DoNotOptimize(key);
    }
}

void BM_MatchKey_Baseline(benchmark::State& state) {
    const Values v;
    const int strategy = static_cast<int>(state.range(0));
    for (auto _ : state) {
        char buf[1024];
        formatBaseline(v, strategy, buf, sizeof buf);
        std::string key(buf);
        benchmark::DoNotOptimize(key);
    }
}

// CreateAlmMatchInfo makes two texts, so its baseline formats both.
void BM_MatchInfo(benchmark::State& state) {
    const Values v;
    for (auto _ : state) {
        std::string key, info;
        Util::CreateAlmMatchInfo(v.record, key, info);
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(info);
    }
}

void BM_MatchInfo_Baseline(benchmark::State& state) {
    const Values v;
    for (auto _ : state) {
        char buf[1024];
        formatBaseline(v, 4, buf, sizeof buf);
        std::string key(buf);
        // Overwrites buf, which is allowed only because key already holds its own copy of the
        // first text.
        formatInfoBaseline(v, 4, buf, sizeof buf);
        std::string info(buf);
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(info);
    }
}

void BM_MatchInfoRecord(benchmark::State& state) {
    const Values v;
    for (auto _ : state) {
        kORTfm::FaultMatchInfo_t info;
        Util::CreateAlmMatchInfoByStrategy(v.record, info, 4);
        benchmark::DoNotOptimize(info);
    }
}

// Formats the key text alone, so whatever else filling a FaultMatchInfo_t takes counts against the
// function.
void BM_MatchInfoRecord_Baseline(benchmark::State& state) {
    const Values v;
    for (auto _ : state) {
        char buf[1024];
        formatBaseline(v, 4, buf, sizeof buf);
        std::string key(buf);
        benchmark::DoNotOptimize(key);
    }
}

void BM_MergeKey(benchmark::State& state) {
    Values v;
    // Matches the literal "1" that ends the baseline's text; change both together.
    v.record.setSpecialAlmStatus(1);
    for (auto _ : state) {
        std::string mergeKey;
        Util::CreatetMergeMatchInfo(v.record, mergeKey);
        benchmark::DoNotOptimize(mergeKey);
    }
}

void BM_MergeKey_Baseline(benchmark::State& state) {
    const Values v;
    for (auto _ : state) {
        char buf[1024];
        // No strategy number in front: the object name leads, then group, alarm id, location and
        // status.
        ACE_OS::snprintf(buf, sizeof buf, "%s%s%d%s%d%s%s%s%s", v.moDn.c_str(), SEP,
                         v.record.getGroupId(), SEP, v.record.getAlarmId(), SEP, v.location.c_str(),
                         SEP, "1");
        std::string mergeKey(buf);
        benchmark::DoNotOptimize(mergeKey);
    }
}

// A rename of the managed object in a strategy 4 key.
const char* const kNewFdn = "NE=2002,Shelf=1,Slot=3,Board=7,Port=12";

void BM_Rekey(benchmark::State& state) {
    const Values v;
    std::string oldKey;
    // Built once before the loop, so only the rekeying is timed.
    Util::GetAlmMatchKeyByStrategy(v.record, oldKey, 4);
    const std::string newFdn = kNewFdn;
    for (auto _ : state) {
        std::string newKey;
        // The NE name is passed unchanged as old and new, so only the object name differs. Both
        // object names are 38 bytes long, so a key of layout 4 keeps its length.
        Util::getAlmNewKey(v.moDn, v.neDn, newFdn, v.neDn, oldKey, 4, newKey);
        benchmark::DoNotOptimize(newKey);
    }
}

void BM_Rekey_Baseline(benchmark::State& state) {
    const Values v;
    for (auto _ : state) {
        char buf[1024];
        // Writes the new key straight from the values, so any work on the old key shows up in the
        // ratio.
        ACE_OS::snprintf(buf, sizeof buf, "%d%s%d%s%d%s%s%s%s", 4, SEP, v.record.getGroupId(), SEP,
                         v.record.getAlarmId(), SEP, kNewFdn, SEP, v.location.c_str());
        std::string newKey(buf);
        benchmark::DoNotOptimize(newKey);
    }
}

// The range includes both ends, 1 to 8. Range and argument name have to be the same on the
// baseline, or some strategies would have no partner to compare with.
BENCHMARK(BM_MatchKey)->ArgName("strategy")->DenseRange(1, 8);
BENCHMARK(BM_MatchKey_Baseline)->ArgName("strategy")->DenseRange(1, 8);
BENCHMARK(BM_MatchInfo);
BENCHMARK(BM_MatchInfo_Baseline);
BENCHMARK(BM_MatchInfoRecord);
BENCHMARK(BM_MatchInfoRecord_Baseline);
BENCHMARK(BM_MergeKey);
BENCHMARK(BM_MergeKey_Baseline);
BENCHMARK(BM_Rekey);
BENCHMARK(BM_Rekey_Baseline);

}  // namespace
