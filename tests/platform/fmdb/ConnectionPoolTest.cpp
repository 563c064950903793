// The alarm database's pool and the connection paths a caller relies on: the pool missing
// until Init, Init failing, getConn throwing, a closed connection, and connections coming back.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/api/FMAutoTransaction.h"
#include "fmdb/engine/sqlite/SqliteHandle.h"
#include "support/FmdbTest.h"

using kORTfmdb::CDBMaintain;

namespace fmdb_test {
namespace {

class ConnectionPoolTest : public FmdbTest {};

// A connection of the test's own, outside the fault database.
sqlite3* open(const std::string& path) {
    sqlite3* db = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
    return db;
}

TEST_F(ConnectionPoolTest, PoolExistsOnlyAfterASuccessfulInit) {
    // The instance is shared by the whole process, so a pool or setting left in it would carry
    // over into later tests unless it is reset.
    CDBMaintain* maintain = CDBMaintain::instance();
    EXPECT_EQ(nullptr, maintain->GetDBPool());
    // A limit of 0 is refused, and the failure does not stand in the way of the valid Init that
    // follows.
    EXPECT_EQ(33002, maintain->Init(0));
    EXPECT_EQ(nullptr, maintain->GetDBPool());

    ASSERT_EQ(33000, maintain->Init(5));
    kORTDBConnPool* pool = maintain->GetDBPool();
    ASSERT_NE(nullptr, pool);
    EXPECT_EQ(5, pool->maxConnections());
    EXPECT_EQ(m_dbPath, pool->path());
    // Repeating Init on an open pool succeeds and keeps the same object, so pointers handed out
    // earlier stay usable.
    EXPECT_EQ(33000, maintain->Init(5));
    EXPECT_EQ(pool, maintain->GetDBPool());
    // The file is in WAL mode.
    EXPECT_EQ((Rows{{"wal"}}), rows("pragma journal_mode"));
    // The path cannot change under an open pool.
    EXPECT_FALSE(maintain->setDatabasePath(m_dbPath + ".other"));

    kORTfmdb::CFMDBConnectParams params = maintain->getAlarmDBParams();
    EXPECT_EQ("fmdb", params.getDBName());
    EXPECT_EQ(m_dbPath, params.getDBPath());
}

TEST_F(ConnectionPoolTest, InitFailsForAFileThatCannotBeOpened) {
    CDBMaintain* maintain = CDBMaintain::instance();
    maintain->reset();
    // SQLite can create a missing file but not a missing directory, so opening this path fails.
    ASSERT_TRUE(maintain->setDatabasePath(m_dbPath + ".missing-dir/fmdb.sqlite"));
    EXPECT_EQ(33002, maintain->Init(5));
    EXPECT_EQ(nullptr, maintain->GetDBPool());
    // The tools report it as a failure too, and nothing is left behind.
    EXPECT_EQ(33002, kORTfmdb::CFMDBTools::ExecuteSQL("create table t (a int)", 5, false));
    // ExecuteSQL tried to open the pool on its own, and that failed attempt must not leave a
    // half-made one.
    EXPECT_EQ(nullptr, maintain->GetDBPool());
}

TEST_F(ConnectionPoolTest, InitFailsForAFileThatIsNotADatabase) {
    // SQLite opens such a file without complaint and notices the wrong header only on first
    // access, so Init has to touch the content to fail here.
    alarmdef_test::writeFile(m_dbPath, std::string(4096, 'x'));
    EXPECT_EQ(33002, CDBMaintain::instance()->Init(5));
    EXPECT_EQ(nullptr, CDBMaintain::instance()->GetDBPool());
    // The failed Init must leave the foreign file exactly as it was.
    EXPECT_EQ(std::string(4096, 'x'), alarmdef_test::readFile(m_dbPath));
}

TEST_F(ConnectionPoolTest, SettingsComeFromTheEnvironmentUnlessSetInCode) {
    CDBMaintain* maintain = CDBMaintain::instance();
    // The reset drops the path in use so far, which would otherwise win over the environment and
    // the default.
    maintain->reset();
    ::unsetenv("KORT_FMDB");
    EXPECT_EQ("fmdb.sqlite", maintain->databasePath());
    ::setenv("KORT_FMDB", "/var/tmp/alarms.sqlite", 1);
    // The variable is read again after the earlier call returned the default, so that default was
    // not kept.
    EXPECT_EQ("/var/tmp/alarms.sqlite", maintain->databasePath());
    ASSERT_TRUE(maintain->setDatabasePath(m_dbPath));
    EXPECT_EQ(m_dbPath, maintain->databasePath());
    ::unsetenv("KORT_FMDB");

    ::setenv("KORT_FMDB_CLIENT_TYPE", "8", 1);
    // The value set in code, 3, wins over the 8 in the environment. After reset the 8 shows
    // through, and with neither present the type is 0.
    maintain->setClientType(3);
    EXPECT_EQ(3, maintain->getDBType());
    maintain->reset();
    EXPECT_EQ(8, maintain->getDBType());
    ::unsetenv("KORT_FMDB_CLIENT_TYPE");
    maintain->resetClientType();
    EXPECT_EQ(0, maintain->getDBType());
}

TEST_F(ConnectionPoolTest, GetConnThrowsWithoutAPoolAndWhenNoConnectionIsFreeInTime) {
    // A null pool is accepted by the constructor and reported only by getConn.
    FMAutoTransaction noPool(nullptr, 100);
    EXPECT_THROW(noPool.getConn(), SAException);

    CDBMaintain* maintain = CDBMaintain::instance();
    // With a limit of one, the connection held below leaves nothing for anyone else.
    ASSERT_EQ(33000, maintain->Init(1));
    FMAutoTransaction first(maintain->GetDBPool(), 100);
    SAPooledConnection held = first.getConn();
    ASSERT_TRUE(held.isConnected());
    // Were a second connection taken here, the pool of one would have none to give and the call
    // would throw.
    EXPECT_EQ(held.ptr(), first.getConn().ptr());  // one lease per guard

    FMAutoTransaction second(maintain->GetDBPool(), 50);
    // Building the second guard took nothing from the pool. Only getConn waits, and it throws once
    // its time is up.
    EXPECT_THROW(second.getConn(), SAException);
    // The tools wait for the pool as well, and fail rather than hang.
    maintain->setConnPoolTimeOut(50);
    EXPECT_EQ(33002, kORTfmdb::CFMDBTools::ExecuteSQL("select 1", 5, false));
}

TEST_F(ConnectionPoolTest, ConnectionsGoBackToThePoolClosedOnesAreReplaced) {
    CDBMaintain* maintain = CDBMaintain::instance();
    // A pool of one makes sure that each step below gets the same slot back.
    ASSERT_EQ(33000, maintain->Init(1));
    kORTDBConnPool* pool = maintain->GetDBPool();
    SAConnection* firstConnection = nullptr;
    {
        FMAutoTransaction transaction(pool, 100);
        SAPooledConnection connection = transaction.getConn();
        firstConnection = connection;
        // A transaction left open is rolled back when the connection goes back.
        SACommand begin(connection, "begin");
        // SQLite refuses begin inside a transaction, so getConn must hand out a connection that
        // has none open.
        begin.Execute();
        SACommand create(connection, "create table left_open (a int)");
        create.Execute();
    }
    // The lookup borrows the same connection, which would still see its own uncommitted table if
    // the transaction had not been rolled back.
    EXPECT_FALSE(kORTfmdb::CFMDBTools::IsTableExist("left_open"));
    {
        FMAutoTransaction transaction(pool, 100);
        SAPooledConnection connection = transaction.getConn();
        EXPECT_EQ(firstConnection, connection.ptr());
        // Disconnect closes the connection but leaves the pointer set, so a null check alone does
        // not tell whether it can be used.
        connection->Disconnect();
        EXPECT_FALSE(connection.isConnected());
        EXPECT_NE(nullptr, static_cast<SAConnection*>(connection));
    }
    // The closed connection was dropped on its return, not kept for the next caller. The statement
    // below therefore needs a new one, which brings the count from 0 to 1.
    EXPECT_EQ(0, pool->openConnections());
    EXPECT_EQ(33000, kORTfmdb::CFMDBTools::ExecuteSQL("create table t (a int)", 5, false));
    EXPECT_EQ(1, pool->openConnections());
}

// Closing the idle connections (what a schema lock waiter does) keeps the leased one in use
// and frees the slots of the others: a pool of two leases two again, and the connection that
// was leased goes back as any does.
TEST_F(ConnectionPoolTest, ClosingTheIdleConnectionsKeepsTheLeasedOnes) {
    CDBMaintain* maintain = CDBMaintain::instance();
    ASSERT_EQ(33000, maintain->Init(2));
    kORTDBConnPool* pool = maintain->GetDBPool();
    FMAutoTransaction leased(pool, 100);
    SAPooledConnection kept = leased.getConn();
    {
        FMAutoTransaction other(pool, 100);
        ASSERT_NE(nullptr, static_cast<SAConnection*>(other.getConn()));
    }
    ASSERT_EQ(2, pool->openConnections());
    maintain->closeIdleConnections("another.sqlite");  // another database's pool: untouched
    EXPECT_EQ(2, pool->openConnections());
    maintain->closeIdleConnections(m_dbPath);
    EXPECT_EQ(1, pool->openConnections());
    SACommand command(kept, "select 1");
    command.Execute();
    ASSERT_TRUE(command.FetchNext());
    {
        FMAutoTransaction other(pool, 0);
        EXPECT_NE(nullptr, static_cast<SAConnection*>(other.getConn()));
        EXPECT_EQ(2, pool->openConnections());
    }
    EXPECT_EQ(2, pool->openConnections());
}

TEST_F(ConnectionPoolTest, ALeaseMayOutliveThePool) {
    CDBMaintain* maintain = CDBMaintain::instance();
    ASSERT_EQ(33000, maintain->Init(2));
    FMAutoTransaction transaction(maintain->GetDBPool(), 100);
    SAPooledConnection connection = transaction.getConn();
    // The pool goes away while the connection is still leased. The query below must work all the
    // same, and the guard is destroyed later without its pool.
    maintain->reset();
    SACommand command(connection, "select 1");
    command.Execute();
    ASSERT_TRUE(command.FetchNext());
    EXPECT_EQ("1", command.Field(1).asString());
}

// The database file alone, copied without its log, holds what was written through the pool
// once the pool is closed, even while a lease keeps a connection open beyond it.
TEST_F(ConnectionPoolTest, ClosingThePoolWritesTheLogIntoTheDatabaseFile) {
    CDBMaintain* maintain = CDBMaintain::instance();
    // One connection is held throughout, so the second place leaves the pool one to lend.
    ASSERT_EQ(33000, maintain->Init(2));
    FMAutoTransaction outliving(maintain->GetDBPool(), 100);
    SAPooledConnection held = outliving.getConn();
    exec("create table kept (a int)");
    exec("insert into kept values (7)");
    // SQLite normally moves the log into the main file when the last connection closes. The held
    // one prevents that here, so close has to do it explicitly.
    maintain->close();
    EXPECT_EQ(m_dbPath, maintain->databasePath());  // the settings stay

    const std::string copy = m_dbPath + ".copy";
    // Only the main file is copied. If the row were still in the log, the copy would lack the
    // table or the 7.
    alarmdef_test::writeFile(copy, alarmdef_test::readFile(m_dbPath));
    EXPECT_EQ((Rows{{"7"}}), alarmdef_test::queryRows(copy, "select a from kept"));
}

// Closing waits for no other client: behind a read transaction that still needs part of the
// log, the close returns at once (not after the busy time-out), a writer with no busy time-out
// at all gets through right after it, and what the log still holds is not lost: readers see it,
// and once the reader is done and the last connection closes, the file alone holds it.
TEST_F(ConnectionPoolTest, ClosingBehindAnOpenReaderWaitsForNoOneAndLosesNothing) {
    CDBMaintain* maintain = CDBMaintain::instance();
    ASSERT_EQ(33000, maintain->Init(2));
    exec("create table kept (a int)");
    exec("insert into kept values (7)");
    kORTfmdb::SqliteDb reader(open(m_dbPath));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(reader.get(), "begin; select count(*) from kept", nullptr,
                                      nullptr, nullptr));
    exec("insert into kept values (8)");  // after the reader's snapshot: kept in the log

