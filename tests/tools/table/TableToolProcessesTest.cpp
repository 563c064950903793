// Eight `alarmdef table update` processes started at once on one filled table, as services
// that start together do: each waits for the table's schema lock, the first reconciles and the
// others find nothing left to do. Every process ends with 0, the table has the reconciled
// schema and keeps every row with every kept value. On both engines; the table is filled and
// read through connections of the test's own.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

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

using alarmdef_test::Rows;
using alarmdef_test::RunResult;

const int kProcesses = 8;
const int kRows = 300;

enum class Engine { kSqlite, kPostgres };

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::kSqlite ? "Sqlite" : "Postgres";
}

// The rows of `sql` on a connection of the test's own to the server of `uri` (text values,
// NULL as "NULL"), or, with `rows` null, just runs `sql`. A failure fails the test.
void onServer(const std::string& uri, const std::string& sql, Rows* rows) {
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(uri.c_str()), &PQfinish);
    ASSERT_EQ(CONNECTION_OK, PQstatus(conn.get())) << PQerrorMessage(conn.get());
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn.get(), sql.c_str()), &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    ASSERT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        << PQerrorMessage(conn.get());
    if (rows == nullptr) return;
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        rows->emplace_back();
        for (int c = 0; c < PQnfields(result.get()); ++c) {
            rows->back().push_back(
                PQgetisnull(result.get(), r, c) ? "NULL" : PQgetvalue(result.get(), r, c));
        }
    }
}

class TableToolProcesses : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        if (std::string(ALARMDEF_TOOL_PATH).empty()) GTEST_SKIP() << "tool not built";
        if (GetParam() == Engine::kSqlite) {
            m_database = m_tmp.path() + "/fmdb.sqlite";
        } else {
            ALARMDEF_REQUIRE_POSTGRES(uri);
            m_database = uri;
            // Test processes share the server: this one keeps its log table under a name of
            // its own, in both copies of the definitions.
            m_table = "tbl_alm_log_p" + std::to_string(::getpid());
        }
        const std::string source = std::string(ALARMDEF_SOURCE_DIR) + "/examples/kort_root";
        for (const char* copy : {"/before", "/after"}) {
            const std::string root = m_tmp.path() + copy;
            ASSERT_EQ(0, std::system(("cp -r '" + source + "' '" + root + "'").c_str()));
            if (m_table != "tbl_alm_log") {
                ASSERT_EQ(0, std::system(("sed -i -e 's|<\\(/\\?\\)tbl_alm_log>|<\\1" + m_table +
                                          ">|g' '" + root + "'/common/alarm/conf/*.xml")
                                             .c_str()));
            }
        }
    }

    void TearDown() override {
        if (GetParam() == Engine::kPostgres && !m_database.empty()) {
            onServer(m_database,
                     "set client_min_messages to warning; drop table if exists " + m_table,
                     nullptr);
        }
    }

    RunResult table(const std::string& args, const std::string& root, int process = 0) {
        const std::string traces = m_tmp.path() + "/trace" + std::to_string(process) + ".log";
        return alarmdef_test::runTool("table " + args + " " + m_table + " --any-table --root '" +
                                          m_tmp.path() + root + "' --db '" + m_database +
                                          "' --trace-file '" + traces + "'",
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
            {"      <serviceName/>\n    </" + m_table + ">",
             "      <serviceName/>\n      <ticketRef/>\n    </" + m_table + ">"},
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
            sql += "insert into " + m_table +
                   " (LOGID, LISTID, ALARMID, EVENTSUBTYPE, SEVERITY, MODN, NEDN, NETYPE, "
                   "AGENTSN, FUNCTIONTYPE, OCCURUTCTIME, CLEARSTATUS, ACKSTATUS, PARAM10, "
                   "SITENAME, VENDORNAME) values (" +
                   n + ", 1, " + n + ", 0, 3, 'mo=" + n + "', 'ne=1', 'BTS', 0, 0, 1000, 0, 0, " +
                   n + ", 'site " + n + "', 'vendor-" + n + "');";
        }
        sql += "commit;";
        if (GetParam() == Engine::kPostgres) {
            onServer(m_database, sql, nullptr);
            return;
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(m_database.c_str(), &db));
        char* error = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error)) << error;
        sqlite3_free(error);
        sqlite3_close(db);
    }

    Rows query(const std::string& sql) const {
        if (GetParam() == Engine::kSqlite) return alarmdef_test::queryRows(m_database, sql);
        Rows rows;
        onServer(m_database, sql, &rows);
        return rows;
    }

    Rows keptValues() const {
        return query("select LOGID, ALARMID, MODN, SITENAME, VENDORNAME from " + m_table +
                     " order by LOGID");
    }

    // The changed columns as (NAME, varchar(size)), in name order.
    Rows changedColumns() const {
        const std::string names = "('PARAM10', 'VENDORNAME', 'TICKETREF')";
        if (GetParam() == Engine::kSqlite) {
            return query("select name, type from pragma_table_info('" + m_table +
                         "') where name in " + names + " order by name");
        }
        return query(
            "select upper(column_name), data_type || '(' || character_maximum_length || ')' "
            "from information_schema.columns where table_schema = current_schema() and "
            "table_name = '" +
            m_table + "' and upper(column_name) in " + names + " order by 1");
    }

    alarmdef_test::TempDir m_tmp;
    std::string m_database;
    std::string m_table = "tbl_alm_log";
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
    const std::string varchar = GetParam() == Engine::kSqlite ? "varchar" : "character varying";
    EXPECT_EQ((Rows{{"TICKETREF", varchar + "(40)"}, {"VENDORNAME", varchar + "(96)"}}),
              changedColumns());
    EXPECT_EQ(before, keptValues());
}

// PostgreSQL joins once the fault database runs on it.
INSTANTIATE_TEST_SUITE_P(Engines, TableToolProcesses, ::testing::Values(Engine::kSqlite),
                         engineName);

}  // namespace
