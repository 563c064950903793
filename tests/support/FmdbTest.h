// FmdbTest: a fresh fault database per test. Every piece of the fault database's process-wide
// state (pool, settings, journal, fault plan, dry run, thread bound) is reset before and after
// each test, and the database is a new SQLite file in a temporary directory. rows() reads the
// file through a connection of its own, so what a test checks does not pass through the code
// under test.
#ifndef ALARMDEF_TESTS_SUPPORT_FMDBTEST_H
#define ALARMDEF_TESTS_SUPPORT_FMDBTEST_H

#include <gtest/gtest.h>

#include <string>

#include "support/AlarmDefTest.h"
#include "support/FmdbTestSupport.h"

namespace fmdb_test {

using alarmdef_test::Rows;

class FmdbTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs statements through CFMDBTools::ExecuteSQL and expects success.
    void exec(const std::string& sql);
    // The rows of a query on an independent connection; NULL reads as "NULL".
    Rows rows(const std::string& sql) const;

    std::string m_dbPath;

  private:
    alarmdef_test::TempDir m_dir;
};

}  // namespace fmdb_test

#endif
