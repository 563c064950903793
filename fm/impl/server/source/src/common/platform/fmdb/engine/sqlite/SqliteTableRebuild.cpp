/*
 * Changes column declarations of a SQLite table in one of two ways, both working from the stored
 * CREATE TABLE text. The caller's edit alters a copy of the column list, and editedCreateSql()
 * turns the difference into a new statement. redeclareColumns() puts that statement straight into
 * sqlite_master when values would be stored the same way; its false answer leaves the change to
 * rebuildTable(), which fills a scratch table and swaps the names. Both run inside
 * inWriteTransaction(), and both resolve the name with storedTableName() first, because later
 * queries match the stored spelling exactly.
 */
#include "fmdb/engine/sqlite/SqliteTableRebuild.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "fmdb/base/SAException.h"
#include "fmdb/engine/sqlite/SqliteCreateTableText.h"

namespace kORTfmdb {

namespace {

std::string masterOf(const TableName& table) {
    return quoteIdentifier(table.schema()) + ".sqlite_master";
}

// Must run before the old table is dropped, since the drop removes these rows too. Indexes SQLite
// made itself for UNIQUE or PRIMARY KEY have a NULL sql and are left out: the new CREATE TABLE
// makes them again. Sorting by type puts 'index' before 'trigger'.
std::vector<std::string> readIndexAndTriggerSql(sqlite3* db, const TableName& table,
                                                const std::string& stored) {
    SqliteStmt stmt = prepareOne(db, "SELECT sql FROM " + masterOf(table) +
                                         " WHERE tbl_name = ?1 AND type IN ('index', 'trigger')"
                                         " AND sql IS NOT NULL ORDER BY type, rowid");
    bindText(db, stmt.get(), 1, stored.c_str());
    std::vector<std::string> sql;
    while (stepRow(db, stmt.get())) sql.push_back(columnText(stmt.get(), 0));
    return sql;
}

std::string quotedList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + quoteIdentifier(n);
    return list;
}

// The column of that name; the one at `likely` is tried first (an edit keeps the columns in
// their places, so a 400-column table is not searched 400 times).
const ColumnDefinition* findByName(const std::vector<ColumnDefinition>& columns,
                                   const std::string& name, size_t likely) {
    if (likely < columns.size() &&
        sqlite3_stricmp(columns[likely].name.c_str(), name.c_str()) == 0) {
        return &columns[likely];
    }
    for (const ColumnDefinition& c : columns) {
        if (sqlite3_stricmp(c.name.c_str(), name.c_str()) == 0) return &c;
    }
    return nullptr;
}

// Used for added columns only. The parentheses let the default be an expression as well as a
// literal: qty, INTEGER, not null, default 0 gives the quoted name followed by INTEGER NOT NULL
// DEFAULT (0). SQLite accepts a column without a type, so an empty one is left out.
std::string columnSql(const ColumnDefinition& c) {
    std::string sql = quoteIdentifier(c.name);
    if (!c.type.empty()) sql += " " + c.type;
    if (c.notNull) sql += " NOT NULL";
    if (!c.defaultSql.empty()) sql += " DEFAULT (" + c.defaultSql + ")";
    return sql;
}

// The stored CREATE TABLE statement with the edits that turn `before` into `after`. Only the
// changed columns' definitions are rewritten, so every constraint stays as declared.
std::string editedCreateSql(const std::string& storedSql, const std::string& table,
                            const std::vector<ColumnDefinition>& before,
                            const std::vector<ColumnDefinition>& after,
                            const std::string& quotedNewName) {
    std::optional<SqliteCreateTableText> text = SqliteCreateTableText::parse(storedSql);
    if (!text) {
        throw SAException("cannot change table " + table +
                              ": its stored definition cannot be read back, and a rebuild could "
                              "lose its constraints",
                          SQLITE_ERROR);
    }
    // Without this check a column missing from `after` would simply stay in the text. A rename is
    // refused here too, because its old name is gone from the new list.
    for (size_t i = 0; i < before.size(); ++i) {
        const ColumnDefinition& b = before[i];
        if (findByName(after, b.name, i) == nullptr)
            throw SAException("a rebuild does not drop column " + b.name, SQLITE_MISUSE);
    }
    for (size_t i = 0; i < after.size(); ++i) {
        const ColumnDefinition& a = after[i];
        const ColumnDefinition* b = findByName(before, a.name, i);
        if (b == nullptr) {
            text->appendColumn(columnSql(a));
            continue;
        }
        if (a.primaryKeyOrder != b->primaryKeyOrder || a.collation != b->collation)
            throw SAException("a rebuild does not change the key or collation of " + a.name,
                              SQLITE_MISUSE);
        // Each setter runs only while the earlier ones found the column, so a single miss ends in
        // the exception below.
        bool found = true;
        if (a.type != b->type) found = text->setType(a.name, a.type);
        if (found && a.notNull != b->notNull) found = text->setNotNull(a.name, a.notNull);
        if (found && a.defaultSql != b->defaultSql) found = text->setDefault(a.name, a.defaultSql);
        if (!found) {
            throw SAException("cannot change table " + table + ": column " + a.name +
                                  " is not found in its stored definition",
                              SQLITE_ERROR);
        }
    }
    return text->sqlFor(quotedNewName);
}

// `stored` has to come from storedTableName(): this comparison is case-sensitive, so Orders would
// not find a table stored as orders.
std::string tableSqlOf(sqlite3* db, const TableName& table, const std::string& stored) {
    SqliteStmt stmt = prepareOne(
        db, "SELECT sql FROM " + masterOf(table) + " WHERE type = 'table' AND name = ?1");
    bindText(db, stmt.get(), 1, stored.c_str());
    if (!stepRow(db, stmt.get())) throw SAException("no such table: " + table.name(), SQLITE_ERROR);
    return columnText(stmt.get(), 0);
}

// Restores legacy_alter_table when the rebuild ends, however it ends.
class LegacyAlterGuard {
  public:
    explicit LegacyAlterGuard(sqlite3* db) : m_db(db) {
        SqliteStmt stmt = prepareOne(db, "PRAGMA legacy_alter_table");
        // Remembers a setting that was already on, so that the destructor leaves it on.
        m_previous = stepRow(db, stmt.get()) && sqlite3_column_int(stmt.get(), 0) != 0;
        // The renamed table must not make SQLite re-check views that name the dropped one.
        execAll(db, "PRAGMA legacy_alter_table = ON");
    }
    // The result of sqlite3_exec is dropped because this may run while an exception unwinds, when
    // a second one would end the process.
    ~LegacyAlterGuard() {
        if (!m_previous)
            sqlite3_exec(m_db, "PRAGMA legacy_alter_table = OFF", nullptr, nullptr, nullptr);
    }
    LegacyAlterGuard(const LegacyAlterGuard&) = delete;
    LegacyAlterGuard& operator=(const LegacyAlterGuard&) = delete;

