// `alarmdef check` reads the files on a second thread while the library starts. These cases
// run in the ThreadSanitizer build as well (suite name ending in Concurrency): a clean set,
// and a set with a file the loader refuses, whose trace both threads cause and which must
// reach the trace file exactly as often as the library traced it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lint/InParts.h"
#include "support/LintFixture.h"

namespace alarmdef_lint_test {
namespace {

class CheckConcurrency : public LintFixture {
  protected:
    void SetUp() override {
        LintFixture::SetUp();
        ::unsetenv("KORT_TRACE_FILE");
    }

    static size_t occurrences(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

TEST_F(CheckConcurrency, TheBundledExampleGivesTheSameReportEveryTime) {
    const std::string example = std::string(ALARMDEF_SOURCE_DIR) + "/examples/kort_root";
    const alarmdef_test::RunResult first =
        alarmdef_test::runTool("check --format json --root '" + example + "'", errFile());
    ASSERT_EQ(0, first.exitCode) << first.out;
    for (int run = 0; run < 3; ++run) {
        const alarmdef_test::RunResult again =
            alarmdef_test::runTool("check --format json --root '" + example + "'", errFile());
        EXPECT_EQ(first.out, again.out);
        EXPECT_EQ("", alarmdef_test::readFile(errFile()));
    }
}

TEST_F(CheckConcurrency, ARefusedFileIsReportedAndTracedOnceAsTheLibraryTracesIt) {
    writeSet({X(R"(encoding="UTF-8")", R"(encoding="NO-SUCH-ENCODING")")});
    const std::string traceFile = m_tmp.path() + "/trace.log";
    const alarmdef_test::RunResult result = check("--format json --trace-file '" + traceFile + "'");
    EXPECT_EQ(1, result.exitCode);
    const nlohmann::json document = nlohmann::json::parse(result.out);
    const std::vector<nlohmann::json> found = findings(document);
    ASSERT_EQ(1u, found.size()) << document.dump(2);
    EXPECT_EQ("unreadable-file", found[0]["rule"]);
    EXPECT_THAT(found[0]["message"].get<std::string>(), ::testing::HasSubstr("NO-SUCH-ENCODING"));
    EXPECT_EQ("", alarmdef_test::readFile(errFile()));
    EXPECT_EQ(1u, occurrences(alarmdef_test::readFile(traceFile), "NO-SUCH-ENCODING"));

    // The main file is refused too: the library stops at the module file and never reads it,
    // so its refusal is the linter's alone and reaches no trace.
    writeSet({X(R"(encoding="UTF-8")", R"(encoding="NO-SUCH-ENCODING")"),
              M(R"(encoding="UTF-8")", R"(encoding="ALSO-NO-ENCODING")")});
    std::remove(traceFile.c_str());
    const alarmdef_test::RunResult both = check("--format json --trace-file '" + traceFile + "'");
    EXPECT_EQ(2u, findings(nlohmann::json::parse(both.out)).size()) << both.out;
    EXPECT_EQ(0u, occurrences(alarmdef_test::readFile(traceFile), "ALSO-NO-ENCODING"));
}

// A main file large enough that its fields are read and checked in parts side by side on
// threads of their own: the findings of every part are there, in file order, each at its own
// place (a field in element form among them), also a note that names the place of its cause
// (found while the other parts are checked).
TEST_F(CheckConcurrency, ALargeFilesFindingsAreThoseOfEveryPartEachAtItsPlace) {
    const int kFields = 13000;
    const size_t parts = alarmdef_lint::partsFor(kFields);
    ASSERT_GT(parts, 2u);
    // At both ends of every part; 7000 in element form.
    std::vector<int> misspelt;
    for (size_t part = 0; part < parts; ++part) {
        misspelt.push_back(static_cast<int>(alarmdef_lint::partBegin(kFields, parts, part)));
        misspelt.push_back(static_cast<int>(alarmdef_lint::partBegin(kFields, parts, part + 1)) -
                           1);
    }
    misspelt.push_back(7000);
    std::sort(misspelt.begin(), misspelt.end());
    const int kElementForm = 7000;
    const int kUnknownType = 6000;
    // The name of a field of the first part again, in the last: the repeat is refused, so its
    // misspelling is not checked (names are indexed beside the reading of the parts).
    const int kRepeat = 11000;
    std::string fields;
    for (int i = 0; i < kFields; ++i) {
        const std::string name = "f" + std::to_string(i == kRepeat ? 100 : i);
        const std::string dbName = "F" + std::to_string(i);
        const bool isMisspelt = std::count(misspelt.begin(), misspelt.end(), i) > 0 || i == kRepeat;
        if (i == kElementForm) {
            fields += "    <" + name + "><type>String</type><length>8</length><dbName>" + dbName +
                      "</dbName><titel>t</titel></" + name + ">\n";
            continue;
        }
        fields += "    <" + name +
                  (i == kUnknownType ? " type=\"Strng\" defaultValue=\"x\"" : " type=\"String\"") +
                  " length=\"8\" dbName=\"" + dbName + "\"" + (isMisspelt ? " titel=\"t\"" : "") +
                  "/>\n";
    }
    writeSet({M("  </FieldDefine>", fields + "  </FieldDefine>")});
    int exitCode = 0;
    const nlohmann::json document = checkJson("", &exitCode);
    EXPECT_EQ(1, exitCode);  // the unknown type, the repeat
    const std::vector<nlohmann::json> found = findings(document);
    std::vector<nlohmann::json> unknown;
    const nlohmann::json* note = nullptr;
    for (const nlohmann::json& d : found) {
        if (d["rule"] == "unknown-attribute") unknown.push_back(d);
        if (d["rule"] == "default-ignored") note = &d;
    }
    ASSERT_EQ(misspelt.size(), unknown.size()) << document.dump(2);
    for (size_t k = 0; k < misspelt.size(); ++k) {
        const std::string field = "f" + std::to_string(misspelt[k]);
        const Position at = misspelt[k] == kElementForm
                                ? positionOf(kMainFile, "<titel>", "<" + field + ">")
                                : positionOf(kMainFile, "titel", "<" + field + " ");
        EXPECT_EQ(field, unknown[k]["field"]);
        EXPECT_EQ(at.line, unknown[k]["line"]);
        EXPECT_EQ(at.column, unknown[k]["column"]);
    }
    ASSERT_NE(nullptr, note) << document.dump(2);
    const std::string field = "<f" + std::to_string(kUnknownType) + " ";
    EXPECT_EQ(positionOf(kMainFile, "defaultValue", field).line, (*note)["line"]);
    EXPECT_THAT((*note)["hint"].get<std::string>(),
                ::testing::HasSubstr(
                    ":" + std::to_string(positionOf(kMainFile, "type", field).line) + ":"));
}

}  // namespace
}  // namespace alarmdef_lint_test
