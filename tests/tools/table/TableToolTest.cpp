// The built `alarmdef table` command on a copy of the bundled example: create, columns,
// update with and without --dry-run after the definitions changed, drop, and its exit codes;
// the plan (create, --from, --db), its classification and row counts, and the refusal of an
// update that would lose stored values. The life cycle, the refusal and `log --from-db` also
// run on PostgreSQL when the test server is there.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/AlarmDefTest.h"
#include "support/BoundedWait.h"
#include "support/EngineSuites.h"
#include "support/FmdbTestSupport.h"
#include "support/LockHoldingProcess.h"
#include "support/PostgresTestServer.h"
#include "support/ToolRunner.h"

namespace {

using json = nlohmann::json;

using alarmdef_test::RunResult;

class TableToolTest : public alarmdef_test::ToolTest {
  protected:
    void SetUp() override {
        ToolTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(copyExample("root"));
    }

    // Runs `alarmdef table ARGS` on the temporary root and database; traces go to a file.
    RunResult table(const std::string& args) { return tableOnRoot(args + " --db '" + db() + "'"); }

    // The same without --db: the fault database is the process's own (KORT_FMDB) or a scratch
    // one.
    RunResult tableOnRoot(const std::string& args) {
        return alarmdef_test::runTool("table " + args + " --root '" + m_tmp.path() +
                                      "/root' --trace-file '" + m_tmp.path() + "/trace.log'");
    }

    std::string db() const { return m_db.empty() ? m_tmp.path() + "/fmdb.sqlite" : m_db; }
    json tableJson(const std::string& args) {
        RunResult result = table(args + " --json");
        EXPECT_EQ(0, result.exitCode) << args << "\n" << result.out;
        return json::parse(result.out, nullptr, false);
    }

    // Edits the main definition file of the temporary root: `from` becomes `to`.
    void edit(const std::string& from, const std::string& to) {
        ASSERT_TRUE(alarmdef_test::replaceInFile(mainFile("root"), from, to));
    }

    static std::vector<std::string> statementTexts(const json& document) {
        std::vector<std::string> texts;
        for (const json& s : document["statements"]) texts.push_back(s["statement"]);
        return texts;
    }

    // Column names compare without regard to case, as the library compares them.
    static const json* column(const json& document, const std::string& name) {
        for (const json& c : document["columns"]) {
            if (sameName(c["name"], name)) return &c;
        }
        return nullptr;
    }
    static bool sameName(const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(a[i])) !=
                std::tolower(static_cast<unsigned char>(b[i]))) {
                return false;
            }
        }
        return true;
    }

    std::string m_db;  // empty: the SQLite file of the temporary directory
};

// The tests that run on both engines.
class TableToolEngineTest : public TableToolTest,
                            public ::testing::WithParamInterface<alarmdef_test::Engine> {
  protected:
    void SetUp() override {
        TableToolTest::SetUp();
        if (IsSkipped() || HasFatalFailure() || GetParam() != alarmdef_test::Engine::kPostgres) {
            return;
        }
        ALARMDEF_REQUIRE_POSTGRES(uri);
        m_schema = std::make_unique<alarmdef_test::PostgresTestSchema>(uri);
        m_db = m_schema->uri();
    }

    std::unique_ptr<alarmdef_test::PostgresTestSchema> m_schema;
};

