// The per-table schema lock on both engines. Whether a lock is held is read through a probe of
// the test's own (a non-blocking flock on the lock file, the lease row read on a connection
// of the test), so that what is checked does not pass through the lock's code.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/file.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/api/EngineRegistry.h"
#include "fmdb/api/SQLAPI.h"
#include "fmdb/api/SchemaLock.h"
#include "fmdb/engine/postgres/PostgresSchemaLock.h"
#include "fmdb/harness/ServerStatementLog.h"
#include "support/AlarmDefTest.h"
#include "support/BoundedWait.h"
#include "support/EngineSuites.h"
#include "support/FmdbTestSupport.h"
#include "support/LockHoldingProcess.h"
#include "support/PostgresTestServer.h"
#include "support/StalledLeaseHolder.h"

namespace {

using alarmdef_test::Engine;
using kORTfmdb::SchemaLock;

class SchemaLockTest : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        if (GetParam() == Engine::kSqlite) {
            m_database = m_tmp.path() + "/fmdb.sqlite";
        } else {
            ALARMDEF_REQUIRE_POSTGRES(uri);
            m_database = uri;
        }
    }

    // True when no one holds the lock of `table` (a lower-case name).
    bool lockIsFree(const std::string& table) const {
        if (GetParam() == Engine::kSqlite) {
            const int fd = ::open((m_database + "." + table + ".schema-lock").c_str(), O_RDONLY);
            if (fd < 0) return true;
            const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
            return free;
        }
        // A lease row that has not run out.
        const alarmdef_test::Rows held = alarmdef_test::queryRows(
            m_database,
            "select count(*) from pg_tables where tablename = 'fmdb_schema_lock' and exists "
            "(select 1 from fmdb_schema_lock where name = '" +
                table + "' and expires >= now())");
        return held == alarmdef_test::Rows{{"0"}};
    }

    alarmdef_test::TempDir m_tmp;
    std::string m_database;
    // Test processes share the server, and lock rows are per database: each process
    // locks tables of its own.
    const std::string m_table = "tbl_lock_" + std::to_string(::getpid());
    const std::string m_otherTable = m_table + "_other";
};

TEST_P(SchemaLockTest, HeldWhileAliveAndForThatTableOnly) {
    std::string mixedCase = m_table;
    mixedCase[0] = 'T';
    mixedCase[4] = 'L';
    {
        SchemaLock lock(m_database, mixedCase);
        EXPECT_FALSE(lockIsFree(m_table));  // names compare without case
        EXPECT_TRUE(lockIsFree(m_otherTable));
        SchemaLock other(m_database, m_otherTable);  // does not wait for the first
        EXPECT_FALSE(lockIsFree(m_otherTable));
    }
    EXPECT_TRUE(lockIsFree(m_table));  // released at once, not when the server notices
    EXPECT_TRUE(lockIsFree(m_otherTable));
}

TEST_P(SchemaLockTest, RefusesNamesThatAreNotPlain) {
    for (const char* name : {"", "tbl; drop table x", "../tbl", "a.b.c", "tbl name"}) {
        EXPECT_THROW(SchemaLock(m_database, name), SAException) << name;
    }
}

