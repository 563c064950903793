// QZFMAlarmFieldPropManager: the process-wide instance rules, the lookups by name, column name
// and slot, duplicates, the column keys on Oracle and the exact "not found" traces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "QZFMAlarmFieldPropManager.h"
#include "fmdb/api/CDBMaintain.h"
#include "support/AlarmDefTest.h"
#include "support/FieldProps.h"
#include "support/FieldTypes.h"

namespace alarmdef_test {
namespace {

const int kOracle = 2;

class FieldPropManagerTest : public AlarmDefTest {
  protected:
    // Hands a record to `m` and returns it (the manager owns it from here).
    static QZFMAlarmFieldProp* push(QZFMAlarmFieldPropManager& m,
                                    std::unique_ptr<QZFMAlarmFieldProp> p) {
        QZFMAlarmFieldProp* raw = p.release();
        m.pushPropList(raw);
        return raw;
    }
};

TEST_F(FieldPropManagerTest, InstanceCreatesOneOwnedManagerUntilDestroyed) {
    QZFMAlarmFieldPropManager* first = QZFMAlarmFieldPropManager::instance();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, QZFMAlarmFieldPropManager::instance());
    push(*first, makeProp("severity", "severity"));

    QZFMAlarmFieldPropManager::destroy();  // owned: deleted (ASan reports a leak otherwise)
    QZFMAlarmFieldPropManager* second = QZFMAlarmFieldPropManager::instance();
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(0, second->getPropCount());
}

TEST_F(FieldPropManagerTest, ManagerInstalledWithoutOwnershipSurvivesDestroy) {
    std::unique_ptr<QZFMAlarmFieldPropManager> mine(new QZFMAlarmFieldPropManager());
    EXPECT_EQ(nullptr, QZFMAlarmFieldPropManager::instance(mine.get(), false));
    QZFMAlarmFieldPropManager::destroy();
    EXPECT_EQ(mine.get(), QZFMAlarmFieldPropManager::instance());
    QZFMAlarmFieldPropManager::instance(nullptr, false);
}

TEST_F(FieldPropManagerTest, InstallingReturnsThePreviousManagerUntouched) {
    QZFMAlarmFieldPropManager* created = QZFMAlarmFieldPropManager::instance();
    push(*created, makeProp("severity", "severity"));

    std::unique_ptr<QZFMAlarmFieldPropManager> next(new QZFMAlarmFieldPropManager());
    // Replaced, the earlier manager is the caller's: still whole (a deleted one is a
    // use-after-free under ASan) and deleted here.
    std::unique_ptr<QZFMAlarmFieldPropManager> previous(
        QZFMAlarmFieldPropManager::instance(next.get(), true));
    QZFMAlarmFieldPropManager* installed = next.release();  // the class owns it now
    EXPECT_EQ(created, previous.get());
    ASSERT_NE(nullptr, previous);
    EXPECT_EQ(1, previous->getPropCount());
    EXPECT_EQ(installed, QZFMAlarmFieldPropManager::instance());
}

TEST_F(FieldPropManagerTest, NewManagerIsEmptyAndTracesAMiss) {
    kORTcommon::TraceCapture capture(1);
    QZFMAlarmFieldPropManager m;
    EXPECT_EQ(0, m.getPropCount());
    EXPECT_EQ(m.begin(), m.end());
    EXPECT_EQ(0, m.intExtGroupCount());
    EXPECT_EQ(0, m.strExtGroupCount());
    EXPECT_TRUE(m.intExtSubGroupCountList().empty());
    EXPECT_TRUE(m.strExtSubGroupCountList().empty());
    EXPECT_EQ(255, m.getAlmLocInfoLimit());
    EXPECT_EQ(nullptr, m.getProp("severity"));
    EXPECT_EQ(
        std::vector<std::string>{
            "5 16 QZFMAlarmFieldPropManager::getProp, not found, field name:severity"},
        tracedLines(capture));
}

TEST_F(FieldPropManagerTest, DuplicateNameLastWinsBothKeptAndOwned) {
    QZFMAlarmFieldPropManager m;
    QZFMAlarmFieldProp* first = push(m, makeProp("severity", "sev_a"));
    QZFMAlarmFieldProp* second = push(m, makeProp("severity", "sev_b"));

    EXPECT_EQ(second, m.getProp("severity"));
    EXPECT_EQ(2, m.getPropCount());
    EXPECT_EQ((std::vector<QZFMAlarmFieldProp*>{first, second}),
              std::vector<QZFMAlarmFieldProp*>(m.begin(), m.end()));
    // Each keeps its own column key.
    EXPECT_EQ(first, m.getPropByDbName("sev_a"));
    EXPECT_EQ(second, m.getPropByDbName("sev_b"));
    // Both records go with the manager; the leak checker of the ASan build sees one left.
}

TEST_F(FieldPropManagerTest, DuplicateColumnNameLastWins) {
    QZFMAlarmFieldPropManager m;
    push(m, makeProp("a", "col"));
    QZFMAlarmFieldProp* b = push(m, makeProp("b", "col"));
    EXPECT_EQ(b, m.getPropByDbName("col"));
}

TEST_F(FieldPropManagerTest, ColumnNameLookupIgnoresCaseOnlyOnOracle) {
    struct LookupCase {
        int clientType;
        const char* asked;
        bool found;
    };
    const LookupCase cases[] = {
        {kOracle, "ALARMID", true}, {kOracle, "alarmid", true}, {kOracle, "alarmId", true},
        {0, "alarmId", true},       {0, "ALARMID", false},      {3, "alarmid", false},
        {8, "ALARMID", false},      {11, "alarmid", false},     {3, "alarmId", true},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.clientType) + " " + c.asked);
        // The key is made when the record is handed over, so the type is set first.
        kORTfmdb::CDBMaintain::instance()->setClientType(c.clientType);
        QZFMAlarmFieldPropManager m;
        QZFMAlarmFieldProp* p = push(m, makeProp("alarmId", "alarmId"));
        EXPECT_EQ(c.found ? p : nullptr, m.getPropByDbName(c.asked));
    }
}

