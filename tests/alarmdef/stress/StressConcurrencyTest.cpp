// Concurrency stress on the installed example: 16 threads mix field lookups, every key
// function, key rewriting, default filling and field-log builds for a bounded time and count,
// and every result is compared with the one computed on a single thread beforehand. Run under
// ThreadSanitizer too (suite name ends in Concurrency).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmDefineUtil.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "almrecord/AlmRecord.h"
#include "support/AlarmDefTest.h"
#include "support/KeyRecords.h"

namespace {

const int kThreads = 16;
// A thread stops at whichever bound it meets first, this time or the round count. At most 16 *
// 20000 = 320000 calls are made, which fits the int recorded at the end.
const auto kDuration = std::chrono::milliseconds(2000);
const int kMaxRoundsPerThread = 20000;

// All that the key functions return for one record, result codes as well as texts, so that a
// single comparison covers them.
struct KeyResults {
    long strategy = 0;
    long keyResult = 0;
    std::string matchKey;
    long infoResult = 0;
    std::string infoKey, matchInfo;
    long byStrategyResult = 0;
    std::string faultKey;
    std::string mergeKey;
    // The members are listed by hand. One added to the struct must be added here too, or a
    // difference in it goes unnoticed.
    bool operator==(const KeyResults& o) const {
        return strategy == o.strategy && keyResult == o.keyResult && matchKey == o.matchKey &&
               infoResult == o.infoResult && infoKey == o.infoKey && matchInfo == o.matchInfo &&
               byStrategyResult == o.byStrategyResult && faultKey == o.faultKey &&
               mergeKey == o.mergeKey;
    }
};

using keys_test::numberedRecord;

// Writes only to locals, so calls on different threads share nothing but the record, which is
// read, and whatever the library itself shares. The result of the merge call is not kept, only its
// key.
KeyResults computeKeys(const kORTfm::AlmRecord_t& record) {
    KeyResults r;
    r.strategy = QZFMAlarmDefineUtil::GetAlarmMatchStrategy(record);
    r.keyResult = QZFMAlarmDefineUtil::GetAlmMatchKeyByStrategy(
        record, r.matchKey, QZFMAlarmDefineUtil::STRATEGY_FROM_RECORD);
    r.infoResult = QZFMAlarmDefineUtil::CreateAlmMatchInfo(record, r.infoKey, r.matchInfo);
    kORTfm::FaultMatchInfo_t info;
    r.byStrategyResult = QZFMAlarmDefineUtil::CreateAlmMatchInfoByStrategy(
        record, info, QZFMAlarmDefineUtil::STRATEGY_FROM_RECORD);
    r.faultKey = info.matchKey;
    QZFMAlarmDefineUtil::CreatetMergeMatchInfo(record, r.mergeKey);
    return r;
}

// The old names depend on i and the new ones do not: for i = 5, "NE=5,Board=1" becomes
// "NE=renamed,Board=1". Result code and new key are joined into one text, so a change in either
// shows.
std::string renameKey(const KeyResults& keys, int i) {
    std::string newKey;
    long result = QZFMAlarmDefineUtil::getAlmNewKey(
        "NE=" + std::to_string(i) + ",Board=1", "NE=" + std::to_string(i), "NE=renamed,Board=1",
        "NE=renamed", keys.matchKey, keys.strategy, newKey);
    return std::to_string(result) + "|" + newKey;
}

// What one record looks like after the defaults were filled in, as text.
std::string filledDefaults() {
    // A new record for each call, so nothing from an earlier filling can hide a default that was
    // not set.
    kORTfm::AlmRecord_t record;
    kORTfm::CExtParaHolder::instance()->fillIntAndStrExtVal(record);
    std::string out;
    // Walks the published layout group by group. The comma after each value keeps 1,23 apart from
    // 12,3.
    for (unsigned g = 0; g < kORTfm::AlmRecord_t::intExtMetadata.groupCount(); ++g)
        for (unsigned i = 0; i < kORTfm::AlmRecord_t::intExtMetadata.paramCount(g); ++i)
            out += std::to_string(record.getIntExtParam(static_cast<int>(g), static_cast<int>(i))) +
                   ",";
    for (unsigned g = 0; g < kORTfm::AlmRecord_t::strExtMetadata.groupCount(); ++g)
        for (unsigned i = 0; i < kORTfm::AlmRecord_t::strExtMetadata.paramCount(g); ++i)
            out += record.getStrExtParam(static_cast<int>(g), static_cast<int>(i)) + ",";
    return out;
}

std::vector<std::string> buildLog() {
    QZFMAlarmFieldPropManagerFactory factory;
    std::unique_ptr<QZFMAlarmFieldLog> log(
        factory.getConcreteAlarmFieldLog("tbl_alm_log", false, false));
    // A missing log becomes a marker text instead of a crash on a worker thread. The test rejects
    // that marker before it starts the threads.
    return log ? log->m_fieldNames : std::vector<std::string>{"<null>"};
}

class StressConcurrency : public ::testing::Test {
  protected:
    void SetUp() override {
        // State left by an earlier test is dropped first. The environment is changed here, while
        // no worker runs, because setenv must not race with reads of the environment.
        alarmdef_test::resetProcessState();
        ::setenv("KORT_ROOT", (std::string(ALARMDEF_SOURCE_DIR) + "/examples/kort_root").c_str(),
                 1);
    }
    void TearDown() override {
        alarmdef_test::resetProcessState();
        ::unsetenv("KORT_ROOT");
    }
};

TEST_F(StressConcurrency, MixedCallsOnTheInstalledExampleAgreeWithOneThread) {
    ASSERT_EQ(QZFMAlarmDefineModule::initialize(), 33000);
    QZFMAlarmFieldPropManager* manager = QZFMAlarmFieldPropManager::instance();

    // Expected answers, computed before any thread starts.
    std::vector<std::string> names, columns;
    // names, columns and props run in parallel: one index means one field in all three. props
    // holds what getProp answers, not the iterated pointer, so the expectation is the lookup's own
    // single-threaded result.
    std::vector<QZFMAlarmFieldProp*> props;
    for (QZFMAlarmFieldProp* prop : *manager) {
        names.push_back(prop->getName());
        columns.push_back(prop->getDbName());
        props.push_back(manager->getProp(prop->getName()));
    }
    // The workers take an index modulo names.size(), which would divide by zero on an empty list.
    ASSERT_FALSE(names.empty());
    const int kRecords = 64;
    std::vector<kORTfm::AlmRecord_t> records;
    std::vector<KeyResults> keys;
    std::vector<std::string> renames;
    for (int i = 0; i < kRecords; ++i) {
        records.push_back(numberedRecord(i));
        keys.push_back(computeKeys(records.back()));
        renames.push_back(renameKey(keys.back(), i));
    }
    const std::string defaults = filledDefaults();
    const std::vector<std::string> logFields = buildLog();
    ASSERT_NE(logFields, std::vector<std::string>{"<null>"});

    std::atomic<long> mismatches(0);
    std::atomic<long> calls(0);
    const auto deadline = std::chrono::steady_clock::now() + kDuration;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it. Everything else is captured
        // by reference and must outlive the threads, which the joins below ensure.
        threads.emplace_back([&, t] {
            for (int round = 0; round < kMaxRoundsPerThread; ++round) {
                if (std::chrono::steady_clock::now() > deadline) break;
                // In one round the threads look up neighbouring fields: with 100 names, thread 3
                // in round 7 takes (7 * 16 + 3) % 100 = 15.
                size_t f = static_cast<size_t>(round * kThreads + t) % names.size();
                // Threads reach the same record in different rounds, 0 for thread 0 in round 64
                // and for thread 3 in round 61, so records are also read at the same time.
                int r = (round + t) % kRecords;
                bool ok = true;
                // Adding t shifts the threads against each other, so different kinds of call
                // overlap even when the rounds run in step.
                switch ((round + t) % 5) {
                    case 0:
                        ok = manager->getProp(names[f]) == props[f] &&
                             manager->getPropByDbName(columns[f]) != nullptr;
                        break;
                    case 1:
                        ok = computeKeys(records[r]) == keys[r];
                        break;
                    case 2:
                        ok = renameKey(keys[r], r) == renames[r];
                        break;
                    case 3:
                        ok = filledDefaults() == defaults;
                        break;
                    // Both conditions meet once in 80 rounds, for thread 0 in rounds 64, 144 and
                    // so on. The other rounds that land here do nothing, but still count as calls.
                    case 4:
                        // Field-log builds serialise on the configuration mutex; keep them rarer.
                        if (round % 16 == 0) ok = buildLog() == logFields;
                        break;
                }
                if (!ok) mismatches.fetch_add(1);
                calls.fetch_add(1);
            }
        });
    }
    // The counters are final only after every join, and the locals the threads refer to must not
    // go away earlier.
    for (std::thread& thread : threads) thread.join();
    RecordProperty("calls", static_cast<int>(calls.load()));
    EXPECT_EQ(mismatches.load(), 0);
    // Guards against an empty pass: more calls than threads means that at least one thread got
    // beyond its first round.
    EXPECT_GT(calls.load(), kThreads);
}

}  // namespace
