// runStatement: the one road by which a statement text reaches the engine, shared by
// SACommand::Execute and CFMDBTools::ExecuteSQL. It honours the dry-run switch, carries out
// product statements (ProductStatement) by emulation, runs everything else as SQLite SQL, and
// records the text with its result in the StatementJournal.
#ifndef KORT_PLATFORM_FMDB_STATEMENTRUNNER_H
#define KORT_PLATFORM_FMDB_STATEMENTRUNNER_H

#include <functional>
#include <string>

#include "fmdb/SqliteHandle.h"

namespace kORTfmdb {

// Returns the prepared statement, not yet stepped, when the text yields rows; otherwise null
// after running it. `bind` (may be empty) binds the parameters of a plain statement. Throws
// SAException on failure; the journal then holds result 33002.
SqliteStmt runStatement(sqlite3* db, const std::string& sql, const char* journalOperation,
                        const std::function<void(sqlite3_stmt*)>& bind);

}  // namespace kORTfmdb

#endif
