// ProductRules: what the emulated product makes of a statement, decided from the product's row
// of ProductFacts and, where a rule needs it, a snapshot of the table. The engine then carries
// the decision out and decides nothing of its own, so the same rules hold whatever engine
// stands under the fault database.
//
// A refusal is an SAException worded as the product words it ("ORA-01735: ...", "Msg 102,
// Level 15, ..."), with the product's error number as its native code; nothing has changed
// when it is thrown.
//
// Results: no codes. The check, interpret and decide functions return when the product accepts
// and throw SAException when it refuses; defaultConstraintName() cannot fail. std::bad_alloc
// passes.
#ifndef KORT_PLATFORM_FMDB_PRODUCTRULES_H
#define KORT_PLATFORM_FMDB_PRODUCTRULES_H

#include <string>
#include <vector>

#include "fmdb/product/ProductFacts.h"
#include "fmdb/product/ProductStatement.h"

namespace kORTfmdb {

// What the rules need to know of an existing table.
struct TableSnapshot {
    struct Column {
        std::string name;
        std::string type;  // declared type, e.g. "varchar(32)"
        bool notNull = false;
        bool hasDefault = false;
    };
    struct Index {
        std::string name;
        std::vector<std::string> columns;
        bool unique = false;
        bool ofConstraint = false;  // made by a PRIMARY KEY or UNIQUE constraint
        bool primaryKey = false;
    };
    // A CHECK or FOREIGN KEY constraint and the columns it uses.
    struct Constraint {
        std::string name;  // as declared, or a description when it has no name
        std::string kind;  // "CHECK" or "FOREIGN KEY"
        std::vector<std::string> columns;
    };
    std::string table;
    std::vector<Column> columns;
    std::vector<Index> indexes;
    std::vector<Constraint> constraints;
};

// The statement as the engine carries it out, with what the product does besides.
struct ProductDecision {
    ProductStatement statement;  // kind and length as the product reads them
    // drop column: indexes the product drops with the column.
    std::vector<std::string> indexesDroppedWithColumn;
    // drop column: the other indexes that use the column. While there is one, the product
    // refuses the drop (refuseDropOfIndexedColumn).
    std::vector<std::string> indexesKeepingColumn;
    // drop constraint: the column whose default constraint goes.
    std::string columnLosingDefault;
    // change column: the unit stored texts are measured in against the new length, and the
    // product's words when one does not fit.
    TextUnit storedTextUnit = TextUnit::Utf8Bytes;
    std::string valueTooLongMessage;
    int valueTooLongCode = 0;
    // change column: every value the column can hold now fits the new type (a text widened in
    // its own type, an integer type with a wider range) and NOT NULL is not added, so no
    // stored value needs to be read to know that the change loses nothing.
    bool keepsEveryValue = false;
};

// The stored values of a column that a new column type could not hold, as the database counts
// them (EngineConnection::countUnfitValues); StoredValueCheck decides the refusal.
struct UnfitValues {
    long long nulls = 0;       // NULLs
    long long tooLong = 0;     // texts longer than the new length, in the product's unit
    long long notInteger = 0;  // for an integer type: values that are no integer in its range
};

// The wording, the names and the declared length: the checks that need no table. Returns the
// statement as the product reads it (a bare "drop X" on SQL Server drops constraint X; a text
// type without a length is one character long on SQL Server and Sybase). Throws.
ProductStatement interpretStatement(const ProductFacts& facts, const ProductStatement& statement);

// The rules that depend on the table, for an interpreted statement. Throws.
ProductDecision decideStatement(const ProductFacts& facts, const ProductStatement& statement,
                                const TableSnapshot& table);

enum class NameRole { Table, Column, Index };

// A name the fault database writes into a statement of its own (create table, create index,
// drop table), or one a product statement names, as the product's client library would:
// unquoted. Throws when the product reserves it or it is longer than the product's longest
// name (ProductFacts::identifierMaxLength; Oracle: ORA-00972).
void checkNameForProduct(const ProductFacts& facts, const std::string& name, NameRole role);

// A column the fault database writes into a create table of its own: throws when the product
// has no such type or the text length is over its largest. `typeName` without its length;
// `length` < 0: none.
void checkNewColumnForProduct(const ProductFacts& facts, const std::string& column,
                              const std::string& typeName, long length);

// The refusal of a drop column whose decision names indexes keeping the column, in the fault
// database's own words (native code 1). SQLite refuses the same drop itself, in its own words,
// so its engine leaves the refusal to it; an engine whose server would drop the indexes with
// the column throws this instead.
[[noreturn]] void refuseDropOfIndexedColumn(const ProductDecision& decision);

// The refusal of a statement not recognised (RecognisedStatement::Kind::Unrecognised) on an
// emulated product, which would otherwise run without the product's rules: it names the product
// and what was not recognised (the statement's first word, where the reading stopped), never a
// literal of the statement. Native code 1. The default product runs such text as written.
[[noreturn]] void refuseUnrecognisedStatement(const ProductFacts& facts,
                                              const RecognisedStatement& statement);

// The name of the default constraint SQL Server gives a column's default ("DF__" with the
// start of the table and column names and a hash of both, as its generated names look).
std::string defaultConstraintName(const std::string& table, const std::string& column);

// The catalogue query by which callers written for SQL Server and Sybase find the default
// constraint bound to a column (parameters: the column, then the table). Every engine answers
// it, each from its own catalogue.
extern const char* const kDefaultConstraintQuery;

}  // namespace kORTfmdb

#endif
