// Rewriting a stored key when a distinguished name changes (QZFMAlarmDefineUtil::getAlmNewKey).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QZFMAlarmDefineUtil.h"
#include "support/KeyRecords.h"

namespace {

using keys_test::expectTraces;
using Util = QZFMAlarmDefineUtil;

const long OK = 33000;
const long FAIL = 33002;

const std::string kOldFdn = "NE=1,Board=2";
const std::string kOldNeFdn = "NE=1";
const std::string kNewFdn = "NE=9,Board=2";
const std::string kNewNeFdn = "NE=9";

long rewrite(const std::string& oldKey, long strategy, std::string& newKey) {
    return Util::getAlmNewKey(kOldFdn, kOldNeFdn, kNewFdn, kNewNeFdn, oldKey, strategy, newKey);
}

TEST(NewKeyTest, RewritesTheNameFieldOfEachStrategy) {
    struct Case {
        long strategy;
        const char* oldKey;
        long result;
        const char* newKey;
        std::vector<std::string> traces;
    };
    const Case cases[] = {
        // The NE name in field 3; the MO names are ignored.
        {1, "1;55;NE=1", OK, "1;55;NE=9", {}},
        {1, "1;NE=1;NE=1", OK, "1;NE=1;NE=9", {}},
        {1, "1;55;NE=1,Board=2", OK, "1;55;NE=9,Board=2", {}},
        // The MO name in field 2.
        {2, "2;NE=1,Board=2;22", OK, "2;NE=9,Board=2;22", {}},
        {3, "3;NE=1,Board=2;22;slot 3", OK, "3;NE=9,Board=2;22;slot 3", {}},
        // The MO name in field 4; the key's digit is not compared with the strategy.
        {4, "4;66;22;NE=1,Board=2;slot 3", OK, "4;66;22;NE=9,Board=2;slot 3", {}},
        {6, "6;66;22;NE=1,Board=2;55", OK, "6;66;22;NE=9,Board=2;55", {}},
        {7, "4;66;22;NE=1,Board=2;slot 3", OK, "4;66;22;NE=9,Board=2;slot 3", {}},
        {8, "8;66;22;NE=1,Board=2", OK, "8;66;22;NE=9,Board=2", {}},
        {2, "7;NE=1,Board=2", OK, "7;NE=9,Board=2", {}},
        // The NE name in field 4.
        {5, "5;66;22;NE=1;55", OK, "5;66;22;NE=9;55", {}},
        // A plain prefix test: whatever follows the old name stays.
        {2, "2;NE=1,Board=20;22", OK, "2;NE=9,Board=20;22", {}},
        {2, "2;NE=1,Board=2,Port=3;22", OK, "2;NE=9,Board=2,Port=3;22", {}},
        {5, "5;66;22;NE=12;55", OK, "5;66;22;NE=92;55", {}},
        // Empty fields are fields too: positions count them, the rejoined key keeps them.
        {4, "4;;;NE=1,Board=2;", OK, "4;;;NE=9,Board=2;", {}},
        // Only the first occurrence is replaced.
        {2, "2;NE=1,Board=2NE=1,Board=2;22", OK, "2;NE=9,Board=2NE=1,Board=2;22", {}},
        // Too few fields.
        {4,
         "2;NE=1,Board=2",
         FAIL,
         "",
         {"makeNewKey failed! index:4, oldKey:2;NE=1,Board=2, oldDn:NE=1,Board=2, "
          "newDn:NE=9,Board=2"}},
        {1, "", FAIL, "", {"makeNewKey failed! index:3, oldKey:, oldDn:NE=1, newDn:NE=9"}},
        // The field does not hold the old name: not this name's key, no trace.
        {2, "2;NE=7,Board=2;22", FAIL, "", {}},
        {2, "2;;22", FAIL, "", {}},
        {4, "4;66;NE=1,Board=2;22;x", FAIL, "", {}},
        // The old name later in the field.
        {2,
         "2;X/NE=1,Board=2;22",
         FAIL,
         "",
         {"makeNewKey failed! ipos is not start pos. index:2, oldKey:2;X/NE=1,Board=2;22, "
          "oldDn:NE=1,Board=2, newDn:NE=9,Board=2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.strategy << " " << c.oldKey);
        kORTcommon::TraceCapture capture;
        std::string newKey = "previous";
        EXPECT_EQ(c.result, rewrite(c.oldKey, c.strategy, newKey));
        EXPECT_EQ(c.newKey, newKey);
        expectTraces(capture, c.traces);
    }
}

TEST(NewKeyTest, InvalidStrategyLeavesTheKeyUntouched) {
    for (long strategy : {-99999L, 0L, 9L, 10L, -1L}) {
        SCOPED_TRACE(strategy);
        kORTcommon::TraceCapture capture;
        std::string newKey = "previous";
        EXPECT_EQ(FAIL, rewrite("2;NE=1,Board=2;22", strategy, newKey));
        EXPECT_EQ("previous", newKey);
        expectTraces(capture, {"QZFMAlarmDefineUtil::getFdnByStrategy, invalid match strategy:" +
                               std::to_string(strategy) + ", "});
    }
}

TEST(NewKeyTest, EmptyOldNamePrefixesTheField) {
    std::string newKey;
    EXPECT_EQ(OK, Util::getAlmNewKey("", "", "NE=9/", "", "2;Board=2;22", 2, newKey));
    EXPECT_EQ("2;NE=9/Board=2;22", newKey);
    EXPECT_EQ(OK, Util::getAlmNewKey("", "", "x", "", "4;66;22;", 4, newKey));
    EXPECT_EQ("4;66;22;x", newKey);
}

TEST(NewKeyTest, KeyMayBeRewrittenInPlace) {
    std::string key = "3;NE=1,Board=2;22;slot 3";
    EXPECT_EQ(OK, rewrite(key, 3, key));
    EXPECT_EQ("3;NE=9,Board=2;22;slot 3", key);

    key = "2;NE=1";
    kORTcommon::TraceCapture capture;
    EXPECT_EQ(FAIL, rewrite(key, 4, key));
    EXPECT_EQ("", key);
    // The trace still shows the key as it was given.
    expectTraces(
        capture,
        {"makeNewKey failed! index:4, oldKey:2;NE=1, oldDn:NE=1,Board=2, newDn:NE=9,Board=2"});
}

}  // namespace
