// The read-only system catalogue that callers written for SQL Server and Sybase query to find
// the default constraint bound to a column. SQLite has no named defaults, so the catalogue
// exists, answers every such query and finds nothing:
//   sysobjects(id, name)            an empty view
//   syscolumns(id, name, cdefault)  an empty view
//   object_id(name)                 a function giving NULL for every name
// They live in each connection's temp schema, so the database file never changes. The lookup
// callers send, with the column name and the table name bound by position:
//   select o.name from sysobjects o, syscolumns c
//    where o.id = c.cdefault and c.name = :1 and c.id = object_id(:2)
#ifndef KORT_PLATFORM_FMDB_COMPATCATALOGUE_H
#define KORT_PLATFORM_FMDB_COMPATCATALOGUE_H

#include "fmdb/SqliteHandle.h"

namespace kORTfmdb {

// The catalogue query text of the default-constraint lookup (parameters: column, table).
extern const char* const kDefaultConstraintQuery;

// Throws SAException when the catalogue cannot be installed.
void installCompatCatalogue(sqlite3* db);

}  // namespace kORTfmdb

#endif
