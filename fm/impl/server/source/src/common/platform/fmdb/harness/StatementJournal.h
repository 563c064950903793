// StatementJournal: the process-wide record of the statements sent to the fault database, for
// tests and the command-line tool, and the dry-run switch.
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

namespace kORTfmdb {

struct JournalEntry {
    std::string operation;  // "ExecuteSQL", "SACommand", "CreateTable", "CreateIndex", "DropTable"
    std::string statement;  // the text as sent (or, for the three tools, as built)
    int result;
    bool executed;  // false: not run (dry run, or failed before it reached the engine)
};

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
    static bool changesSchema(const std::string& sql);

  private:
    StatementJournal() = default;

    mutable std::mutex m_mutex;
    std::deque<JournalEntry> m_entries;
    size_t m_capacity = 10000;
    std::atomic<bool> m_dryRun{false};
};

}  // namespace kORTfmdb

#endif
