// Eight `alarmdef table update` processes started at once on one filled table, as services
// that start together do: each waits for the table's schema lock, the first reconciles and the
// others find nothing left to do. Every process ends with 0, the table has the reconciled
// schema and keeps every row with every kept value. On both engines (on PostgreSQL in a schema
// of the test's own); the table is filled and read through connections of the test's own. The
// same through PgBouncer and across a failover is in the high-availability suite.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/AlarmDefTest.h"
#include "support/EngineSuites.h"
#include "support/FmdbTestSupport.h"
#include "support/PostgresTestServer.h"
#include "support/TableUpdaters.h"

namespace {

using alarmdef_test::Engine;

class TableToolProcesses : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        if (std::string(ALARMDEF_TOOL_PATH).empty()) GTEST_SKIP() << "tool not built";
        if (GetParam() == Engine::kSqlite) {
            m_database = m_tmp.path() + "/fmdb.sqlite";
        } else {
            ALARMDEF_REQUIRE_POSTGRES(uri);
            m_schema = std::make_unique<alarmdef_test::PostgresTestSchema>(uri);
            m_database = m_schema->uri();
        }
    }

    alarmdef_test::TempDir m_tmp;
    std::unique_ptr<alarmdef_test::PostgresTestSchema> m_schema;
    std::string m_database;
};

TEST_P(TableToolProcesses, EightReconcileOneTableAtOnce) {
    alarmdef_test::TableUpdaters updaters(m_database, GetParam() == Engine::kSqlite);
    ASSERT_TRUE(updaters.prepare());
    updaters.runTogether(8);
    updaters.expectOneReconciledAndNothingLost();
}

ALARMDEF_ENGINE_SUITE(TableToolProcesses);

}  // namespace
