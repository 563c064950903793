// A PostgreSQL server lost in the middle of the fault database's calls, as a failover loses
// it: on the test server, with the fault plan's "ServerCall" / "ServerReply" losses (the
// connection is dropped before a call reaches the server / after it ran and before its answer
// came back) and a real termination of the backend. What a call did is read through
// connections of the test's own. The failovers of a real primary/standby pair are in the
// high-availability suite.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/api/FMAutoTransaction.h"
#include "fmdb/api/SQLAPI.h"
#include "fmdb/engine/DatabaseEngine.h"
#include "fmdb/harness/FaultPlan.h"
#include "support/AlarmDefTest.h"
#include "support/BoundedWait.h"
#include "support/FmdbTestSupport.h"
#include "support/PostgresSchemaTest.h"
#include "support/PostgresTestServer.h"
#include "trace/TraceCapture.h"

namespace {

using alarmdef_test::Rows;
using kORTfmdb::CDBMaintain;
using kORTfmdb::CFMDBTools;
using kORTfmdb::FaultPlan;

class FailoverConnectionTest : public alarmdef_test::PostgresSchemaTest {
  protected:
    void SetUp() override {
        PostgresSchemaTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(33000, CDBMaintain::instance()->Init(2));
        sql("create table t (id int not null, note varchar(8) null default 'n')");
        sql("create index i_t_note on t (note)");
        sql("insert into t (id) values (1)");
    }

    void sql(const std::string& statement) { alarmdef_test::executeSql(database(), statement); }
    Rows rows(const std::string& query) const {
        return alarmdef_test::queryRows(database(), query);
    }
    // The columns of t as name:type, in order.
    Rows columns() const {
        return rows(
            "select attname || ':' || format_type(atttypid, atttypmod) from pg_attribute where "
            "attrelid = 't'::regclass and attnum > 0 and not attisdropped order by attnum");
    }
    // Plans `loss` for the last server call of what `count` does when it runs next (the change
    // itself comes after its lookups); `count` runs once now to count them.
    static void loseAtTheEndOf(const char* loss, const std::function<void()>& count) {
        const int before = FaultPlan::instance().calls(loss);
        count();
        const int calls = FaultPlan::instance().calls(loss) - before;
        FaultPlan::instance().add(loss, FaultPlan::instance().calls(loss) + calls,
                                  FaultPlan::Action::CloseConnection);
    }
    static bool waited(const kORTcommon::TraceCapture& capture) {
        for (const kORTcommon::TraceRecord& r : capture.records()) {
            if (r.level == 2 && r.body.find("waiting up to") != std::string::npos) return true;
        }
        return false;
    }
};

// Each schema change loses its server after it committed: the change is found in the catalogue
// and not made again (made again, the addition, the drops and the creations would fail), and
// the call succeeds. Lost before it ran, it is made once on the new connection.
TEST_F(FailoverConnectionTest, ASchemaChangeIsCheckedBeforeItIsMadeAgain) {
    struct Case {
        const char* name;
        const char* traced;  // the call as its trace names it
        std::function<int()> change;
        std::function<Rows()> effect;
        Rows expected;
    };
    const std::vector<Case> cases = {
        {"add column", "schema change",
         [] { return CFMDBTools::ExecuteSQL("alter table t add extra int null"); },
         [&] { return columns(); },
         Rows{{"id:integer"}, {"note:character varying(8)"}, {"extra:integer"}}},
        {"change column", "schema change",
         [] { return CFMDBTools::ExecuteSQL("alter table t alter column note varchar(20) null"); },
         [&] { return columns(); }, Rows{{"id:integer"}, {"note:character varying(20)"}}},
        {"drop column", "schema change",
         [] { return CFMDBTools::ExecuteSQL("alter table t drop column id"); },
         [&] { return columns(); }, Rows{{"note:character varying(8)"}}},
        {"create index", "create index",
         [] { return CFMDBTools::CreateIndex("t", "i_t_id", {"id"}, true); },
         [&] {
             return rows(
                 "select indexname from pg_indexes where schemaname = current_schema() and "
                 "tablename = 't' order by 1");
         },
         Rows{{"i_t_id"}, {"i_t_note"}}},
        {"create table", "create table",
         [] {
             SATableSchema schema;
             schema.SetTableName("u");
             schema.AppendColumn(SAColumn(SADBType::SADBdt_Int, "id", 4, 0, false));
             return CFMDBTools::CreateTable(schema);
         },
         [&] {
             return rows(
                 "select count(*) from pg_tables where schemaname = current_schema() and tablename "
                 "in ('t', 'u')");
         },
         Rows{{"2"}}},
        {"drop table", "drop table", [] { return CFMDBTools::DropTable("t"); },
         [&] {
             return rows(
                 "select count(*) from pg_tables where schemaname = current_schema() and tablename "
                 "= 't'");
         },
         Rows{{"0"}}},
    };
    for (const char* loss : {"ServerReply", "ServerCall"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " lost at " + loss);
            TearDown();
            SetUp();
            // The loss hits the change itself: every call before it is let through.
            int calls = 0;
            {
                const int before = FaultPlan::instance().calls(loss);
                ASSERT_EQ(33000, c.change());
                calls = FaultPlan::instance().calls(loss) - before;
            }
            TearDown();
            SetUp();
            FaultPlan::instance().add(loss, FaultPlan::instance().calls(loss) + calls,
                                      FaultPlan::Action::CloseConnection);
            kORTcommon::TraceCapture capture;
            EXPECT_EQ(33000, c.change());
            EXPECT_EQ(c.expected, c.effect());
            EXPECT_TRUE(waited(capture));
            EXPECT_EQ(std::string(loss) == "ServerReply" ? 1u : 0u,
                      capture.count(std::string("FailoverConnection, ") + c.traced +
                                    " had taken effect before the connection was lost; not "
                                    "repeated"));
        }
    }
}

