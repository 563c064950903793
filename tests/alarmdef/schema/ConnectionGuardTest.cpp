// The connection guard: each way of not getting a connection ends the guarded work with 33002
// and its trace, and whatever was taken is given back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FMDBConnectionGuard.h"
#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/api/CFMThreadLimitSingle.h"
#include "fmdb/harness/FaultPlan.h"
#include "support/SchemaTest.h"
#include "trace/TraceCapture.h"

namespace schema_test {
namespace {

using kORTcommon::TraceRecord;
using kORTfmdb::CFMThreadLimitSingle;
using kORTfmdb::FaultPlan;

class ConnectionGuardTest : public SchemaTest {};

TEST_F(ConnectionGuardTest, NoPoolAndFailingInitEndsWithoutATransaction) {
    FaultPlan::instance().failOn("Init", 1);
    kORTcommon::TraceCapture capture;
    {
        FMDB_CONNECTION_GUARD(guard);
        EXPECT_EQ(33002, guard.result());
        EXPECT_EQ(nullptr, guard.connection());
    }
    EXPECT_EQ(0, FaultPlan::instance().calls("getConn"));
    EXPECT_EQ(
        (std::vector<TraceRecord>{{5, 16, "FMDB_CONNECTION_GUARD Get database connection fail!"}}),
        capture.records());
}

// The library asks for the pool it needs (Init with its own size); a size set in code holds
// whoever opens the pool first.
TEST_F(ConnectionGuardTest, ThePoolSizeSetInCodeHoldsWhicheverUserOpensItFirst) {
    kORTfmdb::CDBMaintain* maintain = kORTfmdb::CDBMaintain::instance();
    const std::string path = maintain->databasePath();
    const auto openByGuard = [] {
        FMDB_CONNECTION_GUARD(guard);
        ASSERT_TRUE(guard.ok());
        ASSERT_NE(nullptr, guard.connection());
        EXPECT_TRUE(guard.connection()->isConnected());
    };
    const auto openByTools = [] { EXPECT_FALSE(kORTfmdb::CFMDBTools::IsTableExist("t")); };
    const struct {
        const char* opener;
        std::function<void()> open;
        int setSize;  // 0: none set
        int expected;
    } cases[] = {
        {"guard", openByGuard, 0, FMDBConnectionGuard::kPoolSize},
        {"tools", openByTools, 0, kORTfmdb::CDBMaintain::kDefaultPoolSize},
        {"guard, size set", openByGuard, 3, 3},
        {"tools, size set", openByTools, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opener);
        maintain->reset();
        ASSERT_TRUE(maintain->setDatabasePath(path));
        if (c.setSize != 0) {
            ASSERT_TRUE(maintain->setPoolSize(c.setSize));
        }
        c.open();
        ASSERT_NE(nullptr, maintain->GetDBPool());
        EXPECT_EQ(c.expected, maintain->GetDBPool()->maxConnections());
        EXPECT_FALSE(maintain->setPoolSize(2));  // not under an open pool
    }
}

TEST_F(ConnectionGuardTest, ConnectionFailuresTraceTheirCause) {
    const struct {
        const char* plan;
        std::vector<TraceRecord> traces;
    } cases[] = {
        {"getConn:1:throw",
         {{5, 16, "Get database connection throw SAException!"},
          {5, 16, "FMDB_CONNECTION_GUARD: fault plan: getConn call 1 (code 0)"}}},
        {"getConn:1:fail", {{5, 16, "Get database connection fail!"}}},
        {"getConn:1:closed", {{5, 16, "Get database connection fail!"}}},
    };
    useSingleConnection();
    for (const auto& c : cases) {
        FaultPlan::instance().clear();
        ASSERT_TRUE(FaultPlan::instance().parse(c.plan, nullptr));
        kORTcommon::TraceCapture capture;
        {
            FMDB_CONNECTION_GUARD(guard);
            EXPECT_EQ(33002, guard.result()) << c.plan;
        }
        EXPECT_EQ(c.traces, capture.records()) << c.plan;
        // The single connection is back in the pool: the next guard gets it.
        FMDB_CONNECTION_GUARD(next);
        EXPECT_TRUE(next.ok()) << c.plan;
    }
}

TEST_F(ConnectionGuardTest, HoldsItsPlaceUntilItGoes) {
    const int line = __LINE__ + 2;
    {
        FMDBConnectionGuard guard(__FILE__, line);
        EXPECT_EQ(1, CFMThreadLimitSingle::active(__FILE__, line));
        SACommand& command = guard.command("select 1");
        command.Execute();
        EXPECT_TRUE(command.FetchNext());
    }
    EXPECT_EQ(0, CFMThreadLimitSingle::active(__FILE__, line));
}

TEST_F(ConnectionGuardTest, FailedGuardStillGivesItsPlaceBack) {
    FaultPlan::instance().failOn("Init", 1);
    const int line = __LINE__ + 2;
    {
        FMDBConnectionGuard guard(__FILE__, line);
        EXPECT_FALSE(guard.ok());
        EXPECT_EQ(1, CFMThreadLimitSingle::active(__FILE__, line));
    }
    EXPECT_EQ(0, CFMThreadLimitSingle::active(__FILE__, line));
}

class ConnectionGuardConcurrency : public SchemaTest {};

TEST_F(ConnectionGuardConcurrency, OnePlaceAdmitsNoMoreThreadsThanTheBound) {
    // Two threads fill the bound of one place and stay inside; a third at the same place must
    // wait until one leaves. Without the bound the third gets in; with a bound of one the
    // second never does.
    CFMThreadLimitSingle::setLimit(2);
    std::atomic<bool> release{false};
    std::atomic<int> inside{0};
    std::atomic<int> failures{0};
    auto hold = [&] {
        FMDB_CONNECTION_GUARD(guard);
        if (!guard.ok()) ++failures;
        ++inside;
        for (int wait = 0; wait < 10000 && !release.load(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --inside;
    };
    // Waits, up to about 5 s, until `count` threads are inside.
    auto reaches = [&inside](int count) {
        for (int wait = 0; wait < 5000 && inside.load() < count; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return inside.load() >= count;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) threads.emplace_back(hold);
    const bool twoInside = reaches(2);
    threads.emplace_back(hold);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // time for a third to enter
    const int insideWithThird = inside.load();
    release.store(true);
    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(twoInside);
    EXPECT_EQ(2, insideWithThird);
    EXPECT_EQ(0, failures.load());
}

}  // namespace
}  // namespace schema_test
