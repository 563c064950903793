// What a schema statement of the library does to the rows a table already holds, and which
// stored values a column type can hold on the database product. The tool's table plan and the
// guard of `table update` decide with these what to show and what to refuse, and the library's
// reconciliation what to leave to the operator (QZFMSchemaChangeSettings::leaveDestructive), so
// that both draw the line in the same place.
//
//   safe         creates a table or an index, adds a nullable column, drops a default
//                constraint or truncates the transaction log: no stored value changes
//   rewrite      touches every row but keeps every value: a column change to a type that holds
//                every value of the old one, a not-null column added with its default
//   destructive  may lose stored values: a dropped column or table, a column change to a type
//                that cannot hold every value of the old one, any statement not known here
//                (which an emulated product refuses to run at all)
//
// Column types are those the fault database reports: its data type codes (tinyint 1, smallint
// 2, int 3, bigint 5, varchar 8, nvarchar 13) with the declared length of a text column. A text
// length counts in the unit the product counts it in (fmdb ProductFacts: UTF-8 bytes for
// varchar, UTF-16 code units for nvarchar, except where a product says otherwise).
#ifndef KORT_PLATFORM_FMDB_PRODUCT_SCHEMACHANGEKIND_H
#define KORT_PLATFORM_FMDB_PRODUCT_SCHEMACHANGEKIND_H

#include <map>
#include <optional>
#include <string>

#include "fmdb/product/ProductStatement.h"

namespace kORTfmdb {

enum class SchemaChangeKind { Safe, Rewrite, Destructive };

// "safe", "rewrite" or "destructive".
const char* schemaChangeKindName(SchemaChangeKind kind);

struct ColumnType {
    int code = 0;     // the fault database's data type code; 0: a type not known here
    long length = 0;  // text columns: the declared length in the type's own unit
};

// The table's current columns by upper-case name.
using ColumnTypes = std::map<std::string, ColumnType>;

std::string upperCase(const std::string& name);

// The type of a result field as the fault database describes it (its data type code and
// size); SQL Server reports an nvarchar's size in bytes, four to a character.
ColumnType reportedColumnType(int dataTypeCode, long fieldSize, int clientType);

// The type a statement's "TYPE [(n)]" declares.
ColumnType declaredColumnType(const ProductStatement& statement);

// True when a column of type `to` can hold every value that one of type `from` can, on the
// product of `clientType`.
bool holdsEveryValueOf(const ColumnType& to, const ColumnType& from, int clientType);

// True when the stored text `value` (UTF-8, as the database hands it out) can be held by a
// column of type `type` on the product of `clientType`.
bool valueFits(const std::string& value, const ColumnType& type, int clientType);

struct ClassifiedStatement {
    SchemaChangeKind kind = SchemaChangeKind::Destructive;
    // The statement as recognised, when it is one of the column statements; for a destructive
    // one, what it drops or changes.
    std::optional<ProductStatement> parsed;
    bool dropsTable = false;  // a DROP TABLE
};

// Classifies one schema statement the library sends to the product of `clientType`, against
// the table's current columns, from the same reading of the statement as the statement runner
// makes (recogniseStatement), so that what runs and how it is classified cannot part.
ClassifiedStatement classifySchemaStatement(const std::string& sql, const ColumnTypes& current,
                                            int clientType);
ClassifiedStatement classifySchemaStatement(const RecognisedStatement& statement,
                                            const ColumnTypes& current, int clientType);

}  // namespace kORTfmdb

#endif