TEST_P(TableToolEngineTest, CreateShowReconcileWithPlanFirst) {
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
        uniqueLogId = uniqueLogId || (index["unique"] == true && index["columns"].size() == 1 &&
                                      sameName(index["columns"][0], "LOGID"));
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

    json done = tableJson("update tbl_alm_log --allow-destructive");
    EXPECT_EQ(statementTexts(plan), statementTexts(done));
    json after = tableJson("columns tbl_alm_log");
    EXPECT_EQ(nullptr, column(after, "PARAM10"));
    EXPECT_EQ(96, (*column(after, "VENDORNAME"))["size"]);
    EXPECT_EQ(shown["indexes"], after["indexes"]);

    EXPECT_TRUE(tableJson("update tbl_alm_log --dry-run")["statements"].empty());

    // The field log as the table has it, read without changing anything.
    RunResult log = alarmdef_test::runTool("log tbl_alm_log --from-db --root '" + m_tmp.path() +
                                           "/root' --trace-file /dev/null --db '" + db() + "'");
    EXPECT_EQ(0, log.exitCode) << log.out;
    const json fields = json::parse(log.out, nullptr, false);
    ASSERT_TRUE(fields.contains("fieldNames")) << log.out;
    ASSERT_EQ(after["columns"].size(), fields["fieldNames"].size()) << log.out;
    EXPECT_TRUE(sameName(fields["fieldNames"][0], "logId")) << log.out;
    EXPECT_EQ(after, tableJson("columns tbl_alm_log"));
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

// The database file is what a person copies, keeps or hands on: after the tool it holds every
// change by itself, and reading it neither creates nor changes a file.
TEST_F(TableToolTest, TheDatabaseFileStandsOnItsOwnAndReadersLeaveItAlone) {
    const std::string db = m_tmp.path() + "/fmdb.sqlite";
    const std::string root = " --root '" + m_tmp.path() + "/root' --trace-file /dev/null";
    const std::vector<std::string> readers = {"table columns tbl_alm_log",
                                              "log tbl_alm_log --from-db"};
    for (const std::string& reader : readers) {
        SCOPED_TRACE(reader);
        const std::string missing = m_tmp.path() + "/missing.sqlite";
        RunResult result = alarmdef_test::runTool(reader + root + " --db '" + missing + "'");
        EXPECT_EQ(1, result.exitCode) << result.out;
        EXPECT_FALSE(alarmdef_test::fileExists(missing));
    }

    ASSERT_EQ(0, table("create tbl_alm_log").exitCode);
    EXPECT_FALSE(alarmdef_test::fileExists(db + "-wal"));
    const std::string copy = m_tmp.path() + "/copy.sqlite";
    alarmdef_test::writeFile(copy, alarmdef_test::readFile(db));
    EXPECT_EQ(
        (alarmdef_test::Rows{{"1"}}),
        alarmdef_test::queryRows(
            copy, "select count(*) from pragma_table_info('tbl_alm_log') where name = 'LOGID'"));

    ASSERT_EQ(0, ::chmod(db.c_str(), 0444));
    const std::string before = alarmdef_test::readFile(db);
    for (const std::string& reader : readers) {
        SCOPED_TRACE(reader);
        RunResult result = alarmdef_test::runTool(reader + root + " --db '" + db + "'");
        EXPECT_EQ(0, result.exitCode) << result.out;
        std::string out = result.out;
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(std::string::npos, out.find("logid")) << result.out;
    }
    EXPECT_EQ(before, alarmdef_test::readFile(db));
    EXPECT_FALSE(alarmdef_test::fileExists(db + "-wal"));
    EXPECT_FALSE(alarmdef_test::fileExists(db + "-shm"));
}

// Which libraries the processes started while it lives load, from the dynamic linker's own
// account (LD_DEBUG=libs, one file per process).
class LoadedLibraries {
  public:
    explicit LoadedLibraries(const std::string& dir) : m_prefix(dir + "/ld") {
        setenv("LD_DEBUG", "libs", 1);
        setenv("LD_DEBUG_OUTPUT", m_prefix.c_str(), 1);
    }
    ~LoadedLibraries() {
        unsetenv("LD_DEBUG");
        unsetenv("LD_DEBUG_OUTPUT");
    }
    LoadedLibraries(const LoadedLibraries&) = delete;
    LoadedLibraries& operator=(const LoadedLibraries&) = delete;

    // Whether a process since the last call loaded `library`; the accounts read are removed.
    bool loaded(const std::string& library) {
        const std::filesystem::path dir = std::filesystem::path(m_prefix).parent_path();
        bool found = false;
        size_t accounts = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().filename().string().rfind("ld.", 0) != 0) continue;
            ++accounts;
            const std::string text = alarmdef_test::readFile(entry.path().string());
            found = found || text.find("calling init: " + library) != std::string::npos ||
                    text.find("/" + library) != std::string::npos;
            std::filesystem::remove(entry.path());
        }
        EXPECT_GT(accounts, 0u) << "the dynamic linker wrote no account";
        return found;
    }

  private:
    std::string m_prefix;
};