TEST_F(FieldPropManagerTest, ColumnNameMissTracesTheKeyLookedFor) {
    struct MissCase {
        int clientType;
        const char* asked;
        const char* traced;
    };
    const MissCase cases[] = {
        {kOracle, "noSuch_col", "NOSUCH_COL"},
        {0, "noSuch_col", "noSuch_col"},
    };
    for (const MissCase& c : cases) {
        kORTfmdb::CDBMaintain::instance()->setClientType(c.clientType);
        QZFMAlarmFieldPropManager m;
        push(m, makeProp("alarmId", "alarmId"));
        kORTcommon::TraceCapture capture(1);
        EXPECT_EQ(nullptr, m.getPropByDbName(c.asked));
        EXPECT_EQ(std::vector<std::string>{std::string("5 16 QZFMAlarmFieldPropManager::"
                                                       "getPropByDbName, not found, field name:") +
                                           c.traced},
                  tracedLines(capture));
    }
}

TEST_F(FieldPropManagerTest, NameLookupIsExact) {
    QZFMAlarmFieldPropManager m;
    push(m, makeProp("severity", "severity"));
    kORTfmdb::CDBMaintain::instance()->setClientType(kOracle);  // no bearing on names
    kORTcommon::TraceCapture capture(5);
    EXPECT_EQ(nullptr, m.getProp("Severity"));
    EXPECT_EQ(nullptr, m.getProp("severity "));
    EXPECT_EQ(2u, capture.records().size());
}

