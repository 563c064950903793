/*
 * Turns a parsed product statement into SQLite work, entered through carryOutProductStatement,
 * which dispatches on the statement's kind. Adding or dropping a column mostly maps to ALTER
 * TABLE. What SQLite cannot alter in place goes through rebuildTable, whose callback edits the
 * list of column definitions. Checks on stored data run in the same write transaction as the
 * rebuild they guard, and a refusal is thrown as SAException.
 */
#include "fmdb/ProductEmulation.h"

#include "fmdb/DeclaredType.h"
#include "fmdb/SQLAPI.h"
#include "fmdb/TableRebuild.h"

namespace kORTfmdb {

namespace {

using Nullability = ProductStatement::Nullability;

// Reads the first column of the first row, so the query must be a count; no row at all gives 0.
long long countRows(sqlite3* db, const std::string& sql) {
    SqliteStmt stmt = prepareOne(db, sql);
    return stepRow(db, stmt.get()) ? sqlite3_column_int64(stmt.get(), 0) : 0;
}

// Both bounds are inclusive, as they are pasted into an SQL BETWEEN.
struct IntegerRange {
    long long low;
    long long high;
};

// For a code without a range it returns false and leaves *range unset, so the caller must test the
// result before reading the bounds.
bool integerRange(int code, IntegerRange* range) {
    switch (code) {
        case 1:
            *range = {0, 255};
            return true;  // tinyint is unsigned on SQL Server and Sybase
        case 2:
            *range = {-32768, 32767};
            return true;
        case 3:
            *range = {-2147483648LL, 2147483647LL};
            return true;
        default:
            return false;
    }
}

// Refuses a change that the stored values would not survive, as the products do.
void checkValuesFit(sqlite3* db, const TableName& table, const std::string& column,
                    const ProductStatement& s) {
    const std::string from = " FROM " + table.quoted() + " WHERE ";
    const std::string c = quoteIdentifier(column);
    if (s.nullability == Nullability::NotNull &&
        countRows(db, "SELECT count(*)" + from + c + " IS NULL") > 0) {
        throw SAException("cannot change column " + column + " to NOT NULL: it holds NULL values",
                          SQLITE_CONSTRAINT);
    }
    DeclaredType type(s.typeSql().c_str());
    // length() of NULL is NULL and fails the comparison, so NULL values pass here; the nullability
    // test above deals with them.
    if (type.isCharacter() && type.length() > 0 &&
        countRows(db, "SELECT count(*)" + from + "length(" + c + ") > " +
                          std::to_string(type.length())) > 0) {
        throw SAException(
            "cannot change column " + column + " to " + s.typeSql() + ": a stored value is longer",
            SQLITE_CONSTRAINT);
    }
    IntegerRange range;
    // Casting to INTEGER and back to TEXT must reproduce the stored text, which catches values
    // that merely begin like a number. For tinyint, 300 fails the range 0 to 255, and '12a' casts
    // to 12, which lies in the range, but '12' differs from '12a', so it is refused too. '007' is
    // refused for the same reason.
    if (integerRange(type.dataTypeCode(), &range) &&
        countRows(db, "SELECT count(*)" + from + c + " IS NOT NULL AND (CAST(" + c +
                          " AS INTEGER) NOT BETWEEN " + std::to_string(range.low) + " AND " +
                          std::to_string(range.high) + " OR CAST(CAST(" + c +
                          " AS INTEGER) AS TEXT) <> CAST(" + c + " AS TEXT))") > 0) {
        throw SAException("cannot change column " + column + " to " + s.typeSql() +
                              ": a stored value is not an integer in its range",
                          SQLITE_CONSTRAINT);
    }
}

// Matches without regard to ASCII case, as SQLite does for column names. The reference points into
// the vector, so it is good only until the vector grows or shrinks.
ColumnDefinition& findColumn(std::vector<ColumnDefinition>& columns, const TableName& table,
                             const std::string& name) {
    for (ColumnDefinition& c : columns) {
        if (sqlite3_stricmp(c.name.c_str(), name.c_str()) == 0) return c;
    }
    throw SAException("no such column: " + table.name() + "." + name, SQLITE_ERROR);
}

void addColumn(sqlite3* db, const ProductStatement& s) {
    readColumns(db, s.table);  // a clear "no such table" first
    // SQLite's ADD COLUMN wants a non-null default for a NOT NULL column, so this case takes the
    // rebuild path instead.
    if (s.nullability == Nullability::NotNull && s.defaultValue.empty()) {
        // The test for rows and the rebuild share one transaction, so that no other connection can
        // insert a row between them.
        inWriteTransaction(db, [&] {
            if (tableHasRows(db, s.table)) {
                throw SAException("cannot add NOT NULL column " + s.name +
                                      " without a default: table " + s.table.name() + " has rows",
                                  SQLITE_CONSTRAINT);
            }
            rebuildTable(db, s.table, [&](std::vector<ColumnDefinition>& columns) {
                // The rebuild bypasses ALTER TABLE and with it SQLite's own check for duplicate
                // names, so the names are compared here.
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
    // The default is SQL text already and goes in as it stands, unlike the names, which are
    // quoted. Rows already in the table read as holding this default.
    if (!s.defaultValue.empty()) sql += " DEFAULT " + s.defaultValue;
    if (s.nullability == Nullability::NotNull) sql += " NOT NULL";
    if (s.nullability == Nullability::Null) sql += " NULL";
    execAll(db, sql);
}

void changeColumn(sqlite3* db, const ProductStatement& s) {
    inWriteTransaction(db, [&] {
        rebuildTable(db, s.table, [&](std::vector<ColumnDefinition>& columns) {
            ColumnDefinition& column = findColumn(columns, s.table, s.name);
            // The check must come before the definition is edited, and inside the transaction, so
            // that the values it approves are the ones the rebuild copies. It gets the name as the
            // table spells it, not as the statement does.
            checkValuesFit(db, s.table, column.name, s);
            column.type = s.typeSql();
            // Without a word the products make the changed column nullable.
            column.notNull = s.nullability == Nullability::NotNull;
        });
    });
}

}  // namespace

void carryOutProductStatement(sqlite3* db, const ProductStatement& s) {
    // Tested ahead of the dispatch, so a zero length is refused for whatever kind of statement
    // carries it.
    if (s.length == 0)
        throw SAException("column length must be at least 1: " + s.name, SQLITE_ERROR);
    switch (s.kind) {
        case ProductStatement::Kind::AddColumn:
            addColumn(db, s);
            return;
        case ProductStatement::Kind::ChangeColumn:
            changeColumn(db, s);
            return;
        case ProductStatement::Kind::DropColumn:
            execAll(db,
                    "ALTER TABLE " + s.table.quoted() + " DROP COLUMN " + quoteIdentifier(s.name));
            return;
        case ProductStatement::Kind::DropConstraint:
            // Called for its error alone: a missing table is reported as such before the
            // constraint is.
            readColumns(db, s.table);
            throw SAException("no such constraint: " + s.name, SQLITE_ERROR);
        case ProductStatement::Kind::DumpTransaction:
            return;
    }
}

}  // namespace kORTfmdb
