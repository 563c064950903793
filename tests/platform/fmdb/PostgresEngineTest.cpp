// What only the PostgreSQL engine has to get right: a password in the URI never reaches a
// message or a trace, and a connection the server dropped is replaced, not lent again.
#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <memory>
#include <string>

#include "fmdb/CDBMaintain.h"
#include "fmdb/CFMDBTools.h"
#include "fmdb/DatabaseEngine.h"
#include "fmdb/FMAutoTransaction.h"
#include "fmdb/SQLAPI.h"
#include "support/FmdbTestSupport.h"
#include "support/PostgresTestServer.h"
#include "trace/TraceCapture.h"

namespace fmdb_test {
namespace {

using kORTfmdb::CDBMaintain;

TEST(PostgresEngineTest, APasswordInTheUriIsNeverShown) {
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

TEST(PostgresEngineTest, AConnectionTheServerDroppedIsReplaced) {
    ALARMDEF_REQUIRE_POSTGRES(uri);
    alarmdef_test::resetFaultDatabase();
    alarmdef_test::PostgresTestSchema schema(uri);
    CDBMaintain* maintain = CDBMaintain::instance();
    ASSERT_TRUE(maintain->setDatabasePath(schema.uri()));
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
              alarmdef_test::queryRows(uri, "select pg_terminate_backend(" + backend + ")"));
    {
        // The dropped connection fails its next statement with an SAException ...
        FMAutoTransaction transaction(maintain->GetDBPool(), 1000);
        SACommand lost(transaction.getConn(), "select 1");
        EXPECT_THROW(lost.Execute(), SAException);
    }
    // ... and is closed when it goes back, so the next lease is a new one.
    FMAutoTransaction transaction(maintain->GetDBPool(), 1000);
    SACommand pid(transaction.getConn(), "select pg_backend_pid()");
    pid.Execute();
    ASSERT_TRUE(pid.FetchNext());
    EXPECT_NE(backend, pid.Field(1).asString().str());
    alarmdef_test::resetFaultDatabase();
}

}  // namespace
}  // namespace fmdb_test
