// The schema lock that createTable, updateTable and dropTable hold themselves, on both engines:
// while another process holds a table's lock each waits no longer than the setting says, says
// at level 2 who holds it, and then fails having sent nothing; a holder that lets go within the
// wait is waited for. The other process is a real one (LockHoldingProcess).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "QZFMAlarmFieldDBInterface.h"
#include "QZFMPlatformEnv.h"
#include "QZFMSchemaChangeSettings.h"
#include "QZFMSchemaTurn.h"
#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/SchemaLock.h"
#include "support/BoundedWait.h"
#include "support/EngineSuites.h"
#include "support/LockHoldingProcess.h"
#include "support/SchemaTest.h"
#include "trace/TraceCapture.h"

namespace schema_test {
namespace {

using alarmdef_test::Engine;
using alarmdef_test::LockHoldingProcess;

class SchemaTurnTest : public SchemaTest, public ::testing::WithParamInterface<Engine> {
  protected:
    void SetUp() override {
        SchemaTest::SetUp();
        if (!useEngine(GetParam())) return;
    }
    static std::string database() { return kORTfmdb::CDBMaintain::instance()->databasePath(); }
    // The traces of `capture` at `level` that begin with `start`.
    static size_t countStarting(const kORTcommon::TraceCapture& capture, int level,
                                const std::string& start) {
        size_t n = 0;
        for (const kORTcommon::TraceRecord& r : capture.records()) {
            if (r.level == level && r.body.rfind(start, 0) == 0) ++n;
        }
        return n;
    }
};

TEST_P(SchemaTurnTest, AnotherHolderIsWaitedForAtMostTheSettingAndThenNothingChanges) {
    exec("create table t (A int, OLD int)");
    installFields({{"a", "A", kInteger, 4}, {"n", "N", kIntExt, 4}});
    QZFMAlarmFieldLog existing = makeLog("t", {"a", "n"});
    QZFMAlarmFieldLog missing = makeLog("u", {"a", "n"});
    LockHoldingProcess holdsT(database(), "t");
    LockHoldingProcess holdsU(database(), "u");
    ASSERT_TRUE(holdsT.holding() && holdsU.holding());
    const Rows before = columns("t");
    QZFMSchemaChangeSettings::setLockWait(std::chrono::milliseconds(200));
    QZFMAlarmFieldDBInterface db;
    const struct {
        const char* operation;
        const char* table;
        const LockHoldingProcess& holder;
        std::function<long()> call;
        long failure;
    } cases[] = {
        {"createTable", "u", holdsU, [&] { return db.createTable(&missing, false); }, -1},
        {"updateTable", "t", holdsT, [&] { return db.updateTable(&existing); }, -1},
        {"dropTable", "t", holdsT, [&] { return db.dropTable(&existing); }, 33002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        clearJournal();
        kORTcommon::TraceCapture capture(2);
        const alarmdef_test::BoundedWait waited;
        EXPECT_EQ(c.failure, c.call());
        EXPECT_TRUE(waited.endedAtItsLimit(std::chrono::milliseconds(200)));
        const std::string op = std::string("QZFMAlarmFieldDBInterface::") + c.operation;
        EXPECT_EQ(1u, countStarting(capture, 2,
                                    op + ", waiting for the schema lock of " + c.table +
                                        " held by pid " + std::to_string(c.holder.pid()) + " on "))
            << ::testing::PrintToString(capture.bodies());
        EXPECT_EQ(1u, countStarting(capture, 5,
                                    op + ", schema lock of " + c.table +
                                        ": schema lock: gave up after 200 ms waiting for the "
                                        "schema lock of " +
                                        c.table + " held by pid "))
            << ::testing::PrintToString(capture.bodies());
        EXPECT_TRUE(statements().empty()) << ::testing::PrintToString(statements());
    }
    EXPECT_EQ(before, columns("t"));
    EXPECT_FALSE(tableExists("u"));

    // Let go within the wait: the reconciliation waits for it and then runs.
    QZFMSchemaChangeSettings::setLockWait(std::chrono::seconds(20));
    holdsT.releaseAfter(std::chrono::milliseconds(150));
    kORTcommon::TraceCapture capture(2);
    EXPECT_EQ(0, db.updateTable(&existing));
    EXPECT_EQ(1u, countStarting(capture, 2,
                                "QZFMAlarmFieldDBInterface::updateTable, waiting for the schema "
                                "lock of t held by pid "));
    EXPECT_EQ(asStored({{"A", "int", "0"}, {"N", "int", "0"}}), columns("t"));
}

// A caller that holds the lock itself, as services were told to, is not kept waiting by the
// library's own turn.
TEST_P(SchemaTurnTest, ACallerHoldingTheLockItselfIsNotKeptWaiting) {
    exec("create table t (A int)");
    installFields({{"a", "A", kInteger, 4}, {"n", "N", kIntExt, 4}});
    QZFMAlarmFieldLog log = makeLog("t", {"a", "n"});
    QZFMSchemaChangeSettings::setLockWait(std::chrono::milliseconds(0));
    kORTfmdb::SchemaLock lock("t");
    EXPECT_EQ(0, QZFMAlarmFieldDBInterface().updateTable(&log));
    EXPECT_EQ(asStored({{"A", "int", "0"}, {"N", "int", "0"}}), columns("t"));
}

ALARMDEF_ENGINE_SUITE(SchemaTurnTest);

// Without the platform's lock the turns are the library's own, among the threads of this
// process: a second thread waits for the holder (table names without letter case) at most the
// setting and says so, the holder takes its table again at once.
TEST(SchemaTurnConcurrency, WithoutThePlatformLockThreadsOfTheProcessTakeTurns) {
    struct Restore {
        QZFMPlatformEnv* standIn = QZFMPlatformEnv::install(nullptr);
        ~Restore() {
            QZFMPlatformEnv::install(standIn);
            QZFMSchemaChangeSettings::reset();
        }
    } restore;
    const auto takenElsewhere = [](const char* table) {
        bool taken = false;
        std::thread([&] { taken = QZFMSchemaTurn("createTable", table).taken(); }).join();
        return taken;
    };
    QZFMSchemaChangeSettings::setLockWait(std::chrono::milliseconds(0));
    {
        const QZFMSchemaTurn held("updateTable", "tbl_turns");
        ASSERT_TRUE(held.taken());
        EXPECT_TRUE(QZFMSchemaTurn("dropTable", "tbl_turns").taken());  // its holder again
        EXPECT_FALSE(takenElsewhere("TBL_TURNS"));
        EXPECT_TRUE(takenElsewhere("tbl_other"));
    }
    EXPECT_TRUE(takenElsewhere("tbl_turns"));

    // A holder that lets go within the wait is waited for.
    QZFMSchemaChangeSettings::setLockWait(std::chrono::seconds(20));
    kORTcommon::TraceCapture capture(2);
    std::atomic<bool> waiterTaken{false};
    std::thread waiter;
    {
        const QZFMSchemaTurn held("updateTable", "tbl_turns");
        waiter =
            std::thread([&] { waiterTaken = QZFMSchemaTurn("createTable", "tbl_turns").taken(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (capture.records().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(waiterTaken);
    }
    waiter.join();
    EXPECT_TRUE(waiterTaken);
    EXPECT_EQ(1u, capture.count("QZFMAlarmFieldDBInterface::createTable, waiting for the schema "
                                "lock of tbl_turns held by another thread of this process"));
}

}  // namespace
}  // namespace schema_test
