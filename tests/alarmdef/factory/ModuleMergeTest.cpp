// Merging the module extension files: per-group counts, first definition wins, the checks on
// each module field and the gap filling from group 2.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "QZFMModuleFields.h"

#include "support/AlarmDefTest.h"
#include "support/DefinitionXml.h"
#include "support/FactoryPeer.h"
#include "trace/TraceCapture.h"
#include "utils/TempDirectory.h"

namespace {

using alarmdef_test::field;
using alarmdef_test::moduleXml;
using ::testing::ElementsAre;
typedef QZFMAlarmFieldPropManagerFactoryPeer Peer;

// Each test writes extension files into the configuration directory, runs one merge and then
// checks the three members it filled. GoogleTest builds a new fixture object for each test, so the
// members start empty, but a test that merges several times has to clear them itself.
class ModuleMergeTest : public alarmdef_test::AlarmDefTest {
  protected:
    // Returns the factory's result code: the tests expect 33000 for a completed merge, also when
    // there is nothing to read, and 33002 for a refused file.
    int merge() { return Peer::merge(m_groups, m_props, m_names); }

    // "group:int/str" for every group map entry.
    std::vector<std::string> groups() const {
        std::vector<std::string> out;
        // Keeps the map's iteration order. ElementsAre compares positions too, so the expectations
        // rely on groups coming out in ascending number.
        for (const auto& entry : m_groups)
            out.push_back(std::to_string(entry.first) + ":" +
                          std::to_string(entry.second.m_siIntCount) + "/" +
                          std::to_string(entry.second.m_siStrCount));
        return out;
    }

