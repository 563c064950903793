// Several threads on the fault database at once: statements from many threads all land, and
// a place's thread bound holds. (Suite names end in Concurrency for the ThreadSanitizer run.)
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "fmdb/CDBMaintain.h"
#include "fmdb/CFMDBTools.h"
#include "fmdb/CFMThreadLimitSingle.h"
#include "platform/fmdb/FmdbFixture.h"

using kORTfmdb::CFMDBTools;
using kORTfmdb::CFMThreadLimitSingle;

namespace fmdb_test {
namespace {

class FmdbConcurrency : public FmdbTest {};

TEST_F(FmdbConcurrency, ExecuteSQLFromManyThreadsLosesNothing) {
    exec("create table t (thread int, n int)");
    ASSERT_EQ(33000, kORTfmdb::CDBMaintain::instance()->Init(3));  // fewer connections than threads
    const int kThreads = 8;
    const int kPerThread = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int n = 0; n < kPerThread; ++n) {
                std::string sql =
                    "insert into t values (" + std::to_string(t) + ", " + std::to_string(n) + ")";
                if (CFMDBTools::ExecuteSQL(sql, 5, false) != 33000) ++failures;
                if (!CFMDBTools::isColumnExist("t", "n")) ++failures;
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(
        (Rows{{std::to_string(kThreads * kPerThread), std::to_string(kThreads * kPerThread)}}),
        rows("select count(*), count(distinct thread * 1000 + n) from t"));
}

TEST_F(FmdbConcurrency, ThreadLimitBoundsEachPlaceOnItsOwn) {
    CFMThreadLimitSingle::setLimit(2);
    std::atomic<int> insideA{0}, maxA{0}, insideB{0}, maxB{0};
    auto work = [](const char* file, std::atomic<int>& inside, std::atomic<int>& most) {
        for (int i = 0; i < 5; ++i) {
            CFMThreadLimitSingle limit(file, 42);
            int now = ++inside;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --inside;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back(work, "a.cpp", std::ref(insideA), std::ref(maxA));
        threads.emplace_back(work, "b.cpp", std::ref(insideB), std::ref(maxB));
    }
    for (std::thread& th : threads) th.join();
    EXPECT_LE(maxA.load(), 2);
    EXPECT_LE(maxB.load(), 2);
    EXPECT_GE(maxA.load() + maxB.load(), 2);
    EXPECT_EQ(0, CFMThreadLimitSingle::active("a.cpp", 42));
}

}  // namespace
}  // namespace fmdb_test
