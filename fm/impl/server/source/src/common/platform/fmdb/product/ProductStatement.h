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
// Keywords in any case, any blanks, one ';' at the end; T may be owner.table; N an integer. The
// wording is kept, so that each product can refuse the wordings it does not speak
// (ProductRules.h); what a bare "drop X" means is the product's.
//
// recogniseStatement() reads every statement once, for the statement runner (what runs, what
// the product refuses) and the change classifier (SchemaChangeKind.h) alike: a product statement
// of the shapes above; a statement the products share and run as written, known by its first
// word (select, with, values, insert, update, delete, create, drop, begin, commit, end,
// rollback, savepoint, release); or a statement not recognised: any other text, and an
// "alter table" or "dump" that is none of the shapes. An emulated product refuses a statement
// not recognised rather than run it without its rules; of one whose column name and type were
// read before the reading stopped ("... add b varchar(5000) null collate nocase"), it still
// applies its rules to the type first.
//
// Results: recogniseStatement() and recogniseProductStatement() never fail (but std::bad_alloc);
// the latter answers nullopt for anything but a product statement.
#ifndef KORT_PLATFORM_FMDB_PRODUCTSTATEMENT_H
#define KORT_PLATFORM_FMDB_PRODUCTSTATEMENT_H

#include <cstddef>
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

// What recogniseStatement() makes of a statement text.
struct RecognisedStatement {
    enum class Kind {
        Product,       // one of the product statements: `product`
        Query,         // select, with, values
        DataChange,    // insert, update, delete
        CreateTable,   // create table
        CreateOther,   // any other create (index, view, ...)
        DropTable,     // drop table
        DropOther,     // any other drop
        Transaction,   // begin, commit, end, rollback, savepoint, release
        Unrecognised,  // anything else
    };
    Kind kind = Kind::Unrecognised;
    // Product: the statement. Unrecognised: the column statement as far as it was read, when
    // its name and type were (nullopt otherwise).
    std::optional<ProductStatement> product;
    std::string leadingWord;  // the first word in lower case ("alter"); empty if none
    // Unrecognised alter table or dump: where the reading stopped ("'collate'", "a string
    // literal", "the end of the statement"); never a literal's text.
    std::string stoppedAt;
};

RecognisedStatement recogniseStatement(const std::string& sql);
std::optional<ProductStatement> recogniseProductStatement(const std::string& sql);

}  // namespace kORTfmdb

#endif
