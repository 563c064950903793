// Several threads on the fault database at once: statements from many threads all land (on
// both engines), and a place's thread bound holds. (Suite names end in Concurrency for the
// ThreadSanitizer run.)
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/api/CFMThreadLimitSingle.h"
#include "support/EngineSuites.h"
#include "support/FmdbTest.h"
#include "support/PostgresTestServer.h"

using kORTfmdb::CFMDBTools;
using kORTfmdb::CFMThreadLimitSingle;

namespace fmdb_test {
namespace {

class FmdbConcurrency : public FmdbTest {};

class FmdbEnginesConcurrency : public FmdbTest,
                               public ::testing::WithParamInterface<alarmdef_test::Engine> {
  protected:
    void SetUp() override {
        FmdbTest::SetUp();
        if (GetParam() != alarmdef_test::Engine::kPostgres) return;
        ALARMDEF_REQUIRE_POSTGRES(uri);
        m_schema = std::make_unique<alarmdef_test::PostgresTestSchema>(uri);
        alarmdef_test::resetFaultDatabase();
        m_dbPath = m_schema->uri();
        ASSERT_TRUE(kORTfmdb::CDBMaintain::instance()->setDatabasePath(m_dbPath));
    }
    void TearDown() override {
        FmdbTest::TearDown();
        m_schema.reset();
    }

    std::unique_ptr<alarmdef_test::PostgresTestSchema> m_schema;
};

TEST_P(FmdbEnginesConcurrency, ExecuteSQLFromManyThreadsLosesNothing) {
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

ALARMDEF_ENGINE_SUITE(FmdbEnginesConcurrency);

TEST_F(FmdbConcurrency, ThreadLimitBoundsEachPlaceOnItsOwn) {
    // Two threads fill place A's bound and stay inside; a third at A must wait, while two at
    // place B get in at once. A bound shared by both places would keep B's threads out too.
    CFMThreadLimitSingle::setLimit(2);
    std::atomic<bool> release{false};
    std::atomic<int> insideA{0}, insideB{0};
    auto hold = [&release](const char* file, std::atomic<int>& inside) {
        CFMThreadLimitSingle limit(file, 42);
        ++inside;
        for (int wait = 0; wait < 10000 && !release.load(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --inside;
    };
    // Waits, up to about 5 s, until `inside` reaches `count`.
    auto reaches = [](const std::atomic<int>& inside, int count) {
        for (int wait = 0; wait < 5000 && inside.load() < count; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return inside.load() >= count;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) threads.emplace_back(hold, "a.cpp", std::ref(insideA));
    ASSERT_TRUE(reaches(insideA, 2));
    threads.emplace_back(hold, "a.cpp", std::ref(insideA));
    for (int t = 0; t < 2; ++t) threads.emplace_back(hold, "b.cpp", std::ref(insideB));
    const bool bothOfBInside = reaches(insideB, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // time for a third A to enter
    const int mostAtA = insideA.load();
    release.store(true);
    for (std::thread& th : threads) th.join();
    EXPECT_TRUE(bothOfBInside) << "place B waited for place A's threads";
    EXPECT_EQ(2, mostAtA);
    EXPECT_EQ(0, CFMThreadLimitSingle::active("a.cpp", 42));
    EXPECT_EQ(0, CFMThreadLimitSingle::active("b.cpp", 42));
}

}  // namespace
}  // namespace fmdb_test
