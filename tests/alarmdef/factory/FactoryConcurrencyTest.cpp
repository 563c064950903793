// Builds of managers and field logs on several threads at once, with the main file closed and
// reopened under them: every build sees a whole adapter and succeeds.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "support/AlarmDefTest.h"
#include "support/DefinitionXml.h"
#include "trace/TraceCapture.h"

namespace {

using alarmdef_test::field;
using alarmdef_test::mainXml;

class FactoryConcurrency : public alarmdef_test::AlarmDefTest {};

// Threads 0 and 2 build managers while 1 and 3 build field logs, each 25 times, so both build
// paths run against each other and against CleanCfg.
TEST_F(FactoryConcurrency, BuildsAndCleanCfgInterleaveSafely) {
    // One field of each kind fills the layout exactly, and the table lists the same three, so a
    // complete manager and a complete log both count 3.
    writeMainFile(mainXml({1}, {1},
                          field("a", "Integer", 4) + field("i", "IntExt", 4, 0, 0) +
                              field("s", "StrExt", 8, 0, 0, "defaultValue=\"x\""),
                          "<tbl_alm_log><a/><i/><s/></tbl_alm_log>"));
    kORTcommon::TraceCapture quiet(9);  // keep the output small
    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());

    // The workers count failures instead of asserting; the total is read after the joins.
    std::atomic<int> failures(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop changes it while the threads run.
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < 25; ++round) {
                QZFMAlarmFieldPropManagerFactory factory;
                if (t % 2 == 0) {
                    std::unique_ptr<QZFMAlarmFieldPropManager> manager(
                        factory.getQZFMAlarmFieldPropManager());
                    if (!manager || manager->getPropCount() != 3) ++failures;
                } else {
                    std::unique_ptr<QZFMAlarmFieldLog> log(
                        factory.getConcreteAlarmFieldLog("tbl_alm_log", false, false));
                    if (!log || log->m_fieldNames.size() != 3) ++failures;
                }
                // Rounds 0, 5, 10, 15 and 20 close the main file, 20 times over the four threads.
                if (round % 5 == 0) QZFMAlarmFieldPropManagerFactory::CleanCfg();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(0, failures.load());
}

}  // namespace
