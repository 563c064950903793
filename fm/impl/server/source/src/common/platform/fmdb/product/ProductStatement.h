// ProductStatement: the statements whose wording belongs to one of the emulated database
// products and that SQLite cannot run as written (or not with the same effect). recognise()
// is a strict parser of exactly these shapes, with every name a plain identifier:
//
//   alter table T add [column] C TYPE [(n)] [default N] [null | not null]
//   alter table T alter column C TYPE [(n)] [null | not null]     (SQL Server and default)
//   alter table T modify C TYPE [(n)] [null | not null]           (Oracle, Sybase)
//   alter table T drop [column] C
//   alter table T drop constraint X
//   alter table T drop constraint X, column C                     (SQL Server: both at once)
//   dump transaction D with truncate_only                         (Sybase)
//
// Keywords in any case, any blanks; T may be owner.table. Any other text is not recognised
// and runs as plain SQLite SQL. The wording is kept, so that each product can refuse the
// wordings it does not speak (ProductRules.h); what a bare "drop X" means is the product's.
//
// Results: recogniseProductStatement() answers nullopt for any text it does not recognise and
// never throws (but std::bad_alloc).
#ifndef KORT_PLATFORM_FMDB_PRODUCTSTATEMENT_H
#define KORT_PLATFORM_FMDB_PRODUCTSTATEMENT_H

#include <optional>
#include <string>

#include "fmdb/base/SqlIdentifier.h"

namespace kORTfmdb {

struct ProductStatement {
    enum class Kind { AddColumn, ChangeColumn, DropColumn, DropConstraint, DumpTransaction };
    enum class Nullability { Unspecified, Null, NotNull };
    enum class Wording {
        Add,                      // add C ...
        AddColumn,                // add column C ...
        AlterColumn,              // alter column C ...
        Modify,                   // modify C ...
        DropColumn,               // drop column C
        Drop,                     // drop X
        DropConstraint,           // drop constraint X
        DropConstraintAndColumn,  // drop constraint X, column C
        DumpTransaction,
    };

    Kind kind = Kind::DumpTransaction;
    Wording wording = Wording::DumpTransaction;
    TableName table;
    std::string name;  // the column, the constraint, or the database of a dump
    std::string type;  // as written, without the length
    long length = -1;  // -1: none written
    Nullability nullability = Nullability::Unspecified;
    std::string defaultValue;  // an integer literal; empty: no default
    std::string constraint;    // drop constraint X, column C: X (the column is `name`)

    // The column type as SQLite is told it: "type" or "type(n)".
    std::string typeSql() const;
};

std::optional<ProductStatement> recogniseProductStatement(const std::string& sql);

}  // namespace kORTfmdb

#endif
