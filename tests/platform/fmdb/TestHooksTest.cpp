// The statement journal, the fault plan and the dry-run switch, against the real engine.
#include <gtest/gtest.h>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/api/FMAutoTransaction.h"
#include "fmdb/base/StatementHooks.h"
#include "fmdb/harness/FaultPlan.h"
#include "fmdb/harness/StatementJournal.h"
#include "fmdb/harness/ToolInterface.h"
#include "support/FmdbTest.h"

using kORTfmdb::CDBMaintain;
using kORTfmdb::CFMDBTools;
using kORTfmdb::FaultPlan;
using kORTfmdb::JournalEntry;
using kORTfmdb::PlannedFault;
using kORTfmdb::StatementJournal;
using kORTfmdb::TableDescription;
using kORTfmdb::TableName;

namespace fmdb_test {
namespace {

// Helpers for tests that compare the whole journal at once. The journal and the fault plan are
// single instances shared by the process, so the tests clear them where their own counting starts
// and set back a changed capacity.
class TestHooksTest : public FmdbTest {
  protected:
    // Flattens the entries, oldest first, to (operation, statement, result, executed), so that one
    // comparison with a literal list checks order, text and outcome together.
    static std::vector<std::tuple<std::string, std::string, int, bool>> journal() {
        std::vector<std::tuple<std::string, std::string, int, bool>> out;
        for (const JournalEntry& e : StatementJournal::instance().entries())
            out.emplace_back(e.operation, e.statement, e.result, e.executed);
        return out;
    }
    // A table with the single nullable int column "a"; CreateTable turns it into ("a" int NULL),
    // the text the journal test expects.
    static SATableSchema oneColumn(const char* table) {
        SATableSchema schema;
        schema.SetTableName(table);
        schema.AppendColumn(SAColumn(SADBType::SADBdt_Int, "a", 4, 0, true));
        return schema;
    }
};

TEST_F(TestHooksTest, JournalRecordsEveryStatementInOrderWithItsResult) {
    exec("create table t (a int)");
    // A statement the engine rejects is journaled as well, with 33002 and executed true: executed
    // says that it was handed to the engine, not that it succeeded.
    EXPECT_EQ(33002, CFMDBTools::ExecuteSQL("insert into nowhere values (1)", 5, true));
    EXPECT_EQ(33000, CFMDBTools::CreateIndex("t", "I_t_0", {"a"}, false, false));
    EXPECT_EQ(33000, CFMDBTools::DropTable("t"));
    EXPECT_EQ(33000, CFMDBTools::CreateTable(oneColumn("u")));
    {
        // GetDBPool has a pool to give only after a successful Init. The block ends the command
        // and its transaction before the journal is read.
        ASSERT_EQ(33000, CDBMaintain::instance()->Init(2));
        FMAutoTransaction transaction(CDBMaintain::instance()->GetDBPool(), 100);
        SACommand command(transaction.getConn(), "select * from u where 1=0");
        command.Execute();
    }
    using E = std::tuple<std::string, std::string, int, bool>;
    // SQL passed in as text is recorded as written, while CreateIndex, DropTable and CreateTable
    // record the statement they built, with quoted names. Init and the leasing of a connection
    // leave no entry.
    EXPECT_EQ((std::vector<E>{
                  E{"ExecuteSQL", "create table t (a int)", 33000, true},
                  E{"ExecuteSQL", "insert into nowhere values (1)", 33002, true},
                  E{"CreateIndex", "CREATE INDEX \"I_t_0\" ON \"t\" (\"a\")", 33000, true},
                  E{"DropTable", "DROP TABLE \"t\"", 33000, true},
                  E{"CreateTable", "CREATE TABLE \"u\" (\"a\" int NULL)", 33000, true},
                  E{"SACommand", "select * from u where 1=0", 33000, true},
              }),
              journal());
    StatementJournal::instance().clear();
    EXPECT_TRUE(journal().empty());

    // A full journal drops its oldest entry: of "select 0", "select 1" and "select 2", a capacity
    // of 2 keeps the last two.
    StatementJournal::instance().setCapacity(2);
    for (int i = 0; i < 3; ++i) exec("select " + std::to_string(i));
    EXPECT_EQ((std::vector<std::string>{"select 1", "select 2"}),
              StatementJournal::instance().statements());
    // The journal outlives this test, and a capacity of 2 could not hold the seven and nine
    // entries that the dry-run tests count.
    StatementJournal::instance().setCapacity(10000);
}

TEST_F(TestHooksTest, DryRunJournalsSchemaChangesAsDoneWithoutRunningThem) {
    exec("create table t (a int, b varchar(8))");
    exec("insert into t values (1, 'x')");
    // Leaves the two set-up statements out of the count below; they had to run before the switch
    // is set, or there would be no table to change.
    StatementJournal::instance().clear();
    StatementJournal::instance().setDryRun(true);

    // Stray blanks, "varchar ( 2 )" and mixed case must not keep a schema change from being
    // recognised, or it would really run. As none runs, each is judged against the unchanged
    // table: dropping column a or table t does not make the later CreateIndex on t(a) fail.
    const char* changes[] = {
        "alter table t add c int null ", " alter table t alter column b varchar ( 2 ) NULL",
        "alter table t drop column a", "drop table t", "CREATE TABLE v (a int)"};
    for (const char* sql : changes) EXPECT_EQ(33000, CFMDBTools::ExecuteSQL(sql, 5, false)) << sql;
    // The calls that build their own SQL obey the same switch as ExecuteSQL.
    EXPECT_EQ(33000, CFMDBTools::CreateTable(oneColumn("w")));
    EXPECT_EQ(33000, CFMDBTools::CreateIndex("t", "I_t_0", {"a"}, false, false));
    EXPECT_EQ(33000, CFMDBTools::DropTable("t"));
    // Other statements still run.
    EXPECT_EQ(33000, CFMDBTools::ExecuteSQL("insert into t values (2, 'y')", 5, false));

    std::vector<JournalEntry> entries = StatementJournal::instance().entries();
    // Five texts, three calls and the insert: 5 + 3 + 1 = 9.
    ASSERT_EQ(9u, entries.size());
    // Stops before the last entry, the insert, which is the one statement here that ran.
    for (size_t i = 0; i + 1 < entries.size(); ++i) {
        EXPECT_EQ(33000, entries[i].result);
        EXPECT_FALSE(entries[i].executed) << entries[i].statement;
    }
    EXPECT_TRUE(entries.back().executed);
    StatementJournal::instance().setDryRun(false);
    EXPECT_EQ((Rows{{"a", "int"}, {"b", "varchar(8)"}}),
              rows("select name, lower(type) from pragma_table_info('t')"));
    // sqlite_master lists indexes as well as tables, so t alone shows that v, w and I_t_0 were not
    // made and that t was not dropped.
    EXPECT_EQ((Rows{{"t"}}), rows("select name from sqlite_master"));
    EXPECT_EQ((Rows{{"1"}, {"2"}}), rows("select a from t order by a"));
}

// A dry run says when a statement is sure to fail: what the product refuses, a column added that
// is there or changed or dropped that is not, a table with two columns of one name. Each fails
// as it would when run, is journaled 33002 without running, and changes nothing.
TEST_F(TestHooksTest, DryRunFailsTheStatementsSureToFail) {
    exec("create table t (a int, b varchar(8))");
    exec("insert into t values (1, 'xyz')");
    StatementJournal::instance().clear();
    StatementJournal::instance().setDryRun(true);
    const char* refused[] = {
        "alter table t add a int null ",
        "alter table t modify b varchar(9) NULL",  // not this product's wording
        "alter table t drop column zz",
        " alter table t alter column zz varchar ( 2 ) NULL",
        "dump transaction fmdb with truncate_only",  // Sybase only
        "alter table nope add c int null "};
    for (const char* sql : refused) EXPECT_EQ(33002, CFMDBTools::ExecuteSQL(sql, 5, false)) << sql;
    // Column names are compared without regard to case: "A" beside "a" is a duplicate, so the
    // CREATE TABLE is sure to fail.
    SATableSchema twice = oneColumn("w");
    twice.AppendColumn(SAColumn(SADBType::SADBdt_Int, "A", 4, 0, true));
    EXPECT_EQ(33002, CFMDBTools::CreateTable(twice));

    const std::vector<JournalEntry> entries = StatementJournal::instance().entries();
    // Six texts and one CreateTable; a refused statement still gets its entry.
    ASSERT_EQ(7u, entries.size());
    for (const JournalEntry& entry : entries) {
        EXPECT_EQ(33002, entry.result) << entry.statement;
        EXPECT_FALSE(entry.executed) << entry.statement;
    }
    StatementJournal::instance().setDryRun(false);
    EXPECT_EQ((Rows{{"a", "int"}, {"b", "varchar(8)"}}),
              rows("select name, lower(type) from pragma_table_info('t')"));
    EXPECT_EQ((Rows{{"t"}}), rows("select name from sqlite_master"));
}

TEST_F(TestHooksTest, FaultPlanHitsTheNthCallOfEachOperation) {
    exec("create table t (a int)");
    exec("insert into t values (1)");
    FaultPlan& plan = FaultPlan::instance();
    // Calls are counted from the last clear. Without this one, the two exec calls above would
    // already be ExecuteSQL calls 1 and 2, and the fault planned for call 2 would never come.
    plan.clear();

    // Call 2 returns the planned 1234 in place of running, so the row 3 is missing below; calls 1
    // and 3 are untouched.
    plan.failOn("ExecuteSQL", 2, 1234);
    EXPECT_EQ(33000, CFMDBTools::ExecuteSQL("insert into t values (2)", 5, false));
    EXPECT_EQ(1234, CFMDBTools::ExecuteSQL("insert into t values (3)", 5, false));
    EXPECT_EQ(33000, CFMDBTools::ExecuteSQL("insert into t values (4)", 5, false));
    EXPECT_EQ((Rows{{"1"}, {"2"}, {"4"}}), rows("select a from t order by a"));
    // A call that was made to fail counts too. The number in a plan is the position since the
    // clear, not the distance from now, so the next call is number 4.
    EXPECT_EQ(3, plan.calls("ExecuteSQL"));
    plan.throwOn("ExecuteSQL", 4);
    EXPECT_THROW(CFMDBTools::ExecuteSQL("insert into t values (5)", 5, false), SAException);

    // Each named operation, failing by code (or false) and by exception.
    plan.clear();
    std::vector<std::string> names;
    // For an operation that returns bool, a planned failure is false, even though t exists; the
    // fault is spent after one call and the second gives the true answer.
    plan.failOn("IsTableExist", 1);
    EXPECT_FALSE(CFMDBTools::IsTableExist("t"));
    EXPECT_TRUE(CFMDBTools::IsTableExist("t"));
    plan.failOn("isColumnExist", 1);
    EXPECT_FALSE(CFMDBTools::isColumnExist("t", "a"));
    plan.failOn("CreateTable", 1, 7);
    EXPECT_EQ(7, CFMDBTools::CreateTable(oneColumn("u")));
    plan.failOn("DropTable", 1, 8);
    EXPECT_EQ(8, CFMDBTools::DropTable("t"));
    plan.failOn("CreateIndex", 1, 9);
    EXPECT_EQ(9, CFMDBTools::CreateIndex("t", "I_t_0", {"a"}, false, false));
    plan.failOn("getFieldNameFromDB", 1, 10);
    EXPECT_EQ(10, CFMDBTools::getFieldNameFromDB("t", names));
    // The failed CreateTable, DropTable and CreateIndex returned before touching the database: no
    // u, no index, and t still there.
    EXPECT_EQ((Rows{{"t"}}), rows("select name from sqlite_master"));

    for (const char* op : {"IsTableExist", "isColumnExist", "CreateTable", "DropTable",
                           "CreateIndex", "getFieldNameFromDB"}) {
        // Sets the counts back to zero, so that call 1 is the one made in this round whatever was
        // called before.
        plan.clear();
        plan.throwOn(op, 1);
        EXPECT_THROW(
            {
                std::string which = op;
                if (which == "IsTableExist") CFMDBTools::IsTableExist("t");
                if (which == "isColumnExist") CFMDBTools::isColumnExist("t", "a");
                if (which == "CreateTable") CFMDBTools::CreateTable(oneColumn("u"));
                if (which == "DropTable") CFMDBTools::DropTable("t");
                if (which == "CreateIndex") CFMDBTools::CreateIndex("t", "i", {"a"}, false, false);
                if (which == "getFieldNameFromDB") CFMDBTools::getFieldNameFromDB("t", names);
            },
            SAException)
            << op;
    }
    // A planned exception is thrown before the operation does its work, so the tables are as they
    // were.
    EXPECT_EQ((Rows{{"t"}}), rows("select name from sqlite_master"));
}

TEST_F(TestHooksTest, FaultPlanDrivesTheConnectionGuardPaths) {
    exec("create table t (a int)");
    CDBMaintain* maintain = CDBMaintain::instance();
    FaultPlan& plan = FaultPlan::instance();

    // Init failing leaves no pool.
    maintain->reset();
    plan.clear();
    ASSERT_TRUE(maintain->setDatabasePath(m_dbPath));
    // With no code given, a failed Init returns 33002. It counts as call 1, which is why the
    // exception is planned for call 2 and the third Init succeeds.
    plan.failOn("Init", 1);
    EXPECT_EQ(33002, maintain->Init(5));
    EXPECT_EQ(nullptr, maintain->GetDBPool());
    plan.throwOn("Init", 2);
    EXPECT_THROW(maintain->Init(5), SAException);
    EXPECT_EQ(nullptr, maintain->GetDBPool());
    ASSERT_EQ(33000, maintain->Init(5));

    plan.clear();
    // The three ways a lease can go wrong, one per getConn call in the blocks below: an exception,
    // an empty handle, and a handle whose connection is closed.
    plan.throwOn("getConn", 1);
    plan.failOn("getConn", 2);
    plan.add("getConn", 3, FaultPlan::Action::CloseConnection);
    kORTDBConnPool* pool = maintain->GetDBPool();
    {
        FMAutoTransaction transaction(pool, 100);
        EXPECT_THROW(transaction.getConn(), SAException);
    }
    {
        FMAutoTransaction transaction(pool, 100);
        SAPooledConnection connection = transaction.getConn();
        EXPECT_EQ(nullptr, static_cast<SAConnection*>(connection));
    }
    {
        FMAutoTransaction transaction(pool, 100);
        SAPooledConnection connection = transaction.getConn();
        // A handle that is not null is no proof of a usable connection; isConnected has to be
        // asked as well.
        EXPECT_NE(nullptr, static_cast<SAConnection*>(connection));
        EXPECT_FALSE(connection.isConnected());
    }

    // SACommand: Execute and FetchNext.
    plan.clear();
    exec("insert into t values (1), (2)");
    FMAutoTransaction transaction(pool, 100);
    SAPooledConnection connection = transaction.getConn();
    plan.throwOn("Execute", 1);
    // Execute reports errors by exception only, so a planned failure throws just as throwOn does.
    plan.failOn("Execute", 2);
    // FetchNext call 1 gives row 1, call 2 says false, call 3 throws and call 4 gives row 2: the
    // faults do not move the cursor, so no row is lost to them.
    plan.failOn("FetchNext", 2);
    plan.throwOn("FetchNext", 3);
    SACommand command(connection, "select a from t order by a");
    EXPECT_THROW(command.Execute(), SAException);
    EXPECT_THROW(command.Execute(), SAException);
    command.Execute();
    EXPECT_TRUE(command.FetchNext());
    EXPECT_FALSE(command.FetchNext());
    EXPECT_THROW(command.FetchNext(), SAException);
    EXPECT_TRUE(command.FetchNext());
    EXPECT_EQ("2", command.Field(1).asString());
}

// The tool's table description gets a refused lease (an empty handle, not a throw) as every
// other caller does: it reports an error instead of using the connection that is not there.
TEST_F(TestHooksTest, FaultPlanRefusedLeaseFailsTheTableDescription) {
    exec("create table t (a int)");
    FaultPlan& plan = FaultPlan::instance();
    TableName table;
    ASSERT_TRUE(TableName::parse("t", &table));
    plan.clear();  // counts calls from here
    plan.failOn("getConn", 1);
    TableDescription refused;
    EXPECT_THROW(kORTfmdb::describeTable(table, &refused), SAException);
    // The output is left without columns when the lease is refused, so a caller cannot take it for
    // a description.
    EXPECT_TRUE(refused.columns.empty());
    plan.clear();
    TableDescription description;
    ASSERT_TRUE(kORTfmdb::describeTable(table, &description));
    EXPECT_EQ(1u, description.columns.size());
}

TEST_F(TestHooksTest, FaultPlanTextForm) {
    FaultPlan& plan = FaultPlan::instance();
    std::string error;
    // The form is operation:call:action, joined by commas. "fail=42" sets the code returned, and
    // "2+" means call 2 and those after it.
    ASSERT_TRUE(plan.parse("ExecuteSQL:1:fail=42,IsTableExist:2+:fail,getConn:9:closed", &error))
        << error;
    // Fails without running, which is why the next line can still create t.
    EXPECT_EQ(42, CFMDBTools::ExecuteSQL("create table t (a int)", 5, false));
    exec("create table t (a int)");
    EXPECT_TRUE(CFMDBTools::IsTableExist("t"));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(CFMDBTools::IsTableExist("t"));  // 2, 3, 4: repeat

    // A missing part, call number 0, a number that is none, an unknown action, an empty code, and
    // a valid fault followed by a broken one: the text is refused as a whole.
    for (const char* bad : {"", "ExecuteSQL", "ExecuteSQL:0:fail", "ExecuteSQL:x:fail",
                            "ExecuteSQL:1:explode", "ExecuteSQL:1:fail=", "a:1:throw,b"}) {
        plan.clear();
        EXPECT_FALSE(plan.parse(bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(33000, CFMDBTools::ExecuteSQL("select 1", 5, false)) << bad;  // nothing planned
    }
}

// The fault database holds no journal and no plan of its own: it asks the installed hooks, and
// only them. Without any, a planned fault and the dry-run switch change nothing and nothing is
// journaled; hooks a test installs see each call, record each statement and decide the dry run.
TEST_F(TestHooksTest, StatementsReachOnlyTheInstalledHooks) {
    struct Seen final : kORTfmdb::StatementHooks {
        std::vector<std::string> calls;
        std::vector<JournalEntry> entries;
        bool dry = false;
        // An empty PlannedFault lets the call go on as usual.
        PlannedFault enter(const char* operation) override {
            calls.emplace_back(operation);
            return {};
        }
        void record(JournalEntry entry) override { entries.push_back(std::move(entry)); }
        bool dryRun() const override { return dry; }
        void serverStatement(const char* /*sql*/) override {}
    } seen;
    // Puts the harness back whatever the test's outcome.
    struct Reinstall {
        // Installing returns the hooks that were in place; constructing this object therefore both
        // removes the harness and remembers it. Being declared after `seen`, it is destroyed
        // first, so the library never keeps a pointer to hooks that are gone.
        kORTfmdb::StatementHooks* harness = kORTfmdb::installStatementHooks(nullptr);
        ~Reinstall() { kORTfmdb::installStatementHooks(harness); }
    } reinstall;
    ASSERT_NE(nullptr, reinstall.harness);  // every test binary has the harness installed

    // Both are set on the harness while it is not installed, so neither may have an effect: the
    // create runs and the plan counts 0 calls.
    FaultPlan::instance().throwOn("ExecuteSQL", 1);
    StatementJournal::instance().setDryRun(true);
    EXPECT_EQ(33000, CFMDBTools::ExecuteSQL("create table t (a int)", 5, true));
    EXPECT_TRUE(StatementJournal::instance().entries().empty());
    EXPECT_EQ(0, FaultPlan::instance().calls("ExecuteSQL"));
    EXPECT_TRUE(CFMDBTools::IsTableExist("t"));  // run, not dry

    kORTfmdb::installStatementHooks(&seen);
    EXPECT_EQ(33000, CFMDBTools::ExecuteSQL("insert into t values (1)", 5, true));
    seen.dry = true;
    EXPECT_EQ(33000, CFMDBTools::ExecuteSQL("drop table t", 5, true));
    // Taken out before the check, so that IsTableExist adds nothing to the calls compared below.
    kORTfmdb::installStatementHooks(nullptr);
    EXPECT_TRUE(CFMDBTools::IsTableExist("t"));  // the drop was only journaled
    // A dry run still leases a connection: the drop enters getConn just as the insert does.
    EXPECT_EQ((std::vector<std::string>{"ExecuteSQL", "getConn", "ExecuteSQL", "getConn"}),
              seen.calls);
    ASSERT_EQ(2u, seen.entries.size());
    EXPECT_EQ("insert into t values (1)", seen.entries[0].statement);
    EXPECT_TRUE(seen.entries[0].executed);
    EXPECT_EQ("drop table t", seen.entries[1].statement);
    EXPECT_EQ(33000, seen.entries[1].result);
    EXPECT_FALSE(seen.entries[1].executed);
    // The inserted row is still there, so t was not dropped and made again.
    EXPECT_EQ(1u, rows("select * from t").size());
}

}  // namespace
}  // namespace fmdb_test
