// What the tests of the fault database and of the schema maintenance share: putting the fault
// database's process-wide state back (pool, settings, journal, fault plan, dry run, thread
// bound) and reading a database file through a connection of the test's own, so that what a
// test checks does not pass through the code under test.
#ifndef ALARMDEF_TESTS_SUPPORT_FMDBTESTSUPPORT_H
#define ALARMDEF_TESTS_SUPPORT_FMDBTESTSUPPORT_H

#include <string>
#include <vector>

namespace alarmdef_test {

using Rows = std::vector<std::vector<std::string>>;

// Resets every piece of the fault database's process-wide state.
void resetFaultDatabase();

// The rows of `sql` on a read-only connection to the SQLite file `dbPath`; NULL reads as
// "NULL". A file that cannot be opened or a query that cannot be prepared fails the test.
Rows queryRows(const std::string& dbPath, const std::string& sql);

// Runs `sql` (any number of statements) on a connection of the test's own to `dbPath`; a
// failure fails the test.
void executeSql(const std::string& dbPath, const std::string& sql);

}  // namespace alarmdef_test

#endif
