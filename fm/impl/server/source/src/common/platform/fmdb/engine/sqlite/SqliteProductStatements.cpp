#include "fmdb/engine/sqlite/SqliteProductStatements.h"

#include "fmdb/base/SAException.h"
#include "fmdb/engine/sqlite/SqliteCreateTableText.h"
#include "fmdb/engine/sqlite/SqliteTableRebuild.h"
#include "fmdb/product/StoredValueCheck.h"
#include "utils/KortText.h"

namespace kORTfmdb {

namespace {

using Nullability = ProductStatement::Nullability;

// Measures a text in a product's unit (0: UTF-8 bytes, 1: UTF-16 code units) inside SQLite,
// so that the values are counted where they are stored.
const char* const kTextLengthFunction = "fmdb_text_length";

// The SQL of a condition on the value `c` (quoted) as a new declared type sees it; "0" where the
// condition cannot hold for that type.
std::string tooLongCondition(const std::string& c, const DeclaredType& type, TextUnit unit) {
    if (!type.isCharacter() || type.length() <= 0) return "0";
    // With length 3 in UTF-16 units, 'abc' has 3 bytes and is not measured; 'äöü' has 6 bytes, is
    // measured as 3 units and is not counted as too long.
    const std::string n = std::to_string(type.length());
    // A text is at least as many bytes long as it has units; only a long one is measured.
    return c + " IS NOT NULL AND length(CAST(" + c + " AS BLOB)) > " + n + " AND " +
           kTextLengthFunction + "(" + c + ", " +
           std::to_string(unit == TextUnit::Utf8Bytes ? 0 : 1) + ") > " + n;
}

// The range test catches 300 for a range of 0 to 255. The comparison of texts catches what the
// cast would quietly alter: '12abc' becomes 12, 1.5 becomes 1 and '007' becomes 7, and none of
// these reads the same as the stored value.
std::string notIntegerCondition(const std::string& c, const DeclaredType& type) {
    DeclaredType::IntegerRange range{0, 0};
    if (!type.integerRange(&range)) return "0";
    return c + " IS NOT NULL AND (CAST(" + c + " AS INTEGER) NOT BETWEEN " +
           std::to_string(range.low) + " AND " + std::to_string(range.high) + " OR CAST(CAST(" + c +
           " AS INTEGER) AS TEXT) <> CAST(" + c + " AS TEXT))";
}

void textLengthFunction(sqlite3_context* context, int /*argc*/, sqlite3_value** argv) {
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (text == nullptr) {
        sqlite3_result_null(context);
        return;
    }
    // Asked for after sqlite3_value_text, so it is the size of the UTF-8 form even when the stored
    // value is a number.
    const int bytes = sqlite3_value_bytes(argv[0]);
    const TextUnit unit =
        sqlite3_value_int(argv[1]) == 0 ? TextUnit::Utf8Bytes : TextUnit::Utf16CodeUnits;
    sqlite3_result_int64(context, textLength(std::string(text, static_cast<size_t>(bytes)), unit));
}

// Names match without regard to ASCII case, as SQLite matches them. The result refers into
// `columns`, so an assignment through it edits the list itself, and it must not outlive a change
// to the vector's size.
ColumnDefinition& findColumn(std::vector<ColumnDefinition>& columns, const TableName& table,
                             const std::string& name) {
    for (ColumnDefinition& c : columns) {
        if (sqlite3_stricmp(c.name.c_str(), name.c_str()) == 0) return c;
    }
    throw SAException("no such column: " + table.name() + "." + name, SQLITE_ERROR);
}

void addColumn(sqlite3* db, const ProductStatement& s) {
    storedTableName(db, s.table);  // a clear "no such table" first
    if (s.nullability == Nullability::NotNull && s.defaultValue.empty()) {
        inWriteTransaction(db, [&] {
            if (tableHasRows(db, s.table)) {
                throw SAException("cannot add NOT NULL column " + s.name +
                                      " without a default: table " + s.table.name() + " has rows",
                                  SQLITE_CONSTRAINT);
            }
            rebuildTable(db, s.table, [&](std::vector<ColumnDefinition>& columns) {
                for (const ColumnDefinition& c : columns) {
                    if (sqlite3_stricmp(c.name.c_str(), s.name.c_str()) == 0) {
                        throw SAException("duplicate column name: " + s.name, SQLITE_ERROR);
                    }
                }
                ColumnDefinition added;
                added.name = s.name;
                added.type = s.typeSql();
                added.notNull = true;
                columns.push_back(added);
            });
        });
        return;
    }
    std::string sql = "ALTER TABLE " + s.table.quoted() + " ADD COLUMN " + quoteIdentifier(s.name) +
                      " " + s.typeSql();
    if (!s.defaultValue.empty()) sql += " DEFAULT " + s.defaultValue;
    if (s.nullability == Nullability::NotNull) sql += " NOT NULL";
    if (s.nullability == Nullability::Null) sql += " NULL";
    execAll(db, sql);
}

// A change that keeps the column's storage class changes only its declaration, which holds the
// write lock for a moment; the values are counted first unless none can be lost. Only a change
// of storage class rebuilds the table.
void changeColumn(sqlite3* db, const ProductDecision& d) {
    const ProductStatement& s = d.statement;
    const auto refuseUnfit = [&](const std::string& column) {
        const StoredValueCheck check(d, column);
        // The count reads the whole table, so it is left out when the decision already keeps every
        // value or the check needs none.
        if (!d.keepsEveryValue && check.needsValues()) {
            check.finish(countUnfitValues(db, s.table, column, s.typeSql(), d.storedTextUnit));
        }
    };
    // A refusal found before the write lock is taken keeps no writer waiting.
    std::vector<ColumnDefinition> current = readColumns(db, s.table);
    // This also reports a missing column before any lock is taken, and passes on the name as the
    // table declares it.
    refuseUnfit(findColumn(current, s.table, s.name).name);
    inWriteTransaction(db, [&] {
        const auto edit = [&](std::vector<ColumnDefinition>& columns) {
            ColumnDefinition& column = findColumn(columns, s.table, s.name);
            refuseUnfit(column.name);  // again: rows may have changed before the lock
            column.type = s.typeSql();
            // Without a word the products make the changed column nullable.
            column.notNull = s.nullability == Nullability::NotNull;
        };
        // Both ways take the same edit. It only assigns type and nullability, so running it a
        // second time gives the same definitions, and the column's default is left as it was.
        if (!redeclareColumns(db, s.table, edit)) rebuildTable(db, s.table, edit);
    });
}

// While an index keeps the column (ProductDecision::indexesKeepingColumn), SQLite refuses the
// drop itself, in its own words, and the transaction leaves every index in place.
void dropColumn(sqlite3* db, const ProductDecision& d) {
    const ProductStatement& s = d.statement;
    inWriteTransaction(db, [&] {
        // The indexes go first, since ALTER TABLE fails while one of them still uses the column.
        for (const std::string& index : d.indexesDroppedWithColumn) {
            execAll(db, "DROP INDEX " + s.table.quotedOwnerPrefix() + quoteIdentifier(index));
        }
        execAll(db, "ALTER TABLE " + s.table.quoted() + " DROP COLUMN " + quoteIdentifier(s.name));
    });
}

void dropDefault(sqlite3* db, const ProductDecision& d) {
    inWriteTransaction(db, [&] {
        // SQLite has no statement that removes a default, so the table is rebuilt from definitions
        // in which the default's text is empty, which stands for no default.
        rebuildTable(db, d.statement.table, [&](std::vector<ColumnDefinition>& columns) {
            findColumn(columns, d.statement.table, d.columnLosingDefault).defaultSql.clear();
        });
    });
}

}  // namespace

// False only when `sql` has no "check" in any letter case, so cannot declare a CHECK.
bool mayDeclareACheck(const std::string& sql) {
    static const char kWord[] = "check";
    for (size_t i = 0; i + 5 <= sql.size(); ++i) {
        size_t k = 0;
        while (k < 5 && kORTtext::asciiLower(sql[i + k]) == kWord[k]) ++k;
        if (k == 5) return true;
    }
    return false;
}

TableSnapshot readTableSnapshot(sqlite3* db, const TableName& table) {
    TableSnapshot snapshot;
    snapshot.table = table.name();
    for (ColumnDefinition& c : readColumns(db, table)) {
        snapshot.columns.push_back(
            {std::move(c.name), std::move(c.type), c.notNull, !c.defaultSql.empty()});
    }
    const std::string stored = storedTableName(db, table);
    {
        SqliteStmt list = prepareOne(
            db, "SELECT name, \"unique\", origin FROM pragma_index_list(?1, ?2) ORDER BY name");
        bindText(db, list.get(), 1, stored.c_str());
        bindText(db, list.get(), 2, table.schema().c_str());
        while (stepRow(db, list.get())) {
            TableSnapshot::Index index;
            index.name = columnText(list.get(), 0);
            index.unique = sqlite3_column_int(list.get(), 1) != 0;
            const std::string origin = columnText(list.get(), 2);
            index.ofConstraint = origin != "c";
            index.primaryKey = origin == "pk";
            snapshot.indexes.push_back(index);
        }
    }
    for (TableSnapshot::Index& index : snapshot.indexes) {
        SqliteStmt info =
            prepareOne(db, "SELECT name FROM pragma_index_info(?1, ?2) ORDER BY seqno");
        bindText(db, info.get(), 1, index.name.c_str());
        bindText(db, info.get(), 2, table.schema().c_str());
        while (stepRow(db, info.get())) index.columns.push_back(columnText(info.get(), 0));
    }
    {
        SqliteStmt keys = prepareOne(
            db,
            "SELECT id, \"from\", \"table\" FROM pragma_foreign_key_list(?1, ?2) ORDER BY id, seq");
        bindText(db, keys.get(), 1, stored.c_str());
        bindText(db, keys.get(), 2, table.schema().c_str());
        int current = -1;
        while (stepRow(db, keys.get())) {
            const int id = sqlite3_column_int(keys.get(), 0);
            if (id != current) {
                snapshot.constraints.push_back(
                    {"FOREIGN KEY references " + columnText(keys.get(), 2), "FOREIGN KEY", {}});
                current = id;
            }
            snapshot.constraints.back().columns.push_back(columnText(keys.get(), 1));
        }
    }
    // CHECK constraints are read from the stored statement; one without the word has none, and
    // is not parsed (a wide table's statement is long, and this is read before every change).
    const std::string sql = storedTableSql(db, table);
    if (!mayDeclareACheck(sql)) return snapshot;
    if (std::optional<SqliteCreateTableText> text = SqliteCreateTableText::parse(sql)) {
        for (const SqliteCreateTableText::Check& check : text->checks()) {
            snapshot.constraints.push_back({check.name, "CHECK", check.columns});
        }
    }
    return snapshot;
}

void installTextLengthFunction(sqlite3* db) {
    // SQLITE_DIRECTONLY keeps the function out of views, triggers and the schema's own
    // expressions, so the database file cannot come to depend on a function that other programs
    // lack.
    const int rc = sqlite3_create_function_v2(
        db, kTextLengthFunction, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
        textLengthFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw SAException(sqlite3_errmsg(db), rc);
}

UnfitValues countUnfitValues(sqlite3* db, const TableName& table, const std::string& column,
                             const std::string& newType, TextUnit unit) {
    const DeclaredType type(newType.c_str());
    const std::string c = quoteIdentifier(column);
    // One scan yields all three counts. For a character type of length 3, the values NULL, 'ab'
    // and 'abcd' give nulls 1 and tooLong 1.
    SqliteStmt stmt =
        prepareOne(db, "SELECT count(*) FILTER (WHERE " + c + " IS NULL), count(*) FILTER (WHERE " +
                           tooLongCondition(c, type, unit) + "), count(*) FILTER (WHERE " +
                           notIntegerCondition(c, type) + ") FROM " + table.quoted());
    UnfitValues unfit;
    // An aggregate without GROUP BY returns one row even for an empty table, with all counts 0.
    if (stepRow(db, stmt.get())) {
        unfit.nulls = sqlite3_column_int64(stmt.get(), 0);
        unfit.tooLong = sqlite3_column_int64(stmt.get(), 1);
        unfit.notInteger = sqlite3_column_int64(stmt.get(), 2);
    }
    return unfit;
}

void carryOutProductDecision(sqlite3* db, const ProductDecision& d) {
    const ProductStatement& s = d.statement;
    switch (s.kind) {
        case ProductStatement::Kind::AddColumn:
            addColumn(db, s);
            return;
        case ProductStatement::Kind::ChangeColumn:
            changeColumn(db, d);
            return;
        case ProductStatement::Kind::DropColumn:
            dropColumn(db, d);
            return;
        case ProductStatement::Kind::DropConstraint:
            if (d.columnLosingDefault.empty()) {
                // Called for its exception alone: a missing table is reported as such, before the
                // missing constraint.
                readColumns(db, s.table);
                throw SAException("no such constraint: " + s.name, SQLITE_ERROR);
            }
            dropDefault(db, d);
            return;
        case ProductStatement::Kind::DumpTransaction:
            return;
    }
}

}  // namespace kORTfmdb
