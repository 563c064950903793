// QZFMAlarmFieldProp: what a new record holds, that copies are deep and whole, and the names
// of the built-in fields that the definition files and the library's users rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "QZFMAlarmFieldProp.h"

namespace {

// A record with every field away from its default, so that a copy that drops a field shows.
QZFMAlarmFieldProp filledRecord() {
    QZFMAlarmFieldProp p;
    p.setName("moDn");
    p.setDbName("mo_dn");
    // Paired numeric fields get different values (group 3 and index 4, length 64 and dbLength
    // 128), so a copy that swaps the two of a pair fails as surely as one that drops a field.
    p.setGroup(3);
    p.setIndex(4);
    p.setType(QZFMAlarmFieldProp::TYPE_STR_EXT);
    p.setDbType(QZFMAlarmFieldProp::TYPE_STRING);
    p.setLength(64);
    p.setDbLength(128);
    p.setTitle("Managed object");
    p.setDescription("distinguished name");
    p.setIsDbIndex(true);
    p.setIsDBUnique(true);
    // The nullable and persistent flags start out true, so false is the value that shows a loss
    // here; the index and unique flags start out false and are set to true.
    p.setIsDBnullAllowed(false);
    p.setIsPersistent(false);
    p.setIdMap("dnTag");
    return p;
}

// Compares through the getters with non-fatal checks, so one run reports each field that differs.
// A field added to the record needs a line here and a non-default value in filledRecord(); without
// both, a copy that loses it still passes.
void expectSameFields(const QZFMAlarmFieldProp& a, const QZFMAlarmFieldProp& b) {
    EXPECT_EQ(a.getName(), b.getName());
    EXPECT_EQ(a.getDbName(), b.getDbName());
    EXPECT_EQ(a.getGroup(), b.getGroup());
    EXPECT_EQ(a.getIndex(), b.getIndex());
    EXPECT_EQ(a.getType(), b.getType());
    EXPECT_EQ(a.getDbType(), b.getDbType());
    EXPECT_EQ(a.getLength(), b.getLength());
    EXPECT_EQ(a.getDbLength(), b.getDbLength());
    EXPECT_EQ(a.getTitle(), b.getTitle());
    EXPECT_EQ(a.getDescription(), b.getDescription());
    EXPECT_EQ(a.getIsDbIndex(), b.getIsDbIndex());
    EXPECT_EQ(a.getIsDBUnique(), b.getIsDBUnique());
    EXPECT_EQ(a.getIsDBnullAllowed(), b.getIsDBnullAllowed());
    EXPECT_EQ(a.getIsPersistent(), b.getIsPersistent());
    EXPECT_EQ(a.getIdMap(), b.getIdMap());
}

TEST(FieldPropTest, NewRecordHasTheDefaults) {
    // A const object without an initializer compiles only if the class itself sees to its initial
    // values, and it restricts the checks below to const getters.
    const QZFMAlarmFieldProp p;
    EXPECT_EQ("", p.getName());
    EXPECT_EQ("", p.getDbName());
    EXPECT_EQ("", p.getTitle());
    EXPECT_EQ("", p.getDescription());
    EXPECT_EQ("", p.getIdMap());
    EXPECT_EQ(0, p.getGroup());
    EXPECT_EQ(0, p.getIndex());
    EXPECT_EQ(0, p.getType());
    EXPECT_EQ(0, p.getDbType());
    EXPECT_EQ(0, p.getLength());
    EXPECT_EQ(0, p.getDbLength());
    EXPECT_FALSE(p.getIsDbIndex());
    EXPECT_FALSE(p.getIsDBUnique());
    // Unlike the other two flags these start true: a record whose setters are never called allows
    // null and is persistent.
    EXPECT_TRUE(p.getIsDBnullAllowed());
    EXPECT_TRUE(p.getIsPersistent());
}

TEST(FieldPropTest, CopyAndAssignmentTakeEveryFieldAndShareNothing) {
    const QZFMAlarmFieldProp source = filledRecord();

    QZFMAlarmFieldProp copied(source);
    expectSameFields(source, copied);

    QZFMAlarmFieldProp assigned;
    // Assigning to a record that already exists runs operator=; written as an initializer, this
    // would run the copy constructor a second time.
    assigned = source;
    expectSameFields(source, assigned);

    // The changes come after the comparisons and touch only the copies. If text were shared, the
    // source's name would now read "other" instead of "moDn".
    copied.setName("other");
    copied.setIdMap("");
    assigned.setDbName("changed");
    EXPECT_EQ("moDn", source.getName());
    EXPECT_EQ("dnTag", source.getIdMap());
    EXPECT_EQ("mo_dn", source.getDbName());
}

TEST(FieldPropTest, SetterCopiesTheTextNotThePointer) {
    QZFMAlarmFieldProp p;
    char buffer[] = "severity";
    p.setName(buffer);
    // The new text has eight letters like "severity", so with its terminator it fills the
    // nine-byte array exactly. A record that had kept the pointer would now return the x's.
    std::strcpy(buffer, "xxxxxxxx");
    EXPECT_EQ("severity", p.getName());
    // Empty text replaces the earlier value; it is not taken as "leave unchanged".
    p.setName("");
    EXPECT_EQ("", p.getName());
}

// The text often can't be told from the constant's name (ALMLEVEL is "severity", CATEGORY is
// "eventSubType"), so each pair is spelled out.
TEST(FieldPropTest, BuiltInFieldNames) {
    struct NameCase {
        const char* constant;
        const char* expected;
    };
    const NameCase cases[] = {
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_LIST_ID, "listId"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_CATEGORY, "eventSubType"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_LOG_ID, "logId"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_FDN, "moDn"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_NETYPE, "neType"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_NEFDN, "neDn"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_DEVCSN, "agentSn"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_ID, "alarmId"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_TYPE, "functionType"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_ALMLEVEL, "severity"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_RESTORE, "clearStatus"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_CONFIRM, "ackStatus"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_OPERATOR, "ackOperator"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA1, "param1"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA2, "param2"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA3, "param3"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA4, "param4"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA5, "param5"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA6, "param6"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA7, "param7"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA8, "param8"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA9, "param9"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA10, "param10"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_LOCATION, "location"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_APPENDINFO, "addtionalText"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_LINKFDN, "linkDn"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_LINKTYPE, "linkType"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_RESONID, "reasonId"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_CLEAR_OPERATOR, "clearOperator"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_NEFDN_STR, "neDnStr"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_FDN_STR, "moDnStr"},
        {QZFMAlarmFieldProp::ALARM_FIELD_NAME_LINKFDN_STR, "linkDnStr"},
    };
    // Holds std::string, so equal texts at different addresses count as one.
    std::set<std::string> distinct;
    for (const NameCase& c : cases) {
        // Fatal, unlike the check after it: a null constant must not reach the insert, where
        // building a std::string from it is undefined.
        ASSERT_NE(nullptr, c.constant) << c.expected;
        EXPECT_STREQ(c.expected, c.constant);
        distinct.insert(c.constant);
    }
    // One per row of the table: two constants with the same text would leave 31. A new row raises
    // this number.
    EXPECT_EQ(32u, distinct.size());
}

}  // namespace
