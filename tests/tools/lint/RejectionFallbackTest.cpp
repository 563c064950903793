// When the library rejects a set for a reason no rule of the linter describes, its own message
// is reported as an error at the best place it names: the module file being read (from the
// merge's "file name" trace) and the field in the message, else the main file's top element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lint/DefinitionLinter.h"
#include "support/LintFixture.h"

namespace alarmdef_lint_test {
namespace {

struct FallbackCase {
    const char* name;
    std::vector<std::string> reasons;  // level 5 traces after the merge's file name trace
    bool inModule;                     // the merge was reading the module file
    const char* file;
    const char* marker;
    const char* field;
};

class RejectionFallbackTest : public LintFixture,
                              public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(RejectionFallbackTest, ReportsTheLibrarysReasonAtThePlaceItNames) {
    const FallbackCase& c = GetParam();
    writeSet({});
    std::vector<kORTcommon::TraceRecord> traces;
    if (c.inModule)
        traces.push_back(
            {3, 16, "getQZFMAlarmFieldPropManagerMsg file name: " + confDir() + "/" + kModuleFile});
    for (const std::string& reason : c.reasons) traces.push_back({5, 16, reason});
    traces.push_back({5, 16,
                      "QZFMAlarmDefineModule::initialize, get QZFMAlarmFieldPropManager instance "
                      "fail!"});

    alarmdef_lint::DefinitionLinter linter(confDir());
    linter.run();
    ASSERT_TRUE(linter.diagnostics().items().empty());
    linter.explainRejection(traces);
    ASSERT_EQ(1u, linter.diagnostics().items().size());
    const alarmdef_lint::Diagnostic& d = linter.diagnostics().items()[0];
    EXPECT_EQ("library-rejection", d.rule);
    EXPECT_EQ(alarmdef_lint::Severity::Error, d.severity);
    EXPECT_EQ(c.file, d.file);
    EXPECT_EQ(c.field, d.field);
    const Position at = positionOf(c.file, c.marker);
    EXPECT_EQ(at.line, d.line);
    EXPECT_EQ(at.column, d.column);
    EXPECT_NE(std::string::npos, d.message.find(c.reasons.back())) << d.message;
}

const FallbackCase kCases[] = {
    {"FieldInAModuleFile",
     {"getQZFMAlarmFieldPropManagerMsg, XML Verify Error, type error, fieldname:cellName, "
      "length=3"},
     true,
     kModuleFile,
     "<cellName",
     "cellName"},
    {"MainFileWithoutField",
     {"XML Verify Error, head count setting error"},
     false,
     kMainFile,
     "<AlarmFieldDef>",
     ""},
};

INSTANTIATE_TEST_SUITE_P(Reasons, RejectionFallbackTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FallbackCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(LintFixture, ARejectionTheRulesExplainGetsNoSecondError) {
    writeSet({X(R"(<cellId type="IntExt")", R"(<cellId type="Int")")});
    alarmdef_lint::DefinitionLinter linter(confDir());
    linter.run();
    const size_t before = linter.diagnostics().items().size();
    linter.explainRejection(
        {{5, 16, "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, unknown type"}});
    EXPECT_EQ(before, linter.diagnostics().items().size());
    EXPECT_FALSE(linter.diagnostics().has("library-rejection"));
}

}  // namespace
}  // namespace alarmdef_lint_test
