// What a caller sees of the fault database is the same on both engines (SQLite, and PostgreSQL
// when the test server is there): result columns with the same type codes and sizes, values
// always bound, engine errors as SAException with the engine's message, one statement per
// call, the bounded wait of a schema change for its locks, transactions left open rolled back when
// a connection goes back to the pool, and read-only use.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/api/FMAutoTransaction.h"
#include "fmdb/api/SQLAPI.h"
#include "support/AlarmDefTest.h"
#include "support/DescribedColumns.h"
#include "support/EngineSuites.h"
#include "support/FmdbTestSupport.h"
#include "support/PostgresTestServer.h"

namespace fmdb_test {
namespace {

using alarmdef_test::Engine;
using alarmdef_test::Rows;
using kORTfmdb::CDBMaintain;
using kORTfmdb::CFMDBTools;

class EngineParityTest : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        alarmdef_test::resetFaultDatabase();
        m_database = m_dir.path() + "/fmdb.sqlite";
        if (GetParam() == Engine::kPostgres) {
            ALARMDEF_REQUIRE_POSTGRES(uri);
            m_schema = std::make_unique<alarmdef_test::PostgresTestSchema>(uri);
            m_database = m_schema->uri();
        }
        ASSERT_TRUE(CDBMaintain::instance()->setDatabasePath(m_database));
        // Every column type through the statements the library sends, so that each engine
        // makes them its own way.
        SATableSchema schema;
        schema.SetTableName("t");
        schema.AppendColumn(SAColumn(SADBType::SADBdt_TinyInt, "a", 1, 0, false));
        ASSERT_EQ(33000, CFMDBTools::CreateTable(schema));
        for (const char* column :
             {"b smallint null", "c int not null", "d bigint", "e varchar(40)",
              "f nvarchar(64) not null", "g char(3)", "h nchar(2)", "i text", "k varchar"}) {
            exec(std::string("alter table t add ") + column);
        }
    }
    void TearDown() override {
        alarmdef_test::resetFaultDatabase();
        m_schema.reset();
    }

    void exec(const std::string& sql) { ASSERT_EQ(33000, CFMDBTools::ExecuteSQL(sql, 5, false)); }

    // A connection of the pool, leased for the test.
    SAPooledConnection lease() {
        CDBMaintain* maintain = CDBMaintain::instance();
        if (maintain->GetDBPool() == nullptr) {
            EXPECT_EQ(33000, maintain->Init());
        }
        m_transactions.push_back(std::make_unique<FMAutoTransaction>(maintain->GetDBPool(), 1000));
        return m_transactions.back()->getConn();
    }

    alarmdef_test::TempDir m_dir;
    std::unique_ptr<alarmdef_test::PostgresTestSchema> m_schema;
    std::string m_database;
    std::vector<std::unique_ptr<FMAutoTransaction>> m_transactions;
};

TEST_P(EngineParityTest, ResultColumnsReportTheSameTypeCodesAndSizes) {
    const std::vector<alarmdef_test::ExpectedColumn> expected = {
        {"a", 1, 1, 1, true},  {"b", 2, 2, 2, false},   {"c", 3, 4, 4, true},
        {"d", 5, 8, 8, false}, {"e", 8, 40, 40, false}, {"f", 13, 64, 256, true},
        {"g", 8, 3, 3, false}, {"h", 13, 2, 8, false},  {"i", 8, 2147483647L, 2147483647L, false},
        {"k", 8, 1, 1, false},
    };
    SAPooledConnection connection = lease();
    for (int clientType : {0, 2, 3, 8, 11}) {
        SCOPED_TRACE(clientType);
        CDBMaintain::instance()->setClientType(clientType);
        SACommand command(connection, "select * from t where 1=0");
        command.Execute();
        alarmdef_test::expectDescribedColumns(command, expected, clientType);
        EXPECT_FALSE(command.FetchNext());
    }
    // A changed column reports its new type; an expression reports no type.
    CDBMaintain::instance()->setClientType(0);
    exec("alter table t alter column e nvarchar(10) not null");
    SACommand changed(connection, "select e, count(*) from t group by e");
    changed.Execute();
    EXPECT_EQ(13, changed.Field(1).FieldNativeType());
    EXPECT_EQ(10, changed.Field(1).FieldSize());
    EXPECT_TRUE(changed.Field(1).isFieldRequired());
    EXPECT_EQ(0, changed.Field(2).FieldNativeType());
}

