// `alarmdef check` as a whole: the bundled example is clean, the text form is the one editors
// and CI parse, the exit codes (usage errors, --strict), and where the library's traces go.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <unistd.h>

#include <map>
#include <regex>
#include <string>

#include "support/LintFixture.h"

namespace alarmdef_lint_test {
namespace {

using ::testing::HasSubstr;

// Each case runs the check command on a set of definition files and compares its exit code,
// standard output and captured standard error with what the planted mistake should give. Most
// cases first write a set with writeSet, then call check() for the raw result or checkJson() with
// findings() for the parsed diagnostics; a call to runTool is used where the root must differ or
// be left out. Expected places come either from positionOf, which looks up a piece of text in a
// file of the set, or from a column worked out by hand. The order matters within a case: the set
// must be on disk before the command runs, and errFile() is read after the run it belongs to.
class CheckOutputToolTest : public LintFixture {
  protected:
    void SetUp() override {
        // GoogleTest calls only this override, so the base set-up has to be called by hand or the
        // cases would lack what LintFixture prepares.
        LintFixture::SetUp();
        ::unsetenv("KORT_TRACE_FILE");  // traces would go there instead of standard error
    }
};

TEST_F(CheckOutputToolTest, TheBundledExampleIsClean) {
    const std::string example = std::string(ALARMDEF_SOURCE_DIR) + "/examples/kort_root";
    const alarmdef_test::RunResult json =
        alarmdef_test::runTool("check --format json --notes --root '" + example + "'", errFile());
    EXPECT_EQ(0, json.exitCode) << json.out;
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_TRUE(document["accepted"]);
    // An empty array is expected, so the member must be present even when there is nothing to
    // report. With --notes given, not even a note may turn up.
    EXPECT_EQ(nlohmann::json::array(), document["diagnostics"]) << document.dump(2);

    const alarmdef_test::RunResult text =
        alarmdef_test::runTool("check --root '" + example + "'", errFile());
    EXPECT_EQ(0, text.exitCode);
    // Offset 0 means that no finding is printed before the summary; a later offset or npos fails.
    EXPECT_EQ(0u, text.out.find("fields: ")) << text.out;
    EXPECT_EQ("", alarmdef_test::readFile(errFile()));
}

TEST_F(CheckOutputToolTest, TextFindingsAreLocatedLinesWithAHint) {
    writeSet({M(R"(length="255" dbName="ALM_LOCATION")", R"(lenght="255" dbName="ALM_LOCATION")")});
    const alarmdef_test::RunResult result = check();
    EXPECT_EQ(1, result.exitCode) << result.out;  // the text column of length 0 is an error
    // The groups are: 1 the start of a line, 2 the file, 3 the line, 4 the column, 5 the severity
    // and 6 the rule. The file part takes no blanks, and the hint must be on the very next line,
    // indented by four spaces.
    const std::regex finding(
        R"((^|\n)(\S+):(\d+):(\d+): (error|warning): [^\n]+ \[([a-z-]+)\]\n    hint: [^\n]+\n)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(result.out, match, finding)) << result.out;
    // The text form gives the whole path, whereas the file member of the JSON form is the bare
    // file name.
    EXPECT_EQ(confDir() + "/" + kMainFile, match[2].str());
    // One mistake, one finding: the missing length, at the attribute that was to give it.
    EXPECT_THAT(result.out, HasSubstr(":9:29: error: the field has no length: 'lenght' is no "
                                      "attribute the library reads"));
    EXPECT_THAT(result.out, HasSubstr("[text-length-unstorable]\n    hint: did you mean "
                                      "'length'?\n"));
    // The library accepts this set, yet the exit code above is 1: the code follows the errors
    // found, not the library's verdict. The count of 0 warnings shows that the misspelling is not
    // reported a second time as an unknown attribute.
    EXPECT_THAT(result.out, HasSubstr("\nerrors: 1, warnings: 0\nresult: 33000 (definitions "
                                      "accepted)\n"));
}

TEST_F(CheckOutputToolTest, StrictCountsWarningsAsErrors) {
    writeSet({M(R"(isDBIndex="true")", R"(isDBIndex="yes")")});
    // Starts at -1, an exit code no expectation here accepts, so a run that leaves it unset fails.
    int plain = -1;
    const nlohmann::json document = checkJson("", &plain);
    // Just one finding, a warning, so the change from exit code 0 to 1 under --strict can come
    // from nothing else.
    ASSERT_EQ(1u, findings(document).size()) << document.dump(2);
    EXPECT_EQ("flag-value", findings(document)[0]["rule"]);
    EXPECT_EQ(0, plain);
    int strict = -1;
    checkJson("--strict", &strict);
    EXPECT_EQ(1, strict);
}

TEST_F(CheckOutputToolTest, UsageErrorsExitTwo) {
    writeSet({});
    const char* saved = std::getenv("KORT_ROOT");
    // The value is copied before unsetenv, as the pointer from getenv need not stay valid once the
    // environment changes.
    const std::string savedRoot = saved != nullptr ? saved : "";
    ::unsetenv("KORT_ROOT");
    // Neither --root nor KORT_ROOT names a root here, and the message must point to the option.
    // EXPECT rather than ASSERT lets the case go on to restore the variable after a failure.
    EXPECT_EQ(2, alarmdef_test::runTool("check", errFile()).exitCode);
    EXPECT_THAT(alarmdef_test::readFile(errFile()), HasSubstr("--root"));
    // Restored only if it was set before: an unset variable must not become an empty one for the
    // cases that follow.
    if (saved != nullptr) ::setenv("KORT_ROOT", savedRoot.c_str(), 1);
    EXPECT_EQ(2, check("--format xml").exitCode);
}

TEST_F(CheckOutputToolTest, TracesOnlyWhenAskedForAndTheTraceFileGetsTheStartUp) {
    writeSet({});
    // The output without traces is the baseline: both traced runs below must print exactly the
    // same on standard output.
    const alarmdef_test::RunResult quiet = check();
    EXPECT_EQ(0, quiet.exitCode) << quiet.out;
    EXPECT_EQ("", alarmdef_test::readFile(errFile()));

    const std::string traceFile = m_tmp.path() + "/trace.log";
    const alarmdef_test::RunResult traced = check("--trace-file '" + traceFile + "'");
    EXPECT_EQ(quiet.out, traced.out);
    // With a trace file given, the traces go there and standard error stays empty.
    EXPECT_EQ("", alarmdef_test::readFile(errFile()));
    const std::string traces = alarmdef_test::readFile(traceFile);
    EXPECT_THAT(traces, HasSubstr(" 3 16 getQZFMAlarmFieldPropManagerMsg file name: "));
    EXPECT_THAT(traces, HasSubstr(" 5 16 QZFMAlarmFieldPropManagerXMLFactory init successful\n"));
    // Entries with ' 2 16 ' are left out of the trace file in this run; the -v run below brings
    // them, on standard error.
    EXPECT_THAT(traces, ::testing::Not(HasSubstr(" 2 16 ")));

    const alarmdef_test::RunResult verbose = check("-v");
    EXPECT_EQ(quiet.out, verbose.out);
    EXPECT_THAT(alarmdef_test::readFile(errFile()), HasSubstr(" 2 16 "));
}

TEST_F(CheckOutputToolTest, JsonHasExactlyTheDocumentedMembers) {
    writeSet({M(R"(isDBIndex="true")", R"(isDBIndex="yes")")});
    const alarmdef_test::RunResult result = check("--format json --notes");
    // ordered_json keeps the members in the order they were written, so the comparisons below
    // check the order too. Plain nlohmann::json would sort them by name.
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(result.out);
    std::vector<std::string> members;
    for (const auto& item : document.items()) members.push_back(item.key());
    // The outer parentheses keep the preprocessor from taking the commas in the braces as
    // separators of macro arguments.
    EXPECT_EQ((std::vector<std::string>{"result", "accepted", "diagnostics", "summary"}), members);
    EXPECT_EQ(33000, document["result"]);
    ASSERT_EQ(1u, document["diagnostics"].size());
    std::vector<std::string> diagnosticMembers;
    for (const auto& item : document["diagnostics"][0].items())
        diagnosticMembers.push_back(item.key());
    EXPECT_EQ((std::vector<std::string>{"severity", "rule", "file", "line", "column", "field",
                                        "message", "hint"}),
              diagnosticMembers);
    const nlohmann::ordered_json& summary = document["summary"];
    EXPECT_EQ(0, summary["errors"]);
    EXPECT_EQ(1, summary["warnings"]);
    EXPECT_EQ(6, summary["fields"]);
    EXPECT_EQ(nlohmann::ordered_json::array({kModuleFile}), summary["moduleFiles"]);
    EXPECT_EQ(nlohmann::ordered_json::array({1, 0, 1}), summary["intExtGroups"]);
    EXPECT_EQ(255, summary["almLocInfoLimit"]);
}

TEST_F(CheckOutputToolTest, SarifLocatesEachResultOnItsFile) {
    // One mistake in the main file and one in a module file, so that the results have to name
    // different files.
    writeSet({M(R"(isDBIndex="true")", R"(isDBIndex="yes")"),
              X(R"(<cellId type="IntExt")", R"(<cellId type="Int")")});
    const alarmdef_test::RunResult result = check("--format sarif");
    EXPECT_EQ(1, result.exitCode);
    const nlohmann::json sarif = nlohmann::json::parse(result.out);
    EXPECT_EQ("2.1.0", sarif["version"]);
    ASSERT_EQ(1u, sarif["runs"].size());
    const nlohmann::json& run = sarif["runs"][0];
    const nlohmann::json& rules = run["tool"]["driver"]["rules"];
    // The final slash matters: when a relative URI is resolved, the part of the base after its
    // last slash is dropped, which would lose the conf directory.
    EXPECT_EQ("file://" + confDir() + "/", run["originalUriBaseIds"]["DEFINITIONS"]["uri"]);
    ASSERT_EQ(2u, run["results"].size()) << run.dump(2);
    const std::vector<std::pair<const char*, const char*>> expected = {{"flag-value", "warning"},
                                                                       {"unknown-type", "error"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        const nlohmann::json& r = run["results"][i];
        EXPECT_EQ(expected[i].first, r["ruleId"]);
        EXPECT_EQ(expected[i].second, r["level"]);
        // A result names its rule twice, by id and by index into the driver's rules, and both must
        // agree. at() throws on an index past the end, which fails the case.
        EXPECT_EQ(r["ruleId"], rules.at(r["ruleIndex"].get<size_t>())["id"]);
        EXPECT_FALSE(r["message"]["text"].get<std::string>().empty());
        const nlohmann::json& location = r["locations"][0]["physicalLocation"];
        EXPECT_EQ("DEFINITIONS", location["artifactLocation"]["uriBaseId"]);
        const std::string file = location["artifactLocation"]["uri"];
        // Result 0 is the flag in the main file, result 1 the type in the module file. The closing
        // quote in the search text keeps it from matching type="Integer" or type="IntExt".
        const Position at = positionOf(file, i == 0 ? "isDBIndex" : "type=\"Int\"");
        EXPECT_EQ(at.line, location["region"]["startLine"]);
        EXPECT_EQ(at.column, location["region"]["startColumn"]);
    }
    // The loop takes the file name from the result itself, so the file of the first result is
    // pinned here.
    EXPECT_EQ(kMainFile,
              run["results"][0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"]);
}

// GB18030 bytes of U+672A U+77E5 (two characters) before the mistake on the same line.
TEST_F(CheckOutputToolTest, ColumnsOfAConvertedFileCountCharacters) {
    // Four bytes but two characters, so a column counted in bytes would come out 2 too high.
    const std::string gbText = "\xCE\xB4\xD6\xAA";
    const std::string module =
        "<?xml version=\"1.0\" encoding=\"GB18030\"?>\n<AlarmFieldDef>\n  <FieldDefine>\n"
        "    <cellId type=\"IntExt\" group=\"2\" index=\"0\" title=\"" +
        gbText +
        "\" isPersistant=\"true\" length=\"4\" dbName=\"CELL_ID\"/>\n"
        "    <cellName type=\"StrExt\" group=\"2\" index=\"0\" length=\"32\" "
        "dbName=\"CELL_NAME\"/>\n"
        "  </FieldDefine>\n</AlarmFieldDef>\n";
    writeSet({X("", module)});
    const nlohmann::json document = checkJson();
    EXPECT_TRUE(document["accepted"]);
    const std::vector<nlohmann::json> found = findings(document);
    ASSERT_FALSE(found.empty()) << document.dump(2);
    EXPECT_EQ("unknown-attribute", found[0]["rule"]);
    EXPECT_EQ(kModuleFile, found[0]["file"]);
    const std::string line = "    <cellId type=\"IntExt\" group=\"2\" index=\"0\" title=\"";
    EXPECT_EQ(4, found[0]["line"]);
    // The text up to the title's opening quote is 53 characters; 2 characters of title and 2 for
    // the quote and blank make 57, so isPersistant starts at column 58. Counting the GB18030 bytes
    // would give 60.
    EXPECT_EQ(static_cast<int>(line.size()) + 2 + 2 + 1, found[0]["column"]);  // 2 characters, '" '
}

TEST_F(CheckOutputToolTest, PrivateUseCharactersShowAnEncodingThatDoesNotFit) {
    // GB18030 maps the bytes AA A1 to a private use character, so the conversion succeeds and the
    // file stays readable; hence a warning and not an unreadable-file error.
    const std::string module =
        "<?xml version=\"1.0\" encoding=\"GB18030\"?>\n<AlarmFieldDef>\n  <FieldDefine>\n"
        "    <cellId type=\"IntExt\" group=\"2\" index=\"0\" length=\"4\" title=\"\xAA\xA1\"/>\n"
        "  </FieldDefine>\n</AlarmFieldDef>\n";
    writeSet({X("", module)});
    const std::vector<nlohmann::json> found = findings(checkJson());
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ("private-use-characters", found[0]["rule"]);
    EXPECT_EQ("warning", found[0]["severity"]);
    EXPECT_EQ(4, found[0]["line"]);
    // 64 characters stand before it on the line, so the finding points into the value and not at
    // the attribute's name.
    EXPECT_EQ(65, found[0]["column"]);  // the character inside title="..."
}

// A module file whose name has a blank, '#' and CJK characters is one valid URI reference.
TEST_F(CheckOutputToolTest, SarifFileUrisArePercentEncoded) {
    const std::string name = "my radio#1 \xE6\x97\xA0\xE7\xBA\xBF_alarm_define_ext.xml";
    // The mistake goes into a copy of kBaseModule. 13 is the length of type="IntExt"; if that text
    // left kBaseModule, find would give npos and replace would throw.
    writeSet({X("", ""), Edit{name, "",
                              std::string(kBaseModule)
                                  .replace(std::string(kBaseModule).find("type=\"IntExt\""), 13,
                                           "type=\"Int\"")}});
    const nlohmann::json sarif = nlohmann::json::parse(check("--format sarif").out);
    const nlohmann::json& results = sarif["runs"][0]["results"];
    ASSERT_EQ(1u, results.size()) << sarif.dump(2);
    // Each UTF-8 byte outside the unreserved characters is escaped by itself, so the two CJK
    // characters become six escapes. A bare '#' would start a fragment and cut the file name
    // short.
    EXPECT_EQ("my%20radio%231%20%E6%97%A0%E7%BA%BF_alarm_define_ext.xml",
              results[0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"]);
}

// A missing main file is named in no SARIF artifact: the result stands at the directory, or
// nowhere when the directory is missing too. The hint says what to put where.
TEST_F(CheckOutputToolTest, AMissingMainFileIsNoArtifactAndItsHintSaysWhatToGive) {
    writeSet({M("", "")});
    const nlohmann::json sarif = nlohmann::json::parse(check("--format sarif").out);
    const nlohmann::json& results = sarif["runs"][0]["results"];
    ASSERT_EQ(1u, results.size()) << sarif.dump(2);
    EXPECT_EQ("./", results[0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"]);
    // A directory has no lines, so the location carries no region.
    EXPECT_FALSE(results[0]["locations"][0]["physicalLocation"].contains("region"));
    const std::vector<nlohmann::json> found = findings(checkJson());
    ASSERT_EQ(1u, found.size());
    EXPECT_THAT(found[0]["hint"].get<std::string>(), HasSubstr("put the main file"));

    const std::string nowhere = m_tmp.path() + "/no-such-root";
    // runTool is called directly because --root has to name a directory that was never made.
    const nlohmann::json missingDir = nlohmann::json::parse(
        alarmdef_test::runTool("check --format sarif --root '" + nowhere + "'", errFile()).out);
    const nlohmann::json& result = missingDir["runs"][0]["results"][0];
    EXPECT_FALSE(result.contains("locations")) << result.dump(2);
    EXPECT_THAT(result["message"]["text"].get<std::string>(),
                HasSubstr("does not exist, so there is no main definition file"));
    EXPECT_THAT(result["properties"]["hint"].get<std::string>(), HasSubstr("--root"));
}

// Bytes that are not UTF-8 in a file that declares no encoding: the fix is the declaration.
TEST_F(CheckOutputToolTest, AnUndeclaredEncodingGetsTheDeclarationAsItsFix) {
    // Of the four bytes, CE BB would pass as one UTF-8 character, but D6 C3 cannot: C3 is no
    // continuation byte. So the file fails to decode under the default encoding.
    writeSet({M(R"(<?xml version="1.0" encoding="UTF-8"?>)", R"(<?xml version="1.0"?>)"),
              M(R"(length="255" dbName="ALM_LOCATION")",
                "length=\"255\" title=\"\xCE\xBB\xD6\xC3\" dbName=\"ALM_LOCATION\"")});
    const std::vector<nlohmann::json> declared = findings(checkJson());
    ASSERT_EQ(1u, declared.size());
    EXPECT_EQ("unreadable-file", declared[0]["rule"]);
    EXPECT_THAT(declared[0]["hint"].get<std::string>(),
                HasSubstr("declares no encoding, so it is read as UTF-8: declare the encoding"));
}

// A name of thousands of characters is shortened in the message, and says how long it is.
TEST_F(CheckOutputToolTest, AHugeNameIsShortenedInTheMessage) {
    writeSet({M(R"(dbName="ALM_LOCATION")", "dbName=\"" + std::string(100000, 'L') + "\"")});
    const std::vector<nlohmann::json> found = findings(checkJson());
    ASSERT_EQ(1u, found.size());
    const std::string message = found[0]["message"];
    // The failure text is cut as well, or a regression would print all 100000 characters.
    EXPECT_LT(message.size(), 200u) << message.substr(0, 300);
    EXPECT_THAT(message, HasSubstr("LLL...' (100000 characters)"));
}

// A line break in a value read from an element cannot split a diagnostic of the text output.
TEST_F(CheckOutputToolTest, TextEscapesLineBreaksAndControlCharacters) {
    // The flag is given in element form because an XML parser turns a line break in an attribute
    // value into a blank, so an attribute could not carry one.
    writeSet({M(R"(<alarmId type="Integer" length="4" dbName="ALARM_ID" isDBIndex="true"/>)",
                "<alarmId type=\"Integer\" length=\"4\" dbName=\"ALARM_ID\">"
                "<isDBIndex>ye\ns\x01</isDBIndex></alarmId>")});
    const std::string out = check().out;
    // The line break comes out as a backslash and n, the byte 1 as \x01, so the finding stays on
    // one line with its hint right below.
    EXPECT_THAT(out, HasSubstr("'isDBIndex' is 'ye\\ns\\x01', which is read as false [flag-value]\n"
                               "    hint: "))
        << out;
}

// Columns count characters by default; --columns bytes counts bytes, as vim does.
TEST_F(CheckOutputToolTest, ColumnsInCharactersOrInBytes) {
    writeSet({M(R"(<location type="String" length="255" dbName="ALM_LOCATION"/>)",
                "<location title=\"\xE4\xB8\xAD\xE6\x96\x87\" type=\"String\" length=\"255\" "
                "dbNmae=\"ALM_LOCATION\"/>")});
    const std::vector<nlohmann::json> characters = findings(checkJson());
    const std::vector<nlohmann::json> bytes = findings(checkJson("--columns bytes"));
    ASSERT_FALSE(characters.empty());
    // The unit may change only the column, never which findings there are; equal sizes also let
    // the first entries be compared.
    ASSERT_EQ(characters.size(), bytes.size());
    EXPECT_EQ("unknown-attribute", characters[0]["rule"]);
    EXPECT_EQ(positionOf(kMainFile, "dbNmae").column, characters[0]["column"]);
    EXPECT_EQ(characters[0]["column"].get<int>() + 4, bytes[0]["column"]);  // 2 characters, 6 bytes
    EXPECT_EQ(2, check("--columns words").exitCode);
}

TEST_F(CheckOutputToolTest, ATableEntryInAnotherCaseGetsTheFieldItMeant) {
    // Field names are matched with their letter case, so alarmID is unknown although alarmId is
    // defined.
    writeSet({M("<siteName/></tbl_alm_log>", "<siteName/><alarmID/></tbl_alm_log>")});
    const std::vector<nlohmann::json> found = findings(checkJson());
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ("table-unknown-field", found[0]["rule"]);
    EXPECT_EQ("did you mean 'alarmId'?", found[0]["hint"]);
}

// Entries the library passes over although they look like module files are notes naming why.
TEST_F(CheckOutputToolTest, SkippedModuleFilesAreNotesNamingWhy) {
    writeSet({});
    // symlink does not look at its target, so a link to a file that does not exist can be made.
    ASSERT_EQ(0, ::symlink((confDir() + "/nowhere.xml").c_str(),
                           (confDir() + "/gone_alarm_define_ext.xml").c_str()));
    // A link to itself cannot be resolved: opening it fails with a loop error.
    ASSERT_EQ(0, ::symlink((confDir() + "/loop_alarm_define_ext.xml").c_str(),
                           (confDir() + "/loop_alarm_define_ext.xml").c_str()));
    // The content is a valid module file, so only its name can be the reason it is passed over.
    alarmdef_test::writeFile(confDir() + "/core_ALARM_DEFINE_EXT.xml", kBaseModule);
    const nlohmann::json document = checkJson("--notes");
    EXPECT_TRUE(document["accepted"]);
    // Keyed by file name, so the order in which the directory lists its entries does not matter.
    std::map<std::string, std::string> skipped;
    for (const nlohmann::json& d : document["diagnostics"])
        if (d["rule"] == "module-file-skipped") skipped[d["file"]] = d["message"];
    ASSERT_EQ(3u, skipped.size()) << document.dump(2);
    EXPECT_THAT(skipped["gone_alarm_define_ext.xml"], HasSubstr("target does not exist"));
    EXPECT_THAT(skipped["loop_alarm_define_ext.xml"], HasSubstr("loop"));
    EXPECT_THAT(skipped["core_ALARM_DEFINE_EXT.xml"], HasSubstr("letter case"));
}

}  // namespace
}  // namespace alarmdef_lint_test
