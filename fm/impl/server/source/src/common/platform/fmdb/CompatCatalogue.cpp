/*
 * Gives a connection two empty temp views and an SQL function, so that the default-constraint
 * lookup prepares and runs on SQLite yet returns no row.
 */
#include "fmdb/CompatCatalogue.h"

namespace kORTfmdb {

const char* const kDefaultConstraintQuery =
    "select o.name from sysobjects o, syscolumns c where o.id = c.cdefault and c.name = :1 and "
    "c.id = object_id(:2)";

namespace {

void objectIdFunction(sqlite3_context* context, int /*argc*/, sqlite3_value** /*argv*/) {
    sqlite3_result_null(context);  // no catalogue object ids on SQLite
}

}  // namespace

void installCompatCatalogue(sqlite3* db) {
    execAll(db,
            "CREATE TEMP VIEW IF NOT EXISTS sysobjects AS SELECT CAST(NULL AS INTEGER) AS id, "
            "CAST(NULL AS TEXT) AS name WHERE 0");
    execAll(db,
            "CREATE TEMP VIEW IF NOT EXISTS syscolumns AS SELECT CAST(NULL AS INTEGER) AS id, "
            "CAST(NULL AS TEXT) AS name, CAST(NULL AS INTEGER) AS cdefault WHERE 0");
    // Running the installation twice on a connection does no harm: the views say IF NOT EXISTS,
    // and SQLite replaces a function of the same name and argument count.
    if (sqlite3_create_function_v2(db, "object_id", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   objectIdFunction, nullptr, nullptr, nullptr) != SQLITE_OK) {
        throwSqliteError(db, "object_id");
    }
}

}  // namespace kORTfmdb
