// Match strategies, match keys, match information and merge keys of QZFMAlarmDefineUtil.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QZFMAlarmDefineUtil.h"
#include "support/KeyRecords.h"

namespace {

using keys_test::expectTraces;
using keys_test::fullRecord;
using Util = QZFMAlarmDefineUtil;

// The tests follow the path from a record to its match key: the strategy is chosen from the record
// or given by the caller, the key is laid out for that strategy, and match information is built
// around the result. The sample record holds a different number in each field, such as 11, 22 and
// 33, so a swapped field shows up in the text. Most texts are filled with old values before a
// call, which shows whether success replaces them and failure leaves them. The merge key is
// separate and depends on no strategy.
const long OK = 33000;
const long FAIL = 33002;

// The name, device, alarm and serial numbers are those of the sample record, so this fits only
// records that keep them, including the agent CSN of 55. The strategy is an int because the trace
// shows it cut to 32 bits.
std::string invalidTrace(int strategy) {
    return "QZFMAlarmDefineUtil::GetAlmMatchKeyInfo, invalid match strategy:" +
           std::to_string(strategy) + ", nefdn:NE=1, devcsn:55, almid:22, csn:11";
}

// Carries the strategy as configured in the record, not the 0 that the selection returns for it.
std::string badStrategyTrace(int configured) {
    return "QZFMAlarmDefineUtil::GetAlarmMatchStrategy: bad strategy " +
           std::to_string(configured) + " from ProductCustomizeModuleManager.";
}

// Builds on the full sample record and changes only what the strategy selection looks at. The
// strategy is stored as a signed char, so arguments must lie between -128 and 127.
kORTfm::AlmRecord_t configured(int selector, int strategy, int flag, int agentCsn = 55) {
    kORTfm::AlmRecord_t record = fullRecord();
    record.strategySelector = selector;
    record.setClearMatchStrategy(static_cast<signed char>(strategy));
    record.strategyFlag = flag;
    record.setAgentCsn(agentCsn);
    return record;
}

TEST(MatchStrategyTest, IsTekoIpOnlyForSevenAndEight) {
    for (long s : {-99999L, -1L, 0L, 1L, 2L, 3L, 4L, 5L, 6L, 7L, 8L, 9L, 10L}) {
        EXPECT_EQ(s == 7 || s == 8, Util::IsTekoIpStrategy(s)) << s;
    }
}

// Being selected does not mean having a key: 10 passes through here as configured but has no
// layout and fails later. The flag decides about numbers without a rule of their own: 9 gives 3
// without it, and 0 plus a trace with it. Any non-zero flag counts, as the case with 2 shows.
TEST(MatchStrategyTest, SelectionRules) {
    struct Case {
        int selector, configured, flag, agentCsn;
        long strategy;
        bool badTrace;
    };
    const Case cases[] = {
        // The agent selector honours only 5; otherwise the agent CSN decides.
        {100000, 5, 0, 55, 5, false},
        {100000, 2, 1, 0, 3, false},
        {100000, 2, 1, 55, 2, false},
        {100000, 9, 1, -1, 2, false},
        {100000, 1, 1, 55, 2, false},
        // Strategy 1 needs the flag.
        {0, 1, 1, 55, 1, false},
        {0, 1, 0, 55, 3, false},
        // Accepted as configured, whatever the flag.
        {0, 2, 0, 55, 2, false},
        {0, 4, 0, 55, 4, false},
        {0, 5, 1, 55, 5, false},
        {0, 6, 0, 55, 6, false},
        {0, 7, 1, 55, 7, false},
        {0, 8, 0, 55, 8, false},
        {0, 10, 1, 55, 10, false},
        {99999, 4, 0, 55, 4, false},
        // 3, and anything at all without the flag, gives 3.
        {0, 3, 1, 55, 3, false},
        {0, 9, 0, 55, 3, false},
        {0, -7, 0, 55, 3, false},
        {0, 0, 0, 55, 3, false},
        // Anything else with the flag is refused.
        {0, 9, 1, 55, 0, true},
        {0, 0, 1, 55, 0, true},
        {0, -7, 1, 55, 0, true},
        {0, 127, 1, 55, 0, true},
        {0, -128, 2, 55, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "selector " << c.selector << " configured " << c.configured << " flag "
                     << c.flag << " csn " << c.agentCsn);
        kORTcommon::TraceCapture capture;
        EXPECT_EQ(c.strategy, Util::GetAlarmMatchStrategy(
                                  configured(c.selector, c.configured, c.flag, c.agentCsn)));
        // Only a refused strategy may trace; for all the others the list must be empty.
        expectTraces(capture, c.badTrace ? std::vector<std::string>{badStrategyTrace(c.configured)}
                                         : std::vector<std::string>{});
    }
}

// A record with every text empty and every number zero.
kORTfm::AlmRecord_t emptyRecord() { return kORTfm::AlmRecord_t(); }

TEST(MatchKeyTest, KeyOfEachStrategy) {
    struct Case {
        // A function rather than a record, so the table can name which record to build and each
        // case gets a fresh one.
        kORTfm::AlmRecord_t (*record)();
        long strategy;
        const char* key;
    };
    const Case cases[] = {
        {fullRecord, 1, "1;55;NE=1"},
        {fullRecord, 2, "2;NE=1,Board=2;22"},
        {fullRecord, 3, "3;NE=1,Board=2;22;slot 3"},
        {fullRecord, 4, "4;66;22;NE=1,Board=2;slot 3"},
        {fullRecord, 5, "5;66;22;NE=1;55"},
        {fullRecord, 6, "6;66;22;NE=1,Board=2;55"},
        {fullRecord, 7, "4;66;22;NE=1,Board=2;slot 3"},  // the layout of 4, digit included
        {fullRecord, 8, "8;66;22;NE=1,Board=2"},
        // Empty texts leave empty fields, separators stay.
        {emptyRecord, 1, "1;0;"},
        {emptyRecord, 2, "2;;0"},
        {emptyRecord, 3, "3;;0;"},
        {emptyRecord, 4, "4;0;0;;"},
        {emptyRecord, 5, "5;0;0;;0"},
        {emptyRecord, 6, "6;0;0;;0"},
        {emptyRecord, 7, "4;0;0;;"},
        {emptyRecord, 8, "8;0;0;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strategy);
        kORTcommon::TraceCapture capture;
        // The old text must disappear completely, since the key is replaced and not appended to.
        std::string key = "previous";
        EXPECT_EQ(OK, Util::GetAlmMatchKeyByStrategy(c.record(), key, c.strategy));
        EXPECT_EQ(c.key, key);
        expectTraces(capture, {});
    }
}

TEST(MatchKeyTest, NegativeNumbersAndSpacesAtTheEnds) {
    kORTfm::AlmRecord_t record = fullRecord();
    record.setGroupId(-66);
    // Written as a subtraction because 2147483648 on its own does not fit in an int.
    record.setAlarmId(-2147483647 - 1);
    record.setMoDn("  NE=1 ");
    record.setLocation("slot 3  ");
    std::string key;
    // Strategy 4 ends with the location, so its trailing spaces go, while the spaces round the
    // name stay because the name lies inside the key.
    ASSERT_EQ(OK, Util::GetAlmMatchKeyByStrategy(record, key, 4));
    // Only the ends of the whole key are trimmed, never inner fields.
    EXPECT_EQ("4;-66;-2147483648;  NE=1 ;slot 3", key);
    // Strategy 8 ends with the name, so now its trailing space goes too. Its leading spaces still
    // follow a separator and stay.
    ASSERT_EQ(OK, Util::GetAlmMatchKeyByStrategy(record, key, 8));
    EXPECT_EQ("8;-66;-2147483648;  NE=1", key);
}

// The list includes -99998 and -100000, the neighbours of the value that means "from the record";
// neither may be taken for it.
TEST(MatchKeyTest, StrategiesWithoutLayoutAreRefusedAndLeaveTheKey) {
    // Also a number beyond 32 bits whose low half is a valid strategy.
    for (long strategy : {0L, 9L, 10L, -1L, -99998L, -100000L, (1L << 32) + 2}) {
        SCOPED_TRACE(strategy);
        kORTcommon::TraceCapture capture;
        std::string key = "previous";
        EXPECT_EQ(FAIL, Util::GetAlmMatchKeyByStrategy(fullRecord(), key, strategy));
        EXPECT_EQ("previous", key);
        // The check uses the full number but the trace shows the low 32 bits: (1L << 32) + 2 is
        // refused and yet reported as strategy 2.
        expectTraces(capture, {invalidTrace(static_cast<int>(strategy))});
    }
}

// Joins the selection rules to the key layouts. With selector 100000 a configured 6 becomes 2, or
// 3 when the agent CSN is 0, and the key follows the result. A configured 9 with the flag leaves
// two traces: the selection reports 9 and returns 0, and the key step then refuses 0.
TEST(MatchKeyTest, FromRecordUsesTheRecordsOwnStrategy) {
    struct Case {
        int selector, configured, flag, agentCsn;
        long result;
        const char* key;
        std::vector<std::string> traces;
    };
    const Case cases[] = {
        {100000, 5, 0, 55, OK, "5;66;22;NE=1;55", {}},
        {100000, 6, 0, 55, OK, "2;NE=1,Board=2;22", {}},
        {100000, 6, 0, 0, OK, "3;NE=1,Board=2;22;slot 3", {}},
        {0, 1, 1, 55, OK, "1;55;NE=1", {}},
        {0, 6, 0, 55, OK, "6;66;22;NE=1,Board=2;55", {}},
        {0, 1, 0, 55, OK, "3;NE=1,Board=2;22;slot 3", {}},
        {0, 3, 1, 55, OK, "3;NE=1,Board=2;22;slot 3", {}},
        {0, 10, 0, 55, FAIL, "previous", {invalidTrace(10)}},
        {0, 9, 1, 55, FAIL, "previous", {badStrategyTrace(9), invalidTrace(0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.selector << " " << c.configured << " " << c.flag << " " << c.agentCsn);
        kORTcommon::TraceCapture capture;
        std::string key = "previous";
        EXPECT_EQ(c.result, Util::GetAlmMatchKeyByStrategy(
                                configured(c.selector, c.configured, c.flag, c.agentCsn), key,
                                Util::STRATEGY_FROM_RECORD));
        EXPECT_EQ(c.key, key);
        expectTraces(capture, c.traces);
    }
}

// The limit covers the whole key with its digit and separators. A name of 1019 bytes gives 2 +
// 1019 + 3 = 1024, so the last digit of 22 is lost. With 1015 letters and 100 spaces the cut
// leaves 6 spaces after byte 1017, which the trimming removes, and the x is never reached.
TEST(MatchKeyTest, KeysAreCutAt1023Bytes) {
    struct Case {
        std::string moDn;
        std::string key;
    };
    const Case cases[] = {
        // "2;" + name + ";22" is exactly 1023 bytes: nothing is cut.
        {std::string(1018, 'a'), "2;" + std::string(1018, 'a') + ";22"},
        {std::string(1019, 'a'), "2;" + std::string(1019, 'a') + ";2"},
        {std::string(4000, 'a'), "2;" + std::string(1021, 'a')},
        // The cut text is trimmed: spaces at the cut point go.
        {std::string(1015, 'a') + std::string(100, ' ') + "x", "2;" + std::string(1015, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moDn.size());
        kORTfm::AlmRecord_t record = fullRecord();
        record.setMoDn(c.moDn);
        std::string key;
        ASSERT_EQ(OK, Util::GetAlmMatchKeyByStrategy(record, key, 2));
        EXPECT_EQ(c.key, key);
    }

    kORTfm::AlmRecord_t record = fullRecord();
    // The name alone exceeds the limit, so the group, alarm and location that follow it in the
    // merge key are cut off entirely.
    record.setMoDn(std::string(2000, 'm'));
    record.setListId(-1);
    std::string mergeKey;
    EXPECT_EQ(OK, Util::CreatetMergeMatchInfo(record, mergeKey));
    EXPECT_EQ(std::string(1023, 'm'), mergeKey);
    record.setSpecialAlmStatus(1);
    EXPECT_EQ(OK, Util::CreatetMergeMatchInfo(record, mergeKey));
    // The result is 1025 bytes long, so a buffer of 1024 bytes would not hold every merge key.
    EXPECT_EQ(std::string(1023, 'm') + ";1", mergeKey);  // the suffix comes after the cut
}

// The information joins list id, alarm id, previous log id, occurrence time and strategy with
// semicolons. Its last number is the strategy actually used: a configured 4 under selector 100000
// ends in 2. For strategy 7 it is the only place that tells the key apart from one of strategy 4.
TEST(MatchInfoTest, KeyAndInformationUnderTheRecordsStrategy) {
    struct Case {
        int selector, configured, flag;
        const char* key;
        const char* info;
    };
    const Case cases[] = {
        {0, 1, 1, "1;55;NE=1", "11;22;33;44;1"},
        {0, 2, 0, "2;NE=1,Board=2;22", "11;22;33;44;2"},
        {0, 3, 1, "3;NE=1,Board=2;22;slot 3", "11;22;33;44;3"},
        {0, 4, 0, "4;66;22;NE=1,Board=2;slot 3", "11;22;33;44;4"},
        {0, 5, 0, "5;66;22;NE=1;55", "11;22;33;44;5"},
        {0, 6, 0, "6;66;22;NE=1,Board=2;55", "11;22;33;44;6"},
        {0, 7, 0, "4;66;22;NE=1,Board=2;slot 3", "11;22;33;44;7"},  // the info keeps 7
        {0, 8, 0, "8;66;22;NE=1,Board=2", "11;22;33;44;8"},
        {100000, 4, 0, "2;NE=1,Board=2;22", "11;22;33;44;2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured);
        kORTcommon::TraceCapture capture;
        std::string key, info;
        EXPECT_EQ(
            OK, Util::CreateAlmMatchInfo(configured(c.selector, c.configured, c.flag), key, info));
        EXPECT_EQ(c.key, key);
        EXPECT_EQ(c.info, info);
        expectTraces(capture, {});
    }

    // Changing the sign of just two numbers shows their places in the text, first and fourth, and
    // that the sign is kept.
    kORTfm::AlmRecord_t negative = configured(0, 2, 0);
    negative.setListId(-11);
    negative.setOccurUtcTime(-44);
    std::string key, info;
    ASSERT_EQ(OK, Util::CreateAlmMatchInfo(negative, key, info));
    EXPECT_EQ("-11;22;33;-44;2", info);
}

// The error passes through each level and each adds its own message, innermost first. A configured
// 10 is refused only by the key step, so it leaves two traces; a 9 with the flag is also reported
// by the selection and leaves three.
TEST(MatchInfoTest, FailureLeavesBothTextsAndTracesTwice) {
    struct Case {
        int configured, flag;
        std::vector<std::string> traces;
    };
    const std::string fail =
        "QZFMAlarmDefineUtil::CreateAlmMatchInfo,GetAlmMatchKeyInfo fail:33002";
    const Case cases[] = {
        {10, 0, {invalidTrace(10), fail}},
        {9, 1, {badStrategyTrace(9), invalidTrace(0), fail}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured);
        kORTcommon::TraceCapture capture;
        // Both texts are given different contents so that a mix-up between them would show as
        // well.
        std::string key = "old key", info = "old info";
        EXPECT_EQ(FAIL, Util::CreateAlmMatchInfo(configured(0, c.configured, c.flag), key, info));
        EXPECT_EQ("old key", key);
        EXPECT_EQ("old info", info);
        expectTraces(capture, c.traces);
    }
}

// A strategy given by the caller overrides the record: the configured 0 without the flag would
// resolve to 3, yet asking for 1 gives the key of 1. Only STRATEGY_FROM_RECORD consults the
// record, and the number stored is then the resolved one.
TEST(MatchInfoRecordTest, FillsEveryMemberWithTheStrategyUsed) {
    struct Case {
        int configured;
        long strategy;
        const char* key;
        int32_t matchStrategy;
    };
    const Case cases[] = {
        {0, 1, "1;55;NE=1", 1},
        {0, 3, "3;NE=1,Board=2;22;slot 3", 3},
        {0, 7, "4;66;22;NE=1,Board=2;slot 3", 7},
        {0, 8, "8;66;22;NE=1,Board=2", 8},
        {6, Util::STRATEGY_FROM_RECORD, "6;66;22;NE=1,Board=2;55", 6},  // resolved, not -99999
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strategy);
        kORTfm::FaultMatchInfo_t info;
        EXPECT_EQ(OK, Util::CreateAlmMatchInfoByStrategy(configured(0, c.configured, 0), info,
                                                         c.strategy));
        EXPECT_EQ(c.key, info.matchKey);
        EXPECT_EQ(22, info.alarmId);
        EXPECT_EQ(33, info.preLogId);
        EXPECT_EQ(77, info.matchInfoNumber);
        EXPECT_EQ(44, info.occurUtcTime);
        EXPECT_EQ(c.matchStrategy, info.matchStrategy);
    }
}

// In the first three cases the record's own strategy 2 would work, so the failure shows that a bad
// number from the caller does not fall back to the record.
TEST(MatchInfoRecordTest, FailureTouchesNoMember) {
    const std::string fail =
        "QZFMAlarmDefineUtil::CreateAlmMatchInfoByStrategy,GetAlmMatchKeyInfo fail:33002";
    struct Case {
        int configured;
        long strategy;
        std::vector<std::string> traces;
    };
    const Case cases[] = {
        {2, 0, {invalidTrace(0), fail}},
        {2, 9, {invalidTrace(9), fail}},
        {2, -5, {invalidTrace(-5), fail}},
        {10, Util::STRATEGY_FROM_RECORD, {invalidTrace(10), fail}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strategy);
        kORTcommon::TraceCapture capture;
        kORTfm::FaultMatchInfo_t info;
        info.matchKey = "old";
        // -3 is none of the sample values, so any member written before the failure would be
        // noticed.
        info.alarmId = info.preLogId = info.matchInfoNumber = info.occurUtcTime = -3;
        info.matchStrategy = -3;
        EXPECT_EQ(FAIL, Util::CreateAlmMatchInfoByStrategy(configured(0, c.configured, 0), info,
                                                           c.strategy));
        EXPECT_EQ("old", info.matchKey);
        EXPECT_EQ(-3, info.alarmId);
        EXPECT_EQ(-3, info.preLogId);
        EXPECT_EQ(-3, info.matchInfoNumber);
        EXPECT_EQ(-3, info.occurUtcTime);
        EXPECT_EQ(-3, info.matchStrategy);
        expectTraces(capture, c.traces);
    }
}

// The merge key is name, group, alarm and location. Empty texts keep their separators, so an empty
// location with the suffix gives two semicolons in a row. The suffix is a fixed ";1" and not the
// status itself: -4 gives the same key as 1.
TEST(MergeKeyTest, SpecialStatusAddsTheSuffix) {
    struct Case {
        const char* moDn;
        const char* location;
        int32_t status;
        const char* mergeKey;
    };
    const Case cases[] = {
        {"NE=1,Board=2", "slot 3", 0, "NE=1,Board=2;66;22;slot 3"},
        {"NE=1,Board=2", "slot 3", 1, "NE=1,Board=2;66;22;slot 3;1"},
        {"NE=1,Board=2", "slot 3", -4, "NE=1,Board=2;66;22;slot 3;1"},  // any non-zero status
        {"NE=1,Board=2", "", 0, "NE=1,Board=2;66;22;"},
        {"NE=1,Board=2", "", 1, "NE=1,Board=2;66;22;;1"},
        {"", "", 0, ";66;22;"},
        // The text is trimmed before the suffix goes on.
        {" NE=1", "slot 3 ", 1, "NE=1;66;22;slot 3;1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mergeKey);
        kORTfm::AlmRecord_t record = fullRecord();
        record.setMoDn(c.moDn);
        record.setLocation(c.location);
        record.setSpecialAlmStatus(c.status);
        // Expecting the exact text below also shows that nothing of the earlier content remains.
        std::string mergeKey = "previous";
        EXPECT_EQ(OK, Util::CreatetMergeMatchInfo(record, mergeKey));
        EXPECT_EQ(c.mergeKey, mergeKey);
    }
}

}  // namespace
