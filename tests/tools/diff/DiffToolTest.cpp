// `alarmdef diff`: the comparison a reload would make, between two copies of the bundled
// example, in JSON and in text, with the exit codes and the table plans; and with --live, the
// slot history of a process that runs the first copy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "QZFMAlarmDefineModule.h"
#include "os/KortGetenv.h"
#include "support/AlarmDefTest.h"
#include "support/ToolRunner.h"

namespace {

using alarmdef_test::readFile;
using alarmdef_test::replaceInFile;
using alarmdef_test::runTool;
using alarmdef_test::writeFile;
using json = nlohmann::json;
using ::testing::HasSubstr;

// Both roots start as equal copies, so a comparison reports just what a test has edited since.
// Exit code 0 stands for compatible, 1 for a refused change and 2 for a call or an input the tool
// cannot use.
class DiffToolTest : public alarmdef_test::ToolTest {
  protected:
    void SetUp() override {
        ToolTest::SetUp();
        // A skip in the base SetUp() ends only that function, so without this return the copying
        // would go on.
        if (IsSkipped()) return;
        ASSERT_TRUE(copyExample("old"));
        ASSERT_TRUE(copyExample("new"));
    }
    // `more` is put on the command line unquoted, so it can hold several options or none, and a
    // path in it needs its own quotes.
    alarmdef_test::RunResult diff(const std::string& more) {
        return runTool("diff --from '" + root("old") + "' --root '" + root("new") + "' " + more,
                       root("err.log"));
    }
};

TEST_F(DiffToolTest, ACompatibleChangeInJson) {
    ASSERT_TRUE(replaceInFile(mainFile("new"), "title=\"Site\" defaultValue=\"unknown site\"",
                              "title=\"Site\" defaultValue=\"somewhere\""));
    // The searched text starts with the field's tag because length="64" alone also fits other
    // fields, and only the first match is replaced.
    ASSERT_TRUE(replaceInFile(mainFile("new"), "<ackOperator type=\"String\" length=\"64\"",
                              "<ackOperator type=\"String\" length=\"96\""));
    const alarmdef_test::RunResult run = diff("--format json");
    ASSERT_EQ(0, run.exitCode) << run.out;
    const json document = json::parse(run.out);
    const std::vector<std::string> keys{"compatible", "added",   "removed",
                                        "changed",    "reasons", "hash"};
    std::vector<std::string> present;
    for (auto it = document.begin(); it != document.end(); ++it) present.push_back(it.key());
    // The order of the members is left open, but a missing or an extra one fails.
    EXPECT_THAT(present, ::testing::UnorderedElementsAreArray(keys));
    EXPECT_TRUE(document["compatible"].get<bool>());
    EXPECT_EQ(json::array(), document["added"]);
    EXPECT_EQ(json::array(), document["reasons"]);
    // The single edit of ackOperator's length counts as two differences, length and dbLength. JSON
    // arrays compare in order, so ackOperator has to come before siteName.
    EXPECT_EQ(json::parse(R"([{"field":"ackOperator","what":["length","dbLength"]},
                               {"field":"siteName","what":["defaultValue"]}])"),
              document["changed"]);
    EXPECT_NE(document["hash"]["from"], document["hash"]["to"]);
    EXPECT_EQ(16u, document["hash"]["from"].get<std::string>().size());
}

TEST_F(DiffToolTest, AnIncompatibleChangeNamesItsReasons) {
    ASSERT_TRUE(replaceInFile(mainFile("new"), "dbName=\"SITENAME\"", "dbName=\"SITE\""));
    const alarmdef_test::RunResult run = diff("--format json");
    EXPECT_EQ(1, run.exitCode);
    const json document = json::parse(run.out);
    EXPECT_FALSE(document["compatible"].get<bool>());
    EXPECT_EQ(json::parse(R"([{"file":"dornsvc_alarm_define.xml","line":null,"field":"siteName",
                               "message":"dbName changes from SITENAME to SITE"}])"),
              document["reasons"]);

    // With no --format the report is text, and the same refusal becomes one line that joins file,
    // field and message with colons.
    const alarmdef_test::RunResult text = diff("");
    EXPECT_EQ(1, text.exitCode);
    EXPECT_THAT(text.out, HasSubstr("compatible: no\n"));
    EXPECT_THAT(text.out, HasSubstr("refused: dornsvc_alarm_define.xml: siteName: dbName changes "
                                    "from SITENAME to SITE\n"));
}