    const auto start = std::chrono::steady_clock::now();
    maintain->close();
    const auto closingMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
    EXPECT_LT(closingMs, CDBMaintain::kBusyTimeOutMs / 2);
    {
        kORTfmdb::SqliteDb writer(open(m_dbPath));
        sqlite3_busy_timeout(writer.get(), 0);
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(writer.get(), "insert into kept values (9)", nullptr,
                                          nullptr, nullptr));
    }
    EXPECT_EQ((Rows{{"7"}, {"8"}, {"9"}}), rows("select a from kept order by a"));

    ASSERT_EQ(SQLITE_OK, sqlite3_exec(reader.get(), "commit", nullptr, nullptr, nullptr));
    reader.reset();
    EXPECT_FALSE(alarmdef_test::fileExists(m_dbPath + "-wal"));
    const std::string copy = m_dbPath + ".copy";
    alarmdef_test::writeFile(copy, alarmdef_test::readFile(m_dbPath));
    EXPECT_EQ((Rows{{"7"}, {"8"}, {"9"}}),
              alarmdef_test::queryRows(copy, "select a from kept order by a"));
}

// A file another client keeps in a rollback journal while it writes (the switch to WAL cannot
// have it to itself) still opens, after the busy time-out, in that journal mode: the table is
// found, not reported missing.
TEST_F(ConnectionPoolTest, AFileAnotherClientWritesInARollbackJournalStillOpens) {
    exec("create table kept (a int)");
    CDBMaintain::instance()->close();
    kORTfmdb::SqliteDb writer(open(m_dbPath));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(writer.get(),
                                      "pragma journal_mode = delete; begin immediate; insert into "
                                      "kept values (1)",
                                      nullptr, nullptr, nullptr));
    ASSERT_EQ((Rows{{"delete"}}), rows("pragma journal_mode"));
    EXPECT_EQ(33000, CDBMaintain::instance()->Init(1));
    EXPECT_TRUE(kORTfmdb::CFMDBTools::IsTableExist("kept"));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(writer.get(), "commit", nullptr, nullptr, nullptr));
}

