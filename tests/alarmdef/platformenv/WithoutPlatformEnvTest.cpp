// The library on a platform that offers nothing beyond each component's own operations (no
// QZFMPlatformEnv installed): the start-up builds and publishes the same set as with the
// stand-ins' interface, the definition check finds the same mistakes and names their files,
// each at 1:1 (no place inside the file), and a record is filled from the current defaults.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <tuple>
#include <vector>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMDefinitionCheck.h"
#include "QZFMPlatformEnv.h"
#include "almrecord/AlmRecord.h"
#include "support/AlarmDefTest.h"
#include "support/DefinitionXml.h"
#include "support/PublishedState.h"
#include "trace/TraceCapture.h"

namespace alarmdef_test {
namespace {

// The installed interface taken away for one test, and put back after it.
class WithoutPlatformEnvTest : public AlarmDefTest {
  protected:
    void SetUp() override {
        AlarmDefTest::SetUp();
        m_standIn = QZFMPlatformEnv::install(nullptr);
    }
    void TearDown() override {
        QZFMPlatformEnv::install(m_standIn);
        AlarmDefTest::TearDown();
    }
    void withStandIn(bool on) { QZFMPlatformEnv::install(on ? m_standIn : nullptr); }

    QZFMPlatformEnv* m_standIn = nullptr;
};

// What a start-up leaves for a service: the fields in order with their slots, the published
// layouts, the defaults a new record gets.
struct StartUp {
    std::vector<std::tuple<std::string, long, long, long>> fields;
    PublishedState published;
    std::vector<std::string> recordValues;

    static StartUp run() {
        StartUp s;
        EXPECT_EQ(33000, QZFMAlarmDefineModule::initialize());
        for (const QZFMAlarmFieldProp* p : *QZFMAlarmFieldPropManager::instance())
            s.fields.emplace_back(p->getName(), p->getType(), p->getGroup(), p->getIndex());
        s.published = PublishedState::now();
        s.published.manager = nullptr;  // another build, another manager
        kORTfm::AlmRecord_t record;
        kORTfm::CExtParaHolder::instance()->fillIntAndStrExtVal(record);
        for (int g = 0; g < 4; ++g)
            for (int i = 0; i < 3; ++i)
                s.recordValues.push_back(std::to_string(record.getIntExtParam(g, i)) + "/" +
                                         record.getStrExtParam(g, i));
        return s;
    }
};

TEST_F(WithoutPlatformEnvTest, TheStartUpBuildsAndPublishesTheSameSet) {
    ::setenv("KORT_ROOT", (std::string(ALARMDEF_SOURCE_DIR) + "/examples/kort_root").c_str(), 1);
    withStandIn(true);
    const StartUp with = StartUp::run();
    resetProcessState();
    ::setenv("KORT_ROOT", (std::string(ALARMDEF_SOURCE_DIR) + "/examples/kort_root").c_str(), 1);
    QZFMPlatformEnv::install(nullptr);
    const StartUp without = StartUp::run();
    EXPECT_GT(with.fields.size(), 40u);
    EXPECT_EQ(with.fields, without.fields);
    EXPECT_TRUE(with.published == without.published);
    EXPECT_EQ(with.recordValues, without.recordValues);
}

TEST_F(WithoutPlatformEnvTest, TheCheckFindsTheSameMistakesWithoutPositions) {
    writeMainFile(mainXml({1, 0}, {1, 0},
                          field("n", "IntExt", 4, 0, 0) + field("s", "StrExt", 8, 0, 0) +
                              "<bad type=\"Str\" length=\"4\"/>" + field("n", "IntExt", 4, 0, 0)));
    writeConf("m_alarm_define_ext.xml", moduleXml("<w type=\"Integer\" length=\"3\"/>"));
    const auto findings = [this](bool standIn) {
        withStandIn(standIn);
        QZFMDefinitionCheck check(confDir());
        EXPECT_FALSE(check.run());
        return check.findings();
    };
    const std::vector<QZFMDefinitionFinding> with = findings(true);
    const std::vector<QZFMDefinitionFinding> without = findings(false);
    ASSERT_GE(with.size(), 2u);
    ASSERT_EQ(with.size(), without.size());
    std::vector<std::string> placedWith, placedWithout;
    bool placedInside = false;
    for (size_t i = 0; i < with.size(); ++i) {
        placedInside = placedInside || with[i].line > 1 || with[i].column > 1;
        EXPECT_EQ(1, without[i].line) << without[i].message;
        EXPECT_EQ(1, without[i].column);
        placedWith.push_back(with[i].file + " " + with[i].field + " " + with[i].message);
        placedWithout.push_back(without[i].file + " " + without[i].field + " " +
                                without[i].message);
    }
    EXPECT_TRUE(placedInside);
    // Without offsets the findings keep the build's order within a file; the same set.
    std::sort(placedWith.begin(), placedWith.end());
    std::sort(placedWithout.begin(), placedWithout.end());
    EXPECT_EQ(placedWith, placedWithout);
}

TEST_F(WithoutPlatformEnvTest, AnUnreadableFileIsNamedWithoutItsReason) {
    writeMainFile("<AlarmFieldDef><FieldDefine>");  // not well-formed
    QZFMDefinitionCheck check(confDir());
    EXPECT_FALSE(check.run());
    ASSERT_EQ(1u, check.findings().size());
    const QZFMDefinitionFinding& f = check.findings()[0];
    EXPECT_EQ(QZFMDefinitionRule::UnreadableFile, f.rule);
    EXPECT_EQ(kMainFile, f.file);
    EXPECT_EQ(1, f.line);
    EXPECT_EQ("the file cannot be read, or is not well-formed XML", f.message);
}

// Its traces not held back, the check shows that it leaves the process as it was: a set with
// defaults makes no defaults holder (a start-up makes it at its first default).
TEST_F(WithoutPlatformEnvTest, TheCheckMakesNoDefaultsHolder) {
    writeMainFile(mainXml({1, 0}, {0, 0}, field("n", "IntExt", 4, 0, 0, "defaultValue=\"1\"")));
    kORTcommon::TraceCapture capture(1);
    EXPECT_TRUE(QZFMDefinitionCheck(confDir()).run());
    EXPECT_EQ(0u, capture.count("enter CExtParaHolder::CExtParaHolder"));
    EXPECT_EQ(33000, QZFMAlarmDefineModule::initialize());
    EXPECT_EQ(1u, capture.count("enter CExtParaHolder::CExtParaHolder"));
}

// Without the interface no one knows which layouts a record was made with: every record gets
// the current defaults, also one made with the layouts of a set a reload replaced.
TEST_F(WithoutPlatformEnvTest, ARecordGetsTheCurrentDefaults) {
    writeMainFile(mainXml({1, 0}, {0, 0}, field("n", "IntExt", 4, 0, 0, "defaultValue=\"1\"")));
    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
    kORTfm::AlmRecord_t before;  // made with the first set's layouts
    writeMainFile(mainXml({1, 0}, {0, 0}, field("n", "IntExt", 4, 0, 0, "defaultValue=\"2\"")));
    ASSERT_EQ(33000, QZFMAlarmDefineModule::reload());
    kORTfm::CExtParaHolder::instance()->fillIntAndStrExtVal(before);
    EXPECT_EQ(2, before.getIntExtParam(0, 0));
}

}  // namespace
}  // namespace alarmdef_test