TEST_F(DiffToolTest, TheTextListsTheColumnChangesTablePlanWould) {
    ASSERT_TRUE(replaceInFile(mainFile("new"),
                              "<siteName type=\"StrExt\" group=\"0\" index=\"0\" length=\"64\"",
                              "<siteName type=\"StrExt\" group=\"0\" index=\"0\" length=\"96\""));
    const alarmdef_test::RunResult run = diff("--format text");
    ASSERT_EQ(0, run.exitCode) << run.out;
    EXPECT_THAT(run.out, HasSubstr("changed: siteName (length, dbLength)\n"));
    // Widening SITENAME affects both tables, and the report has to contain each plan exactly as
    // `table plan` prints it. The newline in front makes sure that the plan begins on a line of
    // its own.
    for (const char* table : {"tbl_alm_log", "tbl_event_log"}) {
        const alarmdef_test::RunResult plan =
            runTool(std::string("table plan ") + table + " --from '" + root("old") + "' --root '" +
                        root("new") + "'",
                    root("err.log"));
        ASSERT_EQ(0, plan.exitCode);
        EXPECT_THAT(plan.out, HasSubstr("alter column SITENAME varchar ( 96 )"));
        EXPECT_THAT(run.out, HasSubstr("\n" + plan.out)) << table;
    }
}

TEST_F(DiffToolTest, AnInvalidSetAndUsageErrors) {
    // The tag is never closed, so the file is no longer well-formed XML. That still yields a JSON
    // report with a reason and exit code 1, unlike the usage errors below.
    ASSERT_TRUE(replaceInFile(mainFile("new"), "<AlarmFieldDef>", "<AlarmFieldDef><broken>"));
    const alarmdef_test::RunResult invalid = diff("--format json");
    EXPECT_EQ(1, invalid.exitCode);
    const json document = json::parse(invalid.out);
    EXPECT_FALSE(document["compatible"].get<bool>());
    // This has to stop the test, because reading element 0 of an empty constant array is
    // undefined.
    ASSERT_FALSE(document["reasons"].empty());
    EXPECT_EQ("dornsvc_alarm_define.xml", document["reasons"][0]["file"]);

    // The call lacks --from; the next one names an unknown format.
    EXPECT_EQ(2, runTool("diff --root '" + root("new") + "'", root("err.log")).exitCode);
    EXPECT_EQ(2, diff("--format yaml").exitCode);
}

// Every occurrence of `from` in `file` replaced with `to`.
void replaceAll(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = readFile(file);
    // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
    // again. With an empty `to` it goes on at the same place: removing "a" from "aab" gives "ab",
    // then "b". `from` must not be empty, or the loop would never end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    writeFile(file, text);
}

const char* const kSiteField =
    "<siteName type=\"StrExt\" group=\"0\" index=\"0\" length=\"64\" dbName=\"SITENAME\" "
    "title=\"Site\" defaultValue=\"unknown site\" isDBnullAllowed=\"true\" "
    "isPersistent=\"true\"/>";

// A process started on "old" takes a reload that removes siteName, and writes its slot
// history; "new" is "old" as reloaded, with another field in siteName's slot.
class DiffLiveTest : public DiffToolTest {
  protected:
    void SetUp() override {
        DiffToolTest::SetUp();
        if (IsSkipped()) return;
        alarmdef_test::resetProcessState();
        kORTCommonUtils::kORTsetenv("KORT_ROOT", root("old"));
        ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
        // The XML comment marks the place of the removed definition, so that another field can be
        // put there in "new" further down.
        ASSERT_TRUE(replaceInFile(mainFile("old"), kSiteField, "<!-- slot -->"));
        // The lists that name the field have to lose it too, or they would refer to a field that
        // is no longer defined.
        replaceAll(mainFile("old"), "<siteName/>", "");
        QZFMReloadReport report;
        ASSERT_EQ(33000, QZFMAlarmDefineModule::reload(&report));
        // Proves that the reload removed siteName and nothing else, which the slot history in
        // these tests depends on.
        ASSERT_EQ(std::vector<std::string>{"siteName"}, report.removed);
        // Has to be read before the reset below, which clears the state of the running module; the
        // string outlives it.
        m_history = QZFMAlarmDefineModule::liveSlotHistory();
        alarmdef_test::resetProcessState();

        // "new" is removed first because cp would otherwise put the copy inside it. The copy comes
        // after the edits of "old", so that both lack siteName and share the marker.
        ASSERT_EQ(0, std::system(("rm -r '" + root("new") + "' && cp -r '" + root("old") + "' '" +
                                  root("new") + "'")
                                     .c_str()));
        // placeName takes group 0 index 0, the very slot that siteName held.
        ASSERT_TRUE(replaceInFile(mainFile("new"), "<!-- slot -->",
                                  "<placeName type=\"StrExt\" group=\"0\" index=\"0\" "
                                  "length=\"64\" dbName=\"PLACENAME\" isDBnullAllowed=\"true\"/>"));
    }
    // The document goes to one fixed path, which the error messages checked below repeat.
    alarmdef_test::RunResult diffLive(const std::string& document, const std::string& more = "") {
        writeFile(root("live.json"), document);
        return diff("--live '" + root("live.json") + "' " + more);
    }
    std::string errors() const { return readFile(root("err.log")); }

    std::string m_history;
};

