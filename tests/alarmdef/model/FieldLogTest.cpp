// QZFMAlarmFieldLog: a new log, field lookup through the process-wide manager, deep copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldPropManager.h"
#include "support/AlarmDefTest.h"
#include "support/FieldProps.h"

namespace alarmdef_test {
namespace {

class FieldLogTest : public AlarmDefTest {};

// The capacity is checked with "at least" because a vector may reserve more than it was asked for.
TEST_F(FieldLogTest, NewLogIsEmptyWithRoomForEightyNames) {
    const QZFMAlarmFieldLog log;
    EXPECT_EQ("", log.m_tableName);
    EXPECT_TRUE(log.m_fieldNames.empty());
    EXPECT_GE(log.m_fieldNames.capacity(), 80u);
}

// The log's own name list plays no part in the lookup: "severity" is found without being listed,
// while "alarmId" is listed and still yields null.
TEST_F(FieldLogTest, ConcretePropComesFromTheManagerNotTheLog) {
    // release() gives up the smart pointer's ownership; the raw pointer goes to the manager and is
    // later compared by address, so the lookup must return this very object.
    QZFMAlarmFieldProp* severity = makeProp("severity", "severity").release();
    QZFMAlarmFieldPropManager::instance()->pushPropList(severity);

    QZFMAlarmFieldLog log;
    log.m_tableName = "tbl_alm_log";
    log.m_fieldNames.push_back("alarmId");  // not known to the manager; not consulted
    // Capturing starts after the registration, so only the lookups are traced: a hit leaves
    // nothing, a miss leaves one line.
    kORTcommon::TraceCapture capture(1);
    EXPECT_EQ(severity, log.getConcreteProp("severity"));
    EXPECT_TRUE(capture.records().empty());

    EXPECT_EQ(nullptr, log.getConcreteProp("alarmId"));
    EXPECT_EQ(
        std::vector<std::string>{
            "5 16 QZFMAlarmFieldPropManager::getProp, not found, field name:alarmId"},
        tracedLines(capture));
}

TEST_F(FieldLogTest, CopiesKeepOrderAndAreIndependent) {
    QZFMAlarmFieldLog source;
    source.m_tableName = "tbl_event_log";
    source.m_fieldNames = {"logId", "alarmId", "severity"};

    QZFMAlarmFieldLog copied(source);
    QZFMAlarmFieldLog assigned;
    assigned = source;
    // Each copy is changed right after its check, so if the two shared storage, the second pass
    // would already find "changed".
    for (QZFMAlarmFieldLog* log : {&copied, &assigned}) {
        EXPECT_EQ("tbl_event_log", log->m_tableName);
        EXPECT_EQ(source.m_fieldNames, log->m_fieldNames);
        log->m_fieldNames[0] = "changed";
        log->m_fieldNames.push_back("extra");
        log->m_tableName = "other";
    }
    EXPECT_EQ("tbl_event_log", source.m_tableName);
    EXPECT_EQ((std::vector<std::string>{"logId", "alarmId", "severity"}), source.m_fieldNames);
}

}  // namespace
}  // namespace alarmdef_test
