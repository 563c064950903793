// ProductFacts: the one table of what each database product the fault database answers as
// accepts and enforces, and what it is called. A client type (ClientType.h) chooses the row:
// 2 Oracle, 3 SQL Server, 8 and 11 Sybase ASE, any other number the default product (the
// library's default wording, with no product rule beyond it).
//
// Each row holds the product's facts (reserved words, largest varchar and nvarchar in the
// product's own unit, identifier length), the wordings it accepts and the rules that change an
// outcome. The emulation of the fault database and the definition linter both read this table,
// so a fact is written once. The rows are constants for the life of the process.
//
// Results: nothing fails; an unknown client type is the default product.
#ifndef KORT_PLATFORM_FMDB_PRODUCTFACTS_H
#define KORT_PLATFORM_FMDB_PRODUCTFACTS_H

#include <cstddef>
#include <string>
#include <vector>

namespace kORTfmdb {

enum class Product { Default, Oracle, SqlServer, Sybase };

// The unit a declared text length counts.
enum class TextUnit {
    Utf8Bytes,       // bytes of the UTF-8 text
    Utf16CodeUnits,  // 16-bit code units of the UTF-16 text (a character outside the BMP is 2)
};

struct TextTypeFacts {
    long maxLength;  // the largest declared length; 0: no limit is emulated
    TextUnit unit;
};

// What "alter table T drop X" (no COLUMN, no CONSTRAINT keyword) means on a product.
enum class BareDrop { Refused, DropsColumn, DropsConstraint };

struct ProductFacts {
    Product product;
    const char* name;  // "Oracle", "SQL Server", "Sybase ASE", "default"
    // The name of its wording, as the tool's plan labels a client type: "Oracle", "SQL Server",
    // "Sybase", "default wording".
    const char* wordingName;

    TextTypeFacts varchar;
    TextTypeFacts nvarchar;
    size_t identifierMaxLength;  // in bytes; 0: only the fault database's own limit (128)

    // Wordings accepted (any other wording of the same statement fails as on the product).
    bool acceptsAlterColumn;      // alter table T alter column C ...
    bool acceptsModify;           // alter table T modify C ...
    bool acceptsDropColumn;       // alter table T drop column C
    BareDrop bareDrop;            // alter table T drop X
    bool acceptsAddColumnWord;    // alter table T add column C ... (else only "add C")
    bool acceptsDumpTransaction;  // dump transaction D with truncate_only

    // Rules.
    bool textNeedsLength;                // a varchar/nvarchar without (n) is refused
    bool indexedColumnChangeOnlyWidens;  // alter of an indexed column only widens a text
    bool dropColumnRefusedWhileUsed;     // drop column refused while an index/constraint uses it
    bool dropColumnDropsIndexes;         // drop column drops the column's indexes with it
    bool namedDefaultConstraints;        // "add ... default v" creates a named constraint

    // True when `word` is reserved (compared without regard to case) and so cannot be an
    // unquoted name.
    bool isReservedWord(const std::string& word) const;
    // Every reserved word of the product, in the order isReservedWord searches them (ASCII,
    // without regard to case).
    std::vector<std::string> reservedWords() const;

    // False for a column type name (any case, without its length) of the types the fault
    // database knows that the product has no such type: Oracle has no tinyint, bigint,
    // nvarchar or text.
    bool hasType(const std::string& typeName) const;
};

Product productOfClientType(int clientType);

// The row of a client type; never fails.
const ProductFacts& productFacts(int clientType);
const ProductFacts& productFacts(Product product);

// The length of UTF-8 text in `unit`. A byte that is not part of a valid sequence counts as
// one unit (a product would have refused or replaced it; it never makes a text look shorter).
long textLength(const std::string& utf8, TextUnit unit);

}  // namespace kORTfmdb

#endif
