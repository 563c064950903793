// What the tests of the fault database and of the schema maintenance share: putting the fault
// database's process-wide state back (pool, settings, journal, fault plan, dry run, thread
// bound) and reading a database file through a connection of the test's own, so that what a
// test checks does not pass through the code under test.
#ifndef ALARMDEF_TESTS_SUPPORT_FMDBTESTSUPPORT_H
#define ALARMDEF_TESTS_SUPPORT_FMDBTESTSUPPORT_H

#include <chrono>
#include <string>
#include <vector>

namespace alarmdef_test {

using Rows = std::vector<std::vector<std::string>>;

// Resets every piece of the fault database's process-wide state.
void resetFaultDatabase();

// The rows of `sql` on a read-only connection to `dbPath` (a SQLite file, or a PostgreSQL
// URI); NULL reads as "NULL". A database that cannot be opened or a query that fails fails the
// test.
Rows queryRows(const std::string& dbPath, const std::string& sql);

// Runs `sql` (any number of statements) on a connection of the test's own to `dbPath`; a
// failure fails the test.
void executeSql(const std::string& dbPath, const std::string& sql);

// Waits until a statement of another connection to the PostgreSQL server at `uri` waits for a
// lock on `table` (seen in pg_locks), so that a test of what happens while it waits starts
// only once it does; false when none did within the deadline (then the test has failed).
bool awaitLockWaiter(const std::string& uri, const std::string& table,
                     std::chrono::milliseconds deadline = std::chrono::seconds(10));

// A schema of its own on the test server for one test, first on the search path of uri(), so
// that tests running at once never see each other's tables; dropped with everything in it
// when the object goes.
class PostgresTestSchema {
  public:
    explicit PostgresTestSchema(const std::string& serverUri);
    ~PostgresTestSchema();
    PostgresTestSchema(const PostgresTestSchema&) = delete;
    PostgresTestSchema& operator=(const PostgresTestSchema&) = delete;

    const std::string& uri() const { return m_uri; }
    const std::string& name() const { return m_name; }

  private:
    std::string m_serverUri;
    std::string m_name;
    std::string m_uri;
};

// The engines a test runs on, for parameterised tests (EngineSuites.h lists them), with a name
// for the test's name.
enum class Engine { kSqlite, kPostgres };
const char* engineName(Engine engine);

}  // namespace alarmdef_test

#endif
