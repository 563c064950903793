// Reconciliation end to end on both engines (SQLite, and PostgreSQL when the test server is
// there), per client type: a table created from the
// definitions, filled, then brought in line with changed definitions. Afterwards it matches
// them, the rows keep their values in the columns that stay, and a second reconciliation
// changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <tuple>

#include "QZFMAlarmFieldDBInterface.h"
#include "QZFMSchemaChangeSettings.h"
#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/FMAutoTransaction.h"
#include "fmdb/api/SQLAPI.h"
#include "fmdb/harness/FaultPlan.h"
#include "fmdb/harness/StatementJournal.h"
#include "fmdb/product/ClientType.h"
#include "support/EngineSuites.h"
#include "support/SchemaTest.h"
#include "trace/TraceCapture.h"

namespace schema_test {
namespace {

using Texts = std::vector<std::string>;
using alarmdef_test::Engine;

const char* const kTable = "tbl_alm_log_e2e";

// The first definitions: ids with their fixed indexes, a unique and a plain index, the
// "FDNId" column, and extension fields to be changed or dropped later.
std::vector<FieldDefinition> firstDefinitions() {
    return {{"logId", "LOGID", kInteger, 4, false, true, false},
            {"listId", "LISTID", kInteger, 4, false, true, true},
            {"alarmId", "ALARMID", kInteger, 4, true, true, false},
            {"moDn", "MODN", kString, 256, true, true, true},
            {"fdn", "FDNId", kString, 128, true, false, false},
            {"siteName", "SITENAME", kStrExt, 64, true},
            {"oldField", "OLDCOL", kIntExt, 2, true},
            {"count", "CNT", kIntExt, 2, true},
            {"note", "NOTE", kStrExt, 32, true}};
}

// The changed definitions: oldField gone, two fields new (one not null), count and note
// widened, and the built-in moDn longer (built-in columns are never changed).
std::vector<FieldDefinition> changedDefinitions() {
    return {{"logId", "LOGID", kInteger, 4, false, true, false},
            {"listId", "LISTID", kInteger, 4, false, true, true},
            {"alarmId", "ALARMID", kInteger, 4, true, true, false},
            {"moDn", "MODN", kString, 512, true, true, true},
            {"fdn", "FDNId", kString, 128, true, false, false},
            {"siteName", "SITENAME", kStrExt, 64, true},
            {"count", "CNT", kIntExt, 4, true},
            {"note", "NOTE", kStrExt, 128, true},
            {"newText", "NEWTEXT", kStrExt, 16, true},
            {"newFlag", "NEWFLAG", kIntExt, 1, false}};
}

Texts namesOf(const std::vector<FieldDefinition>& fields) {
    Texts names;
    for (const FieldDefinition& f : fields) names.push_back(f.name);
    return names;
}

class ReconcileTest : public SchemaTest,
                      public ::testing::WithParamInterface<std::tuple<int, Engine>> {
  protected:
    void SetUp() override {
        SchemaTest::SetUp();
        if (!useEngine(std::get<1>(GetParam()))) return;
        kORTfmdb::CDBMaintain::instance()->setClientType(client());
    }
    int client() const { return std::get<0>(GetParam()); }
    std::string text(int length) const {
        return (client() == 3 ? "nvarchar(" : "varchar(") + std::to_string(length) + ")";
    }
    bool isOracle() const { return client() == 2; }
    // The ALTER (and dump) statements of the journal.
    static Texts changes() {
        Texts texts;
        for (const std::string& s : statements()) {
            if (kORTfmdb::StatementJournal::changesSchema(s)) texts.push_back(s);
        }
        return texts;
    }
};

TEST_P(ReconcileTest, CreateThenReconcileWithChangedDefinitions) {
    installFields(firstDefinitions());
    QZFMAlarmFieldLog first = makeLog(kTable, namesOf(firstDefinitions()));
    QZFMAlarmFieldDBInterface db;
    ASSERT_EQ(0, db.createTable(&first, false));
    EXPECT_EQ(asStored({{"LOGID", "int", "1"},
                        {"LISTID", "int", "1"},
                        {"ALARMID", "int", "0"},
                        {"MODN", text(256), "0"},
                        {"FDNId", text(128), "0"},
                        {"SITENAME", text(64), "0"},
                        {"OLDCOL", "smallint", "0"},
                        {"CNT", "smallint", "0"},
                        {"NOTE", text(32), "0"}}),
              columns(kTable));
    const Rows expectedIndexes = asStored({{"I_tbl_alm_log_e2e_0", "0", "LISTID"},
                                           {"I_tbl_alm_log_e2e_1", "0", "ALARMID"},
                                           {"I_tbl_alm_log_e2e_2", "1", "LOGID"},
                                           {"I_tbl_alm_log_e2e_3", "1", "MODN"},
                                           {"I_tbl_alm_log_e2e_4", "0", "FDNId"}});
    EXPECT_EQ(expectedIndexes, indexes(kTable));

    exec(std::string("insert into ") + kTable +
         " values (1, 10, 100, 'mo=1', 'fdn=1', 'site a', 7, 300, 'first note'),"
         " (2, 20, 200, 'mo=2', NULL, NULL, 8, NULL, 'second')");

    // A table that matches: nothing to do.
    clearJournal();
    {
        kORTcommon::TraceCapture capture;
        ASSERT_EQ(0, db.updateTable(&first));
        EXPECT_TRUE(changes().empty()) << changes()[0];
        EXPECT_EQ(1u,
                  capture.count(std::string("updateTable, insert table ") + kTable + " 0 columns"));
        EXPECT_EQ(1u,
                  capture.count(std::string("updateTable, delete table ") + kTable + " 0 columns"));
        EXPECT_EQ(1u,
                  capture.count(std::string("updateTable, update table ") + kTable + " 0 columns"));
        EXPECT_EQ(1u, capture.count("QZFMAlarmFieldDBInterface::updateTable successfully"));
    }

    installFields(changedDefinitions());
    QZFMAlarmFieldLog changed = makeLog(kTable, namesOf(changedDefinitions()));
    clearJournal();
    {
        kORTcommon::TraceCapture capture;
        ASSERT_EQ(0, db.updateTable(&changed));
        EXPECT_EQ(1u, capture.count("updateTable, delete column:OLDCOL"));
        EXPECT_EQ(1u, capture.count(std::string("updateTable, update table ") + kTable +
                                    (isOracle() ? " 0 columns" : " 2 columns")));
    }
    const Rows after = asStored({{"LOGID", "int", "1"},
                                 {"LISTID", "int", "1"},
                                 {"ALARMID", "int", "0"},
                                 {"MODN", text(256), "0"},
                                 {"FDNId", text(128), "0"},
                                 {"SITENAME", text(64), "0"},
                                 {"CNT", isOracle() ? "smallint" : "int", "0"},
                                 {"NOTE", isOracle() ? text(32) : text(128), "0"},
                                 {"NEWTEXT", text(16), "0"},
                                 {"NEWFLAG", isOracle() ? "smallint" : "tinyint", "1"}});
    EXPECT_EQ(after, columns(kTable));
    EXPECT_EQ(expectedIndexes, indexes(kTable));
    EXPECT_EQ((Rows{{"1", "10", "100", "mo=1", "fdn=1", "site a", "300", "first note", "NULL", "0"},
                    {"2", "20", "200", "mo=2", "NULL", "NULL", "NULL", "second", "NULL", "0"}}),
              rows(std::string("select * from ") + kTable + " order by LOGID"));

    // Reconciled: a second run changes nothing.
    clearJournal();
    ASSERT_EQ(0, db.updateTable(&changed));
    EXPECT_EQ(Texts{std::string("select * from ") + kTable + " where 1=0"}, statements());
    EXPECT_EQ(after, columns(kTable));
}

INSTANTIATE_TEST_SUITE_P(ClientTypes, ReconcileTest,
                         ::testing::Combine(::testing::Values(0, 2, 3, 8, 11),
                                            ::testing::ValuesIn(alarmdef_test::testEngines())),
                         [](const ::testing::TestParamInfo<std::tuple<int, Engine>>& info) {
                             return "client" + std::to_string(std::get<0>(info.param)) + "_" +
                                    alarmdef_test::engineName(std::get<1>(info.param));
                         });

// The end-to-end suite on every strict product: each case creates a table from its first
// definitions, fills it, and reconciles it with each later set in turn. The table of expected
// results says, per client type, what the product makes of it; where a step succeeds, a second
// reconciliation runs nothing, and the values of the columns that stay are never touched.
struct ReconcileCase {
    const char* name;
    std::vector<std::vector<FieldDefinition>> definitions;  // first, then each later set
    const char* insert;                                     // values of the first columns
    // Per client type 0, 2, 3, 8, 11: the createTable result and the last updateTable result
    // (earlier updates must succeed).
    long created[5];
    long lastUpdate[5];
};

const int kClientTypes[5] = {0, 2, 3, 8, 11};

std::vector<FieldDefinition> withBase(std::vector<FieldDefinition> extra) {
    std::vector<FieldDefinition> fields = {{"logId", "LOGID", kInteger, 4, false, true, false},
                                           {"listId", "LISTID", kInteger, 4, false, true, true},
                                           {"fdn", "FDNId", kString, 128, true, false, false}};
    fields.insert(fields.end(), extra.begin(), extra.end());
    return fields;
}

// "été été": 7 characters, 10 bytes of UTF-8.
const char* const kAccented = "\xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9";

const ReconcileCase kReconcileCases[] = {
    {"add, drop and widen",
     {withBase({{"old", "OLDCOL", kIntExt, 2}, {"note", "NOTE", kStrExt, 32}}),
      withBase({{"note", "NOTE", kStrExt, 128}, {"flag", "NEWFLAG", kIntExt, 1, false}})},
     "(1, 10, 'fdn=1', 7, 'first')",
     {0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0}},
    // SQL Server keeps the added column's default as a constraint that would block the drop.
    {"not-null field added, then removed",
     {withBase({}), withBase({{"flag", "NEWFLAG", kIntExt, 1, false}}), withBase({})},
     "(1, 10, 'fdn=1')",
     {0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0}},
    // Only Oracle drops the index with the column; SQL Server refuses while it exists (the
    // others are not emulated: the stand-in refuses too).
    {"indexed extension field removed",
     {withBase({{"idx", "IDX", kIntExt, 2, true, true}}), withBase({})},
     "(1, 10, 'fdn=1', 3)",
     {0, 0, 0, 0, 0},
     {-1, 0, -1, -1, -1}},
    {"indexed text extension widened",
     {withBase({{"tag", "TAG", kStrExt, 16, true, true}}),
      withBase({{"tag", "TAG", kStrExt, 32, true, true}})},
     "(1, 10, 'fdn=1', 'abc')",
     {0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0}},
    // SQL Server changes an indexed column only by widening a text in its own type.
    {"indexed integer extension widened",
     {withBase({{"n", "N", kIntExt, 2, true, true}}),
      withBase({{"n", "N", kIntExt, 4, true, true}})},
     "(1, 10, 'fdn=1', 3)",
     {0, 0, 0, 0, 0},
     {0, 0, -1, 0, 0}},
    // 10 bytes do not fit varchar(8); 7 UTF-16 code units fit nvarchar(8) on SQL Server;
    // Oracle columns are never resized.
    {"text narrowed below its stored bytes",
     {withBase({{"t", "T", kStrExt, 16}}), withBase({{"t", "T", kStrExt, 8}})},
     nullptr,
     {0, 0, 0, 0, 0},
     {-1, 0, 0, -1, -1}},
    // LEVEL is reserved on Oracle and Sybase.
    {"reserved word as a column name",
     {withBase({{"level", "LEVEL", kIntExt, 2}})},
     "(1, 10, 'fdn=1', 2)",
     {0, -1, 0, -1, -1},
     {0, 0, 0, 0, 0}},
};

class ReconcileCasesTest : public SchemaTest, public ::testing::WithParamInterface<Engine> {
  protected:
    void SetUp() override {
        SchemaTest::SetUp();
        if (!useEngine(GetParam())) return;
    }
    static std::vector<std::string> dbNames(const std::vector<FieldDefinition>& fields) {
        std::vector<std::string> names;
        for (const FieldDefinition& f : fields) names.push_back(f.dbName);
        return names;
    }
    static std::string joined(const std::vector<std::string>& names) {
        std::string list;
        for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
        return list;
    }
};

TEST_P(ReconcileCasesTest, EveryCaseOnEveryStrictProduct) {
    for (const ReconcileCase& c : kReconcileCases) {
        for (size_t k = 0; k < 5; ++k) {
            const int client = kClientTypes[k];
            SCOPED_TRACE(std::string(c.name) + ", client " + std::to_string(client));
            kORTfmdb::CDBMaintain::instance()->setClientType(client);
            exec(std::string("drop table if exists ") + kTable);
            installFields(c.definitions.front());
            QZFMAlarmFieldLog first = makeLog(kTable, namesOf(c.definitions.front()));
            QZFMAlarmFieldDBInterface db;
            const long created = db.createTable(&first, false);
            EXPECT_EQ(c.created[k], created);
            if (created != c.created[k]) continue;  // the next case still runs
            if (created != 0) {
                EXPECT_FALSE(tableExists(kTable));
                continue;
            }
            const std::vector<std::string> firstColumns = dbNames(c.definitions.front());
            if (c.insert != nullptr) {
                exec(std::string("insert into ") + kTable + " (" + joined(firstColumns) +
                     ") values " + c.insert);
            } else {
                exec(std::string("insert into ") + kTable + " values (1, 10, 'fdn=1', '" +
                     kAccented + "')");
            }
            // The columns every later set keeps, and their values now.
            std::vector<std::string> kept;
            for (const std::string& name : firstColumns) {
                bool everywhere = true;
                for (const auto& later : c.definitions) {
                    const std::vector<std::string> names = dbNames(later);
                    everywhere =
                        everywhere && std::find(names.begin(), names.end(), name) != names.end();
                }
                if (everywhere) kept.push_back(name);
            }
            const std::string keptQuery =
                "select " + joined(kept) + " from " + kTable + " order by LOGID";
            const Rows keptValues = rows(keptQuery);

            for (size_t step = 1; step < c.definitions.size(); ++step) {
                installFields(c.definitions[step]);
                QZFMAlarmFieldLog log = makeLog(kTable, namesOf(c.definitions[step]));
                const bool last = step + 1 == c.definitions.size();
                const long expected = last ? c.lastUpdate[k] : 0;
                const long updated = db.updateTable(&log);
                EXPECT_EQ(expected, updated) << "step " << step;
                EXPECT_EQ(keptValues, rows(keptQuery)) << "step " << step;
                if (updated != expected) break;
                if (!last || updated != 0) continue;
                // Reconciled: the columns are the definitions', and a second run does nothing.
                std::vector<std::string> now;
                for (const auto& column : columns(kTable)) now.push_back(column[0]);
                std::vector<std::string> wanted = asStored({dbNames(c.definitions[step])})[0];
                std::sort(now.begin(), now.end());
                std::sort(wanted.begin(), wanted.end());
                EXPECT_EQ(wanted, now);
                clearJournal();
                ASSERT_EQ(0, db.updateTable(&log));
                EXPECT_EQ(Texts{std::string("select * from ") + kTable + " where 1=0"},
                          statements());
            }
        }
    }
}

ALARMDEF_ENGINE_SUITE(ReconcileCasesTest);

class ReconcileRulesTest : public SchemaTest {};

TEST_F(ReconcileRulesTest, WhatIsNotComparedChangesNothing) {
    // Each table differs from its definitions only in what reconciliation does not look at:
    // the only statement is the read of the columns.
    const struct {
        const char* what;
        const char* table;
        std::vector<FieldDefinition> fields;
    } cases[] = {
        {"the case of column names",
         "create table t (alarmid int, Site varchar(20))",
         {{"alarmId", "ALARMID", kInteger, 4}, {"site", "SITE", kStrExt, 20}}},
        {"built-in columns, whatever their size",
         "create table t (A varchar(10), B smallint)",
         {{"a", "A", kString, 99}, {"b", "B", kInteger, 4}}},
        // sizes equal, but nullability differs (S, N) and the column type differs (V)
        {"an extension column's nullability and type",
         "create table t (S varchar(10), N smallint not null, V varchar(4))",
         {{"s", "S", kStrExt, 10, false},
          {"n", "N", kIntExt, 2, true},
          {"v", "V", kIntExt, 4, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec("drop table if exists t");
        exec(c.table);
        installFields(c.fields);
        QZFMAlarmFieldLog log = makeLog("t", namesOf(c.fields));
        QZFMAlarmFieldDBInterface db;
        clearJournal();
        ASSERT_EQ(0, db.updateTable(&log));
        EXPECT_EQ(Texts{"select * from t where 1=0"}, statements());
    }
}

TEST_F(ReconcileRulesTest, ExtensionSizesCompareByClientType) {
    // A StrExt field of length 128 against a column of that declared length: only SQL Server
    // reports it in bytes, and then four times the length is what matches.
    const struct {
        int client;
        const char* columnType;
        bool changed;
    } cases[] = {
        {0, "varchar(128)", false}, {8, "varchar(128)", false}, {11, "varchar(128)", false},
        {2, "varchar(64)", false},  {0, "varchar(64)", true},   {3, "nvarchar(128)", false},
        {3, "nvarchar(64)", true},  {3, "varchar(128)", true},
    };
    for (const auto& c : cases) {
        kORTfmdb::CDBMaintain::instance()->setClientType(c.client);
        exec("drop table if exists t");
        exec(std::string("create table t (S ") + c.columnType + ")");
        installFields({{"s", "S", kStrExt, 128}});
        QZFMAlarmFieldLog log = makeLog("t", {"s"});
        QZFMAlarmFieldDBInterface db;
        clearJournal();
        ASSERT_EQ(0, db.updateTable(&log));
        EXPECT_EQ(c.changed ? 2u : 1u, statements().size())
            << "client " << c.client << " column " << c.columnType;
    }
}

TEST_F(ReconcileRulesTest, IntegerExtensionColumnsCompareTheirWidthOnEveryClientType) {
    for (int client : {0, 3, 8, 11}) {
        kORTfmdb::CDBMaintain::instance()->setClientType(client);
        exec("drop table if exists t");
        exec("create table t (N int, M smallint)");
        installFields({{"n", "N", kIntExt, 4}, {"m", "M", kIntExt, 4}});
        QZFMAlarmFieldLog log = makeLog("t", {"n", "m"});
        QZFMAlarmFieldDBInterface db;
        clearJournal();
        ASSERT_EQ(0, db.updateTable(&log));
        const std::string change = kORTfmdb::isSybaseClient(client)
                                       ? " alter table t modify M int NULL"
                                       : " alter table t alter column M int NULL";
        EXPECT_EQ(change, statements().back()) << "client " << client;
        clearJournal();
        ASSERT_EQ(0, db.updateTable(&log));
        EXPECT_EQ(1u, statements().size()) << "client " << client;
    }
}

TEST_F(ReconcileRulesTest, UnknownFieldChangesNothing) {
    exec("create table t (A int, OLD int)");
    installFields({{"a", "A", kInteger, 4}});
    QZFMAlarmFieldLog log = makeLog("t", {"a", "nope", "b"});
    QZFMAlarmFieldDBInterface db;
    kORTcommon::TraceCapture capture;
    EXPECT_EQ(-1, db.updateTable(&log));
    EXPECT_EQ(Texts{"QZFMAlarmFieldPropManager::getProp, not found, field name:nope"},
              capture.bodies());
    EXPECT_EQ(2u, columns("t").size());
}

// The order of the steps and the fault plan, on both engines.
class ReconcileStepsTest : public SchemaTest, public ::testing::WithParamInterface<Engine> {
  protected:
    void SetUp() override {
        SchemaTest::SetUp();
        if (!useEngine(GetParam())) return;
    }
};

TEST_P(ReconcileStepsTest, AdditionsThenDropsThenChangesAndAFailedStepStopsTheLaterOnes) {
    // One column missing (N), one undefined (OLD), one extension column too narrow (S). A
    // failed ADD does not stop the drop and the change, but the call fails; a failed DROP or
    // change ends the call with -1.
    const char* const add = "alter table t add N int null ";
    // The undefined column goes by the name the database reports it under: PostgreSQL folds
    // a name written without quotes, and the table here was made by such a statement.
    const std::string drop = "alter table t drop column " + asStored("OLD");
    const char* const change = " alter table t alter column S varchar ( 10 )  NULL";
    const struct {
        int failingStatement;  // 0: none
        long result;
        Texts run;
    } cases[] = {
        {0, 0, {add, drop, change}},
        {1, -1, {add, drop, change}},
        {2, -1, {add, drop}},
        {3, -1, {add, drop, change}},
    };
    installFields({{"a", "A", kInteger, 4}, {"s", "S", kStrExt, 10}, {"n", "N", kIntExt, 4}});
    QZFMAlarmFieldLog log = makeLog("t", {"a", "s", "n"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingStatement);
        exec("drop table if exists t");
        exec("create table t (A int, OLD int, S varchar(5))");
        kORTfmdb::FaultPlan::instance().clear();
        if (c.failingStatement > 0) {
            kORTfmdb::FaultPlan::instance().failOn("ExecuteSQL", c.failingStatement);
        }
        clearJournal();
        kORTcommon::TraceCapture capture(2);
        QZFMAlarmFieldDBInterface db;
        EXPECT_EQ(c.result, db.updateTable(&log));
        Texts run;
        for (const kORTfmdb::JournalEntry& e : kORTfmdb::StatementJournal::instance().entries()) {
            if (e.operation == "ExecuteSQL") run.push_back(e.statement);
        }
        EXPECT_EQ(c.run, run);
        EXPECT_EQ(1u, capture.count("updateTable, insert table t 1 columns"));
        EXPECT_EQ(c.failingStatement == 2 ? 0u : 1u,
                  capture.count("updateTable, update table t 1 columns"));
        EXPECT_EQ(c.result == 0 ? 1u : 0u,
                  capture.count("QZFMAlarmFieldDBInterface::updateTable successfully"));
        EXPECT_EQ(c.failingStatement == 1 ? 1u : 0u,
                  capture.count("QZFMAlarmFieldDBInterface::updateTable, table t, 1 statements "
                                "of the additions failed"));
    }
    kORTfmdb::FaultPlan::instance().clear();
}

TEST_P(ReconcileStepsTest, FailedAdditionStopsBeforeDropsAndChanges) {
    exec("create table t (A int, OLD int, S varchar(5))");
    installFields({{"a", "A", kInteger, 4}, {"s", "S", kStrExt, 10}, {"n", "N", kIntExt, 4}});
    QZFMAlarmFieldLog log = makeLog("t", {"a", "s", "n"});
    QZFMAlarmFieldDBInterface db;
    kORTfmdb::FaultPlan::instance().clear();
    kORTfmdb::FaultPlan::instance().throwOn("ExecuteSQL", 1);
    kORTcommon::TraceCapture capture(5);
    EXPECT_EQ(-1, db.updateTable(&log));
    EXPECT_EQ(1u, capture.count(
                      "QZFMAlarmFieldDBInterface::addFieldToTable :ErrText fault plan: ExecuteSQL "
                      "call 1"));
    EXPECT_EQ(1, kORTfmdb::FaultPlan::instance().calls("ExecuteSQL"));
    EXPECT_EQ(asStored({{"A", "int", "0"}, {"OLD", "int", "0"}, {"S", "varchar(5)", "0"}}),
              columns("t"));
}

// SQL Server: a column the server refuses to drop (an index uses it) keeps its default, since
// the default goes in the same statement as the column; rows that leave the column out can
// still be inserted.
TEST_P(ReconcileStepsTest, ARefusedColumnDropKeepsTheColumnsDefaultOnSqlServer) {
    kORTfmdb::CDBMaintain::instance()->setClientType(3);
    exec("create table t (A int)");
    installFields({{"a", "A", kInteger, 4}, {"n", "N", kIntExt, 4, false}});
    QZFMAlarmFieldLog both = makeLog("t", {"a", "n"});
    ASSERT_EQ(0, QZFMAlarmFieldDBInterface().updateTable(&both));
    exec("create index I_t_N on t (N)");
    installFields({{"a", "A", kInteger, 4}});
    QZFMAlarmFieldLog onlyA = makeLog("t", {"a"});
    clearJournal();
    EXPECT_EQ(-1, QZFMAlarmFieldDBInterface().updateTable(&onlyA));
    const Texts run = statements();
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(0u, run.back().rfind("alter table t drop constraint DF__t__", 0)) << run.back();
    EXPECT_NE(std::string::npos, run.back().find(", column N")) << run.back();
    exec("insert into t (A) values (7)");
    EXPECT_EQ((Rows{{"7", "0"}}), rows("select A, N from t"));
}

// Another client holds a write transaction on the table longer than a schema change may wait:
// the addition cannot get its table lock, so the call fails instead of reporting a column that
// is not there, and the table stays as it was. Once the holder is gone the column is added.
TEST_P(ReconcileStepsTest, AnAdditionThatCannotGetItsTableLockFailsTheUpdate) {
    exec("create table t (A int)");
    installFields({{"a", "A", kInteger, 4}, {"n", "N", kIntExt, 4}});
    QZFMAlarmFieldLog log = makeLog("t", {"a", "n"});
    QZFMSchemaChangeSettings::setLockWait(std::chrono::milliseconds(300));
    {
        FMAutoTransaction holder(kORTfmdb::CDBMaintain::instance()->GetDBPool(), 1000);
        SAPooledConnection connection = holder.getConn();
        SACommand begin(connection, "begin");
        begin.Execute();
        SACommand write(connection, "insert into t (A) values (1)");
        write.Execute();
        EXPECT_EQ(-1, QZFMAlarmFieldDBInterface().updateTable(&log));
        SACommand rollback(connection, "rollback");
        rollback.Execute();
    }
    EXPECT_EQ(asStored(Rows{{"A", "int", "0"}}), columns("t"));
    EXPECT_EQ(0, QZFMAlarmFieldDBInterface().updateTable(&log));
    EXPECT_EQ(asStored(Rows{{"A", "int", "0"}, {"N", "int", "0"}}), columns("t"));
}

ALARMDEF_ENGINE_SUITE(ReconcileStepsTest);

}  // namespace
}  // namespace schema_test
