// The library's definition check: it accepts exactly what a start-up accepts, names every
// rejecting mistake once at its place (rule, file, line, column, field), points consequences
// back at their cause, and traces nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "QZFMDefinitionCheck.h"
#include "almrecord/AlmRecord.h"
#include "support/AlarmDefTest.h"
#include "support/DefinitionXml.h"
#include "trace/TraceCapture.h"

namespace alarmdef_test {
namespace {

const char* const kModule = "radio_alarm_define_ext.xml";
const char* const kMain = "dornsvc_alarm_define.xml";

struct CheckCase {
    const char* name;
    std::string main;
    std::string module;  // empty: no module file
    bool accepted;
    const char* rule;  // the one error ("" when accepted)
    const char* file;
    const char* field;
    const char* marker;     // the error stands where this text first begins in its file
    const char* says = "";  // the error's message holds this
};

std::string okMain(const std::string& extra = "") {
    return mainXml({1, 0}, {1, 0},
                   field("counter", "IntExt", 4, 0, 0) + field("site", "StrExt", 16, 0, 0) + extra);
}

const std::vector<CheckCase>& cases() {
    static const std::vector<CheckCase> all = {
        {"Clean", okMain(), moduleXml(field("cellId", "IntExt", 4, 2, 0)), true, "", "", "", ""},
        {"UnknownType", okMain("<bad type=\"Str\" length=\"4\"/>"), "", false, "unknown-type",
         kMain, "bad", "type=\"Str\""},
        // The hint ignores letter case: a word in capitals is one substitution per letter away.
        {"TypeWordInCapitals", okMain("<bad type=\"STREXT\" length=\"4\"/>"), "", false,
         "unknown-type", kMain, "bad", "type=\"STREXT\"", "(did you mean 'StrExt'?)"},
        {"IntegerWidthInModule", okMain(), moduleXml("<w type=\"Integer\" length=\"3\"/>"), false,
         "integer-width", kModule, "w", "length=\"3\""},
        {"SlotTaken",
         mainXml({2, 0}, {1, 0},
                 field("a", "IntExt", 4, 0, 1) +
                     "<b type=\"IntExt\" length=\"4\" group=\"0\" index=\"1\"/>" +
                     field("s", "StrExt", 4, 0, 0) + field("c", "IntExt", 4, 0, 0)),
         "", false, "slot-taken", kMain, "b", "index=\"1\"/>"},
        {"RepeatedField", okMain("<site type=\"String\" length=\"4\"/>"), "", false,
         "duplicate-field", kMain, "site", "<site type=\"String\""},
        {"MixedGroupsInModule", okMain(),
         moduleXml(field("m1", "IntExt", 4, 2, 0) + field("m2", "StrExt", 4, 3, 0)), false,
         "module-mixed-groups", kModule, "m2", "group=\"3\""},
        {"LayoutCountMismatch",
         "<AlarmFieldDef><ExtParamCount><IntExtParam GroupCount=\"3\"><GroupDefine g0=\"0\"/>"
         "</IntExtParam><StrExtParam GroupCount=\"1\"><GroupDefine g0=\"0\"/></StrExtParam>"
         "</ExtParamCount><FieldDefine/></AlarmFieldDef>",
         "", false, "layout-count-mismatch", kMain, "", "<GroupDefine"},
        // Refused by the final count check alone, even with no field in the group.
        {"NegativeGroupCount",
         "<AlarmFieldDef><ExtParamCount><IntExtParam GroupCount=\"1\"><GroupDefine g0=\"0\"/>"
         "</IntExtParam><StrExtParam GroupCount=\"1\"><GroupDefine g0=\"-2147483649\"/>"
         "</StrExtParam></ExtParamCount><FieldDefine/></AlarmFieldDef>",
         "", false, "group-overfull", kMain, "", "g0=\"-2147483649\"", "declares -2147483648"},
        {"InvalidByteOnItsLine", okMain(),
         "<AlarmFieldDef>\n  <FieldDefine>\n    <x title=\"\xC3\x28\"/>\n  </FieldDefine>\n"
         "</AlarmFieldDef>\n",
         false, "unreadable-file", kModule, "", "\xC3"},
        {"MalformedModule", okMain(), "<AlarmFieldDef>\n<FieldDefine>\n</Alarm>\n", false,
         "xml-syntax", kModule, "", "Alarm>"},  // the parser stands on the end tag's name
    };
    return all;
}

class DefinitionCheckTest : public AlarmDefTest, public ::testing::WithParamInterface<CheckCase> {};

// Line and column (in characters) where `marker` first begins in `text`.
std::pair<int, int> positionOf(const std::string& text, const std::string& marker) {
    const size_t at = text.find(marker);
    EXPECT_NE(std::string::npos, at) << marker;
    int line = 1;
    int column = 1;
    for (size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return {line, column};
}

TEST_P(DefinitionCheckTest, AgreesWithTheStartUpAndLocatesTheMistake) {
    const CheckCase& c = GetParam();
    writeMainFile(c.main);
    if (!c.module.empty()) writeConf(kModule, c.module);

    const long startUp = QZFMAlarmDefineModule::initialize();
    QZFMAlarmDefineModule::cleanup();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    kORTfm::CExtParaHolder::destroy();

    QZFMDefinitionCheck check(confDir());
    bool accepted = false;
    {
        kORTcommon::TraceCapture capture(0);
        accepted = check.run();
        EXPECT_TRUE(capture.records().empty()) << capture.bodies().front();
    }
    EXPECT_EQ(startUp == 33000, accepted);
    EXPECT_EQ(c.accepted, accepted);

    std::vector<const QZFMDefinitionFinding*> errors;
    for (const QZFMDefinitionFinding& f : check.findings())
        if (f.severity == QZFMDefinitionFinding::SEVERITY_ERROR) errors.push_back(&f);
    std::string listed;
    for (const QZFMDefinitionFinding* f : errors)
        listed += "\n" + std::string(QZFMDefinitionRuleId(f->rule)) + ": " + f->message;
    if (c.accepted) {
        EXPECT_TRUE(errors.empty()) << listed;
        return;
    }
    ASSERT_EQ(1u, errors.size()) << listed;
    const QZFMDefinitionFinding& error = *errors[0];
    EXPECT_STREQ(c.rule, QZFMDefinitionRuleId(error.rule)) << error.message;
    EXPECT_EQ(c.file, error.file);
    EXPECT_EQ(c.field, error.field);
    EXPECT_FALSE(error.message.empty());
    EXPECT_THAT(error.message, ::testing::HasSubstr(c.says));
    const std::string text = std::string(c.file) == kModule ? c.module : c.main;
    const std::pair<int, int> at = positionOf(text, c.marker);
    EXPECT_EQ(at.first, error.line) << error.message;
    EXPECT_EQ(at.second, error.column) << error.message;
}

INSTANTIATE_TEST_SUITE_P(Sets, DefinitionCheckTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<CheckCase>& info) {
                             return std::string(info.param.name);
                         });

// A module field that reads as group 0 adds a layout group before the module groups: the
// slots of another module file's fields no longer fit. One error at the cause; the refused
// slots are notes that point to it.
TEST_F(AlarmDefTest, AShiftedModuleGroupIsOneErrorAtItsCause) {
    writeMainFile(mainXml({1, 0}, {1, 0},
                          field("counter", "IntExt", 4, 0, 0) + field("site", "StrExt", 16, 0, 0)));
    writeConf("a_alarm_define_ext.xml", moduleXml("<flag type=\"String\" length=\"4\"/>"));
    writeConf("b_alarm_define_ext.xml",
              moduleXml(field("cellId", "IntExt", 4, 2, 0) + field("cellName", "StrExt", 4, 2, 0)));
    const long startUp = QZFMAlarmDefineModule::initialize();
    QZFMAlarmDefineModule::cleanup();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    kORTfm::CExtParaHolder::destroy();

    QZFMDefinitionCheck check(confDir());
    EXPECT_FALSE(check.run());
    EXPECT_NE(33000, startUp);
    long causeIndex = -1;
    size_t errors = 0;
    size_t consequences = 0;
    const std::vector<QZFMDefinitionFinding>& findings = check.findings();
    for (size_t i = 0; i < findings.size(); ++i) {
        if (findings[i].severity != QZFMDefinitionFinding::SEVERITY_ERROR) continue;
        ++errors;
        causeIndex = static_cast<long>(i);
        EXPECT_EQ(QZFMDefinitionRule::ModuleFieldNoGroup, findings[i].rule);
        EXPECT_EQ("a_alarm_define_ext.xml", findings[i].file);
        EXPECT_EQ("flag", findings[i].field);
    }
    EXPECT_EQ(1u, errors);
    for (const QZFMDefinitionFinding& f : findings) {
        if (f.cause < 0) continue;
        ++consequences;
        EXPECT_EQ(QZFMDefinitionFinding::SEVERITY_NOTE, f.severity);
        EXPECT_EQ(causeIndex, f.cause);
        EXPECT_EQ("b_alarm_define_ext.xml", f.file);
    }
    EXPECT_EQ(2u, consequences);
}

// A main-file field in a group the module files fill takes the slot a module field is given:
// the error is at the main-file field, the module field's refused slot a note.
TEST_F(AlarmDefTest, AMainFieldInAModuleGroupIsTheErrorNotTheModuleField) {
    writeMainFile(mainXml({1, 0}, {1, 0},
                          field("counter", "IntExt", 4, 2, 0) + field("site", "StrExt", 16, 0, 0)));
    writeConf(kModule, moduleXml(field("cellId", "IntExt", 4, 2, 0)));
    QZFMDefinitionCheck check(confDir());
    EXPECT_FALSE(check.run());
    std::vector<std::string> seen;
    for (const QZFMDefinitionFinding& f : check.findings())
        if (f.severity != QZFMDefinitionFinding::SEVERITY_NOTE || f.cause >= 0)
            seen.push_back(std::string(QZFMDefinitionRuleId(f.rule)) + "@" + f.file + ":" +
                           f.field +
                           (f.severity == QZFMDefinitionFinding::SEVERITY_ERROR ? " error" : ""));
    EXPECT_EQ((std::vector<std::string>{
                  "main-field-in-module-group@dornsvc_alarm_define.xml:counter error",
                  "slot-taken@radio_alarm_define_ext.xml:cellId"}),
              seen);
}

// What the check says an accepted set builds is what the start-up publishes for it: fields,
// module fields and files, the record layout with each StrExt slot's length, the limits of the
// location and additional texts. A set that gives each of them a value of its own.
TEST_F(AlarmDefTest, TheSummaryOfAnAcceptedSetIsWhatTheStartUpPublishes) {
    writeMainFile(
        mainXml({2, 1}, {1, 2},
                field("counter", "IntExt", 4, 0, 0) + field("gauge", "IntExt", 4, 0, 1) +
                    field("level", "IntExt", 4, 1, 0) + field("site", "StrExt", 16, 0, 0) +
                    field("room", "StrExt", 24, 1, 0) + field("rack", "StrExt", 8, 1, 1) +
                    field("location", "String", 300) + field("addtionalText", "String", 1500) +
                    field("cellName", "String", 10)));
    writeConf("a_alarm_define_ext.xml",
              moduleXml(field("cellId", "IntExt", 4, 2, 0) + field("cellName", "String", 12, 2)));
    writeConf("b_alarm_define_ext.xml",
              moduleXml(field("sector", "StrExt", 40, 3, 0) + field("beam", "StrExt", 6, 3, 1)));

    QZFMDefinitionCheck check(confDir());
    ASSERT_TRUE(check.run()) << check.findings().front().message;
    const QZFMDefinitionSummary summary = check.summary();

    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
    QZFMAlarmFieldPropManager& manager = *QZFMAlarmFieldPropManager::instance();
    std::vector<std::string> moduleFiles;
    manager.getMsgAllMduNames(moduleFiles);
    QZFMAlarmFieldPropManager::PropMap moduleFields;
    manager.popMsgPropMap(moduleFields);
    const std::shared_ptr<const kORTfm::ExtLayout> ints =
        kORTfm::AlmRecord_t::intExtMetadata.layout();
    const std::shared_ptr<const kORTfm::ExtLayout> strs =
        kORTfm::AlmRecord_t::strExtMetadata.layout();
    EXPECT_EQ(manager.getPropCount(), summary.fields);
    EXPECT_EQ(static_cast<long>(moduleFields.size()), summary.moduleFields);
    EXPECT_EQ(moduleFiles, summary.moduleFiles);
    EXPECT_EQ(ints->paramCounts, summary.intExtCounts);
    EXPECT_EQ(strs->paramCounts, summary.strExtCounts);
    EXPECT_EQ(strs->maxLengths, summary.strExtMaxLengths);
    EXPECT_EQ(manager.getAlmLocInfoLimit(), summary.locationLimit);
    EXPECT_EQ(QZFMAlarmFieldPropManager::getAlmAppendInfoLimit(), summary.additionalTextLimit);
    QZFMAlarmDefineModule::cleanup();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    kORTfm::CExtParaHolder::destroy();

    // Not a restatement of the defaults: the set's own values.
    EXPECT_EQ(13, summary.fields);
    EXPECT_EQ(4, summary.moduleFields);
    EXPECT_EQ((std::vector<unsigned>{2, 1, 1, 0}), summary.intExtCounts);
    EXPECT_EQ((std::vector<std::vector<unsigned>>{{16}, {24, 8}, {}, {40, 6}}),
              summary.strExtMaxLengths);
    EXPECT_EQ(300, summary.locationLimit);
    EXPECT_EQ(1500, summary.additionalTextLimit);
}

}  // namespace
}  // namespace alarmdef_test