// Another process holds the lock: the wait ends at its limit, after saying once who holds it,
// and the reason names the holder; a holder that lets go in time is waited for.
TEST_P(SchemaLockTest, WaitIsBoundedAndSaysWhoHolds) {
    alarmdef_test::LockHoldingProcess other(m_database, m_table);
    ASSERT_TRUE(other.holding());
    const std::string otherPid = "pid " + std::to_string(other.pid()) + " on ";
    std::vector<std::string> told;
    kORTfmdb::SchemaLockWait wait;
    wait.limit = std::chrono::milliseconds(300);
    wait.onWait = [&](const std::string& table, const std::string& holder) {
        told.push_back(table + " | " + holder);
    };
    const alarmdef_test::BoundedWait waited;
    try {
        SchemaLock lock(m_database, m_table, wait);
        ADD_FAILURE() << "locked while another process holds the lock";
    } catch (const SAException& e) {
        EXPECT_TRUE(waited.endedAtItsLimit(wait.limit));
        const std::string text = e.ErrText().str();
        EXPECT_NE(std::string::npos, text.find("gave up after 300 ms waiting for the schema lock "
                                               "of " +
                                               m_table + " held by "))
            << text;
        EXPECT_NE(std::string::npos, text.find(otherPid)) << text;
    }
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ(0u, told[0].rfind(m_table + " | ", 0)) << told[0];
    EXPECT_NE(std::string::npos, told[0].find(otherPid)) << told[0];
    EXPECT_FALSE(lockIsFree(m_table));  // the failed wait took nothing from the holder

    told.clear();
    other.releaseAfter(std::chrono::milliseconds(200));
    wait.limit = std::chrono::seconds(20);
    {
        SchemaLock lock(m_database, m_table, wait);
        EXPECT_FALSE(lockIsFree(m_table));
    }
    EXPECT_EQ(1u, told.size());
    EXPECT_TRUE(lockIsFree(m_table));
}

// A holder may ask again (a service that locks around the library, which locks too): it gets
// the lock at once, and the lock stays until the outer holder goes.
TEST_P(SchemaLockTest, ReentrantForItsHolder) {
    kORTfmdb::SchemaLockWait noWait;
    noWait.limit = std::chrono::milliseconds(0);
    {
        SchemaLock outer(m_database, m_table, noWait);
        { SchemaLock inner(m_database, m_table, noWait); }
        EXPECT_FALSE(lockIsFree(m_table));
        // Another thread of the process is another holder, told as such.
        std::string told;
        noWait.onWait = [&](const std::string&, const std::string& holder) { told = holder; };
        std::thread([&] {
            EXPECT_THROW(SchemaLock(m_database, m_table, noWait), SAException);
        }).join();
        EXPECT_NE(std::string::npos,
                  told.find("another thread of this process, pid " + std::to_string(::getpid())))
            << told;
    }
    EXPECT_TRUE(lockIsFree(m_table));
}

ALARMDEF_ENGINE_SUITE(SchemaLockTest);

// Threads of one process take turns as processes do: never two holders at once.
class SchemaLockConcurrency : public SchemaLockTest {};