TEST_P(EngineParityTest, ValuesAreBoundAndErrorsCarryTheEnginesMessage) {
    exec("insert into t (a, c, f, e) values (1, 10, 'x', 'one'), (2, 20, 'y', NULL)");
    SAPooledConnection connection = lease();
    SACommand named(connection, "select e, c from t where f = :2 and a = :1");
    named.Param(1).setAsString() = "1";
    named.Param(2).setAsString() = "x";
    named.Execute();
    ASSERT_TRUE(named.FetchNext());
    EXPECT_EQ("one", named.Field(1).asString());
    EXPECT_EQ("10", named.Field(2).asString());
    EXPECT_FALSE(named.FetchNext());

    SACommand positional(connection, "select e from t where a = ? and f = ?");
    positional.Param(1).setAsString() = "2";
    positional.Param(2).setAsString() = "y";
    positional.Execute();
    ASSERT_TRUE(positional.FetchNext());
    EXPECT_TRUE(positional.Field(1).isNull());

    // A bound value is never SQL, also inside what looks like a parameter in a literal.
    SACommand hostile(connection, "select count(*) from t where f = :1 or e = ':2'");
    hostile.Param(1).setAsString() = "x' or '1'='1";
    hostile.Execute();
    ASSERT_TRUE(hostile.FetchNext());
    EXPECT_EQ("0", hostile.Field(1).asString());

    SACommand missing(connection, "select e from t where a = :1");
    missing.Param(2).setAsString() = "1";
    EXPECT_THROW(missing.Execute(), SAException);

    SACommand two(connection, "insert into t (a, c, f) values (3, 3, 'z'); drop table t");
    EXPECT_THROW(two.Execute(), SAException);
    EXPECT_EQ((Rows{{"2"}}), alarmdef_test::queryRows(m_database, "select count(*) from t"));

    SACommand wrong(connection, "select nosuch from t");
    try {
        wrong.Execute();
        ADD_FAILURE() << "no error";
    } catch (const SAException& e) {
        EXPECT_NE(std::string::npos, e.ErrText().str().find("nosuch")) << e.ErrText().str();
        EXPECT_NE(0, e.ErrNativeCode());
    }
    // The connection is still good after an error.
    SACommand after(connection, "select count(*) from t");
    after.Execute();
    ASSERT_TRUE(after.FetchNext());
    EXPECT_EQ("2", after.Field(1).asString());
}

TEST_P(EngineParityTest, AChangeAStoredValueWouldNotSurviveChangesNothing) {
    exec("insert into t (a, c, f, e) values (1, 300, 'x', 'a text of 25 characters.')");
    CDBMaintain::instance()->setClientType(0);
    for (const char* change :
         {"alter table t alter column e varchar(8)", "alter table t alter column c tinyint",
          "alter table t alter column k int not null"}) {
        EXPECT_EQ(33002, CFMDBTools::ExecuteSQL(change, 5, true)) << change;
    }
    SAPooledConnection connection = lease();
    SACommand command(connection, "select e, c, k from t");
    command.Execute();
    EXPECT_EQ(40, command.Field(1).FieldSize());
    EXPECT_EQ(3, command.Field(2).FieldNativeType());
    EXPECT_FALSE(command.Field(3).isFieldRequired());
    ASSERT_TRUE(command.FetchNext());
    EXPECT_EQ("a text of 25 characters.", command.Field(1).asString());
    EXPECT_EQ("300", command.Field(2).asString());
}

