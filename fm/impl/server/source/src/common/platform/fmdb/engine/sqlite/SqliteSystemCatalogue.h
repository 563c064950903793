// The read-only system catalogue that callers written for SQL Server and Sybase query to find
// the default constraint bound to a column. SQLite has no named defaults; the catalogue shows
// every column default of the main schema as the default constraint SQL Server would have
// made of it, under the name defaultConstraintName() gives (ProductRules.h):
//   sysobjects(id, name)            one row per column default: the constraint
//   syscolumns(id, name, cdefault)  one row per column; cdefault: its constraint's id or NULL
//   object_id(name)                 the id of a table, "owner.table" or "table"
// Ids are texts here (a table's lower-case name, a constraint's name); callers only compare
// them. They live in each connection's temp schema and are computed from the schema on every
// query, so the database file never changes and they are never stale. The lookup callers
// send, with the column name and the table name bound by position:
//   select o.name from sysobjects o, syscolumns c
//    where o.id = c.cdefault and c.name = :1 and c.id = object_id(:2)
//
// Results: installSqliteSystemCatalogue() throws SAException with the engine's message.
#ifndef KORT_PLATFORM_FMDB_COMPATCATALOGUE_H
#define KORT_PLATFORM_FMDB_COMPATCATALOGUE_H

#include "fmdb/engine/sqlite/SqliteHandle.h"

namespace kORTfmdb {

// The catalogue query text of the default-constraint lookup (parameters: column, table).
extern const char* const kDefaultConstraintQuery;

// Throws SAException when the catalogue cannot be installed.
void installSqliteSystemCatalogue(sqlite3* db);

}  // namespace kORTfmdb

#endif
