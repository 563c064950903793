// Failure paths driven through the fault plan: each database call of each operation failing
// or throwing gives the operation's code and traces and changes no more than it should. The
// pool holds a single connection with a short wait, so a connection that a failed operation
// kept would make the follow-up check fail.
#include <gtest/gtest.h>

#include <functional>

#include "FMDBConnectionGuard.h"
#include "QZFMAlarmFieldDBInterface.h"
#include "fmdb/api/CDBMaintain.h"
#include "fmdb/harness/FaultPlan.h"
#include "support/SchemaTest.h"
#include "trace/TraceCapture.h"

namespace schema_test {
namespace {

using Texts = std::vector<std::string>;
using kORTfmdb::FaultPlan;

// One row of a failure table: the fault to inject and all that may be seen of it afterwards.
struct FailureCase {
    // Written as operation, call number and effect. "ExecuteSQL:2:fail" makes the second
    // ExecuteSQL call fail, and "DropTable:1:fail=4711" also sets the code that the call returns.
    const char* plan;
    long code;
    Texts traces;        // every message at the capture level or above, in order
    Texts columnsAfter;  // the column names of table t afterwards
};

// runCases builds the database state anew for each row, so rows do not depend on one another. A
// failed ASSERT in it leaves only runCases; the calling test goes on with its own checks.
class FailurePathTest : public SchemaTest {
  protected:
    // Runs `operation` under each case's fault plan on a fresh table made by `setUpTable`.
    void runCases(const std::vector<FailureCase>& cases, const std::string& createTable,
                  const std::function<long()>& operation, int traceLevel = 5) {
        for (const FailureCase& c : cases) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test: true for "Init:1:fail", false for "getConn:1:throw".
            const bool noPool = std::string(c.plan).rfind("Init:", 0) == 0;
            kORTfmdb::CDBMaintain* maintain = kORTfmdb::CDBMaintain::instance();
            // Read before the reset and set again after it, so that a client type chosen by the
            // test holds for every row.
            const int client = maintain->getDBType();
            maintain->reset();
            ASSERT_TRUE(maintain->setDatabasePath(m_dbPath));
            maintain->setClientType(client);
            exec("drop table if exists t");
            exec(createTable);
            // Without a pool the guard opens one itself; otherwise a single connection.
            if (noPool) {
                // The setup statements above have used the database in the meantime. Only after
                // another reset does the guard inside the operation have to call Init, which is
                // the call the plan makes fail.
                maintain->reset();
                ASSERT_TRUE(maintain->setDatabasePath(m_dbPath));
                maintain->setClientType(client);
            } else {
                useSingleConnection();
            }
            // Cleared after the setup, so that call 1 in a plan means the first call of the
            // operation and not one made while the table was being prepared.
            FaultPlan::instance().clear();
            ASSERT_TRUE(FaultPlan::instance().parse(c.plan, nullptr)) << c.plan;
            {
                // The capture lives only as long as the operation, which keeps the messages of the
                // checks below out of the comparison.
                kORTcommon::TraceCapture capture(traceLevel);
                EXPECT_EQ(c.code, operation()) << c.plan;
                EXPECT_EQ(c.traces, capture.bodies()) << c.plan;
            }
            // The plan must be gone before the table is read back and the next guard is opened, or
            // a fault could strike the checks themselves.
            FaultPlan::instance().clear();
            Texts names;
            for (const std::vector<std::string>& column : columns("t")) names.push_back(column[0]);
            // The order of the names counts as well, so a column that was dropped and added again
            // at the end would be noticed.
            EXPECT_EQ(c.columnsAfter, names) << c.plan;
            // Everything was given back: the next user gets the connection.
            FMDB_CONNECTION_GUARD(next);
            EXPECT_TRUE(next.ok()) << c.plan;
        }
    }
};

// The rows follow the order of the steps. A throw in the existence check comes before any index
// field is traced; later faults come after both have been.
TEST_F(FailurePathTest, CreateTable) {
    installFields({{"a", "A", kInteger, 4, true, true, false},
                   {"b", "B", kInteger, 4, true, true, true},
                   {"fdn", "FDNId", kString, 64}});
    QZFMAlarmFieldLog log = makeLog("t", {"a", "b", "fdn"});
    const std::string idxA = "getIndexFields::createTable, get index fieldname : a";
    const std::string idxB = "getIndexFields::createTable, get index fieldname : b";
    // The last row has to stay last, because the check after runCases looks at the table it
    // leaves. There call 1 made the index on A, call 2 for the unique B threw, and the one for
    // FDNId was never reached.
    const std::vector<FailureCase> cases = {
        {"IsTableExist:1:throw",
         -1,
         {"QZFMAlarmFieldDBInterface::createTable failed, table name:t,ErrText:fault plan: "
          "IsTableExist call 1",
          "QZFMAlarmFieldDBInterface::createTable: fault plan: IsTableExist call 1 (code 0)"},
         {}},
        {"CreateTable:1:fail",
         -1,
         {idxA, idxB, "QZFMAlarmFieldDBInterface::createTable: tableName:t, ret:33002!"},
         {}},
        {"CreateTable:1:throw",
         -1,
         {idxA, idxB,
          "QZFMAlarmFieldDBInterface::createTable failed, table name:t,ErrText:fault plan: "
          "CreateTable call 1",
          "QZFMAlarmFieldDBInterface::createTable: fault plan: CreateTable call 1 (code 0)"},
         {}},
        // A single failed index request is passed over.
        {"CreateIndex:1:fail",
         0,
         {idxA, idxB, "QZFMAlarmFieldDBInterface::createTable: tableName:t, ret:33000!",
          "QZFMAlarmFieldDBInterface::createTable, table t successful"},
         {"A", "B", "FDNId"}},
        // An exception ends the index creation; the table stays.
        {"CreateIndex:2:throw",
         -1,
         {idxA, idxB, "QZFMAlarmFieldDBInterface::createTable: tableName:t, ret:33000!",
          // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one trace line, split to fit
          "QZFMAlarmFieldDBInterface::createIndexsForTable, create index failed, table "
          "name:t,ErrText:fault plan: CreateIndex call 2",
          "QZFMAlarmFieldDBInterface::createIndex: fault plan: CreateIndex call 2 (code 0)",
          "QZFMAlarmFieldDBInterface::createTable,createIndexsForTable failed"},
         {"A", "B", "FDNId"}},
    };
    QZFMAlarmFieldDBInterface db;
    // createTable needs "t" to be absent, so the setup is a statement that makes no table.
    runCases(cases, "select 1", [&] {
        exec("drop table if exists t");
        return db.createTable(&log, false);
    });
    // The index requests that went through before the exception stay.
    EXPECT_EQ((Rows{{"I_t_0", "0", "A"}}), indexes("t"));
}

// A failing drop passes its code on unchanged and without a trace, while an exception is traced
// twice and becomes 33002. Column X is still there in both cases.
TEST_F(FailurePathTest, DropTable) {
    QZFMAlarmFieldLog log = makeLog("t", {});
    QZFMAlarmFieldDBInterface db;
    runCases({{"DropTable:1:fail=4711", 4711, {}, {"X"}},
              {"DropTable:1:throw",
               33002,
               {"QZFMAlarmFieldDBInterface::dropTable failed, table name:t,ErrText:fault plan: "
                "DropTable call 1",
                "QZFMAlarmFieldDBInterface::dropTable: fault plan: DropTable call 1 (code 0)"},
               {"X"}}},
             "create table t (X int)", [&] { return db.dropTable(&log); });
}

TEST_F(FailurePathTest, AddAndDropColumn) {
    installFields({{"C", "C", kInteger, 4}});
    QZFMAlarmFieldLog log = makeLog("t", {});
    QZFMAlarmFieldDBInterface db;
    // Builds the two messages that an exception leaves. With "addColumn" and "ExecuteSQL call 1"
    // the first ends in "ErrText:fault plan: ExecuteSQL call 1" and the second in "fault plan:
    // ExecuteSQL call 1 (code 0)".
    const auto thrown = [](const char* operation, const char* call) {
        return Texts{std::string("QZFMAlarmFieldDBInterface::") + operation +
                         " failed, table name:t,ErrText:fault plan: " + call,
                     std::string("QZFMAlarmFieldDBInterface::") + operation +
                         ": fault plan: " + call + " (code 0)"};
    };
    // A statement that merely fails gives -1 and no message at all; only an exception is traced.
    runCases({{"isColumnExist:1:throw", -1, thrown("addColumn", "isColumnExist call 1"), {"X"}},
              {"ExecuteSQL:1:fail", -1, {}, {"X"}},
              {"ExecuteSQL:1:throw", -1, thrown("addColumn", "ExecuteSQL call 1"), {"X"}}},
             "create table t (X int)", [&] { return db.addColumn(&log, "C"); });
    // Here the table starts with column C, so that there is something to drop and the ExecuteSQL
    // rows reach their statement.
    runCases(
        {{"isColumnExist:1:throw", -1, thrown("dropColumn", "isColumnExist call 1"), {"X", "C"}},
         {"ExecuteSQL:1:fail", -1, {}, {"X", "C"}},
         {"ExecuteSQL:1:throw", -1, thrown("dropColumn", "ExecuteSQL call 1"), {"X", "C"}}},
        "create table t (X int, C int)", [&] { return db.dropColumn(&log, "C"); });
}

// The result tells how far the call got. Without a connection, or when the constraint lookup
// fails, it is 33002 and nothing is added; an exception in an ADD gives -1; an ADD that merely
// fails still gives 0.
TEST_F(FailurePathTest, AddFieldToTable) {
    // The calls get raw pointers, so these owners have to live until the last row has run.
    std::unique_ptr<QZFMAlarmFieldProp> x = makeProp({"x", "X", kInteger, 4, false});
    std::unique_ptr<QZFMAlarmFieldProp> y = makeProp({"y", "Y", kString, 8, true});
    const char* const lookupFailed =
        "QZFMAlarmFieldDBInterface::addFieldToTable get constrain fail";
    // In the ExecuteSQL rows the fields are added one by one: if call 1 fails, X is missing and Y
    // arrives; if call 2 fails, it is the other way round. Both rows expect "failed 1", so that
    // number is not the position of the call. A throw in call 1 keeps Y from being tried too.
    const std::vector<FailureCase> cases = {
        {"Init:1:fail", 33002, {"FMDB_CONNECTION_GUARD Get database connection fail!"}, {"K"}},
        {"getConn:1:throw",
         33002,
         {"Get database connection throw SAException!",
          "FMDB_CONNECTION_GUARD: fault plan: getConn call 1 (code 0)"},
         {"K"}},
        {"getConn:1:fail", 33002, {"Get database connection fail!"}, {"K"}},
        {"getConn:1:closed", 33002, {"Get database connection fail!"}, {"K"}},
        {"Execute:1:throw",
         33002,
         {std::string(lookupFailed) + ": fault plan: Execute call 1 (code 0)"},
         {"K"}},
        {"Execute:1:fail",
         33002,
         {std::string(lookupFailed) + ": fault plan: Execute failed (code 33002)"},
         {"K"}},
        // A failed ADD is traced and passed over.
        {"ExecuteSQL:1:fail", 0, {"QZFMAlarmFieldDBInterface::ExecuteSQL failed 1"}, {"K", "Y"}},
        {"ExecuteSQL:2:fail", 0, {"QZFMAlarmFieldDBInterface::ExecuteSQL failed 1"}, {"K", "X"}},
        {"ExecuteSQL:1:throw",
         -1,
         {"QZFMAlarmFieldDBInterface::addFieldToTable :ErrText fault plan: ExecuteSQL call 1",
          "QZFMAlarmFieldDBInterface::addFieldToTable: fault plan: ExecuteSQL call 1 (code 0)"},
         {"K"}},
    };
    QZFMAlarmFieldDBInterface db;
    runCases(cases, "create table t (K int)", [&] {
        return QZFMAlarmFieldDBInterfacePeer(db).addFieldToTable("t", {x.get(), y.get()});
    });
}

// For this client type the first ExecuteSQL call is the log truncation and the ADD comes after it.
// The plan hits only call 1, so the failure is traced with 33002 and the column is still added.
TEST_F(FailurePathTest, FailedTruncationDoesNotStopTheChange) {
    kORTfmdb::CDBMaintain::instance()->setClientType(8);
    std::unique_ptr<QZFMAlarmFieldProp> y = makeProp({"y", "Y", kString, 8, true});
    exec("create table t (K int)");
    // The plan is cleared after the table is made, so that call 1 below is the truncation.
    FaultPlan::instance().clear();
    FaultPlan::instance().failOn("ExecuteSQL", 1);
    kORTcommon::TraceCapture capture;
    QZFMAlarmFieldDBInterface db;
    EXPECT_EQ(0, QZFMAlarmFieldDBInterfacePeer(db).addFieldToTable("t", {y.get()}));
    EXPECT_EQ(
        1u, capture.count("QZFMAlarmFieldDBInterface::addFieldToTable truncate log, return:33002"));
    // K from the setup and the added Y.
    EXPECT_EQ(2u, columns("t").size());
}

// Both columns are to grow, P from 10 to 20 and Q from 10 to 30. The first failure ends the loop,
// so Q must keep its old length as well.
TEST_F(FailurePathTest, UpdateFieldFromTable) {
    std::unique_ptr<QZFMAlarmFieldProp> p = makeProp({"p", "P", kStrExt, 20, true});
    std::unique_ptr<QZFMAlarmFieldProp> q = makeProp({"q", "Q", kStrExt, 30, true});
    QZFMAlarmFieldDBInterface db;
    // The text is compared exactly, including the blanks inside the brackets and the two before
    // NULL.
    const std::string sql =
        "updateFieldFromTable, SQL: alter table t alter column P varchar ( 20 )  NULL";
    const std::string stopped =
        "QZFMAlarmFieldDBInterface::updateFieldFromTable, update one field P fail";
    // The inner step reports 33002 or the exception, and the caller then adds the same closing
    // message in both rows and returns -1.
    const std::vector<FailureCase> cases = {
        {"ExecuteSQL:1:fail",
         -1,
         {sql, "QZFMAlarmFieldDBInterface::updateOneFieldToTable, return:33002", stopped},
         {"P", "Q"}},
        {"ExecuteSQL:1:throw",
         -1,
         {sql,
          "QZFMAlarmFieldDBInterface::updateOneFieldToTable failed, table name:t,ErrText:fault "
          "plan: ExecuteSQL call 1",
          "QZFMAlarmFieldDBInterface::updateOneFieldToTable: fault plan: ExecuteSQL call 1 (code "
          "0)",
          stopped},
         {"P", "Q"}},
    };
    // The last argument lowers the capture level from the default 5 to 2, so the SQL message is
    // among those compared.
    runCases(
        cases, "create table t (P varchar(10), Q varchar(10))",
        [&] {
            return QZFMAlarmFieldDBInterfacePeer(db).updateFieldFromTable("t", {p.get(), q.get()});
        },
        2);
    // The second field was never touched.
    EXPECT_EQ((Rows{{"P", "varchar(10)", "0"}, {"Q", "varchar(10)", "0"}}), columns("t"));
}

// The fields are dropped one after another and nothing is undone. When the second drop fails, P is
// already gone and K and Q remain; when the first fails or throws, Q is not tried.
TEST_F(FailurePathTest, DelFieldFromTable) {
    // Type and length are left at 0, since dropping needs only the column name.
    std::unique_ptr<QZFMAlarmFieldProp> p = makeProp({"", "P", 0, 0});
    std::unique_ptr<QZFMAlarmFieldProp> q = makeProp({"", "Q", 0, 0});
    QZFMAlarmFieldDBInterface db;
    const std::vector<FailureCase> cases = {
        {"ExecuteSQL:1:fail",
         -1,
         {"QZFMAlarmFieldDBInterface::delFieldFromTable failed, table name:t,field name P"},
         {"K", "P", "Q"}},
        {"ExecuteSQL:2:fail",
         -1,
         {"QZFMAlarmFieldDBInterface::delFieldFromTable failed, table name:t,field name Q"},
         {"K", "Q"}},
        {"ExecuteSQL:1:throw",
         -1,
         {"QZFMAlarmFieldDBInterface::delFieldFromTable failed, table name:t,ErrText:fault plan: "
          "ExecuteSQL call 1",
          "QZFMAlarmFieldDBInterface::delFieldFromTable: fault plan: ExecuteSQL call 1 (code 0)"},
         {"K", "P", "Q"}},
    };
    runCases(cases, "create table t (K int, P int, Q int)", [&] {
        return QZFMAlarmFieldDBInterfacePeer(db).delFieldFromTable("t", {p.get(), q.get()});
    });
}

// The table lacks N and has OLD, which the log does not name. A change made in spite of the failed
// read would therefore show in the columns, which must still be K and OLD.
TEST_F(FailurePathTest, UpdateTableThatCannotBeRead) {
    installFields({{"k", "K", kInteger, 4}, {"n", "N", kInteger, 4}});
    QZFMAlarmFieldLog log = makeLog("t", {"k", "n"});
    QZFMAlarmFieldDBInterface db;
    // A missing connection is passed on as 33002, while a column query that throws on a good
    // connection gives -1.
    const std::vector<FailureCase> cases = {
        {"Init:1:fail",
         33002,
         {"FMDB_CONNECTION_GUARD Get database connection fail!"},
         {"K", "OLD"}},
        {"getConn:1:throw",
         33002,
         {"Get database connection throw SAException!",
          "FMDB_CONNECTION_GUARD: fault plan: getConn call 1 (code 0)"},
         {"K", "OLD"}},
        {"getConn:1:closed", 33002, {"Get database connection fail!"}, {"K", "OLD"}},
        {"Execute:1:throw",
         -1,
         {"QZFMAlarmFieldDBInterface::getColumnsFromTable: fault plan: Execute call 1 (code 0)"},
         {"K", "OLD"}},
    };
    runCases(cases, "create table t (K int, OLD int)", [&] { return db.updateTable(&log); });
}

}  // namespace
}  // namespace schema_test
