#include "fmdb/engine/sqlite/SqliteProductStatements.h"

#include "fmdb/api/SQLAPI.h"
#include "fmdb/engine/sqlite/SqliteCreateTableText.h"
#include "fmdb/engine/sqlite/SqliteTableRebuild.h"
#include "fmdb/product/StoredValueCheck.h"

namespace kORTfmdb {

namespace {

using Nullability = ProductStatement::Nullability;

// Refuses a change that the stored values would not survive (StoredValueCheck).
void checkValuesFit(sqlite3* db, const TableName& table, const std::string& column,
                    const ProductDecision& d) {
    StoredValueCheck check(d, column);
    if (!check.needsValues()) return;
    SqliteStmt stmt = prepareOne(
        db, "SELECT CAST(" + quoteIdentifier(column) + " AS TEXT) FROM " + table.quoted());
    while (stepRow(db, stmt.get())) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        check.add(text, static_cast<size_t>(sqlite3_column_bytes(stmt.get(), 0)));
    }
    check.finish();
}

ColumnDefinition& findColumn(std::vector<ColumnDefinition>& columns, const TableName& table,
                             const std::string& name) {
    for (ColumnDefinition& c : columns) {
        if (sqlite3_stricmp(c.name.c_str(), name.c_str()) == 0) return c;
    }
    throw SAException("no such column: " + table.name() + "." + name, SQLITE_ERROR);
}

void addColumn(sqlite3* db, const ProductStatement& s) {
    readColumns(db, s.table);  // a clear "no such table" first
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

void changeColumn(sqlite3* db, const ProductDecision& d) {
    const ProductStatement& s = d.statement;
    inWriteTransaction(db, [&] {
        rebuildTable(db, s.table, [&](std::vector<ColumnDefinition>& columns) {
            ColumnDefinition& column = findColumn(columns, s.table, s.name);
            checkValuesFit(db, s.table, column.name, d);
            column.type = s.typeSql();
            // Without a word the products make the changed column nullable.
            column.notNull = s.nullability == Nullability::NotNull;
        });
    });
}

void dropColumn(sqlite3* db, const ProductDecision& d) {
    const ProductStatement& s = d.statement;
    inWriteTransaction(db, [&] {
        for (const std::string& index : d.indexesDroppedWithColumn) {
            execAll(db, "DROP INDEX " + s.table.quotedOwnerPrefix() + quoteIdentifier(index));
        }
        execAll(db, "ALTER TABLE " + s.table.quoted() + " DROP COLUMN " + quoteIdentifier(s.name));
    });
}

void dropDefault(sqlite3* db, const ProductDecision& d) {
    inWriteTransaction(db, [&] {
        rebuildTable(db, d.statement.table, [&](std::vector<ColumnDefinition>& columns) {
            findColumn(columns, d.statement.table, d.columnLosingDefault).defaultSql.clear();
        });
    });
}

}  // namespace

TableSnapshot readTableSnapshot(sqlite3* db, const TableName& table) {
    TableSnapshot snapshot;
    snapshot.table = table.name();
    for (const ColumnDefinition& c : readColumns(db, table)) {
        snapshot.columns.push_back({c.name, c.type, c.notNull, !c.defaultSql.empty()});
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
    if (std::optional<SqliteCreateTableText> text =
            SqliteCreateTableText::parse(storedTableSql(db, table))) {
        for (const SqliteCreateTableText::Check& check : text->checks()) {
            snapshot.constraints.push_back({check.name, "CHECK", check.columns});
        }
    }
    return snapshot;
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
