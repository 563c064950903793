// The main definition file handle (InitCfg / CleanCfg) and the scan for module files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "os/KortGetenv.h"
#include "support/AlarmDefTest.h"
#include "support/FactoryPeer.h"
#include "trace/TraceCapture.h"
#include "utils/TempDirectory.h"

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
// The tests reach InitCfg, getFilesInDir and the state checks through this peer, while CleanCfg is
// called on the factory itself.
typedef QZFMAlarmFieldPropManagerFactoryPeer Peer;

const char* const INITED = "QZFMAlarmFieldPropManagerFactory m_config inited";
const char* const CLEANED = "QZFMAlarmFieldPropManagerFactory m_config cleaned";

class ConfigLocationTest : public alarmdef_test::AlarmDefTest {};

// Of the five calls below (open, open, clean, clean, open) the second of each pair does nothing,
// so exactly three traces remain: INITED, CLEANED, INITED. InitCfg answers 0 or 1, unlike the
// scan, which answers 33000 or 33002.
TEST_F(ConfigLocationTest, MainFileOpensOnceAndReopensAfterCleanCfg) {
    writeMainFile("<AlarmFieldDef/>");
    kORTcommon::TraceCapture capture;
    EXPECT_EQ(0, Peer::InitCfg());
    EXPECT_EQ(0, Peer::InitCfg());  // already open: no trace
    EXPECT_TRUE(Peer::configOpen());
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();  // nothing open: harmless and silent
    EXPECT_FALSE(Peer::configOpen());
    EXPECT_EQ(0, Peer::InitCfg());
    EXPECT_THAT(capture.bodies(), ElementsAre(INITED, CLEANED, INITED));
    EXPECT_EQ(3, capture.records()[0].level);
    // The silent early returns must release the lock as well as the calls that did work.
    EXPECT_TRUE(Peer::configMutexFree());
}

// A failed open must leave no state behind: the second InitCfg succeeds with no CleanCfg in
// between.
TEST_F(ConfigLocationTest, UnreadableMainFileFailsAndIsTriedAgainNextTime) {
    kORTcommon::TraceCapture capture(5);
    EXPECT_EQ(1, Peer::InitCfg());
    EXPECT_FALSE(Peer::configOpen());
    const std::string message = "read config file " + confDir() + "/" + kMainFile + " fail!";
    EXPECT_EQ(1u, capture.count(message));

    writeMainFile("<AlarmFieldDef/>");
    EXPECT_EQ(0, Peer::InitCfg());
    EXPECT_TRUE(Peer::configOpen());
}

// A service may give its installation root in code; the environment's KORT_ROOT then no longer
// counts, for the main file and the module files alike.
TEST_F(ConfigLocationTest, RootSetInCodeComesBeforeTheEnvironment) {
    // Declared first so that the directory outlives every call that resolves to it.
    alarmdef_test::TempDir other;
    const std::string otherConf = other.path() + "/common/alarm/conf";
    alarmdef_test::writeFile(otherConf + "/" + kMainFile, "<AlarmFieldDef/>");
    alarmdef_test::writeFile(otherConf + "/x_alarm_define_ext.xml", "<AlarmFieldDef/>");
    kORTCommonUtils::kORTsetenv("KORT_ROOT", other.path());

    kORTcommon::TraceCapture capture(5);
    std::vector<std::string> names;
    EXPECT_EQ(33000, Peer::getFilesInDir(names));
    EXPECT_THAT(names, ElementsAre("x_alarm_define_ext.xml"));
    EXPECT_EQ(0, Peer::InitCfg());  // the environment's root holds no main file
    // Needed before the root changes: with the handle still open, the next InitCfg would return 0
    // without looking for a file.
    QZFMAlarmFieldPropManagerFactory::CleanCfg();

    // From here the environment's root counts again. The checks above do not end the test on
    // failure, so the override is removed even then.
    kORTCommonUtils::kORTresetenv("KORT_ROOT");
    EXPECT_EQ(1, Peer::InitCfg());
    // The capture spans both InitCfg calls; the single message is from the second and names the
    // environment's directory.
    EXPECT_EQ(1u, capture.count("read config file " + confDir() + "/" + kMainFile + " fail!"));
}

TEST_F(ConfigLocationTest, ModuleFilesAreRegularFilesWithTheExactSuffix) {
    const std::string xml = "<AlarmFieldDef/>";
    writeMainFile(xml);
    writeConf("a_alarm_define_ext.xml", xml);
    writeConf("_alarm_define_ext.xml", xml);  // the bare suffix counts
    // Differs from the suffix only in case; the next has text after it, and the one after that
    // lacks the leading underscore.
    writeConf("b_ALARM_DEFINE_EXT.xml", xml);
    writeConf("c_alarm_define_ext.xml.bak", xml);
    writeConf("alarm_define_ext.xml", xml);
    // The name matches, so only the file type can exclude it.
    ASSERT_EQ(0, ::mkdir((confDir() + "/d_alarm_define_ext.xml").c_str(), 0755));

    kORTcommon::TraceCapture capture;
    // A successful scan replaces the list, so this entry must vanish.
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(33000, Peer::getFilesInDir(names));
    // Directory order is not defined, hence the unordered match.
    EXPECT_THAT(names, UnorderedElementsAre("a_alarm_define_ext.xml", "_alarm_define_ext.xml"));
    EXPECT_TRUE(
        capture.contains("QZFMAlarmFieldPropManagerFactory::getFilesInDir, allMduNames size: [2]"));
}

// A directory without matches is a success that clears the list, whereas a missing one gives 33002
// and keeps it.
TEST_F(ConfigLocationTest, EmptyDirectoryGivesAnEmptyList) {
    kORTcommon::TraceCapture capture;
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(33000, Peer::getFilesInDir(names));
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(
        capture.contains("QZFMAlarmFieldPropManagerFactory::getFilesInDir, allMduNames size: [0]"));
}

TEST_F(ConfigLocationTest, FailedScanLeavesTheListAsItWas) {
    const std::string dir = confDir();
    struct Case {
        const char* what;
        std::string message;
    };
    // Missing directory, then a plain file in its place.
    std::vector<Case> cases{
        {"missing",
         "QZFMAlarmFieldPropManagerFactory::getFilesInDir, fail to execute stat, "
         "file: [" +
             dir + "]"},
        {"file",
         "QZFMAlarmFieldPropManagerFactory::getFilesInDir, not a directory: [" + dir + "]"}};
    ASSERT_TRUE(kORTfiles::removeTree(dir));
    for (const Case& c : cases) {
        // The order of the cases matters: the first needs the path absent, and the second then
        // puts a plain file there.
        if (std::string(c.what) == "file") alarmdef_test::writeFile(dir, "x");
        kORTcommon::TraceCapture capture(5);
        std::vector<std::string> names{"kept"};
        EXPECT_EQ(33002, Peer::getFilesInDir(names)) << c.what;
        EXPECT_THAT(names, ElementsAre("kept")) << c.what;
        // The whole trace is compared, so a failed scan must report its one reason and nothing
        // else.
        EXPECT_THAT(capture.bodies(), ElementsAre(c.message)) << c.what;
    }
}

}  // namespace