// libpq, with the twenty libraries it brings, is loaded only for a PostgreSQL database: a
// command on an SQLite file never maps it.
TEST_F(TableToolTest, OnlyAPostgreSQLDatabaseLoadsLibpq) {
    LoadedLibraries libraries(m_tmp.path());
    const RunResult created = table("create tbl_alm_log");
    EXPECT_EQ(0, created.exitCode) << created.out;
    EXPECT_FALSE(libraries.loaded("libpq.so.5"));
    // A URI libpq refuses: libpq is loaded to read it, and no server is needed.
    const RunResult refused = tableOnRoot("columns tbl_alm_log --db 'postgresql://[::1'");
    EXPECT_EQ(1, refused.exitCode) << refused.out;
    EXPECT_TRUE(libraries.loaded("libpq.so.5"));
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

// A file that is no database answers nothing: no command takes it for one without the table
// (a create plan, a CREATE TABLE sent) or reports success, and the file keeps every byte.
TEST_F(TableToolTest, AFileThatIsNoDatabaseFailsEveryCommandAndStaysAsItWas) {
    const std::string garbage(4096, 'x');
    { std::ofstream(db(), std::ios::binary | std::ios::trunc) << garbage; }
    for (const char* action : {"create", "update", "plan", "columns"}) {
        SCOPED_TRACE(action);
        const RunResult result = table(std::string(action) + " tbl_alm_log");
        EXPECT_EQ(1, result.exitCode) << result.out;
        EXPECT_EQ(std::string::npos, result.out.find("CREATE TABLE")) << result.out;
        EXPECT_EQ(std::string::npos, result.out.find("(ok)")) << result.out;
        EXPECT_EQ(garbage, alarmdef_test::readFile(db()));
    }
}

// ---- plan and the update guard ----------------------------------------------------------------

using alarmdef_test::Rows;

// Sets an environment variable for the tool runs of one test.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        const char* old = std::getenv(name);
        if (old != nullptr) m_old = old;
        m_had = old != nullptr;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_had) {
            ::setenv(m_name, m_old.c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

  private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// Per column of `columns`: the kind of the one statement that names it. Every other
// statement must be a safe truncation of the transaction log.
std::map<std::string, std::string> kindsByColumn(const json& plan,
                                                 const std::vector<std::string>& columns) {
    std::map<std::string, std::string> kinds;
    for (const json& s : plan["statements"]) {
        const std::string text = s["statement"];
        bool named = false;
        for (const std::string& column : columns) {
            if (text.find(" " + column) == std::string::npos) continue;
            EXPECT_EQ(0u, kinds.count(column)) << text;
            kinds[column] = s["kind"];
            named = true;
        }
        if (!named) {
            EXPECT_EQ(0u, text.rfind("dump transaction", 0)) << text;
            EXPECT_EQ("safe", s["kind"]) << text;
        }
    }
    return kinds;
}

// Per destructive statement of a plan: the rows it counted, by the column it names (PARAM10
// or VENDORNAME, in any case), else by its text. Other statements count nothing.
std::map<std::string, long long> rowsAtStake(const json& plan) {
    std::map<std::string, long long> atStake;
    for (const json& s : plan["statements"]) {
        const std::string text = s["statement"];
        if (s["kind"] != "destructive") {
            EXPECT_TRUE(s["rowsWithValues"].is_null()) << text;
            continue;
        }
        EXPECT_TRUE(s["rowsWithValues"].is_number()) << text;
        std::string upper = text;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string key = text;
        for (const char* column : {"PARAM10", "VENDORNAME"}) {
            if (upper.find(column) != std::string::npos) key = column;
        }
        atStake[key] = s["rowsWithValues"].is_number() ? s["rowsWithValues"].get<long long>() : -1;
    }
    return atStake;
}

const char* const kRowsWithVendorNames =
    "insert into tbl_alm_log (LOGID, LISTID, ALARMID, EVENTSUBTYPE, SEVERITY, MODN, NEDN, "
    "NETYPE, AGENTSN, FUNCTIONTYPE, OCCURUTCTIME, CLEARSTATUS, ACKSTATUS, PARAM10, VENDORNAME) "
    "values (1, 1, 1, 0, 3, 'mo', 'ne', 'BTS', 0, 0, 1000, 0, 0, 5, 'abcdefghijklmnopqrstu'),"
    "       (2, 2, 1, 0, 3, 'mo', 'ne', 'BTS', 0, 0, 1000, 0, 0, NULL, "
    "        "
    "'\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96"
    "\x87'),"
    "       (3, 3, 1, 0, 3, 'mo', 'ne', 'BTS', 0, 0, 1000, 0, 0, 7, 'short')";

TEST_F(TableToolTest, PlanCreateForEveryClientTypeOnAScratchDatabase) {
    const std::string scratch = m_tmp.path() + "/scratch";
    ASSERT_EQ(0, ::mkdir(scratch.c_str(), 0700));
    {
        ScopedEnv fmdb("KORT_FMDB", db());
        ScopedEnv tmpdir("TMPDIR", scratch);
        RunResult result = tableOnRoot("plan tbl_alm_log --client-type all --json");
        ASSERT_EQ(0, result.exitCode) << result.out;
        const json plans = json::parse(result.out, nullptr, false);
        ASSERT_TRUE(plans.is_array()) << result.out;
        std::vector<int> clientTypes;
        for (const json& plan : plans) clientTypes.push_back(plan["clientType"]);
        EXPECT_EQ((std::vector<int>{2, 3, 8, 0}), clientTypes);
        // Neither the user's database nor a scratch file is left behind.
        EXPECT_FALSE(alarmdef_test::fileExists(db()));
        EXPECT_EQ(0, ::rmdir(scratch.c_str())) << "scratch directory not empty";

        for (const json& plan : plans) {
            SCOPED_TRACE(plan.dump());
            EXPECT_EQ("tbl_alm_log", plan["table"]);
            for (const json& s : plan["statements"]) {
                EXPECT_EQ("safe", s["kind"]);
                EXPECT_TRUE(s["rowsWithValues"].is_null());
            }
            // The plan is exactly what create sends on that product.
            const json sent = tableJson("create tbl_alm_log --dry-run --client-type " +
                                        std::to_string(int(plan["clientType"])));
            EXPECT_EQ(statementTexts(sent), statementTexts(plan));
        }
        EXPECT_NE(std::string::npos,
                  std::string(plans[1]["statements"][0]["statement"]).find("nvarchar(32)"));
    }
}

TEST_F(TableToolTest, PlanFromOldDefinitionsClassifiesEveryChange) {
    const std::string old = m_tmp.path() + "/old";
    ASSERT_EQ(0, std::system(("cp -r '" + m_tmp.path() + "/root' '" + old + "'").c_str()));
    edit("    <vendorName ",
         "    <ticketNo type=\"Integer\" length=\"4\" dbName=\"TICKETNO\" "
         "isDBnullAllowed=\"true\"/>\n"
         "    <ackTime type=\"Integer\" length=\"4\" dbName=\"ACKTIME\"/>\n"
         "    <vendorName ");
    edit("    <tbl_alm_log>\n", "    <tbl_alm_log>\n      <ticketNo/>\n      <ackTime/>\n");
    edit("      <param10/>\n", "");
    edit("length=\"32\" dbName=\"VENDORNAME\"", "length=\"96\" dbName=\"VENDORNAME\"");
    edit("length=\"64\" dbName=\"SITENAME\"", "length=\"16\" dbName=\"SITENAME\"");

    ScopedEnv fmdb("KORT_FMDB", db());
    RunResult result =
        tableOnRoot("plan tbl_alm_log --client-type all --json --from '" + old + "'");
    ASSERT_EQ(0, result.exitCode) << result.out;
    const json plans = json::parse(result.out, nullptr, false);
    ASSERT_TRUE(plans.is_array()) << result.out;
    ASSERT_EQ(4u, plans.size());
    const std::map<std::string, std::string> everyChange{{"TICKETNO", "safe"},
                                                         {"ACKTIME", "rewrite"},
                                                         {"PARAM10", "destructive"},
                                                         {"VENDORNAME", "rewrite"},
                                                         {"SITENAME", "destructive"}};
    for (const json& plan : plans) {
        SCOPED_TRACE(plan.dump(1));
        std::map<std::string, std::string> expected = everyChange;
        if (plan["clientType"] == 2) {  // Oracle columns are never resized
            expected.erase("VENDORNAME");
            expected.erase("SITENAME");
        }
        EXPECT_EQ(expected, kindsByColumn(plan, {"TICKETNO", "ACKTIME", "PARAM10", "VENDORNAME",
                                                 "SITENAME"}));
        for (const json& s : plan["statements"]) EXPECT_TRUE(s["rowsWithValues"].is_null());
    }
    EXPECT_FALSE(alarmdef_test::fileExists(db()));

    RunResult text = tableOnRoot("plan tbl_alm_log --client-type all --from '" + old + "'");
    EXPECT_EQ(0, text.exitCode);
    EXPECT_NE(std::string::npos,
              text.out.find("destructive  alter table tbl_alm_log drop column PARAM10\n"))
        << text.out;
    // The products side by side: Oracle resizes nothing, so it narrows nothing.
    EXPECT_NE(std::string::npos,
              text.out.find("\ndestructive   1                   2                   2       "
                            "            2\n"))
        << text.out;
}

// Counts are in the product's unit: UTF-8 bytes for varchar, UTF-16 code units for nvarchar.
// The second row's eight CJK characters take 24 bytes.
TEST_F(TableToolTest, PlanOnADatabaseCountsTheValuesAtStakeAndChangesNothing) {
    struct Case {
        const char* clientType;
        long long narrowedRows;
    };
    const Case cases[] = {{"sqlserver", 1}, {"sybase", 2}, {"0", 2}};
    auto file = [&](const Case& c) { return m_tmp.path() + "/" + c.clientType + ".sqlite"; };
    for (const Case& c : cases) {
        const std::string args =
            " --client-type " + std::string(c.clientType) + " --db '" + file(c) + "'";
        ASSERT_EQ(0, tableOnRoot("create tbl_alm_log" + args).exitCode);
        alarmdef_test::executeSql(file(c), kRowsWithVendorNames);
    }
    edit("      <param10/>\n", "");
    edit("length=\"32\" dbName=\"VENDORNAME\"", "length=\"16\" dbName=\"VENDORNAME\"");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.clientType);
        const std::string args =
            " --client-type " + std::string(c.clientType) + " --db '" + file(c) + "'";
        const std::string before = alarmdef_test::readFile(file(c));
        RunResult result = tableOnRoot("plan tbl_alm_log --json" + args);
        ASSERT_EQ(0, result.exitCode) << result.out;
        const json plan = json::parse(result.out, nullptr, false);
        ASSERT_TRUE(plan.is_object()) << result.out;
        EXPECT_EQ(
            (std::map<std::string, long long>{{"PARAM10", 2}, {"VENDORNAME", c.narrowedRows}}),
            rowsAtStake(plan));
        // The file was only read.
        EXPECT_EQ(before, alarmdef_test::readFile(file(c)));
        EXPECT_FALSE(alarmdef_test::fileExists(file(c) + "-wal"));
    }
}