  private:
    sqlite3* m_db;
    bool m_previous = false;
};

// SQLite's column affinity of a declared type (the rules of its "Determination Of Column
// Affinity"): what decides how a value is stored.
enum class Affinity { Integer, Text, Blob, Real, Numeric };

// The order of the tests decides for a type that matches several: FLOATING POINT contains INT, so
// it is Integer and not Real. DECIMAL(10,2) matches none and falls through to Numeric. The cast to
// unsigned char is needed because toupper is undefined for a negative char.
Affinity affinityOf(const std::string& declared) {
    std::string type;
    for (char c : declared) type += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto has = [&](const char* word) { return type.find(word) != std::string::npos; };
    if (has("INT")) return Affinity::Integer;
    if (has("CHAR") || has("CLOB") || has("TEXT")) return Affinity::Text;
    if (has("BLOB") || type.empty()) return Affinity::Blob;
    if (has("REAL") || has("FLOA") || has("DOUB")) return Affinity::Real;
    return Affinity::Numeric;
}

// Restores writable_schema when the declaration edit ends, however it ends.
class WritableSchemaGuard {
  public:
    explicit WritableSchemaGuard(sqlite3* db) : m_db(db) {
        execAll(db, "PRAGMA writable_schema = ON");
    }
    ~WritableSchemaGuard() {
        sqlite3_exec(m_db, "PRAGMA writable_schema = OFF", nullptr, nullptr, nullptr);
    }
    WritableSchemaGuard(const WritableSchemaGuard&) = delete;
    WritableSchemaGuard& operator=(const WritableSchemaGuard&) = delete;

  private:
    sqlite3* m_db;
};

}  // namespace

