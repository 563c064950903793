// Owners of SQLite handles and the small helpers the fault-database library runs statements
// with. Every helper reports an engine failure by throwing SAException with the engine's
// message, so that no caller forgets a result code.
//
// Results: no codes; the helpers throw SAException with the SQLite (extended) result code as
// its native code. The owners never fail.
#ifndef KORT_PLATFORM_FMDB_SQLITEHANDLE_H
#define KORT_PLATFORM_FMDB_SQLITEHANDLE_H

#include <sqlite3.h>

#include <memory>
#include <string>

namespace kORTfmdb {

struct SqliteDbCloser {
    // close_v2: a statement still alive keeps the handle until it is finalised.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct SqliteStmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

using SqliteDb = std::unique_ptr<sqlite3, SqliteDbCloser>;
using SqliteStmt = std::unique_ptr<sqlite3_stmt, SqliteStmtFinalizer>;

// Throws SAException with the connection's last error and `context` in front of it.
[[noreturn]] void throwSqliteError(sqlite3* db, const std::string& context);

// Prepares exactly one statement; text after it (other than blanks and one ';') is refused,
// so a caller never believes a second statement ran when it did not.
SqliteStmt prepareOne(sqlite3* db, const std::string& sql);

// Steps once: true for a row, false when done; throws on an error.
bool stepRow(sqlite3* db, sqlite3_stmt* stmt);

// Runs a statement without parameters to the end, discarding any rows.
void execAll(sqlite3* db, const std::string& sql);

// Binds text (or NULL for a null pointer) at a 1-based position.
void bindText(sqlite3* db, sqlite3_stmt* stmt, int position, const char* text);

// The text of column `col` of the current row; the empty text for NULL.
std::string columnText(sqlite3_stmt* stmt, int col);

}  // namespace kORTfmdb

#endif