TEST_F(FieldPropManagerTest, LookupByTypeGroupIndex) {
    QZFMAlarmFieldPropManager m;
    QZFMAlarmFieldProp* severity = push(m, makeProp("severity", "severity", kInteger));
    QZFMAlarmFieldProp* intExt = push(m, makeProp("i13", "i13", kIntExt, 1, 3));
    QZFMAlarmFieldProp* strExt = push(m, makeProp("s13", "s13", kStrExt, 1, 3));
    push(m, makeProp("i13again", "i13again", kIntExt, 1, 3));  // the first in list order wins

    struct SlotCase {
        long type, group, index;
        QZFMAlarmFieldProp* expected;
    };
    const SlotCase cases[] = {
        {kIntExt, 1, 3, intExt},   {kStrExt, 1, 3, strExt},  {kInteger, 0, 0, severity},
        {kInteger, 3, 6, nullptr},  // (type, group, index), not another order
        {kIntExt, 3, 1, nullptr},  {kString, 0, 0, nullptr}, {kIntExt, 1, 4, nullptr},
    };
    kORTcommon::TraceCapture capture(1);
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "," + std::to_string(c.group) + "," +
                     std::to_string(c.index));
        EXPECT_EQ(c.expected, m.getProp(c.type, c.group, c.index));
    }
    EXPECT_TRUE(capture.records().empty());  // a miss here is not traced
}

// Thousands of records handed over one at a time, without a reserve, so the indexes regrow
// many times: afterwards every record is found by each of its three keys, a later name or
// column wins, the first of a slot stays, and misses stay misses.
TEST_F(FieldPropManagerTest, EveryKeyFindsItsRecordAfterTheIndexesGrow) {
    QZFMAlarmFieldPropManager m;
    const int kCount = 5000;
    std::vector<QZFMAlarmFieldProp*> pushed;
    for (int i = 0; i < kCount; ++i) {
        const std::string n = std::to_string(i);
        pushed.push_back(push(m, makeProp(("field_with_a_long_name_" + n).c_str(),
                                          ("COL_" + n).c_str(), kIntExt, i % 7, i / 7)));
    }
    // Same name as record 10, same column as record 11, same slot as record 12.
    QZFMAlarmFieldProp* sameName =
        push(m, makeProp("field_with_a_long_name_10", "other_col", kStrExt, 0, 0));
    QZFMAlarmFieldProp* sameColumn = push(m, makeProp("other_name", "COL_11", kStrExt, 0, 1));
    push(m, makeProp("third_name", "third_col", kIntExt, 12 % 7, 12 / 7));

    for (int i = 0; i < kCount; ++i) {
        const std::string n = std::to_string(i);
        QZFMAlarmFieldProp* expectedByName = i == 10 ? sameName : pushed[i];
        QZFMAlarmFieldProp* expectedByColumn = i == 11 ? sameColumn : pushed[i];
        ASSERT_EQ(expectedByName, m.getProp("field_with_a_long_name_" + n)) << i;
        ASSERT_EQ(expectedByColumn, m.getPropByDbName("COL_" + n)) << i;
        ASSERT_EQ(pushed[i], m.getProp(kIntExt, i % 7, i / 7)) << i;
    }
    EXPECT_EQ(sameName, m.getProp(kStrExt, 0, 0));
    EXPECT_EQ(nullptr, m.getProp(kIntExt, 7, 0));
    EXPECT_EQ(nullptr, m.getProp(kStrExt, 0, 2));
    EXPECT_EQ(nullptr, m.getPropByDbName("col_1"));
    EXPECT_EQ(kCount + 3, m.getPropCount());
}