// A column an index still uses stays, on every engine, where the product keeps the index
// (the default product and Sybase ASE); Oracle drops the column's own index with it.
TEST_P(EngineParityTest, AColumnAnIndexTheProductKeepsUsesIsNotDropped) {
    exec("insert into t (a, c, f, e) values (1, 10, 'x', 'one')");
    const struct {
        int client;
        const char* drop;
        bool dropped;
    } cases[] = {
        {0, "alter table t drop column e", false},
        {8, "alter table t drop e", false},
        {2, "alter table t drop column e", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drop);
        CDBMaintain::instance()->setClientType(0);
        if (!CFMDBTools::isColumnExist("t", "e")) exec("alter table t add e varchar(40)");
        ASSERT_EQ(33000, CFMDBTools::CreateIndex("t", "I_t_e", {"e"}, false));
        CDBMaintain::instance()->setClientType(c.client);
        EXPECT_EQ(c.dropped ? 33000 : 33002, CFMDBTools::ExecuteSQL(c.drop, 5, true));
        EXPECT_NE(c.dropped, CFMDBTools::isColumnExist("t", "e"));
        EXPECT_NE(c.dropped, CFMDBTools::IsIndexExist("t", "I_t_e"));
        if (!c.dropped) exec("drop index I_t_e");
    }
    EXPECT_EQ((Rows{{"1", "10"}}), alarmdef_test::queryRows(m_database, "select a, c from t"));
}