std::string storedTableName(sqlite3* db, const TableName& table) {
    SqliteStmt stmt = prepareOne(db, "SELECT name FROM " + masterOf(table) +
                                         " WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    bindText(db, stmt.get(), 1, table.name().c_str());
    if (!stepRow(db, stmt.get())) throw SAException("no such table: " + table.name(), SQLITE_ERROR);
    return columnText(stmt.get(), 0);
}

std::string storedTableSql(sqlite3* db, const TableName& table) {
    return tableSqlOf(db, table, storedTableName(db, table));
}

std::vector<ColumnDefinition> readColumns(sqlite3* db, const TableName& table) {
    std::string stored = storedTableName(db, table);
    SqliteStmt stmt = prepareOne(
        db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1, ?2)");
    bindText(db, stmt.get(), 1, stored.c_str());
    bindText(db, stmt.get(), 2, table.schema().c_str());
    std::vector<ColumnDefinition> columns;
    columns.reserve(64);
    while (stepRow(db, stmt.get())) {
        ColumnDefinition c;
        c.name = columnText(stmt.get(), 0);
        c.type = columnText(stmt.get(), 1);
        c.notNull = sqlite3_column_int(stmt.get(), 2) != 0;
        c.defaultSql = columnText(stmt.get(), 3);
        c.primaryKeyOrder = sqlite3_column_int(stmt.get(), 4);
        const char* collation = nullptr;
        if (sqlite3_table_column_metadata(db, table.schema().c_str(), stored.c_str(),
                                          c.name.c_str(), nullptr, &collation, nullptr, nullptr,
                                          nullptr) == SQLITE_OK &&
            collation != nullptr) {
            c.collation = collation;
        }
        columns.push_back(std::move(c));
    }
    return columns;
}

bool tableHasRows(sqlite3* db, const TableName& table) {
    // LIMIT 1 stops at the first row, so the cost does not grow with the table.
    SqliteStmt stmt = prepareOne(db, "SELECT 1 FROM " + table.quoted() + " LIMIT 1");
    return stepRow(db, stmt.get());
}

void inWriteTransaction(sqlite3* db, const std::function<void()>& body) {
    // Autocommit is on while no transaction is open, so `outer` is true when this call begins and
    // ends the transaction itself. BEGIN IMMEDIATE takes the write lock at once, so no other
    // connection can change the schema between the body's reads and its writes.
    const bool outer = sqlite3_get_autocommit(db) != 0;
    execAll(db, outer ? "BEGIN IMMEDIATE" : "SAVEPOINT fmdb_write");
    try {
        body();
    } catch (...) {
        if (outer) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        } else {
            // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE has to follow.
            // The caller's own transaction stays open, with its earlier work.
            sqlite3_exec(db, "ROLLBACK TO fmdb_write; RELEASE fmdb_write", nullptr, nullptr,
                         nullptr);
        }
        throw;
    }
    execAll(db, outer ? "COMMIT" : "RELEASE fmdb_write");
}