// Records handed over together are entered as they would be one by one: list order, the last
// of a name or column winning, the first of a slot staying; the caller's vector is emptied.
TEST_F(FieldPropManagerTest, RecordsHandedOverTogetherAreEnteredAsOneByOne) {
    struct Rec {
        const char* name;
        const char* column;
        long type, group, index;
    };
    const Rec recs[] = {{"a", "ca", kIntExt, 0, 0},
                        {"b", "cb", kIntExt, 0, 0},
                        {"a", "cc", kStrExt, 0, 0},
                        {"d", "ca", kStrExt, 1, 2},
                        {"e", "ce", kInteger, 0, 0}};
    QZFMAlarmFieldPropManager single;
    QZFMAlarmFieldPropManager together;
    push(together, makeProp("before", "cb", kStrExt, 1, 2));  // already there
    push(single, makeProp("before", "cb", kStrExt, 1, 2));
    std::vector<std::unique_ptr<QZFMAlarmFieldProp>> batch;
    for (const Rec& r : recs) {
        push(single, makeProp(r.name, r.column, r.type, r.group, r.index));
        batch.push_back(makeProp(r.name, r.column, r.type, r.group, r.index));
    }
    together.pushPropList(batch);
    EXPECT_TRUE(batch.empty());

    ASSERT_EQ(single.getPropCount(), together.getPropCount());
    auto position = [](const QZFMAlarmFieldPropManager& m, const QZFMAlarmFieldProp* p) {
        return p == nullptr ? -1 : static_cast<int>(std::find(m.begin(), m.end(), p) - m.begin());
    };
    for (int i = 0; i < single.getPropCount(); ++i) {
        EXPECT_EQ(single.begin()[i]->getName(), together.begin()[i]->getName());
        EXPECT_EQ(single.begin()[i]->getDbName(), together.begin()[i]->getDbName());
    }
    for (const char* name : {"a", "b", "d", "e", "before"})
        EXPECT_EQ(position(single, single.getProp(name)),
                  position(together, together.getProp(name)))
            << name;
    for (const char* column : {"ca", "cb", "cc", "ce"})
        EXPECT_EQ(position(single, single.getPropByDbName(column)),
                  position(together, together.getPropByDbName(column)))
            << column;
    for (const Rec& r : recs)
        EXPECT_EQ(position(single, single.getProp(r.type, r.group, r.index)),
                  position(together, together.getProp(r.type, r.group, r.index)));
    EXPECT_EQ(0, position(together, together.getProp(kStrExt, 1, 2)));  // "before" stays first
}

// A column key is the one made when the record was handed over: a record entered on Oracle is
// found by its upper-cased name after the client type changes, and an upper-case dbName entered
// elsewhere is the same key as a lower-case one entered on Oracle (the later wins).
TEST_F(FieldPropManagerTest, ColumnKeyStaysTheOneMadeAtHandOver) {
    QZFMAlarmFieldPropManager m;
    kORTfmdb::CDBMaintain::instance()->setClientType(kOracle);
    QZFMAlarmFieldProp* onOracle = push(m, makeProp("a", "alarmId"));
    kORTfmdb::CDBMaintain::instance()->setClientType(0);
    EXPECT_EQ(onOracle, m.getPropByDbName("ALARMID"));
    EXPECT_EQ(nullptr, m.getPropByDbName("alarmId"));
    QZFMAlarmFieldProp* upperElsewhere = push(m, makeProp("b", "ALARMID"));
    EXPECT_EQ(upperElsewhere, m.getPropByDbName("ALARMID"));
    kORTfmdb::CDBMaintain::instance()->setClientType(kOracle);
    EXPECT_EQ(upperElsewhere, m.getPropByDbName("alarmid"));
}

// A value as a caller might hold it in a 64-bit number: `low` plus 2^32.
int64_t beyond32Bits(int64_t low) { return (int64_t{1} << 32) + low; }

TEST_F(FieldPropManagerTest, CountsLimitsAndSlotsAre32BitSignedForEveryCaller) {
    typedef QZFMAlarmFieldPropManager M;
    // Each cast compiles only when the header declares exactly this shape.
    static_assert(std::is_same<M::CountList, std::vector<int32_t>>::value, "count lists");
    (void)static_cast<void (M::*)(int32_t)>(&M::intExtGroupCount);
    (void)static_cast<void (M::*)(int32_t)>(&M::strExtGroupCount);
    (void)static_cast<int32_t (M::*)() const>(&M::intExtGroupCount);
    (void)static_cast<int32_t (M::*)() const>(&M::strExtGroupCount);
    (void)static_cast<void (M::*)(int32_t)>(&M::setAlmLocInfoLimit);
    (void)static_cast<int32_t (M::*)() const>(&M::getAlmLocInfoLimit);
    (void)static_cast<void (*)(int32_t)>(&M::setAlmAppendInfoLimit);
    (void)static_cast<int32_t (*)()>(&M::getAlmAppendInfoLimit);
    (void)static_cast<QZFMAlarmFieldProp* (M::*)(int32_t, int32_t, int32_t) const>(&M::getProp);
    (void)static_cast<int32_t (M::*)() const>(&M::getPropCount);

    // So a wider value is cut to its 32 bits at the call, the same way on every platform.
    // NOLINTBEGIN(bugprone-narrowing-conversions): the cut at the call is what is tested
    QZFMAlarmFieldPropManager m;
    QZFMAlarmFieldProp* intExt = push(m, makeProp("i13", "i13", kIntExt, 1, 3));
    EXPECT_EQ(intExt, m.getProp(kIntExt, beyond32Bits(1), 3));
    m.intExtSubGroupCountList().push_back(beyond32Bits(3));
    EXPECT_EQ((M::CountList{3}), m.intExtSubGroupCountList());
    m.setAlmLocInfoLimit(beyond32Bits(77));
    EXPECT_EQ(77, m.getAlmLocInfoLimit());
    M::setAlmAppendInfoLimit(beyond32Bits(300));
    EXPECT_EQ(300, M::getAlmAppendInfoLimit());
    m.intExtGroupCount(beyond32Bits(2));
    EXPECT_EQ(2, m.intExtGroupCount());
    // NOLINTEND(bugprone-narrowing-conversions)
}