TEST_F(TableToolTest, PlanUsageErrorsAndDatabasesWithoutTheTable) {
    const std::string other = m_tmp.path() + "/other.sqlite";
    EXPECT_EQ(2, tableOnRoot("plan tbl_alm_log --from /x --db '" + db() + "'").exitCode);
    EXPECT_EQ(2, tableOnRoot("plan tbl_alm_log --client-type all --db '" + db() + "'").exitCode);
    EXPECT_EQ(2, tableOnRoot("plan tbl_alm_log --client-type informix").exitCode);
    // A database file that is not there is not made.
    EXPECT_EQ(1, tableOnRoot("plan tbl_alm_log --db '" + other + "'").exitCode);
    EXPECT_FALSE(alarmdef_test::fileExists(other));
    EXPECT_EQ(1, tableOnRoot("plan tbl_cur_alm").exitCode);  // no field log without --any-table

    // A database without the table: the plan is its create.
    ASSERT_EQ(0, table("create tbl_event_log").exitCode);
    const json plan = tableJson("plan tbl_alm_log");
    ASSERT_FALSE(plan["statements"].empty());
    EXPECT_EQ(0u, std::string(plan["statements"][0]["statement"]).rfind("CREATE TABLE", 0));
    EXPECT_EQ(alarmdef_test::Rows{{"0"}},
              alarmdef_test::queryRows(db(),
                                       "select count(*) from sqlite_master where "
                                       "name = 'tbl_alm_log'"));
}

