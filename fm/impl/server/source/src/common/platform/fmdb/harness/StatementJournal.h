// StatementJournal: the process-wide record of the statements sent to the fault database, for
// tests and the command-line tool, and the dry-run switch. The fault database reaches it through
// its hooks (base/StatementHooks.h) once the harness is installed (HarnessHooks.h); without them
// nothing is recorded and the switch changes nothing.
//
// Every statement text that reaches the database through CFMDBTools::ExecuteSQL or
// SACommand::Execute is recorded, in order, with its result code (33000 done, 33002 failed, or
// the code a fault plan chose); so are the statements that CreateTable, CreateIndex and
// DropTable build. The journal keeps the latest entries only (10000 by default), so a
// long-running process does not grow without bound.
//
// Dry run: while it is on, statements that change the schema (those beginning with alter,
// create, drop or dump) are recorded with result 33000 and executed = false, and are not run.
//
// Results: none; nothing fails, and recording never throws but std::bad_alloc.
#ifndef KORT_PLATFORM_FMDB_STATEMENTJOURNAL_H
#define KORT_PLATFORM_FMDB_STATEMENTJOURNAL_H

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "fmdb/base/StatementHooks.h"

namespace kORTfmdb {

class StatementJournal {
  public:
    static StatementJournal& instance();

    StatementJournal(const StatementJournal&) = delete;
    StatementJournal& operator=(const StatementJournal&) = delete;

    void record(JournalEntry entry);
    std::vector<JournalEntry> entries() const;
    std::vector<std::string> statements() const;  // the texts only, in order
    void clear();
    void setCapacity(size_t capacity);

    void setDryRun(bool on) { m_dryRun.store(on, std::memory_order_relaxed); }
    bool dryRun() const { return m_dryRun.load(std::memory_order_relaxed); }

    // True for a statement whose first word is alter, create, drop or dump (any case).
    static bool changesSchema(const std::string& sql) { return kORTfmdb::changesSchema(sql); }

  private:
    StatementJournal() = default;

    mutable std::mutex m_mutex;
    std::deque<JournalEntry> m_entries;
    size_t m_capacity = 10000;
    std::atomic<bool> m_dryRun{false};
};

}  // namespace kORTfmdb

#endif
