// The key functions share nothing but the constant separator: many threads at once get
// exactly what one thread gets.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "QZFMAlarmDefineUtil.h"
#include "support/KeyRecords.h"

namespace {

using Util = QZFMAlarmDefineUtil;

// Everything the key functions make of one record, in one text.
std::string allKeys(const kORTfm::AlmRecord_t& record) {
    std::string out;
    for (long strategy = 0; strategy <= 9; ++strategy) {
        std::string key = "-";
        out += std::to_string(Util::GetAlmMatchKeyByStrategy(record, key, strategy)) + key + "|";
    }
    std::string key, info, merge, rewritten;
    out += std::to_string(Util::CreateAlmMatchInfo(record, key, info)) + key + info + "|";
    kORTfm::FaultMatchInfo_t matchInfo;
    out += std::to_string(Util::CreateAlmMatchInfoByStrategy(record, matchInfo, 6)) +
           matchInfo.matchKey + std::to_string(matchInfo.matchStrategy) + "|";
    out += std::to_string(Util::CreatetMergeMatchInfo(record, merge)) + merge + "|";
    out += std::to_string(Util::getAlmNewKey(record.getMoDn(), "", "NE=9", "", key, 3, rewritten)) +
           rewritten;
    return out;
}

TEST(KeyConcurrency, ThreadsGetTheSameResults) {
    // Even records have a key layout; odd ones are configured with 10 and fail with traces.
    std::vector<kORTfm::AlmRecord_t> records;
    for (int i = 0; i < 8; ++i) {
        kORTfm::AlmRecord_t record = keys_test::fullRecord();
        record.setAlarmId(i);
        record.setMoDn("NE=" + std::to_string(i) + std::string(static_cast<size_t>(i) * 40, 'x'));
        record.setClearMatchStrategy(static_cast<signed char>(i % 2 == 0 ? 3 : 10));
        records.push_back(record);
    }
    std::vector<std::string> expected;
    std::vector<std::vector<std::string>> expectedTraces;
    for (const auto& record : records) {
        kORTcommon::TraceCapture one;
        expected.push_back(allKeys(record));
        expectedTraces.push_back(one.bodies());
    }
    ASSERT_FALSE(expectedTraces[1].empty());

    const int kThreads = 8, kRounds = 200;
    auto recordOf = [&](int thread, int round) {
        return static_cast<size_t>(thread + round) % records.size();
    };
    kORTcommon::TraceCapture capture;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                size_t i = recordOf(t, round);
                if (allKeys(records[i]) != expected[i]) ++mismatches;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(0, mismatches.load());

    // Every call traced its own complete messages: none lost, none mixed with another's.
    std::multiset<std::string> wanted;
    for (int t = 0; t < kThreads; ++t)
        for (int round = 0; round < kRounds; ++round)
            for (const std::string& body : expectedTraces[recordOf(t, round)]) wanted.insert(body);
    std::vector<std::string> bodies = capture.bodies();
    EXPECT_TRUE(wanted == std::multiset<std::string>(bodies.begin(), bodies.end()));
}

}  // namespace
