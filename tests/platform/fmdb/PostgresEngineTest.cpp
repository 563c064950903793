// What only the PostgreSQL engine has to get right: a password in the URI never reaches a
// message or a trace, a connection the server dropped is replaced, not lent again, and the
// parameters of a statement are found only where SQL has them (not in literals, quoted names,
// comments or "::" casts), and a column change alters the table in place.
#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/api/EngineRegistry.h"
#include "fmdb/api/FMAutoTransaction.h"
#include "fmdb/api/SQLAPI.h"
#include "fmdb/engine/DatabaseEngine.h"
#include "fmdb/harness/ServerStatementLog.h"
#include "fmdb/harness/ToolInterface.h"
#include "support/FmdbTestSupport.h"
#include "support/PostgresSchemaTest.h"
#include "support/PostgresTestServer.h"
#include "trace/TraceCapture.h"

namespace fmdb_test {
namespace {

using kORTfmdb::CDBMaintain;

// What needs the server itself.
class PostgresEngineTest : public alarmdef_test::PostgresSchemaTest {};

// Needs no server: the URI is only shown, or a server that cannot be reached is tried.
TEST(PostgresUriTest, APasswordInTheUriIsNeverShown) {
    const struct {
        const char* uri;
        const char* shown;
    } cases[] = {
        {"postgresql://alarm:s3cret@db.example/fm", "postgresql://alarm:***@db.example/fm"},
        {"postgres://alarm:s3cret@/fm?host=/run/pg", "postgres://alarm:***@/fm?host=/run/pg"},
        {"postgresql:///fm?host=/run/pg&password=s3cret&user=alarm",
         "postgresql:///fm?host=/run/pg&password=***&user=alarm"},
        {"postgresql://alarm@db.example/fm", "postgresql://alarm@db.example/fm"},
        {"/var/lib/fm/fmdb.sqlite", "/var/lib/fm/fmdb.sqlite"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shown, kORTfmdb::databaseForMessages(c.uri));
    }

    // A server that cannot be reached: the failure is traced and reported without it.
    alarmdef_test::resetFaultDatabase();
    const std::string unreachable =
        "postgresql://alarm:s3cret@/fm?host=/nonexistent-socket-dir&connect_timeout=2";
    ASSERT_TRUE(CDBMaintain::instance()->setDatabasePath(unreachable));
    kORTcommon::TraceCapture capture;
    EXPECT_EQ(33002, CDBMaintain::instance()->Init());
    EXPECT_EQ(33002, kORTfmdb::CFMDBTools::ExecuteSQL("select 1", 1, false));
    ASSERT_FALSE(capture.records().empty());
    for (const std::string& body : capture.bodies()) {
        EXPECT_EQ(std::string::npos, body.find("s3cret")) << body;
    }
    try {
        SAConnection connection;
        connection.Connect(unreachable, 1000);
        ADD_FAILURE() << "connected";
    } catch (const SAException& e) {
        EXPECT_EQ(std::string::npos, e.ErrText().str().find("s3cret")) << e.ErrText().str();
    }
    alarmdef_test::resetFaultDatabase();
}

TEST_F(PostgresEngineTest, AConnectionTheServerDroppedIsReplaced) {  // waited out, not reported
    CDBMaintain* maintain = CDBMaintain::instance();
    ASSERT_EQ(33000, maintain->Init(1));
    std::string backend;
    {
        FMAutoTransaction transaction(maintain->GetDBPool(), 1000);
        SACommand pid(transaction.getConn(), "select pg_backend_pid()");
        pid.Execute();
        ASSERT_TRUE(pid.FetchNext());
        backend = pid.Field(1).asString().str();
    }
    EXPECT_EQ((alarmdef_test::Rows{{"t"}}),
              alarmdef_test::queryRows(database(), "select pg_terminate_backend(" + backend + ")"));
    // The dropped connection's next statement runs on a new one.
    FMAutoTransaction transaction(maintain->GetDBPool(), 1000);
    SACommand pid(transaction.getConn(), "select pg_backend_pid()");
    pid.Execute();
    ASSERT_TRUE(pid.FetchNext());
    EXPECT_NE(backend, pid.Field(1).asString().str());
}

TEST_F(PostgresEngineTest, AColumnChangeAltersTheTableInPlace) {
    SATableSchema table;
    table.SetTableName("t");
    table.AppendColumn(SAColumn(SADBType::SADBdt_Int, "ID", 4, 0, false));
    table.AppendColumn(SAColumn(SADBType::SADBdt_NVarChar, "Note", 16, 0, false));
    ASSERT_EQ(33000, kORTfmdb::CFMDBTools::CreateTable(table));
    ASSERT_EQ(33000, kORTfmdb::CFMDBTools::CreateIndex("t", "I_t_note", {"Note"}, false, false));
    ASSERT_EQ(33000,
              kORTfmdb::CFMDBTools::ExecuteSQL("insert into t values (1, 'kept')", 5, false));
    const std::string relation = "select to_regclass('t')::oid";
    const alarmdef_test::Rows before = alarmdef_test::queryRows(database(), relation);

    CDBMaintain::instance()->setClientType(3);
    ASSERT_EQ(33000, kORTfmdb::CFMDBTools::ExecuteSQL(
                         "alter table t alter column Note nvarchar(64)", 5, false));
    // The same relation (no copy of the table), its index and row, the new type and NULL.
    EXPECT_EQ(before, alarmdef_test::queryRows(database(), relation));
    EXPECT_EQ((alarmdef_test::Rows{{"character varying(64)", "f", "1"}}),
              alarmdef_test::queryRows(
                  database(),
                  "select format_type(a.atttypid, a.atttypmod), a.attnotnull, (select count(*) "
                  "from pg_index i where i.indrelid = a.attrelid and a.attnum = any(i.indkey)) "
                  "from pg_attribute a where a.attrelid = to_regclass('t') and a.attname = "
                  "'note'"));
    EXPECT_EQ((alarmdef_test::Rows{{"kept"}}),
              alarmdef_test::queryRows(database(), "select note from t"));
    FMAutoTransaction transaction(CDBMaintain::instance()->GetDBPool(), 1000);
    SACommand described(transaction.getConn(), "select * from t where 1=0");
    described.Execute();
    EXPECT_EQ("Note", described.Field(2).Name());
    EXPECT_EQ(13, described.Field(2).FieldNativeType());
    EXPECT_EQ(256, described.Field(2).FieldSize());  // SQL Server counts nvarchar in bytes
}

TEST_F(PostgresEngineTest, ParametersAreFoundOnlyWhereSqlHasThem) {
    ASSERT_EQ(33000, CDBMaintain::instance()->Init(1));
    const struct {
        const char* sql;
        std::vector<const char*> values;
        const char* fields;  // the result row, comma-joined
    } cases[] = {
        {"select :1::int + 1", {"2"}, "3"},
        {"select ? || '?' || ?", {"2", "x"}, "2?x"},
        {"select length('it''s :1 and ?') + ?::int", {"2"}, "15"},
        {"select 1 as \"?:1\" -- ? :2\n, :1::int", {"2"}, "1,2"},
        {"select /* :2 ? */ :1::text", {"2"}, "2"},
    };
    FMAutoTransaction transaction(CDBMaintain::instance()->GetDBPool(), 1000);
    SAPooledConnection connection = transaction.getConn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        SACommand command(connection, c.sql);
        for (size_t i = 0; i < c.values.size(); ++i) {
            command.Param(static_cast<int>(i + 1)).setAsString() = c.values[i];
        }
        command.Execute();
        ASSERT_TRUE(command.FetchNext());
        std::string fields;
        for (int f = 1; f <= command.FieldCount(); ++f) {
            fields += (f == 1 ? "" : ",") + command.Field(f).asString().str();
        }
        EXPECT_EQ(c.fields, fields);
    }
}

// A table t (id int not null, note varchar(16) null) made through the fault database in a
// schema of the test's own.
class PostgresChangeTest : public PostgresEngineTest {
  protected:
    void SetUp() override {
        PostgresEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(33000, kORTfmdb::CFMDBTools::ExecuteSQL(
                             "create table t (id int not null, note varchar(16) null)", 5, false));
    }
};

// The statements that read the rows of table t (not its catalogue entries).
std::vector<std::string> readsOfTable(const std::vector<std::string>& statements) {
    std::vector<std::string> reads;
    for (const std::string& sql : statements) {
        if (sql.rfind("select", 0) == 0 && sql.find(".\"t\"") != std::string::npos) {
            reads.push_back(sql);
        }
    }
    return reads;
}

// A widening reads no stored value; any other change counts the values that would not fit in
// the server, in one statement per count (none of them pulled into the client), and a refused
// one changes nothing.
TEST_F(PostgresChangeTest, AColumnChangeCountsValuesInTheServerAndAWideningReadsNone) {
    alarmdef_test::executeSql(
        database(), "insert into t select i, 'note ' || i from generate_series(1, 500) i");
    const struct {
        const char* change;
        int result;
        size_t counts;  // statements that read t: each a count of the values that do not fit
        const char* type;
    } cases[] = {
        {"alter table t alter column note varchar(64) null", 33000, 0, "character varying(64)"},
        {"alter table t alter column note varchar(9) null", 33000, 2, "character varying(9)"},
        {"alter table t alter column note varchar(5) null", 33002, 1, "character varying(9)"},
        {"alter table t alter column id smallint null", 33000, 2, "smallint"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        kORTfmdb::ServerStatementRecording recording;
        EXPECT_EQ(c.result, kORTfmdb::CFMDBTools::ExecuteSQL(c.change, 5, true));
        const std::vector<std::string> reads = readsOfTable(recording.statements());
        EXPECT_EQ(c.counts, reads.size());
        for (const std::string& read : reads) {
            EXPECT_EQ(0u, read.find("select count(*) filter")) << read;
        }
        EXPECT_EQ(
            (alarmdef_test::Rows{{c.type}}),
            alarmdef_test::queryRows(
                database(),
                std::string("select format_type(atttypid, atttypmod) from pg_attribute "
                            "where attrelid = to_regclass('t') and attname = '") +
                    (std::string(c.change).find(" id ") != std::string::npos ? "id" : "note") +
                    "'"));
        EXPECT_EQ(
            (alarmdef_test::Rows{{"500", "500"}}),
            alarmdef_test::queryRows(database(), "select count(*), count(distinct note) from t"));
    }
}

// What a change would lose, as the tool's plan shows it: counted in the server in one
// statement, in the product's unit (SQL Server: an nvarchar counts UTF-16 code units).
TEST_F(PostgresChangeTest, TheValuesAChangeWouldLoseAreCountedInTheServer) {
    alarmdef_test::executeSql(database(),
                              "insert into t values (1, 'four'), (2, 'eight ch'), (3, null), "
                              "(4, '\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80')");
    const struct {
        int client;
        const char* change;
        long long lost;
    } cases[] = {
        {0, "alter table t alter column note varchar(5)", 2},   // 8 bytes, 12 bytes
        {0, "alter table t alter column note varchar(12)", 0},  // 12 bytes fit
        {3, "alter table t alter column note nvarchar(5)", 2},  // 8 units, 6 units
        {3, "alter table t alter column note nvarchar(6)", 1},  // the three outside the BMP fit
        {0, "alter table t alter column id tinyint", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        CDBMaintain::instance()->setClientType(c.client);
        const std::optional<kORTfmdb::ProductStatement> change =
            kORTfmdb::recogniseProductStatement(c.change);
        ASSERT_TRUE(change.has_value());
        kORTfmdb::ServerStatementRecording recording;
        EXPECT_EQ(c.lost, kORTfmdb::countValuesAChangeLoses(*change));
        EXPECT_EQ(1u, readsOfTable(recording.statements()).size());
    }
}

// A change behind another client's open transaction waits for its lock in short attempts, so
// that a writer arriving meanwhile is not queued behind it for long (here: not for the
// writer's own 1 s lock time-out), and is made once the transaction ends.
TEST_F(PostgresChangeTest, AWriterIsNotQueuedBehindAChangeWaitingForItsLock) {
    const auto connect = [&] {
        std::unique_ptr<PGconn, void (*)(PGconn*)> c(PQconnectdb(database().c_str()), PQfinish);
        return c;
    };
    const auto run = [](PGconn* c, const char* sql) {
        PGresult* r = PQexec(c, sql);
        const ExecStatusType status = PQresultStatus(r);
        PQclear(r);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    };
    auto reader = connect();
    auto writer = connect();
    ASSERT_TRUE(run(reader.get(), "begin"));
    ASSERT_TRUE(run(reader.get(), "select count(*) from t"));
    ASSERT_TRUE(run(writer.get(), "set lock_timeout = '1s'"));

    CDBMaintain::instance()->setSchemaWaitMs(30000);
    int changed = 0;
    std::thread change([&] {
        changed =
            kORTfmdb::CFMDBTools::ExecuteSQL("alter table t add column waited int null", 5, false);
    });
    // Each insert arrives while the change waits for its lock (which a writer behind it in
    // the queue would wait for too).
    for (int i = 0; i < 5 && alarmdef_test::awaitLockWaiter(database(), "t"); ++i) {
        EXPECT_TRUE(run(writer.get(), "insert into t (id) values (1)")) << i;
    }
    ASSERT_TRUE(run(reader.get(), "commit"));
    change.join();
    EXPECT_EQ(33000, changed);
    EXPECT_TRUE(kORTfmdb::CFMDBTools::isColumnExist("t", "waited"));
}

// The connection's lock time-out holds in every transaction it runs, though nothing is set on
// its session: a statement waiting for another client's lock fails as busy once its time-out
// has passed, alone, in its user's transaction, on a read-only connection, and in a call of
// CFMDBTools with a busy time-out of its own (which the pool's connection gives back after).
TEST_F(PostgresChangeTest, EveryTransactionWaitsForALockNoLongerThanItsLockTimeOut) {
    using Clock = std::chrono::steady_clock;
    std::unique_ptr<PGconn, void (*)(PGconn*)> holder(PQconnectdb(database().c_str()), PQfinish);
    PQclear(PQexec(holder.get(), "begin"));
    PGresult* locked = PQexec(holder.get(), "lock table t in access exclusive mode");
    ASSERT_EQ(PGRES_COMMAND_OK, PQresultStatus(locked));
    PQclear(locked);
    const auto statement = [&](bool readOnly, const std::vector<std::string>& sql) {
        return [this, readOnly, sql] {
            SAConnection connection;
            connection.Connect(database(), 1000, readOnly);
            for (const std::string& text : sql) SACommand(&connection, text).Execute();
        };
    };
    const auto call = [](int busySeconds) {
        return [busySeconds] {
            if (kORTfmdb::CFMDBTools::ExecuteSQL("insert into t (id) values (2)", busySeconds,
                                                 true) != 33000) {
                throw SAException("busy", 5);  // the time-out passed (ExecuteSQL traces why)
            }
        };
    };
    const struct {
        const char* name;
        std::function<void()> run;
        long long timeOutMs;
    } cases[] = {
        {"alone", statement(false, {"insert into t (id) values (1)"}), 1000},
        {"in its user's transaction", statement(false, {"begin", "select count(*) from t"}), 1000},
        {"in the transaction a COMMIT AND CHAIN begins",
         statement(false, {"begin", "commit and chain", "select count(*) from t"}), 1000},
        {"read-only", statement(true, {"select count(*) from t"}), 1000},
        {"a call with a busy time-out of 2 s", call(2), 2000},
        {"the next call, on the pool's own", call(0), 5000},
    };
    // A wait without a time-out would end only when the holder lets go, at 30 s.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread release([&] {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait_for(lock, std::chrono::seconds(30), [&] { return finished; });
        PQclear(PQexec(holder.get(), "commit"));
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Clock::time_point start = Clock::now();
        int code = 0;
        try {
            c.run();
        } catch (const SAException& e) {
            code = e.ErrNativeCode();
        }
        const long long waitedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_EQ(5, code);  // busy
        EXPECT_GE(waitedMs, c.timeOutMs - 50);
        EXPECT_LT(waitedMs, c.timeOutMs + 3000);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    done.notify_all();
    release.join();
}

// A statement that cannot run inside a transaction (VACUUM) has no transaction to carry the
// connection's settings and is sent alone; on a read-only connection it stays refused.
TEST_F(PostgresChangeTest, AStatementThatRunsInNoTransactionIsSentAloneButNeverReadOnly) {
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "read-write");
        SAConnection connection;
        connection.Connect(database(), 1000, readOnly);
        bool ran = true;
        try {
            SACommand(&connection, "vacuum t").Execute();
        } catch (const SAException&) {
            ran = false;
        }
        EXPECT_EQ(!readOnly, ran);
        SACommand after(&connection, "select count(*) from t");  // the connection goes on
        EXPECT_NO_THROW(after.Execute());
    }
}

// The server would cut a name of more than 63 bytes to 63 with no more than a notice: the
// engine refuses every such name, in the statements it writes and in those it is given, before
// anything runs; names in literals and comments are no names.
TEST_F(PostgresEngineTest, ANameTheServerWouldCutIsRefusedBeforeAnythingRuns) {
    const std::string n63(63, 'n');
    const std::string n64(64, 'n');
    const struct {
        std::string sql;
        bool runs;
    } cases[] = {
        {"create table tbl_" + n64 + " (x int)", false},
        {"create table tbl_ok (" + n64 + " int)", false},
        {"create table \"tbl_" + n64 + "\" (x int)", false},
        {"create table tbl_ok (" + n63 + " int, y varchar(100) default '" + n64 + "')", true},
        {"select 1 as \"" + n63 + "\" -- " + n64 + "\n /* " + n64 + " */", true},
        {"select 1 as " + n64 + "", false},
        {"alter table tbl_ok add " + n64 + " int null", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(c.runs ? 33000 : 33002, kORTfmdb::CFMDBTools::ExecuteSQL(c.sql.c_str(), 1, true));
    }
    EXPECT_EQ(33002, kORTfmdb::CFMDBTools::CreateIndex("tbl_ok", ("i_" + n64).c_str(), {"y"}, false,
                                                       true));
    SATableSchema table;
    table.SetTableName(SAString("tbl_" + n64));
    SAColumn column;
    column.SetType(static_cast<SADBType::SADBdt_T>(3));  // int
    column.SetName("x");
    table.AppendColumn(column);
    EXPECT_EQ(33002, kORTfmdb::CFMDBTools::CreateTable(table));
    EXPECT_EQ((alarmdef_test::Rows{{"tbl_ok"}}),
              alarmdef_test::queryRows(database(),
                                       "select relname from pg_class c join pg_namespace n on "
                                       "n.oid = c.relnamespace where nspname = '" +
                                           schemaName() + "' order by relname"));
}

}  // namespace
}  // namespace fmdb_test