// Every false answer comes before the first write, so the caller can go on to rebuildTable() in
// the same transaction.
bool redeclareColumns(sqlite3* db, const TableName& table,
                      const std::function<void(std::vector<ColumnDefinition>&)>& edit) {
    const std::string stored = storedTableName(db, table);
    const std::vector<ColumnDefinition> before = readColumns(db, table);
    std::vector<ColumnDefinition> after = before;
    edit(after);
    // Columns are compared by position from here on, so an added, renamed or moved one answers
    // false.
    if (after.size() != before.size()) return false;
    for (size_t i = 0; i < after.size(); ++i) {
        const ColumnDefinition& a = after[i];
        const ColumnDefinition& b = before[i];
        if (sqlite3_stricmp(a.name.c_str(), b.name.c_str()) != 0) return false;
        // A default is what rows stored before the column was added read for it: it stays.
        if (a.defaultSql != b.defaultSql || a.collation != b.collation ||
            a.primaryKeyOrder != b.primaryKeyOrder)
            return false;
        // VARCHAR(40) to VARCHAR(80) is Text both times and goes on. INT to VARCHAR(10) goes from
        // Integer to Text: stored values would have to be converted, so the answer is false.
        if (a.type == b.type) continue;
        // "INTEGER PRIMARY KEY" is the rowid itself; a key column is never redeclared.
        if (b.primaryKeyOrder != 0 || affinityOf(a.type) != affinityOf(b.type)) return false;
    }
    // A STRICT table checks its values against the declared types: those must not change.
    SqliteStmt strict =
        prepareOne(db, "SELECT strict FROM pragma_table_list WHERE schema = ?1 AND name = ?2");
    bindText(db, strict.get(), 1, table.schema().c_str());
    bindText(db, strict.get(), 2, stored.c_str());
    if (stepRow(db, strict.get()) && sqlite3_column_int(strict.get(), 0) != 0) return false;
    strict.reset();
    const std::string tableSql = tableSqlOf(db, table, stored);
    const std::string redeclared =
        editedCreateSql(tableSql, table.name(), before, after, quoteIdentifier(stored));

    const std::string schema = quoteIdentifier(table.schema());
    SqliteStmt version = prepareOne(db, "PRAGMA " + schema + ".schema_version");
    if (!stepRow(db, version.get())) throw SAException("no schema version", SQLITE_ERROR);
    // Going from, say, 41 to 42 tells other connections that the schema they have cached is out of
    // date.
    const long long next = sqlite3_column_int64(version.get(), 0) + 1;
    version.reset();
    {
        // The guard's block ends before the read-back below, and on an exception too, so
        // writable_schema is on for this update only.
        WritableSchemaGuard writable(db);
        SqliteStmt update = prepareOne(
            db, "UPDATE " + masterOf(table) + " SET sql = ?1 WHERE type = 'table' AND name = ?2");
        bindText(db, update.get(), 1, redeclared.c_str());
        bindText(db, update.get(), 2, stored.c_str());
        // An UPDATE without RETURNING gives no rows; the loop only runs it to its end.
        while (stepRow(db, update.get())) {
        }
        update.reset();
        execAll(db, "PRAGMA " + schema + ".schema_version = " + std::to_string(next));
    }
    // The schema is read again here (a statement on the table is prepared): a declaration
    // SQLite cannot read fails the change, and the transaction rolls it back.
    prepareOne(db, "SELECT * FROM " + table.quoted() + " LIMIT 0");
    return true;
}

void rebuildTable(sqlite3* db, const TableName& table,
                  const std::function<void(std::vector<ColumnDefinition>&)>& edit) {
    const std::string stored = storedTableName(db, table);
    const std::vector<ColumnDefinition> before = readColumns(db, table);
    std::vector<ColumnDefinition> after = before;
    edit(after);

    const std::vector<std::string> dependents = readIndexAndTriggerSql(db, table, stored);

    // For orders the scratch table is fmdb_rebuild_orders. If a table of that name exists already,
    // the CREATE fails and the rebuild with it.
    const std::string scratch = "fmdb_rebuild_" + stored;
    const std::string prefix = table.quotedOwnerPrefix();
    // The edit and the new statement are both finished before anything is written, so a refusal
    // from either leaves the table untouched.
    const std::string createSql = editedCreateSql(tableSqlOf(db, table, stored), table.name(),
                                                  before, after, prefix + quoteIdentifier(scratch));
    LegacyAlterGuard legacy(db);
    execAll(db, createSql);

    // Columns that exist before and after carry their values over; an added one gets its
    // default.
    std::vector<std::string> copied;
    // One list names the columns on both sides of the copy, so each value goes to the column of
    // its own name even if the edit changed the order.
    for (const ColumnDefinition& a : after) {
        for (const ColumnDefinition& b : before) {
            if (sqlite3_stricmp(a.name.c_str(), b.name.c_str()) == 0) copied.push_back(b.name);
        }
    }
    if (!copied.empty()) {
        // No trigger fires here, since the scratch table has none until the dependents are run at
        // the end. An added NOT NULL column without a default makes this fail if the table has
        // rows; on an empty table it passes.
        execAll(db, "INSERT INTO " + prefix + quoteIdentifier(scratch) + " (" + quotedList(copied) +
                        ") SELECT " + quotedList(copied) + " FROM " + prefix +
                        quoteIdentifier(stored));
    }
    // The drop has to come first: it frees the table's name for the rename and the old index names
    // for the dependents.
    execAll(db, "DROP TABLE " + prefix + quoteIdentifier(stored));
    // RENAME TO takes a bare name; the table stays in its schema.
    execAll(db, "ALTER TABLE " + prefix + quoteIdentifier(scratch) + " RENAME TO " +
                    quoteIdentifier(stored));
    // Stored index and trigger texts name their table without a schema; SQLite puts each
    // in the schema of that table.
    for (const std::string& sql : dependents) execAll(db, sql);
}

}  // namespace kORTfmdb