TEST_P(TableToolEngineTest, UpdateRefusesToLoseValuesUnlessAllowed) {
    ASSERT_EQ(0, table("create tbl_alm_log").exitCode);
    alarmdef_test::executeSql(db(), kRowsWithVendorNames);
    const json shown = tableJson("columns tbl_alm_log");
    edit("      <param10/>\n", "");
    edit("length=\"32\" dbName=\"VENDORNAME\"", "length=\"96\" dbName=\"VENDORNAME\"");

    RunResult refused = table("update tbl_alm_log");
    EXPECT_EQ(1, refused.exitCode);
    EXPECT_NE(
        std::string::npos,
        refused.out.find("alter table tbl_alm_log drop column PARAM10    [2 rows hold a value]"))
        << refused.out;
    EXPECT_EQ(std::string::npos, refused.out.find("VENDORNAME")) << refused.out;  // not destructive
    RunResult refusedJson = table("update tbl_alm_log --json");
    EXPECT_EQ(1, refusedJson.exitCode);
    const json document = json::parse(refusedJson.out, nullptr, false);
    EXPECT_EQ(true, document["refused"]) << refusedJson.out;
    ASSERT_EQ(1u, document["destructive"].size()) << refusedJson.out;
    EXPECT_EQ(2, document["destructive"][0]["rowsWithValues"]);
    // Nothing changed, the safe widening included.
    EXPECT_EQ(shown, tableJson("columns tbl_alm_log"));
    EXPECT_EQ((Rows{{"5"}, {"NULL"}, {"7"}}),
              alarmdef_test::queryRows(db(), "select PARAM10 from tbl_alm_log order by LOGID"));

    const json done = tableJson("update tbl_alm_log --allow-destructive");
    EXPECT_EQ(0, done["result"]);
    const json after = tableJson("columns tbl_alm_log");
    EXPECT_EQ(nullptr, column(after, "PARAM10"));
    EXPECT_EQ(96, (*column(after, "VENDORNAME"))["size"]);

    // A plan without destructive statements runs without the flag.
    edit("length=\"96\" dbName=\"VENDORNAME\"", "length=\"128\" dbName=\"VENDORNAME\"");
    EXPECT_EQ(0, tableJson("update tbl_alm_log")["result"]);
    EXPECT_EQ(128, (*column(tableJson("columns tbl_alm_log"), "VENDORNAME"))["size"]);
}

