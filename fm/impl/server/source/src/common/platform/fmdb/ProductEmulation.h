// Carries out a recognised product statement on SQLite with the effect it has on the product:
//   add column      ALTER TABLE ADD COLUMN; a NOT NULL column without a default can be added
//                   only while the table is empty (by a rebuild), as on the products
//   change column   a table rebuild with the new type and nullability; refused, changing
//                   nothing, when a stored value would not fit (too long, out of range, NULL)
//   drop column     ALTER TABLE DROP COLUMN (refused for an indexed column, as on SQL Server)
//   drop constraint fails: SQLite has no named constraints to drop
//   dump transaction succeeds and does nothing: the WAL needs no truncation
// Throws SAException on failure.
#ifndef KORT_PLATFORM_FMDB_PRODUCTEMULATION_H
#define KORT_PLATFORM_FMDB_PRODUCTEMULATION_H

#include "fmdb/ProductStatement.h"
#include "fmdb/SqliteHandle.h"

namespace kORTfmdb {

void carryOutProductStatement(sqlite3* db, const ProductStatement& statement);

}  // namespace kORTfmdb

#endif
