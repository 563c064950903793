// The library's start-up and the linter over a generator of single mistakes: for every
// mutation of the fixture's clean set (each attribute value replaced by a value of each kind,
// each line removed, each field element written twice, each element renamed), the linter's
// verdict is the start-up's, a rejected set has an error, and every error stands at a place of
// a file of the set.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <regex>
#include <string>
#include <vector>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "lint/DefinitionLinter.h"
#include "support/LintFixture.h"
#include "trace/TraceCapture.h"

namespace alarmdef_lint_test {
namespace {

struct Mutation {
    std::string label;
    Edit edit;  // replaces the whole file
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
        lines.push_back(text.substr(start, at - start + 1));
        start = at + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Every single mistake the generator makes of one file of the clean set.
void mutationsOf(const std::string& file, const std::string& text, std::vector<Mutation>& out) {
    static const char* const kValues[] = {"",  "-1",  "abc", "99999999999",
                                          "3", "Int", "g2",  "70000"};
    const std::regex attribute(R"(([A-Za-z]+)="([^"]*)\")");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), attribute);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        for (const char* value : kValues) {
            std::string changed = text;
            changed.replace(static_cast<size_t>(m.position(2)), static_cast<size_t>(m.length(2)),
                            value);
            out.push_back(
                {file + ": " + m.str(1) + "=\"" + value + "\" at " + std::to_string(m.position(0)),
                 Edit{file, "", changed}});
        }
    }
    const std::vector<std::string> lines = linesOf(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string without;
        std::string twice;
        std::string renamed;
        for (size_t j = 0; j < lines.size(); ++j) {
            if (j != i) without += lines[j];
            twice += lines[j];
            if (j == i) twice += lines[j];
            renamed += j == i ? std::regex_replace(lines[j], std::regex(R"(<([A-Za-z_]+))"), "<$1x",
                                                   std::regex_constants::format_first_only)
                              : lines[j];
        }
        out.push_back(
            {file + ": line " + std::to_string(i + 1) + " removed", Edit{file, "", without}});
        if (lines[i].find("type=") != std::string::npos)
            out.push_back(
                {file + ": line " + std::to_string(i + 1) + " twice", Edit{file, "", twice}});
        if (renamed != text && lines[i].find("</") == std::string::npos)
            out.push_back(
                {file + ": line " + std::to_string(i + 1) + " renamed", Edit{file, "", renamed}});
    }
}

// The start-up's verdict on the written set, its traces held back.
bool startUpAccepts(const std::string& root) {
    ::setenv("KORT_ROOT", root.c_str(), 1);
    kORTcommon::TraceCapture quiet(9);
    const long result = QZFMAlarmDefineModule::initialize();
    QZFMAlarmDefineModule::cleanup();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    kORTfm::CExtParaHolder::destroy();
    return result == 33000;
}

TEST_F(LintFixture, TheLinterAgreesWithTheStartUpOnEverySingleMistake) {
    std::vector<Mutation> mutations;
    mutationsOf(kMainFile, kBaseMain, mutations);
    mutationsOf(kModuleFile, kBaseModule, mutations);
    ASSERT_GT(mutations.size(), 200u);
    size_t rejected = 0;
    for (const Mutation& mutation : mutations) {
        SCOPED_TRACE(mutation.label);
        writeSet({mutation.edit});
        const bool accepted = startUpAccepts(root());
        alarmdef_lint::DefinitionLinter linter(confDir());
        linter.run();
        EXPECT_EQ(accepted, linter.accepted());
        rejected += accepted ? 0 : 1;
        size_t errors = 0;
        const alarmdef_lint::DiagnosticList diagnostics = linter.takeDiagnostics();
        for (const alarmdef_lint::Diagnostic& d : diagnostics.items()) {
            if (d.severity != alarmdef_lint::Severity::Error) continue;
            ++errors;
            const std::string text = alarmdef_test::readFile(confDir() + "/" + d.file);
            const std::vector<std::string> lines = linesOf(text);
            const bool mainMissing = d.file == kMainFile && text.empty();
            EXPECT_TRUE(mainMissing || (d.line >= 1 && static_cast<size_t>(d.line) <= lines.size()))
                << QZFMDefinitionRuleId(d.rule) << " at " << d.file << ":" << d.line << ": "
                << d.message;
            EXPECT_GE(d.column, 1) << QZFMDefinitionRuleId(d.rule);
            EXPECT_FALSE(d.message.empty()) << QZFMDefinitionRuleId(d.rule);
        }
        if (!accepted) {
            EXPECT_GT(errors, 0u);
        }
    }
    EXPECT_GT(rejected, 50u);  // the generator makes mistakes the library rejects
}

}  // namespace
}  // namespace alarmdef_lint_test