    AlarmFieldPropGroupMsgMap m_groups;
    Peer::ModuleFields m_props;
    // Bare file names without the directory, in the order the files were scanned.
    std::vector<std::string> m_names;
};

TEST_F(ModuleMergeTest, IndexesCountOneEachAndStretchTheGroupToTheHighestIndex) {
    struct Case {
        std::vector<int> indexes;
        int expectedCount;
        std::vector<std::string> extendTraces;
    };
    // The first field sets the count to 1. A later field adds one, and if its index still lies
    // beyond the count, the count becomes index + 1. For {0, 5} the second field makes 2, index 5
    // does not fit, and the count ends at 6; the trace shows the 2 from before the stretch. For
    // {1, 0} the second field makes 2, which already covers index 0, so nothing is traced.
    const std::vector<Case> cases{
        {{0, 1, 2}, 3, {}},
        {{0, 5},
         6,
         {"QZFMAlarmFieldPropManagerFactory::insertAlarmFieldProp int index extend,CurIdx:5, "
          "CurCnt:2"}},
        {{1, 0}, 2, {}},
        {{3}, 1, {}},  // the first field counts one whatever its index
    };
    for (const Case& c : cases) {
        std::string fields;
        for (size_t i = 0; i < c.indexes.size(); ++i)
            fields += field("f" + std::to_string(i), "IntExt", 4, 2, c.indexes[i]);
        writeConf("m_alarm_define_ext.xml", moduleXml(fields));
        // The same file is rewritten for each case, but the members outlive the loop pass. Without
        // clearing, f0 and the counts of the previous case would still be there when the next
        // merge starts.
        m_groups.clear();
        m_props.clear();
        kORTcommon::TraceCapture capture;
        ASSERT_EQ(33000, merge());
        EXPECT_THAT(groups(), ElementsAre("2:" + std::to_string(c.expectedCount) + "/0"));
        std::vector<std::string> extends;
        // The merge also traces its map sizes, so only the stretch messages are picked out for the
        // comparison.
        for (const std::string& body : capture.bodies())
            if (body.find("index extend") != std::string::npos) extends.push_back(body);
        EXPECT_EQ(c.extendTraces, extends);
    }
}

TEST_F(ModuleMergeTest, StrExtFieldsCountOnTheirOwnSide) {
    writeConf("m_alarm_define_ext.xml",
              moduleXml(field("s0", "StrExt", 32, 2, 0) + field("s1", "StrExt", 32, 2, 4) +
                        field("i0", "IntExt", 4, 2, 0)));
    kORTcommon::TraceCapture capture;
    ASSERT_EQ(33000, merge());
    // One int field gives 1. The two str fields give 2, then index 4 stretches that side to 5
    // without touching the int count.
    EXPECT_THAT(groups(), ElementsAre("2:1/5"));
    EXPECT_TRUE(capture.contains(
        "QZFMAlarmFieldPropManagerFactory::insertAlarmFieldProp str index extend,CurIdx:4, "
        "CurCnt:2"));
    EXPECT_EQ(3u, m_props.size());
}

TEST_F(ModuleMergeTest, GapsAreFilledFromGroupTwoUpToTheHighestGroup) {
    writeConf("m_alarm_define_ext.xml", moduleXml(field("x", "IntExt", 4, 4, 0)));
    kORTcommon::TraceCapture capture;
    ASSERT_EQ(33000, merge());
    // Only group 4 has a field; groups 2 and 3 are added with zero counts, and group 1 is not
    // created.
    EXPECT_THAT(groups(), ElementsAre("2:0/0", "3:0/0", "4:1/0"));
    EXPECT_THAT(m_names, ElementsAre("m_alarm_define_ext.xml"));
    EXPECT_TRUE(capture.contains(
        "getQZFMAlarmFieldPropManagerMsg pre AlarmFieldPropGroupMsgMap size: [1]"));
    // The first number is the group count after filling, the second the number of fields kept.
    EXPECT_TRUE(capture.contains(
        "getQZFMAlarmFieldPropManagerMsg post AlarmFieldPropGroupMsgMap size: [3,1]"));
}

TEST_F(ModuleMergeTest, AnIntegerFieldOfGroupZeroMakesAnEmptyGroupZero) {
    writeConf("m_alarm_define_ext.xml",
              moduleXml(field("plain", "Integer", 4) + field("x", "IntExt", 4, 3, 0)));
    ASSERT_EQ(33000, merge());
    // The Integer field is given no group and lands in group 0, where it creates the entry but
    // raises neither count. It does not tie the file to group 0, so the IntExt field may still use
    // group 3.
    EXPECT_THAT(groups(), ElementsAre("0:0/0", "2:0/0", "3:1/0"));
}

TEST_F(ModuleMergeTest, TheFileScannedFirstWinsARepeatedFieldName) {
    writeConf("a_alarm_define_ext.xml", moduleXml(field("shared", "IntExt", 4, 2, 0)));
    writeConf("b_alarm_define_ext.xml",
              moduleXml(field("shared", "IntExt", 4, 3, 0) + field("own", "IntExt", 4, 3, 1)));
    kORTcommon::TraceCapture capture;
    ASSERT_EQ(33000, merge());
    ASSERT_EQ(2u, m_names.size());
    // The test does not assume a scan order; it reads from the names which file came first. The
    // sizes checked below hold either way: if b is first, both fields are in group 3 and group 2
    // comes from the gap filling.
    const int firstGroup = m_names[0] == "a_alarm_define_ext.xml" ? 2 : 3;
    ASSERT_NE(nullptr, m_props.find("shared"));
    EXPECT_EQ(firstGroup, m_props.find("shared")->getGroup());
    EXPECT_EQ(2u, m_props.size());
    EXPECT_TRUE(capture.contains(
        "getQZFMAlarmFieldPropManagerMsg post AlarmFieldPropGroupMsgMap size: [2,2]"));
}

TEST_F(ModuleMergeTest, NoReadableDirectoryMeansNoModuleFiles) {
    ASSERT_TRUE(kORTfiles::removeTree(confDir()));
    kORTcommon::TraceCapture capture(5);
    EXPECT_EQ(33000, merge());
    EXPECT_TRUE(m_groups.empty());
    EXPECT_TRUE(m_props.empty());
    EXPECT_TRUE(m_names.empty());
    EXPECT_TRUE(capture.contains("getQZFMAlarmFieldPropManagerMsg getFilesInDir failed!"));
}

TEST_F(ModuleMergeTest, EachBadModuleFileFailsWithItsMessage) {
    const std::string path = confDir() + "/m_alarm_define_ext.xml";
    struct Case {
        std::string content;
        int level;
        std::string message;
    };
    // Each content breaks one rule. A name repeated within one file is an error, unlike one
    // repeated across files. Once a field has set a nonzero group, a later extension field with
    // another group is refused, even group 0, as the 4-then-0 case shows.
    const std::vector<Case> cases{
        {"<AlarmFieldDef><FieldDefine>", 5,
         "getQZFMAlarmFieldPropManagerMsg, read config file " + path + " fail!"},
        {"<AlarmFieldDef/>", 5, "getQZFMAlarmFieldPropManagerMsg read_all_node failed!"},
        {moduleXml(field("a", "IntExt", 4, 2, 0) + field("b", "IntExt", 4, 2, 1) +
                   field("a", "IntExt", 4, 2, 2)),
         5,
         "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, Field repeat! File path is " + path +
             "."},
        {moduleXml(field("a", "Bogus", 4, 2, 0)), 5,
         "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, unknown type"},
        {moduleXml(field("a", "Integer", 3)), 5,
         "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, type error, fieldname:a, length=3"},
        {moduleXml(field("a", "String", 16, 0, -1)), 5,
         "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, group/index < 0"},
        {moduleXml(field("a", "IntExt", 4, -2, 0)), 5,
         "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, group/index < 0"},
        {moduleXml(field("a", "IntExt", 4, 4, 0) + field("b", "IntExt", 4, 0, 1)), 3,
         "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, group diff"},
        {moduleXml(field("a", "IntExt", 4, 2, 0) + field("b", "IntExt", 4, 3, 1)), 3,
         "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, group diff"},
        // A group number is also a number of groups to create.
        {moduleXml(field("a", "IntExt", 4, 2000000000, 0)), 5,
         "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, group=2000000000 above 65535, "
         "fieldname:a"},
    };
    for (const Case& c : cases) {
        alarmdef_test::writeFile(path, c.content);
        m_groups.clear();
        m_props.clear();
        // Opened with 3 because the two "group diff" cases expect their message at level 3, the
        // others at level 5.
        kORTcommon::TraceCapture capture(3);
        EXPECT_EQ(33002, merge()) << c.message;
        bool found = false;
        for (const kORTcommon::TraceRecord& record : capture.records())
            found = found || (record.body == c.message && record.level == c.level);
        EXPECT_TRUE(found) << c.message;
    }
}

TEST_F(ModuleMergeTest, GroupZeroFieldsMayOpenAFileOfAnotherGroup) {
    writeConf("m_alarm_define_ext.xml",
              moduleXml(field("a", "IntExt", 4, 0, 0) + field("b", "IntExt", 4, 4, 0)));
    ASSERT_EQ(33000, merge());
    // Order matters: group 0 before group 4 passes, while the reverse order is refused with "group
    // diff". Here group 0 counts its IntExt field, and group 1 is still left out.
    EXPECT_THAT(groups(), ElementsAre("0:1/0", "2:0/0", "3:0/0", "4:1/0"));
}

// The module fields go on in byte order, as std::string orders them, compared eight bytes at a
// time: names that differ in or past their first word, one that begins another, bytes above
// 0x7F (after every ASCII byte), letter case.
TEST(ModuleFieldsTest, HandsTheFieldsOnInByteOrder) {
    // "mod0_int" fills exactly one eight-byte word and "mod0_intExtParam" exactly two, so names
    // end on and off a word boundary. The two longest names differ only in their last byte, after
    // four equal words. The name ending in 0x80 must follow "mod0_intExtParam_000010x"; a signed
    // byte comparison would put it earlier.
    const std::vector<std::string> names = {"mod0_intExtParam_000010",
                                            "mod0_intExtParam_000002",
                                            "mod0_intExtParam_00001",
                                            "mod0_intExtParam_000010x",
                                            "mod0_int",
                                            "mod0_in",
                                            "mod0_inu",
                                            "mod0_intExtParam",
                                            "mod0_intExtParam_0000100000000000001",
                                            "mod0_intExtParam_0000100000000000000",
                                            "\xc3\xa9t\xc3\xa9",
                                            "zeta",
                                            "Zeta",
                                            "z",
                                            "mod1_a",
                                            "mod0_intExtParam_00001\x80"};
    qzfm::ModuleFields fields;
    for (const std::string& name : names) {
        qzfm::RecordPtr prop(new QZFMAlarmFieldProp());
        prop->setName(name);
        // Ownership moves into the container, so the name has to be set before this call.
        fields.add(std::move(prop));
    }
    std::vector<std::string> handed;
    for (const qzfm::RecordPtr& prop : fields.takeInNameOrder()) handed.push_back(prop->getName());
    std::vector<std::string> expected = names;
    // std::string compares bytes as unsigned, which puts "Zeta" first and the name starting with
    // 0xC3 last. The names are all different, so just one order is correct.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, handed);
}

}  // namespace
