// Table rebuilding: how a column change is carried out on SQLite, which cannot change a
// column's type in place. The table is created anew under a scratch name with the edited
// column list, every row is copied, the old table is dropped, the new one takes its name, and
// its indexes and triggers are made again. It all happens in one transaction (or savepoint),
// so a failure leaves the table exactly as it was.
//
// The new table is made from the stored CREATE TABLE statement with only the edited columns'
// definitions rewritten (SqliteCreateTableText), so everything declared is kept as declared: column
// names, order, types, NOT NULL, defaults, collations, keys, UNIQUE, CHECK and FOREIGN KEY
// constraints, table options; indexes and triggers are made again from their stored text. A
// stored value that breaks a kept constraint under the new definition fails the rebuild. A
// definition that cannot be read back is refused, never rebuilt with less.
//
// A change that keeps what is stored (the same storage class for every changed column: a text
// widened, an integer type for another) needs no rebuild: redeclareColumns() rewrites only the
// stored CREATE TABLE statement, as SQLite documents for changes that do not alter the stored
// content (writable_schema, then a new schema_version so that every connection reads the
// schema again). Rows, rowids, pages and indexes stay as they are, and the write lock is held
// only for the update of the schema row.
//
// Results: no codes; every function throws SAException on failure. inWriteTransaction() rolls
// back first, so a rebuild that fails inside it changes nothing. redeclareColumns() answers
// false, having changed nothing, when the edit needs a rebuild.
#ifndef KORT_PLATFORM_FMDB_TABLEREBUILD_H
#define KORT_PLATFORM_FMDB_TABLEREBUILD_H

#include <functional>
#include <string>
#include <vector>

#include "fmdb/base/SqlIdentifier.h"
#include "fmdb/engine/sqlite/SqliteHandle.h"

namespace kORTfmdb {

struct ColumnDefinition {
    std::string name;
    std::string type;  // declared type, as stored
    bool notNull = false;
    std::string defaultSql;   // the default expression; empty: none
    int primaryKeyOrder = 0;  // 1-based place in the primary key; 0: not in it
    std::string collation;    // empty or BINARY: the default
};

// The stored name of a table of the schema (matched without regard to case), or throws
// SAException "no such table: T".
std::string storedTableName(sqlite3* db, const TableName& table);

// The stored CREATE TABLE statement of a table; throws when it does not exist.
std::string storedTableSql(sqlite3* db, const TableName& table);

// The columns of an existing table, in table order; throws when it does not exist.
std::vector<ColumnDefinition> readColumns(sqlite3* db, const TableName& table);

// True when the table holds at least one row.
bool tableHasRows(sqlite3* db, const TableName& table);

// Runs `body` inside BEGIN IMMEDIATE ... COMMIT, or a savepoint when a transaction is already
// open; rolls back and rethrows when it throws.
void inWriteTransaction(sqlite3* db, const std::function<void()>& body);

// Changes the declaration of the columns `edit` changes without touching a row; false (nothing
// done) when a changed column would change storage class or is part of the key, or the table
// is STRICT. Must run inside inWriteTransaction.
bool redeclareColumns(sqlite3* db, const TableName& table,
                      const std::function<void(std::vector<ColumnDefinition>&)>& edit);

// Rebuilds the table with the columns `edit` leaves; `edit` may throw to refuse. Must run
// inside inWriteTransaction.
void rebuildTable(sqlite3* db, const TableName& table,
                  const std::function<void(std::vector<ColumnDefinition>&)>& edit);

}  // namespace kORTfmdb

#endif
