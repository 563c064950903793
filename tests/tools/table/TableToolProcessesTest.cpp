// Eight `alarmdef table update` processes started at once on one filled table, as services
// that start together do: each waits for the table's schema lock, the first reconciles and the
// others find nothing left to do. Every process ends with 0, the table has the reconciled
// schema and keeps every row with every kept value. On both engines (on PostgreSQL in a schema
// of the test's own); the table is filled and read through connections of the test's own.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/AlarmDefTest.h"
#include "support/FmdbTestSupport.h"
#include "support/PostgresTestServer.h"
#include "support/ToolRunner.h"

namespace {

using alarmdef_test::Engine;
using alarmdef_test::Rows;
using alarmdef_test::RunResult;

const int kProcesses = 8;
const int kRows = 300;

class TableToolProcesses : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        if (std::string(ALARMDEF_TOOL_PATH).empty()) GTEST_SKIP() << "tool not built";
        if (GetParam() == Engine::kSqlite) {
            m_database = m_tmp.path() + "/fmdb.sqlite";
        } else {
            ALARMDEF_REQUIRE_POSTGRES(uri);
            m_schema = std::make_unique<alarmdef_test::PostgresTestSchema>(uri);
            m_database = m_schema->uri();
        }
        const std::string source = std::string(ALARMDEF_SOURCE_DIR) + "/examples/kort_root";
        for (const char* copy : {"/before", "/after"}) {
            ASSERT_EQ(
                0, std::system(("cp -r '" + source + "' '" + m_tmp.path() + copy + "'").c_str()));
        }
    }

    RunResult table(const std::string& args, const std::string& root, int process = 0) {
        const std::string traces = m_tmp.path() + "/trace" + std::to_string(process) + ".log";
        return alarmdef_test::runTool("table " + args + " tbl_alm_log --root '" + m_tmp.path() +
                                          root + "' --db '" + m_database + "' --trace-file '" +
                                          traces + "'",
                                      m_tmp.path() + "/err" + std::to_string(process) + ".log");
    }

    // The changed definitions: a text extension added to the log table, PARAM10 no longer
    // stored there, VENDORNAME widened (a column change: SQLite rebuilds the table for it).
    void changeDefinitions() {
        const std::string file = m_tmp.path() + "/after/common/alarm/conf/dornsvc_alarm_define.xml";
        std::string text = alarmdef_test::readFile(file);
        const std::vector<std::pair<std::string, std::string>> edits = {
            {"<GroupDefine group0=\"3\" group1=\"2\"/>\n    </StrExtParam>",
             "<GroupDefine group0=\"3\" group1=\"3\"/>\n    </StrExtParam>"},
            {"  <FieldDefine>\n",
             "  <FieldDefine>\n    <ticketRef type=\"StrExt\" group=\"1\" index=\"2\" "
             "length=\"40\" "
             "dbName=\"TICKETREF\" isDBnullAllowed=\"true\" isPersistent=\"true\"/>\n"},
            {"      <serviceName/>\n    </tbl_alm_log>",
             "      <serviceName/>\n      <ticketRef/>\n    </tbl_alm_log>"},
            {"      <param10/>\n", ""},
            {"length=\"32\" dbName=\"VENDORNAME\"", "length=\"96\" dbName=\"VENDORNAME\""},
        };
        for (const auto& edit : edits) {
            const std::string::size_type at = text.find(edit.first);
            ASSERT_NE(std::string::npos, at) << edit.first;
            text.replace(at, edit.first.size(), edit.second);
        }
        alarmdef_test::writeFile(file, text);
    }

    void fill() {
        std::string sql = "begin;";
        for (int i = 1; i <= kRows; ++i) {
            const std::string n = std::to_string(i);
            sql +=
                "insert into tbl_alm_log (LOGID, LISTID, ALARMID, EVENTSUBTYPE, SEVERITY, MODN, "
                "NEDN, NETYPE, AGENTSN, FUNCTIONTYPE, OCCURUTCTIME, CLEARSTATUS, ACKSTATUS, "
                "PARAM10, SITENAME, VENDORNAME) values (" +
                n + ", 1, " + n + ", 0, 3, 'mo=" + n + "', 'ne=1', 'BTS', 0, 0, 1000, 0, 0, " + n +
                ", 'site " + n + "', 'vendor-" + n + "');";
        }
        alarmdef_test::executeSql(m_database, sql + "commit;");
    }

    Rows keptValues() const {
        return alarmdef_test::queryRows(
            m_database,
            "select LOGID, ALARMID, MODN, SITENAME, VENDORNAME from tbl_alm_log order by LOGID");
    }

    // The changed columns as (NAME, varchar(size)), in name order.
    Rows changedColumns() const {
        const std::string names = "('PARAM10', 'VENDORNAME', 'TICKETREF')";
        if (GetParam() == Engine::kSqlite) {
            return alarmdef_test::queryRows(
                m_database,
                "select name, type from pragma_table_info('tbl_alm_log') where name in " + names +
                    " order by name");
        }
        return alarmdef_test::queryRows(
            m_database,
            "select upper(column_name), 'varchar(' || character_maximum_length || ')' from "
            "information_schema.columns where table_schema = current_schema() and table_name = "
            "'tbl_alm_log' and upper(column_name) in " +
                names + " order by 1");
    }

    alarmdef_test::TempDir m_tmp;
    std::unique_ptr<alarmdef_test::PostgresTestSchema> m_schema;
    std::string m_database;
};

TEST_P(TableToolProcesses, EightReconcileOneTableAtOnce) {
    ASSERT_EQ(0, table("create", "/before").exitCode);
    fill();
    const Rows before = keptValues();
    ASSERT_EQ(static_cast<size_t>(kRows), before.size());
    changeDefinitions();

    // The processes start together once every thread is ready.
    std::mutex mutex;
    std::condition_variable ready;
    int waiting = 0;
    std::vector<RunResult> results(kProcesses);
    std::vector<std::thread> threads;
    for (int p = 0; p < kProcesses; ++p) {
        threads.emplace_back([&, p] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (++waiting == kProcesses) ready.notify_all();
                ready.wait(lock, [&] { return waiting == kProcesses; });
            }
            results[p] = table("update --allow-destructive", "/after", p + 1);
        });
    }
    for (std::thread& t : threads) t.join();

    int reconciled = 0;
    for (int p = 0; p < kProcesses; ++p) {
        EXPECT_EQ(0, results[p].exitCode)
            << results[p].out
            << alarmdef_test::readFile(m_tmp.path() + "/err" + std::to_string(p + 1) + ".log");
        if (results[p].out.find("schema statements: 0") == std::string::npos) ++reconciled;
    }
    EXPECT_EQ(1, reconciled);  // the others found the table reconciled

    EXPECT_TRUE(table("update --dry-run", "/after").out.find("statements that would run: 0") !=
                std::string::npos);
    EXPECT_EQ((Rows{{"TICKETREF", "varchar(40)"}, {"VENDORNAME", "varchar(96)"}}),
              changedColumns());
    EXPECT_EQ(before, keptValues());
}

// PostgreSQL joins once the fault database runs on it.
INSTANTIATE_TEST_SUITE_P(Engines, TableToolProcesses,
                         ::testing::Values(Engine::kSqlite, Engine::kPostgres),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return alarmdef_test::engineName(info.param);
                         });

}  // namespace
