// Module start-up and clean-up: installing the built manager and publishing the extension
// layout with every text parameter's maximum length to the alarm record class, end to end on
// the bundled example and on small definition directories.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "almrecord/AlmRecord.h"
#include "fmdb/api/CDBMaintain.h"
#include "support/AlarmDefTest.h"
#include "support/DefinitionXml.h"
#include "support/FieldProps.h"
#include "support/PublishedState.h"
#include "trace/TraceCapture.h"

namespace {

using alarmdef_test::field;
using alarmdef_test::mainXml;
using alarmdef_test::moduleXml;
using kORTfm::AlmRecord_t;
using ::testing::ElementsAre;

// Trace text that goes with return code 33002 when the build yields no manager. It is matched
// against captured traces, so it has to equal the module's wording.
const char* const FAILED =
    "QZFMAlarmDefineModule::initialize, get QZFMAlarmFieldPropManager instance fail!";

using alarmdef_test::publishedIntCounts;
using alarmdef_test::publishedStrLayout;
using Published = alarmdef_test::PublishedState;

// Undoes a start-up in three parts: the installed manager, the factory's configuration and the
// holder of the defaults. Without CleanCfg the next initialize would not trace "m_config inited"
// again, and without destroy the old defaults would still be filled into new records.
void shutDown() {
    QZFMAlarmDefineModule::cleanup();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    kORTfm::CExtParaHolder::destroy();
}

// Adds one thing to the base fixture: the switch to the bundled example. Tests that do not call
// useExample write small definition files of their own with the base's helpers.
class ModuleStartUpTest : public alarmdef_test::AlarmDefTest {
  protected:
    // Call this before initialize. The last argument of setenv, 1, makes it replace a KORT_ROOT
    // that is already set.
    void useExample() {
        ::setenv("KORT_ROOT", (std::string(ALARMDEF_SOURCE_DIR) + "/examples/kort_root").c_str(),
                 1);
    }
};

TEST_F(ModuleStartUpTest, TheExamplePublishesTheLayoutOfItsRecords) {
    useExample();
    // An ASSERT, because instance() below would make an empty manager after a failed start-up and
    // the comparisons would then mean nothing.
    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
    QZFMAlarmFieldPropManager* manager = QZFMAlarmFieldPropManager::instance();

    // The published layout is the manager's, group by group.
    std::vector<unsigned> expectedInt(manager->intExtSubGroupCountList().begin(),
                                      manager->intExtSubGroupCountList().end());
    // The manager counts in int32_t and the record class in unsigned, hence the converted copy
    // above.
    EXPECT_EQ(expectedInt, publishedIntCounts());
    const kORTfm::QZFMStrSeqSeqMetadata& meta = AlmRecord_t::strExtMetadata;
    // An ASSERT, since the loop below uses each field's group to index into this metadata.
    ASSERT_EQ(static_cast<unsigned>(manager->strExtGroupCount()), meta.groupCount());
    int strFields = 0;
    for (const QZFMAlarmFieldProp* prop : *manager) {
        // An integer field may have the same group and index as a text field, so comparing its
        // length here would test the wrong thing.
        if (prop->getType() != QZFMAlarmFieldProp::TYPE_STR_EXT) continue;
        ++strFields;
        EXPECT_EQ(static_cast<unsigned>(prop->getLength()),
                  meta.maxLength(prop->getGroup(), prop->getIndex()))
            << prop->getName();
    }
    // Without a single text field the loop above would pass without having compared anything.
    EXPECT_GT(strFields, 0);
    // Main groups 0 and 1, then the two module files' groups 2 and 3.
    EXPECT_THAT(publishedIntCounts(), ElementsAre(3, 2, 2, 1));
    // Each string is one group, as "count:maximum lengths". The first, "3:64,32,512", means that
    // group 0 has three text slots of at most 64, 32 and 512.
    EXPECT_THAT(publishedStrLayout(), ElementsAre("3:64,32,512", "2:128,128", "1:128", "2:64,64"));
    std::vector<std::string> files;
    manager->getMsgAllMduNames(files);
    EXPECT_EQ(2u, files.size());
}

TEST_F(ModuleStartUpTest, NewRecordsGetTheExampleDefaults) {
    useExample();
    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
    AlmRecord_t record;
    // Set before the fill, to show that filling writes only the slots that have a default and does
    // not clear the others.
    record.setIntExtParam(0, 2, 42);  // no default there: left alone
    kORTfm::CExtParaHolder::instance()->fillIntAndStrExtVal(record);
    EXPECT_EQ(1, record.getIntExtParam(0, 1));  // vendorCode
    EXPECT_EQ(42, record.getIntExtParam(0, 2));
    EXPECT_EQ("unknown site", record.getStrExtParam(0, 0));
    EXPECT_EQ("Dorn", record.getStrExtParam(0, 1));
    EXPECT_EQ("n/a", record.getStrExtParam(2, 0));  // transport module
    // The wireless module file is GB18030; its texts arrive as UTF-8.
    EXPECT_EQ("\xE6\x9C\xAA\xE7\x9F\xA5\xE5\xB0\x8F\xE5\x8C\xBA", record.getStrExtParam(3, 0));
    // Titles from that file go through the same conversion as its default values.
    EXPECT_EQ("\xE5\xB0\x8F\xE5\x8C\xBA\xE5\x90\x8D\xE7\xA7\xB0",
              QZFMAlarmFieldPropManager::instance()->getProp("cellName")->getTitle());
}

TEST_F(ModuleStartUpTest, ShutDownLeavesNothingAndStartUpWorksAgain) {
    useExample();
    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
    const long fields = QZFMAlarmFieldPropManager::instance()->getPropCount();
    shutDown();
    // After the shut-down, instance() makes a new manager instead of returning null, so a count of
    // 0 is what proves the old fields are gone.
    EXPECT_EQ(0, QZFMAlarmFieldPropManager::instance()->getPropCount());
    QZFMAlarmDefineModule::cleanup();  // the empty manager that instance() just made
    AlmRecord_t blank;
    // The holder was destroyed as well, so this call works on a new one without defaults and the
    // text slot stays empty.
    kORTfm::CExtParaHolder::instance()->fillIntAndStrExtVal(blank);
    EXPECT_EQ("", blank.getStrExtParam(0, 0));

    kORTcommon::TraceCapture capture(3);
    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
    // Shows that the second start-up set up the factory's configuration afresh instead of finding
    // the first one's.
    EXPECT_TRUE(capture.contains("QZFMAlarmFieldPropManagerFactory m_config inited"));
    EXPECT_EQ(fields, QZFMAlarmFieldPropManager::instance()->getPropCount());
}

// Tests share one process when run from one binary, so the reset between them must undo
// everything a start-up publishes.
TEST_F(ModuleStartUpTest, ResettingTheProcessStateUndoesAStartUp) {
    useExample();
    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
    const Published started = Published::now();
    // These three checks make sure there is something to undo; otherwise the empty results after
    // the reset would prove nothing.
    ASSERT_FALSE(started.intGroups.empty());
    ASSERT_FALSE(started.strGroups.empty());
    ASSERT_FALSE(started.intDefaults.empty());

    alarmdef_test::resetProcessState();
    const Published reset = Published::now();
    EXPECT_TRUE(reset.intGroups.empty());
    EXPECT_TRUE(reset.strGroups.empty());
    EXPECT_TRUE(reset.intDefaults.empty());
    EXPECT_TRUE(reset.strDefaults.empty());
    EXPECT_EQ(250, reset.appendInfoLimit);
    // The location limit belongs to each manager, so the expected value is read from an untouched
    // one. The additional-text limit above is static and is compared with its starting value, 250.
    const QZFMAlarmFieldPropManager fresh;
    EXPECT_EQ(fresh.getAlmLocInfoLimit(), reset.locationLimit);
    EXPECT_EQ(0, reset.manager->getPropCount());
}

TEST_F(ModuleStartUpTest, AFailedBuildKeepsTheInstalledManagerAndThePublishedLayout) {
    QZFMAlarmFieldPropManager earlier;
    // Installed without ownership because it lives on the stack; an owning class would delete it.
    QZFMAlarmFieldPropManager::instance(&earlier, false);
    // One integer group of five slots, published by hand as a marker. The rejected file declares
    // one group of one slot, so a layout that leaked out of the failed build would read 1 instead
    // of 5.
    unsigned counts[] = {5};
    AlmRecord_t::intExtMetadata.init(1, counts);
    // The Integer length of 3 is what gets the build rejected; the same type with length 4 is
    // accepted in other tests.
    writeMainFile(mainXml({1}, {0}, field("x", "Integer", 3)));

    kORTcommon::TraceCapture capture(5);
    EXPECT_EQ(33002, QZFMAlarmDefineModule::initialize());
    EXPECT_TRUE(capture.contains(FAILED));
    EXPECT_EQ(&earlier, QZFMAlarmFieldPropManager::instance());
    EXPECT_THAT(publishedIntCounts(), ElementsAre(5));
    QZFMAlarmDefineModule::cleanup();  // not owned: stays
    EXPECT_EQ(&earlier, QZFMAlarmFieldPropManager::instance());
    // Taken out before `earlier` goes out of scope, or the class would keep a pointer to a dead
    // object.
    QZFMAlarmFieldPropManager::instance(nullptr, false);
}

TEST_F(ModuleStartUpTest, ARejectedBuildLeavesTheDefaultsAndLimitsAsTheyWere) {
    // The main file: location and additional-text lengths, an IntExt default at (0,0), and a
    // StrExt (0,1) whose default only the later sets give. The module file: a StrExt at (2,0).
    auto mainFile = [](int location, int appendInfo, const std::string& cellDefault,
                       const std::string& trailing) {
        // The lists give the slots per group: one integer slot in group 0, two text slots in group
        // 0, and an empty group 1. The module file therefore continues with group 2. An empty
        // `cellDefault` leaves the attribute out altogether, so slot (0,1) then has no default,
        // not an empty one.
        return mainXml(
            {1, 0}, {2, 0},
            field("location", "String", location) + field("addtionalText", "String", appendInfo) +
                field("vendor", "IntExt", 4, 0, 0, "defaultValue=\"7\"") +
                field("site", "StrExt", 16, 0, 0) +
                field("cell", "StrExt", 16, 0, 1,
                      cellDefault.empty() ? "" : "defaultValue=\"" + cellDefault + "\"") +
                trailing);
    };
    auto moduleFile = [](const std::string& value) {
        return moduleXml(field("mod", "StrExt", 8, 2, 0, "defaultValue=\"" + value + "\""));
    };
    // Goes in as `trailing`, the last field of the main file, so the defaults and limits before it
    // have been read when the build fails.
    const std::string badWidth = field("x", "Integer", 3);
    struct Rejection {
        const char* what;
        std::string mainText;
        // A second module file, rejected once its second field changes the group, after its
        // first default was read; empty for none.
        std::string failingModule;
    };
    // Both cases try to bring in the limits 77 and 300 and the text "BAD". In the second the main
    // file is valid, and the failure comes from a module file whose fields are in groups 3 and 4.
    const Rejection rejections[] = {
        {"the main file fails after its defaults and limits were read",
         mainFile(77, 300, "BAD", badWidth), ""},
        {"a module file fails", mainFile(77, 300, "BAD", ""),
         moduleXml(field("g3", "IntExt", 4, 3, 0, "defaultValue=\"9\"") +
                   field("g4", "IntExt", 4, 4, 0))},
    };
    const std::string failingModulePath = confDir() + "/n_alarm_define_ext.xml";
    for (const Rejection& rejection : rejections) {
        SCOPED_TRACE(rejection.what);
        // Each round starts from nothing. The limits and the retained manager of the round before
        // would otherwise distort the values and counts expected below.
        alarmdef_test::resetProcessState();
        // The result is ignored, as the file need not exist yet.
        std::remove(failingModulePath.c_str());
        // Accepted first, without the module, so that there is something to keep.
        writeMainFile(mainFile(240, 260, "", ""));
        ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
        const Published before = Published::now();
        // The one default is vendor's 7 at (0,0). The accepted set gives no text default, so a
        // "BAD" that survived the rejection would show up as a difference.
        ASSERT_EQ(1u, before.intDefaults.size());
        ASSERT_EQ(260, before.appendInfoLimit);

        writeMainFile(rejection.mainText);
        writeConf("m_alarm_define_ext.xml", moduleFile("BAD"));
        if (!rejection.failingModule.empty())
            writeConf("n_alarm_define_ext.xml", rejection.failingModule);
        QZFMAlarmFieldPropManagerFactory::CleanCfg();
        ASSERT_EQ(33002, QZFMAlarmDefineModule::initialize());
        // Compares the whole published state; the two limits are then checked by number as well,
        // so that a failure names the value that leaked: 300 for 260, or 77 for 240.
        EXPECT_TRUE(Published::now() == before);
        EXPECT_EQ(260, QZFMAlarmFieldPropManager::getAlmAppendInfoLimit());
        EXPECT_EQ(240, QZFMAlarmFieldPropManager::instance()->getAlmLocInfoLimit());

        // The corrected set is the one new records see; the first accepted value still wins.
        writeMainFile(mainFile(251, 252, "fixed", ""));
        writeConf("m_alarm_define_ext.xml", moduleFile("fixed"));
        std::remove(failingModulePath.c_str());
        QZFMAlarmFieldPropManagerFactory::CleanCfg();
        ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
        // The new limit, 252, is below the 260 in force before, so an accepted build replaces the
        // limit and does not merely raise it.
        EXPECT_EQ(252, QZFMAlarmFieldPropManager::getAlmAppendInfoLimit());
        EXPECT_EQ(251, QZFMAlarmFieldPropManager::instance()->getAlmLocInfoLimit());
        AlmRecord_t record;
        kORTfm::CExtParaHolder::instance()->fillIntAndStrExtVal(record);
        EXPECT_EQ(7, record.getIntExtParam(0, 0));
        EXPECT_EQ("fixed", record.getStrExtParam(0, 1));
        EXPECT_EQ("fixed", record.getStrExtParam(2, 0));
        // The manager the corrected build replaced is kept until the clean-up frees it.
        EXPECT_EQ(1u, QZFMAlarmDefineModule::reloadStatus().retainedSets);
        QZFMAlarmDefineModule::cleanup();
        EXPECT_EQ(0u, QZFMAlarmDefineModule::reloadStatus().retainedSets);
    }
}

// Fields `s` and `i` share group 1, index 2, so the integer's length 4 would overwrite 64 if types
// were mixed up. Slots without a field publish 0, which gives "3:0,0,64". Cast to a 32-bit
// unsigned, -5 would become 4294967291; 0 is expected instead.
TEST_F(ModuleStartUpTest, TextLengthsComeFromStrExtFieldsOnly) {
    writeMainFile(mainXml({0, 3}, {1, 3},
                          field("s", "StrExt", 64, 1, 2) + field("i", "IntExt", 4, 1, 2) +
                              // A negative length means nothing; it is not published wrapped.
                              field("neg", "StrExt", -5, 0, 0)));
    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
    EXPECT_THAT(publishedIntCounts(), ElementsAre(0, 3));
    EXPECT_THAT(publishedStrLayout(), ElementsAre("1:0", "3:0,0,64"));
}

TEST_F(ModuleStartUpTest, NoGroupsPublishAnEmptyLayout) {
    // A layout is published by hand first, so that the empty result must come from the start-up
    // and not from a process that never had one.
    unsigned counts[] = {2};
    unsigned lengths0[] = {9, 9};
    unsigned* lengths[] = {lengths0};
    AlmRecord_t::intExtMetadata.init(1, counts);
    AlmRecord_t::strExtMetadata.init(1, counts, lengths);
    writeMainFile(mainXml({}, {}, field("a", "Integer", 4)));
    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
    EXPECT_TRUE(publishedIntCounts().empty());
    EXPECT_TRUE(publishedStrLayout().empty());
}

TEST_F(ModuleStartUpTest, ASecondStartUpInstallsANewManagerAndKeepsTheFirstTillCleanUp) {
    writeMainFile(mainXml({0, 0}, {0, 0}, field("a", "Integer", 4)));
    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
    QZFMAlarmFieldPropManager* first = QZFMAlarmFieldPropManager::instance();
    // The main file has groups 0 and 1, both empty, so the module's text field opens group 2 and
    // appears as the third entry, "1:12".
    writeConf("m_alarm_define_ext.xml", moduleXml(field("b", "StrExt", 12, 2, 0)));
    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
    // The first manager is still alive here, so the second cannot have been given the same address
    // and comparing pointers is reliable.
    EXPECT_NE(first, QZFMAlarmFieldPropManager::instance());
    EXPECT_THAT(publishedStrLayout(), ElementsAre("0:", "0:", "1:12"));
    // Not deleted by the second start-up: still readable, and kept (not leaked) until the
    // clean-up frees it.
    EXPECT_EQ(1, first->getPropCount());
    const QZFMReloadStatus status = QZFMAlarmDefineModule::reloadStatus();
    EXPECT_EQ(1u, status.retainedSets);
    EXPECT_GT(status.retainedBytes, 0u);
    QZFMAlarmDefineModule::cleanup();
    EXPECT_EQ(0u, QZFMAlarmDefineModule::reloadStatus().retainedSets);
}

TEST_F(ModuleStartUpTest, CleanUpLeavesTheServicesDatabasePoolOpen) {
    kORTfmdb::CDBMaintain* maintain = kORTfmdb::CDBMaintain::instance();
    // The path has to be set before Init opens the pool, and the pool pointer can be noted only
    // after that.
    maintain->setDatabasePath(m_root.path() + "/fmdb.sqlite");
    ASSERT_EQ(33000, maintain->Init(5));
    const kORTDBConnPool* pool = maintain->GetDBPool();
    writeMainFile(mainXml({0, 0}, {0, 0}, field("a", "Integer", 4)));
    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
    shutDown();
    EXPECT_EQ(pool, maintain->GetDBPool());
}

// The holder of the defaults is made while the build runs, at the first default it meets.
TEST_F(ModuleStartUpTest, TheDefaultHolderIsMadeInsideTheBuildsTraceGuard) {
    // The default value matters: without one the build would have no reason to make the holder,
    // and its two trace lines would be absent.
    writeMainFile(mainXml({1, 0}, {0, 0}, field("n", "IntExt", 4, 0, 0, "defaultValue=\"7\"")));
    kORTcommon::TraceCapture capture(1);
    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
    const std::string build = "QZFMAlarmFieldPropManagerFactory::getQZFMAlarmFieldPropManager";
    std::vector<std::string> guards;
    for (const std::string& line : alarmdef_test::tracedLines(capture)) {
        // In "1 16 enter Name" the word "enter" begins at position 5, so the next space ends it
        // and the name follows. A line with no further space gives npos, which plus 1 wraps to 0;
        // the whole line is then compared and matches neither name.
        const std::string what = line.substr(line.find(' ', 5) + 1);  // after "enter"/"exit"
        // Other guards are dropped, so the check depends only on how these two nest.
        if (what == build || what == "CExtParaHolder::CExtParaHolder") guards.push_back(line);
    }
    // The order proves the nesting: the holder's constructor enters and exits between the build's
    // own enter and exit. Made earlier or later, its pair would stand outside them.
    EXPECT_THAT(
        guards,
        ElementsAre("1 16 enter QZFMAlarmFieldPropManagerFactory::getQZFMAlarmFieldPropManager",
                    "1 16 enter CExtParaHolder::CExtParaHolder",
                    "1 16 exit CExtParaHolder::CExtParaHolder",
                    "1 16 exit QZFMAlarmFieldPropManagerFactory::getQZFMAlarmFieldPropManager"));
}

}  // namespace
