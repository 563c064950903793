#include "fmdb/engine/sqlite/SqliteSystemCatalogue.h"

#include <string>

#include "fmdb/product/ProductRules.h"
#include "utils/KortText.h"

namespace kORTfmdb {

namespace {

std::string textArgument(sqlite3_value* value) {
    const unsigned char* text = sqlite3_value_text(value);
    return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
}

// Folds ASCII letters only, as SQLite's built-in lower() does, so an object_id() result matches
// lower(m.name) in syscolumns.
std::string lower(std::string text) { return kORTtext::lowerAscii(std::move(text)); }

// object_id(name): the table's id, its lower-case name without an owner.
void objectIdFunction(sqlite3_context* context, int /*argc*/, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    std::string name = textArgument(argv[0]);
    // Cuts at the last dot: "dbo.Orders" gives "orders", and so does "Orders".
    const std::string::size_type dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(dot + 1);
    const std::string id = lower(name);
    // SQLITE_TRANSIENT makes SQLite copy the text before the local string is destroyed.
    sqlite3_result_text(context, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
}

// fmdb_default_name(table, column): the name of the column's default constraint.
void defaultNameFunction(sqlite3_context* context, int /*argc*/, sqlite3_value** argv) {
    const std::string name = defaultConstraintName(textArgument(argv[0]), textArgument(argv[1]));
    sqlite3_result_text(context, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
}

void addFunction(sqlite3* db, const char* name, int argc,
                 void (*function)(sqlite3_context*, int, sqlite3_value**)) {
    if (sqlite3_create_function_v2(db, name, argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   function, nullptr, nullptr, nullptr) != SQLITE_OK) {
        throwSqliteError(db, name);
    }
}

}  // namespace

void installSqliteSystemCatalogue(sqlite3* db) {
    addFunction(db, "object_id", 1, objectIdFunction);
    addFunction(db, "fmdb_default_name", 2, defaultNameFunction);
    const std::string columns =
        " FROM main.sqlite_master m, pragma_table_info(m.name, 'main') p"
        " WHERE m.type = 'table'";
    // The same function call yields id and name here and cdefault in syscolumns, so the two views
    // join on equal texts.
    execAll(db,
            "CREATE TEMP VIEW IF NOT EXISTS sysobjects AS SELECT fmdb_default_name(m.name, "
            "p.name) AS id, fmdb_default_name(m.name, p.name) AS name" +
                columns + " AND p.dflt_value IS NOT NULL");
    execAll(db,
            "CREATE TEMP VIEW IF NOT EXISTS syscolumns AS SELECT lower(m.name) AS id, p.name AS "
            "name, CASE WHEN p.dflt_value IS NULL THEN NULL ELSE fmdb_default_name(m.name, "
            "p.name) END AS cdefault" +
                columns);
}

}  // namespace kORTfmdb
