/*
 * Turns SQLite calls into helpers that either succeed or throw. A statement from prepareOne is
 * filled by bindText, advanced by stepRow and read by columnText, which copies the value out
 * before the next step can invalidate it. Failed SQLite calls end in throwSqliteError, which reads
 * the error kept on the connection, so no other call on that connection may come between.
 */
#include "fmdb/engine/sqlite/SqliteHandle.h"

#include <cctype>

#include "fmdb/base/FmdbErrorCode.h"
#include "fmdb/base/SAException.h"

namespace kORTfmdb {

// SQLite's primary result codes are the fault database's own error codes, so that SQLite's
// failures cross the engine seam unchanged.
static_assert(errorCode::kGeneral == SQLITE_ERROR && errorCode::kBusy == SQLITE_BUSY &&
                  errorCode::kReadOnly == SQLITE_READONLY &&
                  errorCode::kCantOpen == SQLITE_CANTOPEN &&
                  errorCode::kConstraint == SQLITE_CONSTRAINT &&
                  errorCode::kMisuse == SQLITE_MISUSE && errorCode::kRange == SQLITE_RANGE,
              "the fault database's error codes are numbered as SQLite's result codes");

void throwSqliteError(sqlite3* db, const std::string& context) {
    int code = db != nullptr ? sqlite3_extended_errcode(db) : SQLITE_MISUSE;
    const char* message = db != nullptr ? sqlite3_errmsg(db) : "no database connection";
    throw SAException(context.empty() ? std::string(message) : context + ": " + message, code);
}

SqliteStmt prepareOne(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()) + 1, &raw, &tail);
    // Owned before the checks, so the throws below still finalise it.
    SqliteStmt stmt(raw);
    if (rc != SQLITE_OK) throwSqliteError(db, "");
    // SQLite reports success with a null statement for blank or comment-only text.
    if (stmt == nullptr) throw SAException("empty statement", SQLITE_MISUSE);
    if (tail != nullptr) {
        // After "SELECT 1; SELECT 2" the scan stops at the second S and throws; a comment after
        // the semicolon is refused too.
        const char* p = tail;
        while (*p != '\0' && (std::isspace(static_cast<unsigned char>(*p)) || *p == ';')) ++p;
        if (*p != '\0') throw SAException("only one statement may be run at a time", SQLITE_MISUSE);
    }
    return stmt;
}

bool stepRow(sqlite3* db, sqlite3_stmt* stmt) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throwSqliteError(db, "");
}

void execAll(sqlite3* db, const std::string& sql) {
    SqliteStmt stmt = prepareOne(db, sql);
    while (stepRow(db, stmt.get())) {
    }
}

void bindText(sqlite3* db, sqlite3_stmt* stmt, int position, const char* text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer need not outlive the
    // call.
    int rc = text == nullptr ? sqlite3_bind_null(stmt, position)
                             : sqlite3_bind_text(stmt, position, text, -1, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) throwSqliteError(db, "bind parameter " + std::to_string(position));
}

std::string columnText(sqlite3_stmt* stmt, int col) {
    // Fetched before the byte count, because converting to text can change the length.
    const unsigned char* text = sqlite3_column_text(stmt, col);
    if (text == nullptr) return std::string();
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
}

}  // namespace kORTfmdb
