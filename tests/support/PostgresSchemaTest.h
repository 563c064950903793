// PostgresSchemaTest: the fixture of the tests that need the PostgreSQL test server itself:
// the fault database connected to a schema of the test's own on it (the test is skipped
// without a server, failed under CI), everything put back and the schema dropped afterwards.
#ifndef ALARMDEF_TESTS_SUPPORT_POSTGRESSCHEMATEST_H
#define ALARMDEF_TESTS_SUPPORT_POSTGRESSCHEMATEST_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fmdb/api/CDBMaintain.h"
#include "support/FmdbTestSupport.h"
#include "support/PostgresTestServer.h"

namespace alarmdef_test {

class PostgresSchemaTest : public ::testing::Test {
  protected:
    // A fixture that adds to it returns when this one skipped or failed:
    // `if (IsSkipped() || HasFatalFailure()) return;`.
    void SetUp() override {
        ALARMDEF_REQUIRE_POSTGRES(uri);
        resetFaultDatabase();
        m_schema = std::make_unique<PostgresTestSchema>(uri);
        ASSERT_TRUE(kORTfmdb::CDBMaintain::instance()->setDatabasePath(m_schema->uri()));
    }
    void TearDown() override {
        resetFaultDatabase();
        m_schema.reset();  // after the pool is closed: the schema goes with its tables
    }
    const std::string& database() const { return m_schema->uri(); }
    const std::string& schemaName() const { return m_schema->name(); }

  private:
    std::unique_ptr<PostgresTestSchema> m_schema;
};

}  // namespace alarmdef_test

#endif