// A plain statement that writes is not sent twice: lost after it ran, it fails and says that
// whether it took effect is unknown (it did, once). A query is simply asked again, and so is
// the statement lost before it was sent.
TEST_F(FailoverConnectionTest, AWriteIsNeverSentTwice) {
    const auto insert = [](int id) {
        return CFMDBTools::ExecuteSQL("insert into t (id) values (" + std::to_string(id) + ")");
    };
    loseAtTheEndOf("ServerReply", [&] { insert(2); });
    kORTcommon::TraceCapture capture(5);
    EXPECT_EQ(33002, insert(3));
    EXPECT_EQ((Rows{{"1"}, {"2"}, {"3"}}), rows("select id from t order by id"));
    bool said = false;
    for (const std::string& body : capture.bodies()) {
        said = said || body.find("whether it took effect is not known") != std::string::npos;
    }
    EXPECT_TRUE(said);

    loseAtTheEndOf("ServerCall", [&] { insert(4); });
    EXPECT_EQ(33000, insert(5));
    loseAtTheEndOf("ServerReply", [] { CFMDBTools::isColumnExist("t", "id"); });
    EXPECT_TRUE(CFMDBTools::isColumnExist("t", "note"));
    EXPECT_EQ((Rows{{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}), rows("select id from t order by id"));
}

// Inside a transaction its user opened nothing is repeated: the transaction is gone, and the
// call says so.
TEST_F(FailoverConnectionTest, ATransactionCutShortIsReportedNotResumed) {
    FMAutoTransaction transaction(CDBMaintain::instance()->GetDBPool(), 1000);
    SAPooledConnection connection = transaction.getConn();
    SACommand begin(connection, "begin");
    begin.Execute();
    SACommand insert(connection, "insert into t (id) values (4)");
    insert.Execute();
    FaultPlan::instance().add("ServerCall", FaultPlan::instance().calls("ServerCall") + 1,
                              FaultPlan::Action::CloseConnection);
    SACommand commit(connection, "commit");
    try {
        commit.Execute();
        ADD_FAILURE() << "a commit on a lost connection succeeded";
    } catch (const SAException& e) {
        EXPECT_NE(std::string::npos, e.ErrText().str().find("lost inside a transaction"))
            << e.ErrText().str();
    }
    EXPECT_EQ((Rows{{"1"}}), rows("select id from t order by id"));
}

// A backend the server ends (as a server shutting down for a failover ends them all) is
// replaced under the caller: the next statement runs on a new backend.
TEST_F(FailoverConnectionTest, ATerminatedBackendIsReplacedUnderTheCaller) {
    FMAutoTransaction transaction(CDBMaintain::instance()->GetDBPool(), 1000);
    SAPooledConnection connection = transaction.getConn();
    const auto backend = [&] {
        SACommand pid(connection, "select pg_backend_pid()");
        pid.Execute();
        EXPECT_TRUE(pid.FetchNext());
        return pid.Field(1).asString().str();
    };
    const std::string first = backend();
    EXPECT_EQ((Rows{{"t"}}), rows("select pg_terminate_backend(" + first + ")"));
    kORTcommon::TraceCapture capture;
    const std::string second = backend();
    EXPECT_NE(first, second);
    EXPECT_TRUE(waited(capture));
}

// The wait is bounded by the setting, and then the call fails saying why; a server this
// process never reached, and a lasting refusal (a database that does not exist), are not
// waited for at all.
TEST_F(FailoverConnectionTest, TheWaitIsBoundedAndOnlyForALostServer) {
    CDBMaintain::instance()->setFailoverWaitMs(300);
    FaultPlan::instance().add("ServerCall", FaultPlan::instance().calls("ServerCall") + 1,
                              FaultPlan::Action::CloseConnection, 0, true);
    kORTcommon::TraceCapture capture;
    const alarmdef_test::BoundedWait waitedOut;
    try {
        SAConnection connection;
        connection.Connect(database(), 1000);
        kORTfmdb::TableName table;
        ASSERT_TRUE(kORTfmdb::TableName::parse("t", &table));
        connection.engine()->tableExists(table);
        ADD_FAILURE() << "reached a server that is always lost";
    } catch (const SAException& e) {
        EXPECT_NE(std::string::npos, e.ErrText().str().find("was not reachable again within 0.3 s"))
            << e.ErrText().str();
        EXPECT_TRUE(waitedOut.endedAtItsLimit(std::chrono::milliseconds(300)));
    }
    EXPECT_TRUE(waited(capture));
    FaultPlan::instance().clear();

    CDBMaintain::instance()->setFailoverWaitMs(-1);  // the default 30 s
    for (const std::string& uri : {std::string("postgresql:///fmdb?host=/nonexistent-socket-dir"),
                                   database() + "&dbname=no_such_database_here"}) {
        SCOPED_TRACE(uri);
        capture.clear();
        SAConnection connection;
        EXPECT_THROW(connection.Connect(uri, 1000), SAException);
        EXPECT_FALSE(waited(capture));
    }
}

}  // namespace