// Another process holds the table's schema lock: the change waits as long as --lock-wait says,
// says who holds the lock while it waits, and fails having changed nothing.
TEST_F(TableToolTest, ChangesWaitBoundedForTheSchemaLockAndSayWhoHoldsIt) {
    ASSERT_EQ(0, table("create tbl_alm_log").exitCode);
    const json before = tableJson("columns tbl_alm_log");
    edit("      <param10/>\n", "");
    const std::string err = m_tmp.path() + "/err.log";
    alarmdef_test::LockHoldingProcess other(db(), "tbl_alm_log");
    ASSERT_TRUE(other.holding());
    for (const char* action : {"update --allow-destructive", "drop"}) {
        SCOPED_TRACE(action);
        const alarmdef_test::BoundedWait waited;
        const RunResult result = alarmdef_test::runTool(
            "table " + std::string(action) + " tbl_alm_log --lock-wait 1 --db '" + db() +
                "' --root '" + m_tmp.path() + "/root'",
            err);
        EXPECT_TRUE(waited.endedAtItsLimit(std::chrono::seconds(1)));
        EXPECT_EQ(1, result.exitCode) << result.out;
        EXPECT_NE(std::string::npos, result.out.find("result ")) << result.out;
        EXPECT_NE(std::string::npos, result.out.find("(failed)")) << result.out;
        const std::string said = alarmdef_test::readFile(err);
        EXPECT_NE(std::string::npos,
                  said.find("alarmdef table: waiting for the schema lock of tbl_alm_log held by "
                            "pid " +
                            std::to_string(other.pid()) + " on "))
            << said;
    }
    EXPECT_EQ(before, tableJson("columns tbl_alm_log"));
}

