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
// send is kDefaultConstraintQuery (ProductRules.h).
//
// Results: installSqliteSystemCatalogue() throws SAException with the engine's message.
#ifndef KORT_PLATFORM_FMDB_COMPATCATALOGUE_H
#define KORT_PLATFORM_FMDB_COMPATCATALOGUE_H

#include "fmdb/engine/sqlite/SqliteHandle.h"
#include "fmdb/product/ProductRules.h"

namespace kORTfmdb {

// Throws SAException when the catalogue cannot be installed.
void installSqliteSystemCatalogue(sqlite3* db);

}  // namespace kORTfmdb

#endif