// A schema change behind another client's open transaction waits for it up to the schema
// wait, then fails and changes nothing; when the transaction ends within the wait, it is made.
TEST_P(EngineParityTest, ASchemaChangeWaitsForItsLocksUpToTheSchemaWait) {
    SAPooledConnection holder = lease();
    SACommand begin(holder, "begin");
    begin.Execute();
    SACommand write(holder, "insert into t (a, c, f) values (1, 1, 'held')");
    write.Execute();
    CDBMaintain::instance()->setSchemaWaitMs(300);
    EXPECT_EQ(33002, CFMDBTools::ExecuteSQL("alter table t add column waited int null", 5, true));
    EXPECT_FALSE(CFMDBTools::isColumnExist("t", "waited"));

    CDBMaintain::instance()->setSchemaWaitMs(30000);
    std::atomic<bool> released{false};
    std::thread ends([&] {
        // The holder lets go once the change waits for it: PostgreSQL shows the wait in
        // pg_locks; SQLite shows none, so there the change is given time to reach it.
        if (GetParam() == Engine::kPostgres) {
            alarmdef_test::awaitLockWaiter(m_database, "t");
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        released = true;
        SACommand rollback(holder, "rollback");
        rollback.Execute();
    });
    EXPECT_EQ(33000, CFMDBTools::ExecuteSQL("alter table t add column waited int null", 5, true));
    EXPECT_TRUE(released) << "the change was made while the transaction held its locks";
    ends.join();
    EXPECT_TRUE(CFMDBTools::isColumnExist("t", "waited"));
    EXPECT_EQ((Rows{{"0"}}), alarmdef_test::queryRows(m_database, "select count(*) from t"));
}

TEST_P(EngineParityTest, ATransactionLeftOpenIsRolledBackWhenTheConnectionGoesBack) {
    ASSERT_EQ(33000, CDBMaintain::instance()->Init(1));
    {
        FMAutoTransaction transaction(CDBMaintain::instance()->GetDBPool(), 1000);
        SAPooledConnection connection = transaction.getConn();
        SACommand begin(connection, "begin");
        begin.Execute();
        SACommand write(connection, "insert into t (a, c, f) values (1, 1, 'left open')");
        write.Execute();
    }
    EXPECT_EQ((Rows{{"0"}}), alarmdef_test::queryRows(m_database, "select count(*) from t"));
    exec("insert into t (a, c, f) values (2, 2, 'autocommit')");
    EXPECT_EQ((Rows{{"1"}}), alarmdef_test::queryRows(m_database, "select count(*) from t"));
}

TEST_P(EngineParityTest, AReadOnlyPoolReadsAndChangesNothing) {
    exec("insert into t (a, c, f) values (1, 1, 'x')");
    CDBMaintain* maintain = CDBMaintain::instance();
    maintain->close();
    ASSERT_TRUE(maintain->setReadOnly(true));
    ASSERT_EQ(33000, maintain->Init());
    EXPECT_TRUE(CFMDBTools::IsTableExist("t"));
    EXPECT_TRUE(CFMDBTools::isColumnExist("t", "F"));
    EXPECT_EQ(33002, CFMDBTools::ExecuteSQL("insert into t (a, c, f) values (2, 2, 'y')", 5, true));
    EXPECT_EQ(33002, CFMDBTools::ExecuteSQL("alter table t add z int null", 5, true));
    EXPECT_EQ((Rows{{"1"}}), alarmdef_test::queryRows(m_database, "select count(*) from t"));
}

// On an emulated product no statement runs without the product's rules, whatever its wording:
// a harmless variant (a closing ';', blanks, letter case) is the statement it varies, a
// varchar too long is refused in the product's words whatever follows it, and any other text the
// fault database does not recognise is refused naming the product; a refusal changes nothing.
// The default product runs such text as written.
TEST_P(EngineParityTest, NoStatementRunsUnrecognisedOnAnEmulatedProduct) {
    const std::string unrecognised = ": statement not recognised (";
    const struct {
        int client;
        const char* sql;
        std::string refusal;  // "" when it runs
    } cases[] = {
        {2, "alter table t add z varchar (5000) null",
         "ORA-00910: specified length too long for its datatype"},
        {2, "alter table t add z varchar (5000) null;",
         "ORA-00910: specified length too long for its datatype"},
        {2, "alter table t add z varchar (5000) default 'x' null",
         "ORA-00910: specified length too long for its datatype"},
        {2, "alter table t add z varchar (5000) null collate nocase",
         "ORA-00910: specified length too long for its datatype"},
        {3, "alter table t add z varchar (9000) null collate nocase",
         "Msg 131, Level 15, State 1: The size (9000) given to the column 'z' exceeds the maximum "
         "allowed for any data type (8000)."},
        {2, "alter table t add z varchar (50) null collate nocase",
         "Oracle" + unrecognised +
             "an alter table not understood at 'collate'); refused rather than run without "
             "Oracle's rules"},
        {2, "alter table t add z varchar (50) default 'x'",
         "Oracle" + unrecognised +
             "an alter table not understood at a string literal); refused rather than run "
             "without Oracle's rules"},
        {3, "alter table t add z int; drop table t",
         "SQL Server" + unrecognised +
             "an alter table not understood at ';'); refused rather than run without SQL "
             "Server's rules"},
        {8, "alter table t rename to z",
         "Sybase ASE" + unrecognised +
             "an alter table not understood at 'rename'); refused rather than run without "
             "Sybase ASE's rules"},
        {11, "truncate table t",
         "Sybase ASE" + unrecognised +
             "it begins with 'truncate'); refused rather than run without Sybase ASE's rules"},
        {2, "  ALTER TABLE t ADD z VARCHAR(50) NULL ;  ", ""},
        {0, "alter table t add z varchar(50) default 'x'", ""},
        {0, "alter table t add z int;", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.client) + ": " + c.sql);
        CDBMaintain::instance()->setClientType(c.client);
        std::string refusal;
        {
            SAPooledConnection connection = lease();
            SACommand command(connection, c.sql);
            try {
                command.Execute();
            } catch (const SAException& e) {
                refusal = e.ErrText().str();
            }
        }
        m_transactions.clear();
        EXPECT_EQ(c.refusal, refusal);
        EXPECT_TRUE(CFMDBTools::IsTableExist("t"));
        EXPECT_EQ(c.refusal.empty(), CFMDBTools::isColumnExist("t", "z"));
        if (c.refusal.empty()) exec("alter table t drop column z");
    }
}

ALARMDEF_ENGINE_SUITE(EngineParityTest);

}  // namespace
}  // namespace fmdb_test
