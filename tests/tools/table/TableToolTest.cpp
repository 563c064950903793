// The built `alarmdef table` command on a copy of the bundled example: create, columns,
// update with and without --dry-run after the definitions changed, drop, and its exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "support/AlarmDefTest.h"
#include "support/ToolRunner.h"

namespace {

using json = nlohmann::json;

using alarmdef_test::RunResult;

class TableToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(ALARMDEF_TOOL_PATH).empty()) GTEST_SKIP() << "tool not built";
        const std::string source = std::string(ALARMDEF_SOURCE_DIR) + "/examples/kort_root";
        ASSERT_EQ(0, std::system(("cp -r '" + source + "' '" + m_tmp.path() + "/root'").c_str()));
    }

    // Runs `alarmdef table ARGS` on the temporary root and database; traces go to a file.
    RunResult table(const std::string& args) {
        return alarmdef_test::runTool(
            "table " + args + " --root '" + m_tmp.path() + "/root' --db '" + m_tmp.path() +
            "/fmdb.sqlite' --trace-file '" + m_tmp.path() + "/trace.log'");
    }

    json tableJson(const std::string& args) {
        RunResult result = table(args + " --json");
        EXPECT_EQ(0, result.exitCode) << args << "\n" << result.out;
        return json::parse(result.out, nullptr, false);
    }

    // Edits the main definition file of the temporary root: `from` becomes `to`.
    void edit(const std::string& from, const std::string& to) {
        const std::string file = m_tmp.path() + "/root/common/alarm/conf/dornsvc_alarm_define.xml";
        std::string text = alarmdef_test::readFile(file);
        const std::string::size_type at = text.find(from);
        ASSERT_NE(std::string::npos, at) << from;
        text.replace(at, from.size(), to);
        alarmdef_test::writeFile(file, text);
    }

    static std::vector<std::string> statementTexts(const json& document) {
        std::vector<std::string> texts;
        for (const json& s : document["statements"]) texts.push_back(s["statement"]);
        return texts;
    }

    static const json* column(const json& document, const std::string& name) {
        for (const json& c : document["columns"]) {
            if (c["name"] == name) return &c;
        }
        return nullptr;
    }

    alarmdef_test::TempDir m_tmp;
};

TEST_F(TableToolTest, CreateShowReconcileWithPlanFirst) {
    json created = tableJson("create tbl_alm_log");
    EXPECT_EQ(0, created["result"]);
    ASSERT_FALSE(created["statements"].empty());
    EXPECT_EQ(0u, std::string(created["statements"][0]["statement"]).rfind("CREATE TABLE", 0));

    json shown = tableJson("columns tbl_alm_log");
    const json* logId = column(shown, "LOGID");
    ASSERT_NE(nullptr, logId);
    EXPECT_EQ(false, (*logId)["null"]);
    ASSERT_NE(nullptr, column(shown, "VENDORNAME"));
    EXPECT_EQ(32, (*column(shown, "VENDORNAME"))["size"]);
    bool uniqueLogId = false;
    for (const json& index : shown["indexes"]) {
        uniqueLogId = uniqueLogId || (index["unique"] == true && index["columns"] == json{"LOGID"});
    }
    EXPECT_TRUE(uniqueLogId) << shown.dump();

    // A field dropped from the table and a text extension widened.
    edit("      <param10/>\n", "");
    edit("length=\"32\" dbName=\"VENDORNAME\"", "length=\"96\" dbName=\"VENDORNAME\"");

    json plan = tableJson("update tbl_alm_log --dry-run");
    EXPECT_EQ(0, plan["result"]);
    EXPECT_EQ((std::vector<std::string>{
                  "alter table tbl_alm_log drop column PARAM10",
                  " alter table tbl_alm_log alter column VENDORNAME varchar ( 96 )  NULL"}),
              statementTexts(plan));
    for (const json& s : plan["statements"]) EXPECT_EQ(false, s["executed"]);
    // The plan changed nothing.
    EXPECT_EQ(shown, tableJson("columns tbl_alm_log"));

    json done = tableJson("update tbl_alm_log");
    EXPECT_EQ(statementTexts(plan), statementTexts(done));
    json after = tableJson("columns tbl_alm_log");
    EXPECT_EQ(nullptr, column(after, "PARAM10"));
    EXPECT_EQ(96, (*column(after, "VENDORNAME"))["size"]);
    EXPECT_EQ(shown["indexes"], after["indexes"]);

    EXPECT_TRUE(tableJson("update tbl_alm_log --dry-run")["statements"].empty());
}

TEST_F(TableToolTest, ClientTypeAndGeneratedIndexNames) {
    json created =
        tableJson("create tbl_event_log --client-type sqlserver --generated-index-names");
    EXPECT_EQ(0, created["result"]);
    json shown = tableJson("columns tbl_event_log --client-type 3");
    EXPECT_EQ("nvarchar(32)", (*column(shown, "VENDORNAME"))["type"]);
    // SQL Server reports nvarchar sizes in bytes.
    EXPECT_EQ(128, (*column(shown, "VENDORNAME"))["size"]);
    ASSERT_FALSE(shown["indexes"].empty());
    for (const json& index : shown["indexes"]) {
        EXPECT_EQ(0u, std::string(index["name"]).rfind("ALMI_", 0)) << index.dump();
    }
    EXPECT_TRUE(tableJson("update tbl_event_log --client-type sqlserver")["statements"].empty());
}

TEST_F(TableToolTest, ExitCodes) {
    EXPECT_EQ(2, table("rename tbl_alm_log").exitCode);
    EXPECT_EQ(2, table("create tbl_alm_log --client-type informix").exitCode);
    EXPECT_EQ(2, table("columns 'tbl_alm_log; drop table x'").exitCode);
    EXPECT_EQ(1, table("columns tbl_alm_log").exitCode);
    EXPECT_EQ(1, table("update tbl_alm_log").exitCode);
    EXPECT_EQ(1, table("create tbl_cur_alm").exitCode);
    EXPECT_EQ(0, table("create tbl_cur_alm --any-table").exitCode);
    EXPECT_EQ(1, table("create tbl_cur_alm --any-table").exitCode);
    RunResult dropped = table("drop tbl_cur_alm");
    EXPECT_EQ(0, dropped.exitCode) << dropped.out;
    EXPECT_NE(std::string::npos, dropped.out.find("DROP TABLE \"tbl_cur_alm\""));
    EXPECT_EQ(1, table("drop tbl_cur_alm").exitCode);
}

}  // namespace