TEST_F(DiffLiveTest, ARefilledSlotIsCompatibleOnlyWithoutTheHistory) {
    // Without the history the tool sees only two sets of definitions, in which placeName is simply
    // a new field in a free slot.
    const alarmdef_test::RunResult plain = diff("--format json");
    EXPECT_EQ(0, plain.exitCode) << plain.out;
    EXPECT_TRUE(json::parse(plain.out)["compatible"].get<bool>());

    const alarmdef_test::RunResult live = diffLive(m_history, "--format json");
    EXPECT_EQ(1, live.exitCode) << live.out << errors();
    const json document = json::parse(live.out);
    EXPECT_FALSE(document["compatible"].get<bool>());
    ASSERT_EQ(1u, document["reasons"].size());
    EXPECT_EQ("placeName", document["reasons"][0]["field"]);
    EXPECT_THAT(document["reasons"][0]["message"].get<std::string>(),
                HasSubstr("StrExt slot group 0 index 0 was held by the field siteName"));
    // A refused field is still listed as added.
    EXPECT_EQ(json::parse(R"([{"field":"placeName"}])"), document["added"]);

    // The field itself may come back to its slot, the history says so too.
    ASSERT_TRUE(replaceInFile(mainFile("new"), "<placeName ", "<siteName "));
    ASSERT_TRUE(replaceInFile(mainFile("new"), "dbName=\"PLACENAME\"", "dbName=\"SITENAME\""));
    EXPECT_EQ(0, diffLive(m_history).exitCode) << errors();
}

TEST_F(DiffLiveTest, AHistoryThatCannotBeUsedIsAnErrorNotAVerdict) {
    // The genuine history is the starting point of the edited cases, so each of them is wrong in
    // one respect only.
    const json written = json::parse(m_history);
    ASSERT_EQ("alarmdef-slot-history", written["format"]);
    struct Unusable {
        const char* what;
        std::function<std::string()> document;
        const char* error;
    };
    // The returned function holds its own copies of the edit and the document, because it runs
    // after this call has ended and must not change what the other cases start from.
    auto edited = [&written](const std::function<void(json&)>& edit) {
        return [edit, written] {
            json document = written;
            edit(document);
            return document.dump();
        };
    };
    const std::vector<Unusable> cases = {
        {"not JSON", [] { return std::string("{\"format\": "); }, "malformed: not JSON"},
        {"a number no JSON number holds",
         [this] {
             // Changed as text, since 9e9999 is beyond the range of a double and a json value
             // could not carry it. The library reports this as out of range rather than as a
             // syntax error, yet the tool has to give the same message.
             std::string document = m_history;
             const std::string version = "\"version\": 1";
             return document.replace(document.find(version), version.size(), "\"version\": 9e9999");
         },
         "malformed: not JSON"},
        {"another document", [] { return std::string(R"({"format": "sarif"})"); },
         "is not a live slot history"},
        {"another version", edited([](json& d) { d["version"] = 2; }), "version 2 is not known"},
        {"a member missing", edited([](json& d) { d.erase("groups"); }),
         "the document has no \"groups\""},
        {"a group size of the wrong kind",
         edited([](json& d) { d["groups"]["StrExt"][0] = "two"; }),
         "groups.StrExt[0] is not a whole number"},
        {"a field's slot out of range", edited([](json& d) { d["slots"][0]["index"] = -1; }),
         "slots[0].index is -1, outside 0 to"},
        {"a slot held by a field it does not list",
         edited([](json& d) { d["slots"][0]["field"] = "nobody"; }),
         "names the field nobody, which \"fields\" does not hold"},
        {"the history of other definitions",
         edited([](json& d) { d["liveContentHash"] = "0123456789abcdef"; }),
         "is of other definitions (content hash 0123456789abcdef)"},
        {"a field as the definitions do not define it", edited([](json& d) {
             // The document stays well-formed and complete; only the column name of severity
             // differs from the definitions in "old".
             for (json& field : d["fields"])
                 if (field["field"] == "severity") field["dbName"] = "SEV";
         }),
         "does not fit the earlier definitions: it does not hold the field severity"},
    };
    for (const Unusable& c : cases) {
        SCOPED_TRACE(c.what);
        const alarmdef_test::RunResult run = diffLive(c.document());
        // The code must be 2, as 1 would read as a verdict that the definitions are incompatible.
        EXPECT_EQ(2, run.exitCode);
        EXPECT_EQ("", run.out);  // nothing compared
        EXPECT_THAT(errors(), HasSubstr("alarmdef diff: --live " + root("live.json") + ": "));
        EXPECT_THAT(errors(), HasSubstr(c.error));
    }
    // Calls diff() directly, because diffLive() would create the file that has to be missing here.
    const alarmdef_test::RunResult missing = diff("--live '" + root("none.json") + "'");
    EXPECT_EQ(2, missing.exitCode);
    EXPECT_THAT(errors(), HasSubstr("cannot read --live " + root("none.json") + ": No such file"));
}

}  // namespace