TEST_F(ConnectionPoolTest, AReadOnlyPoolNeverCreatesOrChangesTheFile) {
    CDBMaintain* maintain = CDBMaintain::instance();
    maintain->reset();
    const std::string missing = m_dbPath + ".missing";
    ASSERT_TRUE(maintain->setDatabasePath(missing));
    ASSERT_TRUE(maintain->setReadOnly(true));
    // A writable open would create the missing file, so both the failure and the absent file
    // matter.
    EXPECT_EQ(33002, maintain->Init());
    EXPECT_FALSE(alarmdef_test::fileExists(missing));

    maintain->reset();
    ASSERT_TRUE(maintain->setDatabasePath(m_dbPath));
    exec("create table t (a int)");
    exec("insert into t values (1)");
    // Closing brings the file to its final state before it is read for comparison, and it lets the
    // mode change, as settings are fixed while a pool is open. The path survives close and need
    // not be set again.
    maintain->close();
    const std::string before = alarmdef_test::readFile(m_dbPath);
    ASSERT_TRUE(maintain->setReadOnly(true));
    ASSERT_EQ(33000, maintain->Init());
    EXPECT_TRUE(kORTfmdb::CFMDBTools::IsTableExist("t"));
    std::vector<std::string> names;
    EXPECT_EQ(33000, kORTfmdb::CFMDBTools::getFieldNameFromDB("t", names));
    EXPECT_EQ(std::vector<std::string>{"a"}, names);
    // Lookups work on the read-only pool, while a write comes back as a failure.
    EXPECT_EQ(33002, kORTfmdb::CFMDBTools::ExecuteSQL("insert into t values (2)", 5, true));
    maintain->close();
    EXPECT_EQ(before, alarmdef_test::readFile(m_dbPath));
    // In WAL mode SQLite can create these two files even for a reader, so a read-only pool must
    // leave neither behind.
    EXPECT_FALSE(alarmdef_test::fileExists(m_dbPath + "-wal"));
    EXPECT_FALSE(alarmdef_test::fileExists(m_dbPath + "-shm"));
}

TEST(SAPooledConnectionTest, EmptyConnectionIsNullAndNotConnected) {
    SAPooledConnection empty;
    // The conversion gives null instead of failing, and isConnected has to cope with having no
    // connection at all.
    EXPECT_EQ(nullptr, static_cast<SAConnection*>(empty));
    EXPECT_EQ(nullptr, empty.ptr());
    EXPECT_FALSE(empty.isConnected());
}

}  // namespace
}  // namespace fmdb_test
