// The fault database on a high-availability pair (a pg_auto_failover primary with a synchronous
// standby) and behind a transaction-pooling PgBouncer: failovers are waited out, no change
// that was acknowledged is lost, the schema lock holds everywhere, and reads may use the
// standby. The formation is scripts/pg-cluster start --ha (HaFormation.h); what is checked is
// read through connections of the test's own. The tests run one at a time and leave the pair
// healthy (primary + secondary) for the next.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/api/FMAutoTransaction.h"
#include "fmdb/api/SQLAPI.h"
#include "fmdb/api/SchemaLock.h"
#include "support/AlarmDefTest.h"
#include "support/FmdbTestSupport.h"
#include "support/HaFormation.h"
#include "support/StalledLeaseHolder.h"
#include "support/TableUpdaters.h"
#include "support/ToolRunner.h"
#include "trace/TraceCapture.h"

namespace {

using alarmdef_test::Rows;
using kORTfmdb::CDBMaintain;
using kORTfmdb::CFMDBTools;
using Clock = std::chrono::steady_clock;
using PgConn = std::unique_ptr<PGconn, decltype(&PQfinish)>;

// True when the primary of `uri` answers a query now.
bool primaryAnswers(const std::string& uri) {
    PgConn conn(PQconnectdb(uri.c_str()), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK) return false;
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn.get(), "select 1"), &PQclear);
    return PQresultStatus(result.get()) == PGRES_TUPLES_OK;
}

// Waits until `done` holds, at most `limit`: a stuck thread or server fails the test instead
// of hanging the run.
::testing::AssertionResult within(std::chrono::seconds limit, const std::function<bool()>& done,
                                  const char* what) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) {
            return ::testing::AssertionFailure()
                   << what << ": not within " << limit.count() << " s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ::testing::AssertionSuccess();
}

// Waits (at most 30 s) until the primary is lost, as a failover begins.
::testing::AssertionResult waitUntilThePrimaryIsLost(const std::string& uri) {
    return within(
        std::chrono::seconds(30), [&] { return !primaryAnswers(uri); }, "the primary lost");
}

// A thread of the test that runs until `stop`: stopped and joined however the test ends.
class StoppedOnExit {
  public:
    StoppedOnExit(std::atomic<bool>& stop, std::thread& thread) : m_stop(stop), m_thread(thread) {}
    ~StoppedOnExit() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    StoppedOnExit(const StoppedOnExit&) = delete;
    StoppedOnExit& operator=(const StoppedOnExit&) = delete;

  private:
    std::atomic<bool>& m_stop;
    std::thread& m_thread;
};

class HighAvailabilityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(ALARMDEF_TOOL_PATH).empty()) GTEST_SKIP() << "tool not built";
        ALARMDEF_REQUIRE_HA(ha);
        m_ha = &ha;
        alarmdef_test::resetFaultDatabase();
        alarmdef_test::executeSql(m_ha->primaryUri, "drop table if exists tbl_alm_log");
    }
    void TearDown() override { alarmdef_test::resetFaultDatabase(); }

    const alarmdef_test::HaFormation* m_ha = nullptr;
};

// Eight updaters at once, straight to the primary, through PgBouncer (where a session lock
// would be taken on one server connection and given back on another), through a session-pooling
// PgBouncer whose pool of four is smaller than two connections per updater (a waiter holds no
// server connection, so the holder always gets one for its change; the lock wait is cut to 20 s
// there, so that a holder kept from the server fails the case instead of holding up the run),
// and started while the primary changes: every one ends with 0 and no warning, exactly one
// reconciles, and none waits for a lock that nobody holds (that wait would end in the lock's
// time-out, an error).
TEST_F(HighAvailabilityTest, EightUpdatersTakeTurnsDirectBehindThePoolerAndAcrossAFailover) {
    struct Case {
        const char* name;
        std::string uri;
        bool failover;
        const char* options;
    };
    for (const Case& c : {Case{"direct", m_ha->primaryUri, false, ""},
                          Case{"through PgBouncer", m_ha->bouncerUri, false, ""},
                          Case{"through a session-pooling PgBouncer", m_ha->sessionBouncerUri,
                               false, "--lock-wait 20"},
                          Case{"across a failover", m_ha->primaryUri, true, ""}}) {
        SCOPED_TRACE(c.name);
        alarmdef_test::executeSql(m_ha->primaryUri, "drop table if exists tbl_alm_log");
        alarmdef_test::TableUpdaters updaters(c.uri, false);
        ASSERT_TRUE(updaters.prepare());
        if (!c.failover) {
            updaters.runTogether(8, {}, c.options);
        } else {
            std::thread failover([&] { EXPECT_TRUE(m_ha->failover()); });
            EXPECT_TRUE(waitUntilThePrimaryIsLost(c.uri));
            updaters.runTogether(8, {}, c.options);
            failover.join();
        }
        updaters.expectOneReconciledAndNothingLost();
        EXPECT_EQ((Rows{{"0"}}),
                  alarmdef_test::queryRows(m_ha->primaryUri,
                                           "select count(*) from fmdb_schema_lock where name = "
                                           "'tbl_alm_log' and expires >= now()"));
    }
}

