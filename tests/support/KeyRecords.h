// Records and trace checks shared by the match-key tests.
#ifndef ALARMDEF_TESTS_SUPPORT_KEYRECORDS_H
#define ALARMDEF_TESTS_SUPPORT_KEYRECORDS_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "almrecord/AlmRecord.h"
#include "trace/TraceCapture.h"

namespace kORTcommon {
// Readable failure messages for trace comparisons.
inline void PrintTo(const TraceRecord& r, std::ostream* os) {
    *os << "{" << r.level << ", " << r.module << ", \"" << r.body << "\"}";
}
}  // namespace kORTcommon

namespace keys_test {

// A record whose every key field has a distinct value, so that a field taken from the wrong
// source or put in the wrong place shows in the key.
inline kORTfm::AlmRecord_t fullRecord() {
    kORTfm::AlmRecord_t record;
    record.setListId(11);
    record.setAlarmId(22);
    record.setPreLogId(33);
    record.setOccurUtcTime(44);
    record.setAgentCsn(55);
    record.setGroupId(66);
    record.setMoDn("NE=1,Board=2");
    record.setLocation("slot 3");
    record.setNE(kORTfm::NEInfo_t{"NE=1"});
    record.matchInfoNumber = 77;
    return record;
}

// Record `i` of a numbered series: every key field differs from record to record.
inline kORTfm::AlmRecord_t numberedRecord(int i) {
    kORTfm::AlmRecord_t record;
    record.setListId(i);
    record.setAlarmId(1000 + i);
    record.setPreLogId(7 * i);
    record.setOccurUtcTime(1700000000 + i);
    record.setAgentCsn(i % 3);
    record.setGroupId(i % 5);
    record.setSpecialAlmStatus(i % 2);
    record.setClearMatchStrategy(static_cast<signed char>(i % 11));
    record.setMoDn("NE=" + std::to_string(i) + ",Board=1");
    record.setLocation("slot " + std::to_string(i));
    kORTfm::NEInfo_t ne;
    ne.neDn = "NE=" + std::to_string(i);
    record.setNE(ne);
    record.strategyFlag = i % 4;
    record.strategySelector = (i % 7 == 0) ? 100000 : 0;
    record.matchInfoNumber = i;
    return record;
}

// Every message of the key functions goes out at level 5 with module 16.
inline void expectTraces(const kORTcommon::TraceCapture& capture,
                         const std::vector<std::string>& bodies) {
    std::vector<kORTcommon::TraceRecord> expected;
    for (const std::string& body : bodies) expected.push_back({5, 16, body});
    EXPECT_EQ(expected, capture.records());
}

}  // namespace keys_test

#endif
