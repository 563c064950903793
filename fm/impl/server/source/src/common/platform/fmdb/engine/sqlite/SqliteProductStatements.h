// The SQLite engine's part of the product statements: it reads what the product rules need to
// know of a table and carries out their decision (ProductRules.h) with the effect it has on
// the product. It decides nothing of its own:
//   add column      ALTER TABLE ADD COLUMN; a NOT NULL column without a default can be added
//                   only while the table is empty (by a rebuild), as on the products
//   change column   refused, changing nothing, when a stored value would not fit (too long
//                   in the product's unit, out of range, NULL; counted inside SQLite, and not
//                   at all for a widening); a change that keeps the storage class edits the
//                   table's declaration only (TableRebuild.h), any other rebuilds the table
//   drop column     the indexes the product drops with it, then ALTER TABLE DROP COLUMN
//                   (which SQLite refuses for a column still indexed or in a constraint)
//   drop constraint clears the column default the product keeps as that constraint
//   dump transaction succeeds and does nothing: the WAL needs no truncation
// Throws SAException on failure; a failure changes nothing.
//
// Results: no codes; both functions throw SAException, as above.
#ifndef KORT_PLATFORM_FMDB_PRODUCTEMULATION_H
#define KORT_PLATFORM_FMDB_PRODUCTEMULATION_H

#include "fmdb/base/SqlIdentifier.h"
#include "fmdb/engine/sqlite/SqliteHandle.h"
#include "fmdb/product/ProductRules.h"

namespace kORTfmdb {

// Throws "no such table" when it does not exist.
TableSnapshot readTableSnapshot(sqlite3* db, const TableName& table);

void carryOutProductDecision(sqlite3* db, const ProductDecision& decision);

// The SQL function the value counts use; installed on every connection the engine opens.
void installTextLengthFunction(sqlite3* db);

UnfitValues countUnfitValues(sqlite3* db, const TableName& table, const std::string& column,
                             const std::string& newType, TextUnit unit);

}  // namespace kORTfmdb

#endif