// A service whose pool has served a statement keeps that connection idle, and behind a
// session-pooling PgBouncer the idle connection keeps a server connection. With the three
// others of the pool of four kept by other clients, the service still takes the schema lock
// (its idle connection is closed before the lease is asked, so the lease gets that server
// connection) and makes its change once one more is free.
TEST_F(HighAvailabilityTest, AServiceTakesTheSchemaLockBehindAFullSessionPool) {
    const std::string& session = m_ha->sessionBouncerUri;
    ASSERT_TRUE(CDBMaintain::instance()->setDatabasePath(session));
    ASSERT_EQ(33000, CDBMaintain::instance()->Init(2));
    CDBMaintain::instance()->setFailoverWaitMs(3000);  // a lease kept from the server fails soon
    ASSERT_EQ(33000, CFMDBTools::ExecuteSQL("drop table if exists tbl_alm_log", 5, false));
    std::vector<PgConn> others;
    for (int i = 0; i < 3; ++i) {
        others.emplace_back(PQconnectdb(session.c_str()), &PQfinish);
        ASSERT_EQ(CONNECTION_OK, PQstatus(others.back().get()));
        std::unique_ptr<PGresult, decltype(&PQclear)> result(
            PQexec(others.back().get(), "select 1"), &PQclear);
        ASSERT_EQ(PGRES_TUPLES_OK, PQresultStatus(result.get()));
    }
    kORTfmdb::SchemaLockWait wait;
    wait.limit = std::chrono::seconds(10);
    try {
        kORTfmdb::SchemaLock lock(session, "tbl_alm_log", wait);
        others.pop_back();
        EXPECT_EQ(33000, CFMDBTools::ExecuteSQL("create table tbl_alm_log (LOGID int not null)", 5,
                                                false));
    } catch (const SAException& e) {
        ADD_FAILURE() << e.ErrText().str();
    }
}

