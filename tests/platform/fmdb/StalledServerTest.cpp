// A PostgreSQL server that stops answering in the middle of a statement (frozen, cut off),
// stood in for by a relay that stops relaying (support/StallingProxy.h) in front of the test
// server: every call gives up within the failover wait, measured as the time it took; what
// may have run is not sent again. A server that answers is never given up, however long its
// statement runs, and a server that refuses writes for good says so at once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/api/SQLAPI.h"
#include "fmdb/engine/DatabaseEngine.h"
#include "support/BoundedWait.h"
#include "support/FmdbTestSupport.h"
#include "support/PostgresSchemaTest.h"
#include "support/StallingProxy.h"
#include "trace/TraceCapture.h"

namespace {

using alarmdef_test::Rows;
using kORTfmdb::CDBMaintain;
using kORTfmdb::CFMDBTools;
using std::chrono::milliseconds;

class StalledServerTest : public alarmdef_test::PostgresSchemaTest {
  protected:
    void SetUp() override {
        PostgresSchemaTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        alarmdef_test::executeSql(database(), "create table t (id int not null)");
        m_proxy = std::make_unique<alarmdef_test::StallingProxy>(database());
        ASSERT_TRUE(m_proxy->ok());
        CDBMaintain::instance()->close();
        ASSERT_TRUE(CDBMaintain::instance()->setDatabasePath(m_proxy->uriThrough(database())));
        ASSERT_EQ(33000, CDBMaintain::instance()->Init(2));
    }
    void TearDown() override {
        if (m_proxy != nullptr) m_proxy->thaw();
        CDBMaintain::instance()->setFailoverWaitMs(-1);
        PostgresSchemaTest::TearDown();
        m_proxy.reset();
    }
    Rows rows(const std::string& query) const {
        return alarmdef_test::queryRows(database(), query);
    }
    static bool said(const kORTcommon::TraceCapture& capture, const std::string& text) {
        for (const std::string& body : capture.bodies()) {
            if (body.find(text) != std::string::npos) return true;
        }
        return false;
    }

    std::unique_ptr<alarmdef_test::StallingProxy> m_proxy;
};

// A read and a write to a server that stops answering mid-statement: the read is waited out up
// to the failover wait (a new connection cannot reach the server either) and then fails saying
// so; the write fails sooner, saying that whether it took effect is not known, and is not sent
// again (once the relay goes on, the row is there at most once).
TEST_F(StalledServerTest, ACallToAServerThatStopsAnsweringEndsWithinTheFailoverWait) {
    const milliseconds wait(3000);
    CDBMaintain::instance()->setFailoverWaitMs(static_cast<int>(wait.count()));
    ASSERT_EQ(33000, CFMDBTools::ExecuteSQL("insert into t (id) values (1)"));
    {
        SAConnection connection;
        connection.Connect(CDBMaintain::instance()->databasePath(), 1000);
        kORTfmdb::TableName table;
        ASSERT_TRUE(kORTfmdb::TableName::parse("t", &table));
        m_proxy->freeze();
        const alarmdef_test::BoundedWait read;
        try {
            connection.engine()->tableExists(table);
            ADD_FAILURE() << "a server that does not answer answered";
        } catch (const SAException& e) {
            EXPECT_NE(std::string::npos, e.ErrText().str().find("not reachable again within 3 s"))
                << e.ErrText().str();
            EXPECT_NE(std::string::npos, e.ErrText().str().find("timeout expired"))
                << e.ErrText().str();
        }
        EXPECT_TRUE(read.endedAtItsLimit(wait));
    }
    const auto start = std::chrono::steady_clock::now();
    kORTcommon::TraceCapture capture(5);
    EXPECT_EQ(33002, CFMDBTools::ExecuteSQL("insert into t (id) values (2)"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, wait);
    EXPECT_TRUE(said(capture, "whether it took effect is not known"));
    EXPECT_TRUE(said(capture, "stopped answering"));

    m_proxy->thaw();
    EXPECT_EQ(33000, CFMDBTools::ExecuteSQL("insert into t (id) values (3)"));
    EXPECT_TRUE(rows("select id from t where id = 2 group by id having count(*) > 1").empty());
    EXPECT_EQ((Rows{{"1"}, {"3"}}), rows("select id from t where id <> 2 order by id"));
}

// A statement that runs for longer than the failover wait on a server that goes on answering
// is not given up: the server is asked whether it is still there, not the statement.
TEST_F(StalledServerTest, ALongStatementOnAServerThatAnswersRunsToItsEnd) {
    CDBMaintain::instance()->setFailoverWaitMs(1000);
    const alarmdef_test::BoundedWait running;
    EXPECT_EQ(33000, CFMDBTools::ExecuteSQL("select pg_sleep(3)"));
    EXPECT_TRUE(running.endedAtItsLimit(milliseconds(3000)));
}

}  // namespace

namespace {

// A server that refuses writes as read-only and is no standby (its sessions are set
// default_transaction_read_only): no failover ends that, so a write fails at once with a
// message that says so, instead of waiting out the failover wait; reads go on.
TEST_F(StalledServerTest, AReadOnlyServerThatIsNoStandbyRefusesWritesAtOnce) {
    CDBMaintain::instance()->close();
    ASSERT_EQ(std::string::npos, database().find('#'));
    ASSERT_TRUE(CDBMaintain::instance()->setDatabasePath(
        database() + "%20-cdefault_transaction_read_only%3Don"));  // after the search_path
    const auto start = std::chrono::steady_clock::now();
    kORTcommon::TraceCapture capture(5);
    EXPECT_EQ(33002, CFMDBTools::ExecuteSQL("insert into t (id) values (9)"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(said(capture, "refuses writes: the server is read-only"));
    EXPECT_TRUE(said(capture, "no standby"));
    EXPECT_FALSE(said(capture, "not reachable again"));
    EXPECT_TRUE(CFMDBTools::IsTableExist("t"));
    EXPECT_TRUE(rows("select id from t").empty());
}

}  // namespace

namespace {

// What a pooler refuses before any server saw the statement (PgBouncer cannot reach its
// server) is waited out like a lost connection, and the statement, a plain write included, is
// sent again once a server is back: it is in the table once, and the call succeeds.
TEST_F(StalledServerTest, AWriteThePoolerRefusedBeforeAnyServerSawItIsSentOnce) {
    CDBMaintain::instance()->close();
    m_proxy->refuseAs("server login has been failing, try again later (server_login_retry)", 3);
    kORTcommon::TraceCapture capture;
    EXPECT_EQ(33000, CFMDBTools::ExecuteSQL("insert into t (id) values (7)"));
    EXPECT_TRUE(said(capture, "waiting up to"));
    EXPECT_TRUE(said(capture, "server login has been failing"));
    EXPECT_FALSE(said(capture, "not known"));
    EXPECT_EQ((Rows{{"7"}}), rows("select id from t"));
}

}  // namespace