TEST_P(SchemaLockConcurrency, OneHolderAtATime) {
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                try {
                    SchemaLock lock(m_database, m_table);
                    const int now = ++inside;
                    int most = mostInside.load();
                    while (now > most && !mostInside.compare_exchange_weak(most, now)) {
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    --inside;
                } catch (const SAException&) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(1, mostInside.load());
}

ALARMDEF_ENGINE_SUITE(SchemaLockConcurrency);

// A holder whose lease ran out while it still worked (an outage longer than the lease) must
// not make its change once another holder has taken the lease over: two changes of one table
// would run at once.
TEST(SchemaLockLease, AStalledHolderChangesOnlyWhileTheLeaseIsItsOwn) {
    ALARMDEF_REQUIRE_POSTGRES(uri);
    alarmdef_test::resetFaultDatabase();
    {
        alarmdef_test::PostgresTestSchema schema(uri);
        alarmdef_test::expectAStalledHolderChangesOnlyWhileTheLeaseIsItsOwn(schema.uri());
    }
    alarmdef_test::resetFaultDatabase();
}

// The number of threads of this process.
size_t threadsOfThisProcess() {
    const std::string status = alarmdef_test::readFile("/proc/self/status");
    const size_t at = status.find("\nThreads:");
    return at == std::string::npos ? 0 : std::stoul(status.substr(at + 9));
}

// A lease costs one statement to take and one to release: the lock table is made only where
// it is missing (in a new schema, on the first lock), and no lock starts a thread of its own
// (one thread of the process renews every lease).
TEST(SchemaLockLease, TakingAndReleasingCostOneStatementEachAndNoThread) {
    ALARMDEF_REQUIRE_POSTGRES(uri);
    alarmdef_test::resetFaultDatabase();
    {
        alarmdef_test::PostgresTestSchema schema(uri);
        const auto leaseStatements = [](const std::vector<std::string>& sent) {
            std::vector<std::string> lease;
            for (const std::string& text : sent) {
                if (text.find("set_config") == std::string::npos) lease.push_back(text);
            }
            return lease;
        };
        {
            kORTfmdb::ServerStatementRecording first;
            { SchemaLock lock(schema.uri(), "tbl_first"); }
            const std::vector<std::string> sent = leaseStatements(first.statements());
            ASSERT_EQ(4u, sent.size());  // take (no table), make the table, take, release
            EXPECT_NE(std::string::npos, sent[1].find("create table if not exists"));
        }
        const size_t threads = threadsOfThisProcess();
        for (int i = 0; i < 3; ++i) {
            kORTfmdb::ServerStatementRecording again;
            {
                SchemaLock lock(schema.uri(), "tbl_again");
                const std::vector<std::string> taking = leaseStatements(again.statements());
                ASSERT_EQ(1u, taking.size());
                EXPECT_NE(std::string::npos, taking[0].find("insert into fmdb_schema_lock"))
                    << taking[0];
            }
            const std::vector<std::string> sent = leaseStatements(again.statements());
            ASSERT_EQ(2u, sent.size());
            EXPECT_EQ(0u, sent[1].find("delete from fmdb_schema_lock")) << sent[1];
        }
        EXPECT_EQ(threads, threadsOfThisProcess());
    }
    alarmdef_test::resetFaultDatabase();
}

// Behind a holder stalled while its change keeps the lease row locked (it confirms its lease
// in the change's transaction until it commits), taking the lease waits for the lock's own
// setting, telling who holds it, not for the connection's 5 s lock time-out.
TEST(SchemaLockLease, BehindALockedLeaseRowTheWaitIsTheLocksOwn) {
    ALARMDEF_REQUIRE_POSTGRES(uri);
    alarmdef_test::resetFaultDatabase();
    {
        alarmdef_test::PostgresTestSchema schema(uri);
        { SchemaLock made(schema.uri(), "tbl_made"); }  // the lock table
        PGconn* stalled = PQconnectdb(schema.uri().c_str());
        ASSERT_EQ(CONNECTION_OK, PQstatus(stalled));
        PQclear(PQexec(stalled,
                       "insert into fmdb_schema_lock values ('tbl_stalled', 'token', 'a stalled "
                       "holder', now(), now() + interval '1 hour'); begin; select * from "
                       "fmdb_schema_lock where name = 'tbl_stalled' for update"));
        int notices = 0;
        kORTfmdb::SchemaLockWait wait;
        wait.limit = std::chrono::milliseconds(1500);
        wait.onWait = [&](const std::string&, const std::string&) { ++notices; };
        const alarmdef_test::BoundedWait waited;
        try {
            SchemaLock lock(schema.uri(), "tbl_stalled", wait);
            ADD_FAILURE() << "took a lease whose row another transaction holds";
        } catch (const SAException& e) {
            EXPECT_EQ(std::string::npos, e.ErrText().str().find("lock timeout"))
                << e.ErrText().str();
        }
        EXPECT_TRUE(waited.endedAtItsLimit(wait.limit));
        EXPECT_EQ(1, notices);
        PQclear(PQexec(stalled, "rollback"));
        PQfinish(stalled);
    }
    alarmdef_test::resetFaultDatabase();
}

// A holder stalled before its commit keeps its change's locks (stood in for by a connection of
// the test that altered the table in a transaction it leaves open, marked as that holder's
// change). Once its lease has run out and the next holder has taken it, that change can never
// commit: the next holder ends its transaction and makes its own change. A transaction that is
// no fenced-out holder's is never ended: the change then waits its setting and fails.
TEST(SchemaLockLease, TheNextHolderEndsTheChangeOfAHolderFencedOut) {
    ALARMDEF_REQUIRE_POSTGRES(uri);
    alarmdef_test::resetFaultDatabase();
    const kORTfmdb::LeaseTiming before = kORTfmdb::leaseTiming();
    kORTfmdb::setLeaseTiming({std::chrono::milliseconds(1000), std::chrono::hours(1)});
    {
        alarmdef_test::PostgresTestSchema schema(uri);
        ASSERT_TRUE(kORTfmdb::CDBMaintain::instance()->setDatabasePath(schema.uri()));
        alarmdef_test::executeSql(schema.uri(), "create table t (id int not null)");
        std::unique_ptr<kORTfmdb::SchemaLockMechanism> stalledLease;
        std::thread([&] {
            stalledLease = kORTfmdb::makeSchemaLockMechanism(schema.uri(), "t");
            ASSERT_TRUE(stalledLease->tryAcquire());
        }).join();
        const alarmdef_test::Rows token =
            alarmdef_test::queryRows(schema.uri(), "select token from fmdb_schema_lock");
        ASSERT_EQ(1u, token.size());
        const auto stall = [&](const std::string& mark) {
            PGconn* conn = PQconnectdb(schema.uri().c_str());
            EXPECT_EQ(CONNECTION_OK, PQstatus(conn));
            PQclear(PQexec(conn, ("begin; select set_config('application_name', '" + mark +
                                  "', true); alter table t add column stalled int")
                                     .c_str()));
            EXPECT_EQ(PQTRANS_INTRANS, PQtransactionStatus(conn));
            return conn;
        };
        PGconn* stalled = stall("fmdb schema change " + token[0][0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // its lease runs out
        {
            SchemaLock next(schema.uri(), "t");
            EXPECT_EQ(33000, kORTfmdb::CFMDBTools::ExecuteSQL("alter table t add column made int",
                                                              5, true));
        }
        EXPECT_TRUE(kORTfmdb::CFMDBTools::isColumnExist("t", "made"));
        EXPECT_FALSE(kORTfmdb::CFMDBTools::isColumnExist("t", "stalled"));
        PQclear(PQexec(stalled, "select 1"));
        EXPECT_NE(CONNECTION_OK, PQstatus(stalled)) << "the stalled change's session goes on";
        PQfinish(stalled);

        PGconn* reader = stall("a client of its own");
        kORTfmdb::CDBMaintain::instance()->setSchemaWaitMs(1000);
        {
            SchemaLock next(schema.uri(), "t");
            EXPECT_EQ(33002, kORTfmdb::CFMDBTools::ExecuteSQL("alter table t add column later int",
                                                              5, true));
        }
        kORTfmdb::CDBMaintain::instance()->clearSchemaWait();
        EXPECT_EQ(PQTRANS_INTRANS, PQtransactionStatus(reader));
        PGresult* alive = PQexec(reader, "select 1");
        EXPECT_EQ(PGRES_TUPLES_OK, PQresultStatus(alive));
        PQclear(alive);
        PQclear(PQexec(reader, "rollback"));
        PQfinish(reader);
        stalledLease.reset();
    }
    kORTfmdb::setLeaseTiming(before);
    alarmdef_test::resetFaultDatabase();
}

TEST(SchemaLockErrors, ReasonsWithoutSecrets) {
    try {
        SchemaLock lock("/nonexistent-dir/fmdb.sqlite", "tbl_alm_log");
        ADD_FAILURE() << "locked in a directory that does not exist";
    } catch (const SAException& e) {
        EXPECT_NE(std::string::npos, e.ErrText().str().find("/nonexistent-dir/fmdb.sqlite"));
    }
    try {
        SchemaLock lock("postgresql://tester:s3cr3t-pw@/fmdb?host=/nonexistent-dir", "tbl_alm_log");
        ADD_FAILURE() << "locked without a server";
    } catch (const SAException& e) {
        const std::string text = e.ErrText().str();
        EXPECT_NE(std::string::npos, text.find("cannot connect")) << text;
        EXPECT_EQ(std::string::npos, text.find("s3cr3t-pw")) << text;
    }
}

}  // namespace