TEST_F(FieldPropManagerTest, FieldNamesByMapTypeListColumnsInPushOrder) {
    QZFMAlarmFieldPropManager m;
    const char* const fields[][3] = {
        {"moDn", "mo_dn", "dn"},     {"severity", "sev", ""},  {"neDn", "ne_dn", "dn"},
        {"linkDn", "link_dn", "dn"}, {"other", "other", "DN"},
    };
    for (const auto& f : fields) {
        std::unique_ptr<QZFMAlarmFieldProp> p = makeProp(f[0], f[1]);
        p->setIdMap(f[2]);
        push(m, std::move(p));
    }
    std::vector<std::string> columns{"stale"};
    m.getFieldNameByMapType("dn", columns);
    EXPECT_EQ((std::vector<std::string>{"mo_dn", "ne_dn", "link_dn"}), columns);
    m.getFieldNameByMapType("nothing", columns);
    EXPECT_TRUE(columns.empty());
}

TEST_F(FieldPropManagerTest, ModulePropertyMapIsCopiedOutAndKept) {
    QZFMAlarmFieldPropManager m;
    QZFMAlarmFieldProp* a = push(m, makeProp("modA", "mod_a"));
    QZFMAlarmFieldProp* b = push(m, makeProp("modB", "mod_b"));
    QZFMAlarmFieldPropManager::PropMap given{{"modA", a}, {"modB", b}};
    m.pushMsgPropMap(given);
    given.clear();  // the manager holds its own copy

    QZFMAlarmFieldPropManager::PropMap first{{"stale", nullptr}};
    QZFMAlarmFieldPropManager::PropMap second;
    m.popMsgPropMap(first);
    m.popMsgPropMap(second);
    const QZFMAlarmFieldPropManager::PropMap expected{{"modA", a}, {"modB", b}};
    EXPECT_EQ(expected, first);
    EXPECT_EQ(expected, second);
}

TEST_F(FieldPropManagerTest, ModuleNamesAndCountListsAreCopiesWhileGettersGiveTheList) {
    QZFMAlarmFieldPropManager m;
    std::vector<std::string> names{"a_alarm_define_ext.xml", "b_alarm_define_ext.xml"};
    m.setMsgAllMduNames(names);
    names.push_back("later");
    std::vector<std::string> out{"stale"};
    m.getMsgAllMduNames(out);
    EXPECT_EQ((std::vector<std::string>{"a_alarm_define_ext.xml", "b_alarm_define_ext.xml"}), out);

    QZFMAlarmFieldPropManager::CountList counts{2, 3};
    m.intExtSubGroupCountList(counts);
    counts[0] = 99;
    EXPECT_EQ(2, m.intExtSubGroupCountList()[0]);
    // The getter hands out the manager's own list: the factory appends module groups to it.
    m.intExtSubGroupCountList().push_back(4);
    EXPECT_EQ((QZFMAlarmFieldPropManager::CountList{2, 3, 4}), m.intExtSubGroupCountList());
    EXPECT_TRUE(m.strExtSubGroupCountList().empty());
}

}  // namespace
}  // namespace alarmdef_test