// A statement of the update that the database refuses (here a column named with a word SQL
// Server reserves) fails the update: the tool says so and exits 1. The statements after it
// still run, as they always did.
TEST_P(TableToolEngineTest, AFailedStatementFailsTheUpdate) {
    ASSERT_EQ(0, table("create tbl_alm_log --client-type sqlserver").exitCode);
    edit("<GroupDefine group0=\"3\" group1=\"2\"/>\n    </StrExtParam>",
         "<GroupDefine group0=\"3\" group1=\"3\"/>\n    </StrExtParam>");
    edit("  <FieldDefine>\n",
         "  <FieldDefine>\n    <orderRef type=\"StrExt\" group=\"1\" index=\"2\" length=\"40\" "
         "dbName=\"ORDER\" isDBnullAllowed=\"true\"/>\n");
    edit("      <serviceName/>\n    </tbl_alm_log>",
         "      <serviceName/>\n      <orderRef/>\n    </tbl_alm_log>");
    edit("length=\"32\" dbName=\"VENDORNAME\"", "length=\"96\" dbName=\"VENDORNAME\"");

    const RunResult result = table("update tbl_alm_log --client-type sqlserver");
    EXPECT_EQ(1, result.exitCode) << result.out;
    EXPECT_NE(std::string::npos, result.out.find("update tbl_alm_log: result -1 (failed)"))
        << result.out;
    EXPECT_NE(std::string::npos, result.out.find("[33002] alter table tbl_alm_log add ORDER"))
        << result.out;
    const json after = tableJson("columns tbl_alm_log --client-type sqlserver");
    EXPECT_EQ(nullptr, column(after, "ORDER"));
    EXPECT_EQ(96 * 4, (*column(after, "VENDORNAME"))["size"]);  // the widening still ran
}

// A dry run and a plan say when a statement is sure to fail: two fields of the table with one
// column name make a create table that every product refuses.
TEST_P(TableToolEngineTest, DryRunAndPlanSayWhenAStatementIsSureToFail) {
    edit("length=\"32\" dbName=\"VENDORNAME\"", "length=\"32\" dbName=\"SITENAME\"");
    const RunResult dryRun = table("create tbl_alm_log --dry-run");
    EXPECT_EQ(1, dryRun.exitCode) << dryRun.out;
    EXPECT_NE(std::string::npos,
              dryRun.out.find("create tbl_alm_log (dry run): result -1 (failed)"))
        << dryRun.out;
    const RunResult plan = table("plan tbl_alm_log");
    EXPECT_EQ(1, plan.exitCode) << plan.out;
    EXPECT_EQ(1, table("columns tbl_alm_log").exitCode);  // nothing was created
}

// The plan and the guard on a PostgreSQL server: the catalogue and the counts come from the
// server, and the counts are still in the product's unit.
TEST_F(TableToolTest, PlanAndGuardOnPostgres) {
    ALARMDEF_REQUIRE_POSTGRES(server);
    ASSERT_TRUE(copyExample("changed"));
    for (const auto& [from, to] :
         {std::pair<const char*, const char*>{"      <param10/>\n", ""},
          {"length=\"32\" dbName=\"VENDORNAME\"", "length=\"16\" dbName=\"VENDORNAME\""}}) {
        ASSERT_TRUE(alarmdef_test::replaceInFile(mainFile("changed"), from, to));
    }
    struct Case {
        const char* clientType;
        long long narrowedRows;
    };
    for (const Case& c : {Case{"sqlserver", 1}, Case{"0", 2}}) {
        SCOPED_TRACE(c.clientType);
        alarmdef_test::PostgresTestSchema schema(server);
        const std::string args =
            " --client-type " + std::string(c.clientType) + " --db '" + schema.uri() + "'";
        ASSERT_EQ(0, tableOnRoot("create tbl_alm_log" + args).exitCode);
        alarmdef_test::executeSql(schema.uri(), kRowsWithVendorNames);
        auto changed = [&](const std::string& command) {
            return alarmdef_test::runTool("table " + command + args + " --root '" + m_tmp.path() +
                                          "/changed' --trace-file '" + m_tmp.path() +
                                          "/trace.log'");
        };
        const std::string values = "select logid, param10, vendorname from tbl_alm_log order by 1";
        const Rows before = alarmdef_test::queryRows(schema.uri(), values);

        RunResult planned = changed("plan tbl_alm_log --json");
        ASSERT_EQ(0, planned.exitCode) << planned.out;
        const json plan = json::parse(planned.out, nullptr, false);
        EXPECT_EQ(
            (std::map<std::string, long long>{{"PARAM10", 2}, {"VENDORNAME", c.narrowedRows}}),
            rowsAtStake(plan))
            << planned.out;

        RunResult refused = changed("update tbl_alm_log");
        EXPECT_EQ(1, refused.exitCode) << refused.out;
        EXPECT_NE(std::string::npos, refused.out.find("refused")) << refused.out;
        EXPECT_EQ(before, alarmdef_test::queryRows(schema.uri(), values));
    }
}

ALARMDEF_ENGINE_SUITE(TableToolEngineTest);

}  // namespace
