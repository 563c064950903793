// TableUpdaters: `alarmdef table update` processes started at once on one filled tbl_alm_log,
// as services that start together do, for the tests of the schema lock across processes. It
// copies the bundled example twice into a temporary directory (the definitions before and
// after a change), creates and fills the table through the tool and connections of the
// test's own, and runs the updaters, each with its own trace and error file.
#ifndef ALARMDEF_TESTS_SUPPORT_TABLEUPDATERS_H
#define ALARMDEF_TESTS_SUPPORT_TABLEUPDATERS_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/AlarmDefTest.h"
#include "support/FmdbTestSupport.h"
#include "support/ToolRunner.h"

namespace alarmdef_test {

class TableUpdaters {
  public:
    static const int kRows = 300;

    // `database`: a SQLite file or a PostgreSQL URI; sqlite tells which.
    TableUpdaters(std::string database, bool sqlite);

    // Copies the definitions; creates and fills the table; changes the "after" definitions: a
    // text extension added to the log table, PARAM10 no longer stored there, VENDORNAME widened
    // (a column change: SQLite rebuilds the table for it).
    ::testing::AssertionResult prepare();

    // Runs `count` updaters at once (they start together once all are ready); `meanwhile`
    // runs on the test's thread while they do. `options` are added to each one's command line.
    void runTogether(int count, const std::function<void()>& meanwhile = {},
                     const std::string& options = "");
    // The trace file of updater `process` (1-based).
    std::string traceFile(int process) const;

    // Every updater ended with 0, printed no warning, and exactly one reconciled (the others
    // found nothing left to do); the table then has the reconciled schema and every row with
    // every kept value.
    void expectOneReconciledAndNothingLost() const;

    RunResult table(const std::string& args, const std::string& root, int process = 0) const;
    std::string errors(int process) const;
    // The filled rows (LOGID 1 to kRows), with the values every change keeps.
    Rows keptValues() const;
    // The changed columns as (NAME, varchar(size)), in name order.
    Rows changedColumns() const;

  private:
    TempDir m_tmp;
    std::string m_database;
    bool m_sqlite;
    Rows m_before;
    std::vector<RunResult> m_results;
};

}  // namespace alarmdef_test

#endif