// The library's calls during a planned failover: none fails, the wait is traced at level 2,
// and the calls go on on the new primary.
TEST_F(HighAvailabilityTest, LibraryCallsWaitOutAFailover) {
    ASSERT_TRUE(CDBMaintain::instance()->setDatabasePath(m_ha->primaryUri));
    ASSERT_EQ(33000, CDBMaintain::instance()->Init(2));
    SATableSchema schema;
    schema.SetTableName("tbl_alm_log");
    schema.AppendColumn(SAColumn(SADBType::SADBdt_Int, "LOGID", 4, 0, false));
    ASSERT_EQ(33000, CFMDBTools::CreateTable(schema));
    const auto serverPort = [] {
        FMAutoTransaction transaction(CDBMaintain::instance()->GetDBPool(), 1000);
        SACommand port(transaction.getConn(), "select inet_server_port()");
        port.Execute();
        EXPECT_TRUE(port.FetchNext());
        return port.Field(1).asString().str();
    };
    const std::string before = serverPort();

    kORTcommon::TraceCapture capture;
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::atomic<int> failed{0};
    std::thread caller([&] {
        while (!stop) {
            std::vector<std::string> names;
            bool found = false;
            try {
                found = CFMDBTools::IsTableExist("tbl_alm_log");
            } catch (const SAException&) {
                // counted below as any failed call
            }
            if (!found || CFMDBTools::getFieldNameFromDB("tbl_alm_log", names) != 33000 ||
                names != std::vector<std::string>{"LOGID"}) {
                ++failed;
            }
            ++calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    {
        StoppedOnExit stopped(stop, caller);
        EXPECT_TRUE(m_ha->failover());
        const int afterFailover = calls;
        // Each call waits out the failover (up to 30 s) at most once.
        EXPECT_TRUE(within(
            std::chrono::seconds(60), [&] { return calls >= afterFailover + 5; },
            "five calls after the failover"));
    }

    EXPECT_EQ(0, failed.load());
    EXPECT_NE(before, serverPort());
    bool waited = false;
    for (const kORTcommon::TraceRecord& r : capture.records()) {
        waited =
            waited || (r.level == 2 && r.body.find("waiting up to 30000 ms") != std::string::npos);
    }
    EXPECT_TRUE(waited);
}

// The primary's server is killed (-9) while a writer inserts and an updater reconciles: the
// updater waits and ends with 0, every insert that was acknowledged is on the new primary, and
// the table ends reconciled with every row it had.
TEST_F(HighAvailabilityTest, AnUnplannedFailoverLosesNoAcknowledgedChange) {
    alarmdef_test::TableUpdaters updaters(m_ha->primaryUri, false);
    ASSERT_TRUE(updaters.prepare());

    std::atomic<bool> stop{false};
    std::atomic<int> acknowledgedCount{0};
    std::vector<int> acknowledged;  // the writer's own, read after it ended
    std::thread writer([&] {
        PgConn conn(nullptr, &PQfinish);
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(90);
        for (int id = 100001; !stop && Clock::now() < deadline; ++id) {
            if (conn == nullptr || PQstatus(conn.get()) != CONNECTION_OK) {
                conn.reset(PQconnectdb(m_ha->primaryUri.c_str()));
                if (PQstatus(conn.get()) != CONNECTION_OK) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    continue;
                }
            }
            const std::string n = std::to_string(id);
            std::unique_ptr<PGresult, decltype(&PQclear)> result(
                PQexec(conn.get(),
                       ("insert into tbl_alm_log (LOGID, LISTID, ALARMID, EVENTSUBTYPE, SEVERITY, "
                        "MODN, NEDN, NETYPE, AGENTSN, FUNCTIONTYPE, OCCURUTCTIME, CLEARSTATUS, "
                        "ACKSTATUS) values (" +
                        n + ", 1, " + n + ", 0, 3, 'mo', 'ne', 'BTS', 0, 0, 1000, 0, 0)")
                           .c_str()),
                &PQclear);
            if (PQresultStatus(result.get()) == PGRES_COMMAND_OK) {
                acknowledged.push_back(id);
                ++acknowledgedCount;
            }
        }
    });
    StoppedOnExit stopped(stop, writer);
    ASSERT_TRUE(within(
        std::chrono::seconds(30), [&] { return acknowledgedCount >= 50; },
        "the writer's first 50 inserts"));

    updaters.runTogether(1, [&] {
        // Killed once the updater holds the schema lock, that is while it changes the table.
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline &&
               alarmdef_test::readFile(updaters.traceFile(1)).find("SchemaLock") ==
                   std::string::npos) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_NE(0, m_ha->killPrimary());
    });
    const int beforeRecovery = acknowledgedCount;
    EXPECT_TRUE(within(
        std::chrono::seconds(60), [&] { return acknowledgedCount >= beforeRecovery + 50; },
        "50 inserts on the new primary"));
    stop = true;
    writer.join();
    ASSERT_TRUE(m_ha->heal());

    updaters.expectOneReconciledAndNothingLost();
    std::set<std::string> stored;
    for (const auto& row : alarmdef_test::queryRows(
             m_ha->primaryUri, "select LOGID from tbl_alm_log where LOGID > 100000")) {
        stored.insert(row[0]);
    }
    int lost = 0;
    for (int id : acknowledged) lost += stored.count(std::to_string(id)) == 0 ? 1 : 0;
    EXPECT_EQ(0, lost) << "of " << acknowledged.size() << " acknowledged inserts";
}

// The read commands work on the standby and say that they read from one.
TEST_F(HighAvailabilityTest, ReadsMayUseTheStandbyAndSaySo) {
    alarmdef_test::TableUpdaters updaters(m_ha->primaryUri, false);
    ASSERT_TRUE(updaters.prepare());
    // The primary's commit waits for the standby to hold the change, not to have applied it.
    const std::string written =
        alarmdef_test::queryRows(m_ha->primaryUri, "select pg_current_wal_lsn()").at(0).at(0);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (alarmdef_test::queryRows(m_ha->standbyUri, "select pg_last_wal_replay_lsn() >= '" +
                                                          written + "'::pg_lsn") != Rows{{"t"}}) {
        ASSERT_LT(Clock::now(), deadline) << "the standby did not apply the table";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    alarmdef_test::TempDir tmp;
    const std::string root = std::string(ALARMDEF_SOURCE_DIR) + "/examples/kort_root";
    const auto run = [&](const std::string& command, const std::string& uri) {
        return alarmdef_test::runTool(command + " --root '" + root + "' --db '" + uri + "'",
                                      tmp.path() + "/err.log");
    };
    const char* note = "note: read from a standby";
    for (const std::string command :
         {"table columns tbl_alm_log", "log tbl_alm_log --from-db", "table plan tbl_alm_log"}) {
        SCOPED_TRACE(command);
        const alarmdef_test::RunResult onPrimary = run(command, m_ha->primaryUri);
        EXPECT_EQ(0, onPrimary.exitCode);
        EXPECT_EQ(std::string::npos, alarmdef_test::readFile(tmp.path() + "/err.log").find(note));
        const alarmdef_test::RunResult onStandby = run(command, m_ha->standbyUri);
        EXPECT_EQ(0, onStandby.exitCode);
        EXPECT_NE(std::string::npos, alarmdef_test::readFile(tmp.path() + "/err.log").find(note));
        EXPECT_EQ(onPrimary.out, onStandby.out);
    }
}

// Behind a transaction-pooling PgBouncer clients take turns on the server connections, so
// nothing the library sets may stay on one. Through a pool of one server connection (every
// client on the same one): after the library's schema change under the schema lock, a call
// with a busy time-out of its own, its user's transaction and a read on a read-only
// connection, another client finds the server's own settings.
TEST_F(HighAvailabilityTest, NothingTheLibrarySetsStaysOnThePoolersServerConnection) {
    const std::string& shared = m_ha->sharedBouncerUri;
    const std::string settings =
        "select current_setting('lock_timeout'), current_setting('transaction_read_only')";
    const Rows serverDefaults = alarmdef_test::queryRows(m_ha->primaryUri, settings);
    ASSERT_TRUE(CDBMaintain::instance()->setDatabasePath(shared));
    ASSERT_EQ(33000, CDBMaintain::instance()->Init(2));
    const auto user = [&](bool readOnly, const std::vector<std::string>& sql) {
        SAConnection connection;
        connection.Connect(shared, 3000, readOnly);
        for (const std::string& text : sql) SACommand(&connection, text).Execute();
    };
    const struct {
        const char* name;
        std::function<void()> work;
    } steps[] = {
        {"a schema change",
         [] {
             kORTfmdb::SchemaLock lock("tbl_alm_log");
             EXPECT_EQ(33000, CFMDBTools::ExecuteSQL(
                                  "create table tbl_alm_log (LOGID int not null)", 5, false));
             EXPECT_EQ(33000,
                       CFMDBTools::ExecuteSQL(
                           "alter table tbl_alm_log add column NOTE varchar(8) null", 5, false));
         }},
        {"a call with a busy time-out of its own",
         [] {
             EXPECT_EQ(33000, CFMDBTools::ExecuteSQL("insert into tbl_alm_log (LOGID) values (1)",
                                                     7, false));
         }},
        {"its user's transaction",
         [&] {
             user(false, {"begin", "insert into tbl_alm_log (LOGID) values (2)", "commit"});
         }},
        {"a read on a read-only connection",
         [&] { user(true, {"select count(*) from tbl_alm_log"}); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.work();
        EXPECT_EQ(serverDefaults, alarmdef_test::queryRows(shared, settings));
    }
}

// A holder that stalls past its lease, through PgBouncer: refused once another has taken the
// lease over, and its change made while no one has.
TEST_F(HighAvailabilityTest, TheLeaseFencesAStalledHolderBehindThePooler) {
    alarmdef_test::expectAStalledHolderChangesOnlyWhileTheLeaseIsItsOwn(m_ha->bouncerUri);
}

}  // namespace
