// Building the field manager: layout, verification of every main and module field, length
// limits, and that a failed build leaves nothing behind and the configuration mutex free.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QZFMAlarmFieldPropManager.h"
#include "support/AlarmDefTest.h"
#include "support/DefinitionXml.h"
#include "support/FactoryPeer.h"
#include "trace/TraceCapture.h"

namespace {

using alarmdef_test::field;
using alarmdef_test::mainXml;
using alarmdef_test::moduleXml;
using ::testing::ElementsAre;
typedef QZFMAlarmFieldPropManagerFactoryPeer Peer;
// Each build gives a separate manager, which the test owns and deletes through this pointer.
typedef std::unique_ptr<QZFMAlarmFieldPropManager> ManagerPtr;

const char* const SUCCESS = "QZFMAlarmFieldPropManagerXMLFactory init successful";

// A test writes its main file, and module files if needed, then builds. An opened main file is
// kept for later builds, so a test that rewrites it after such a build calls CleanCfg before the
// next one.
class ManagerBuildTest : public alarmdef_test::AlarmDefTest {
  protected:
    ManagerPtr build() {
        QZFMAlarmFieldPropManagerFactory factory;
        return ManagerPtr(factory.getQZFMAlarmFieldPropManager());
    }

    // Builds and expects failure with exactly `message` at level 5 (and no success notice).
    void expectFailure(const std::string& message) {
        // The capture has to exist before the build, as it is the build that traces the message.
        kORTcommon::TraceCapture capture(5);
        // The message is streamed into the checks so that a failure inside a loop of cases tells
        // which case it was.
        EXPECT_EQ(nullptr, build()) << message;
        EXPECT_EQ(1u, capture.count(message)) << message;
        EXPECT_FALSE(capture.contains(SUCCESS)) << message;
        EXPECT_TRUE(Peer::configMutexFree()) << message;
    }
};

TEST_F(ManagerBuildTest, MainFileAloneGivesItsLayoutAndFieldsInOrder) {
    // The lists give the parameters per group: IntExt has two in group 0 and one in group 1,
    // StrExt one in group 0 and none in group 1. The fields fill these exactly, so no short group
    // is reported.
    writeMainFile(mainXml({2, 1}, {1, 0},
                          field("severity", "Integer", 1) + field("i00", "IntExt", 4, 0, 0) +
                              field("i01", "IntExt", 4, 0, 1) + field("i10", "IntExt", 4, 1, 0) +
                              field("s00", "StrExt", 64, 0, 0)));
    kORTcommon::TraceCapture capture(5);
    ManagerPtr manager = build();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(2, manager->intExtGroupCount());
    EXPECT_EQ(2, manager->strExtGroupCount());
    EXPECT_THAT(manager->intExtSubGroupCountList(), ElementsAre(2, 1));
    // A group declared with 0 parameters still counts as a group and keeps its entry.
    EXPECT_THAT(manager->strExtSubGroupCountList(), ElementsAre(1, 0));
    std::vector<std::string> names;
    for (const QZFMAlarmFieldProp* prop : *manager) names.push_back(prop->getName());
    EXPECT_THAT(names, ElementsAre("severity", "i00", "i01", "i10", "s00"));
    // The leftover entry shows that the call empties the vector it is given instead of appending
    // to it.
    std::vector<std::string> modules{"stale"};
    manager->getMsgAllMduNames(modules);
    EXPECT_TRUE(modules.empty());
    EXPECT_EQ(255, manager->getAlmLocInfoLimit());  // no "location" field
    // An exact match on the records also rules out any warning at this level for a complete
    // layout.
    EXPECT_THAT(capture.bodies(), ElementsAre(SUCCESS));
    EXPECT_TRUE(Peer::configMutexFree());
}

TEST_F(ManagerBuildTest, EveryBadMainFieldFailsWithItsMessage) {
    struct Case {
        std::string fields;
        std::string message;
    };
    // All cases share the layout {3, 2} for IntExt and {1, 2} for StrExt, and the slot cases lie
    // just outside it or use a slot twice. Group 2 is one past the last group, and index 3 one
    // past the last of IntExt group 0. Type names are case-sensitive, so "integer" is unknown.
    const std::vector<Case> cases{
        {field("a", "Integer", 4) + field("b", "String", 8) + field("a", "Integer", 4),
         "XML Verify Error, Field repeat!"},
        {field("a", "integer", 4), "XML Verify Error, unknown type"},
        {field("a", "Integer", 3), "XML Verify Error, type error, fieldname:a, length=3"},
        {field("a", "Integer", 8), "XML Verify Error, type error, fieldname:a, length=8"},
        {field("a", "IntExt", 4, 2, 0), "XML Verify Error, IntExt group=2"},
        {field("a", "IntExt", 4, -1, 0), "XML Verify Error, IntExt group=-1"},
        {field("a", "IntExt", 4, 0, 3), "XML Verify Error, IntExt group=0, index=3"},
        {field("a", "IntExt", 4, 1, -1), "XML Verify Error, IntExt group=1, index=-1"},
        {field("a", "StrExt", 8, 2, 0), "XML Verify Error, StrExt group=2"},
        {field("a", "StrExt", 8, 1, 2), "XML Verify Error, StrExt group=1, index=2"},
        {field("a", "IntExt", 4, 0, 1) + field("b", "IntExt", 4, 0, 1),
         "XML Verify Error, IntExt group and index repeat, group=0, index=1"},
        {field("a", "StrExt", 8, 1, 0) + field("b", "StrExt", 8, 1, 0),
         "XML Verify Error, StrExt group and index repeat, group=1, index=0"},
    };
    for (const Case& c : cases) {
        writeMainFile(mainXml({3, 2}, {1, 2}, c.fields));
        // Without this the build would go on using the main file opened for the case before.
        QZFMAlarmFieldPropManagerFactory::CleanCfg();  // read the rewritten file
        expectFailure(c.message);
    }
}

TEST_F(ManagerBuildTest, IntegerWidthsAndSharedSlotsOfBothKindsPass) {
    // An Integer may be 1, 2 or 4 long, while the text kinds take lengths such as 3 and 9. i and s
    // both sit at group 0, index 0, which is no repeat because slots are kept apart by kind.
    writeMainFile(mainXml({1}, {1},
                          field("one", "Integer", 1) + field("two", "Integer", 2) +
                              field("four", "Integer", 4) + field("text", "String", 3) +
                              field("i", "IntExt", 4, 0, 0) + field("s", "StrExt", 9, 0, 0)));
    EXPECT_NE(nullptr, build());
}

TEST_F(ManagerBuildTest, GroupsWithFewerFieldsThanDeclaredAreOnlyReported) {
    // IntExt declares 3 and gets 2. StrExt group 0 gets its 2 and stays silent, while group 1 gets
    // 0 of 1. In the messages pre is the declared number and fact the number found.
    writeMainFile(mainXml({3}, {2, 1},
                          field("i0", "IntExt", 4, 0, 0) + field("i1", "IntExt", 4, 0, 1) +
                              field("s0", "StrExt", 9, 0, 0) + field("s1", "StrExt", 9, 0, 1)));
    kORTcommon::TraceCapture capture(5);
    EXPECT_NE(nullptr, build());
    EXPECT_THAT(
        capture.bodies(),
        ElementsAre("XML Verify info, IntExt index is not continuing , pre=3, fact=2",
                    "XML Verify Error, StrExt index is not continuing, pre=1, fact=0", SUCCESS));
}

TEST_F(ManagerBuildTest, NegativeGroupCountsFailTheCountCheck) {
    // With -1 declared and 0 found there are more fields than declared, which fails the build,
    // whereas fewer is merely reported.
    writeMainFile(mainXml({-1}, {0}, field("a", "Integer", 4)));
    expectFailure("XML Verify Error, IntExt count dismatch, pre=-1, fact=0");
    // Group 0 is short by one, 0 of 1, which does not end the check; group 1 with -3 then does.
    writeMainFile(mainXml({0}, {1, -3}, field("a", "Integer", 4)));
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    expectFailure("XML Verify Error, StrExt count dismatch, pre=-3, fact=0");
}

TEST_F(ManagerBuildTest, ALayoutBeyondWhatARecordCanHoldIsRejected) {
    // One group is within the limit of 65536, but 2000000000 parameters exceed 4194304. The number
    // still fits a 32-bit int, so it is the limit that rejects it and not an overflow.
    writeMainFile(mainXml({2000000000}, {0}, field("a", "Integer", 4)));
    expectFailure(
        "XML Verify Error, IntExt layout too large, groups=1, parameters=2000000000, "
        "limits=65536/4194304");
}

TEST_F(ManagerBuildTest, LocationAndAdditionalTextSetTheLimits) {
    writeMainFile(
        mainXml({0}, {0}, field("location", "String", 512) + field("addtionalText", "String", 99)));
    kORTcommon::TraceCapture capture;
    ManagerPtr manager = build();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(512, manager->getAlmLocInfoLimit());
    // This limit is read through the class, not through the manager just built, so it is shared by
    // all managers.
    EXPECT_EQ(99, QZFMAlarmFieldPropManager::getAlmAppendInfoLimit());
    EXPECT_TRUE(capture.contains(
        "QZFMAlarmDefineModule::initAlarmClass, set Alarm Location Info max length to 512"));
    EXPECT_TRUE(capture.contains(
        "QZFMAlarmDefineModule::initAlarmClass, set Alarm AppendInfo Info max length to 99"));
}

TEST_F(ManagerBuildTest, OnlyTheMainFileSetsTheLimits) {
    // A module that defines the two limit fields itself must not move the limits: they belong
    // to the main file alone.
    writeMainFile(mainXml({0, 0}, {0, 0}, field("location", "String", 300)));
    writeConf("m_alarm_define_ext.xml",
              moduleXml(field("addtionalText", "String", 77) + field("zz", "String", 8)));
    kORTcommon::TraceCapture capture;
    ManagerPtr manager = build();
    ASSERT_NE(nullptr, manager);
    ASSERT_NE(nullptr, manager->getProp("addtionalText"));  // the module field is there
    EXPECT_EQ(300, manager->getAlmLocInfoLimit());
    EXPECT_EQ(250, QZFMAlarmFieldPropManager::getAlmAppendInfoLimit());
    EXPECT_EQ(0u, capture.count(
                      "QZFMAlarmDefineModule::initAlarmClass, set Alarm AppendInfo Info max length "
                      "to 77"));

    // Now the module reuses a name that the main file has too. The build still succeeds, and the
    // main file's 300 stands against the module's 999.
    writeConf("m_alarm_define_ext.xml", moduleXml(field("location", "String", 999)));
    ManagerPtr second = build();
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(300, second->getAlmLocInfoLimit());
}

TEST_F(ManagerBuildTest, ModuleGroupsAreAppendedAndTheirFieldsFollowTheMainOnes) {
    writeMainFile(mainXml({1, 1}, {1, 1},
                          field("i00", "IntExt", 4, 0, 0) + field("i10", "IntExt", 4, 1, 0) +
                              field("s00", "StrExt", 8, 0, 0) + field("s10", "StrExt", 8, 1, 0)));
    // The main file uses groups 0 and 1 of each kind, and this module skips to group 3. zeta is
    // put first so that the order of the result can be told from the order in the file.
    writeConf("m3_alarm_define_ext.xml",
              moduleXml(field("zeta", "IntExt", 4, 3, 0) + field("alpha", "StrExt", 16, 3, 0) +
                        field("beta", "StrExt", 16, 3, 1)));
    kORTcommon::TraceCapture capture;
    ManagerPtr manager = build();
    ASSERT_NE(nullptr, manager);
    // Group 2 is a gap: it gets an entry with no parameters.
    EXPECT_EQ(4, manager->intExtGroupCount());
    // Groups 0 and 1 come from the main file, 2 is the empty gap and 3 holds zeta; for StrExt
    // group 3 holds alpha and beta.
    EXPECT_THAT(manager->intExtSubGroupCountList(), ElementsAre(1, 1, 0, 1));
    EXPECT_THAT(manager->strExtSubGroupCountList(), ElementsAre(1, 1, 0, 2));
    // One record is traced for each appended group: 0 and 0 for the gap, then 1 and 2 for group 3.
    EXPECT_TRUE(
        capture.contains("QZFMAlarmFieldPropManagerFactory m_siIntCount [0], m_siStrCount [0]"));
    EXPECT_TRUE(
        capture.contains("QZFMAlarmFieldPropManagerFactory m_siIntCount [1], m_siStrCount [2]"));
    std::vector<std::string> names;
    for (const QZFMAlarmFieldProp* prop : *manager) names.push_back(prop->getName());
    // Main fields keep the order of their file, while module fields follow sorted by name, so zeta
    // comes last although it was defined first.
    EXPECT_THAT(names, ElementsAre("i00", "i10", "s00", "s10", "alpha", "beta", "zeta"));
    QZFMAlarmFieldPropManager::PropMap modules;
    // This fills the map with the module fields alone and takes nothing away: the manager still
    // finds alpha afterwards.
    manager->popMsgPropMap(modules);
    ASSERT_EQ(3u, modules.size());
    EXPECT_EQ(manager->getProp("alpha"), modules["alpha"]);  // the same record, not a copy
    std::vector<std::string> files;
    manager->getMsgAllMduNames(files);
    EXPECT_THAT(files, ElementsAre("m3_alarm_define_ext.xml"));
}

TEST_F(ManagerBuildTest, AModuleFieldInASlotTheMainFileTookFails) {
    // Here the main file has three groups, so group 2, free for modules in the other tests,
    // already holds i20.
    writeMainFile(mainXml({1, 1, 1}, {0, 0, 0}, field("i20", "IntExt", 4, 2, 0)));
    writeConf("m_alarm_define_ext.xml", moduleXml(field("mine", "IntExt", 4, 2, 0)));
    // The module group is appended as group 3, but its field addresses position 2.
    expectFailure("XML Verify Error, IntExt group and index repeat, group=2, index=0");
}

TEST_F(ManagerBuildTest, ABadModuleFileStopsTheBuild) {
    // The main file is valid, so the failure can come from the module's unknown type alone.
    writeMainFile(mainXml({0}, {0}, field("a", "Integer", 4)));
    writeConf("m_alarm_define_ext.xml", moduleXml(field("x", "Nope", 4, 2, 0)));
    expectFailure("QZFMAlarmFieldPropManagerFactory getQZFMAlarmFieldPropManagerMsg failed!");
    EXPECT_FALSE(Peer::configOpen());  // the merge fails before the main file is opened
}

TEST_F(ManagerBuildTest, MainFileProblemsFailTheBuild) {
    // No main file has been written yet in this test, so opening it is what fails.
    expectFailure("read config file " + confDir() + "/" + kMainFile + " fail!");

    // This file can be read but has no layout. No CleanCfg is needed before it, since the failed
    // attempt above left no file open.
    writeMainFile("<AlarmFieldDef><FieldDefine/></AlarmFieldDef>");
    expectFailure("QZFMAlarmFieldPropManagerFactory read_extend_field_count failed!");

    // Now the layout is there but the field definitions are missing, which gets the build one step
    // further before it fails.
    writeMainFile("<AlarmFieldDef>" + alarmdef_test::layoutXml({0}, {0}) + "</AlarmFieldDef>");
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    expectFailure("QZFMAlarmFieldCfgReaderSingleton read_all_node failed!");
}

TEST_F(ManagerBuildTest, AFailedBuildIsFollowedByASuccessfulOne) {
    // A group with one parameter has index 0 alone, so index 1 is out of range.
    writeMainFile(mainXml({1}, {0}, field("a", "IntExt", 4, 0, 1)));
    expectFailure("XML Verify Error, IntExt group=0, index=1");
    writeMainFile(mainXml({1}, {0}, field("a", "IntExt", 4, 0, 0)));
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    ManagerPtr first = build();
    ManagerPtr second = build();  // the open main file serves every later build
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // Both managers come from one open file but hold their own records, so deleting one leaves the
    // other's fields intact.
    EXPECT_NE(first->getProp("a"), second->getProp("a"));
    // The count would be 2 if fields of the first build were carried into the second.
    EXPECT_EQ(1, second->getPropCount());
}

}  // namespace
