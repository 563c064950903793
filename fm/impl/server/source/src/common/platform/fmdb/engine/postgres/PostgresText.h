// The text the PostgreSQL engine reads and writes in the products' terms: names folded as the
// server folds unquoted names, the products' column types in PostgreSQL's words and back, the
// column comment that keeps what the server would read back otherwise, and parameter marks.
//
// Column comment of the fault database, one line each, only where needed:
//   fmdb type: nvarchar(64)     the product's type, where PostgreSQL's reads back otherwise
//   fmdb name: FDNId            the name as written, where it is not lower case
// A kept line counts only while it still matches the column (a DBA's ALTER or COMMENT makes it
// stale, and the column then reads as PostgreSQL has it).
//
// Results: postgresType() and columnComment() throw SAException for a type PostgreSQL has no
// match for; declaredTypeOf() ignores a kept type line naming such a type; the rest cannot fail.
#ifndef KORT_PLATFORM_FMDB_POSTGRESTEXT_H
#define KORT_PLATFORM_FMDB_POSTGRESTEXT_H

#include <cstddef>
#include <string>

#include "fmdb/engine/DatabaseLocation.h"

namespace kORTfmdb {
namespace postgres {

// The longest name the server keeps, in bytes (NAMEDATALEN - 1 of a server built with the
// default 64): it cuts a longer one to this length with no more than a notice, so that two
// names alike in their first 63 bytes would name one object.
inline constexpr size_t kLongestName = DatabaseLocation::kPostgresLongestName;

std::string lower(std::string text);
// A name the fault database writes: folded, then quoted. Throws SAException for a name over
// kLongestName, which the server would cut.
std::string newName(const std::string& name);
// The first name (a word outside literals and comments, or a quoted name) of a statement
// that is longer than kLongestName; empty when there is none.
std::string overlongName(const std::string& sql);
// The error for a name the server would cut.
[[noreturn]] void throwNameTooLong(const std::string& name);

// The PostgreSQL column type (as format_type() writes it) for a type in the products' words;
// throws SAException when it has none.
std::string postgresType(const std::string& productType);
// A column's type in the products' words, from format_type() and its comment (may be null).
std::string declaredTypeOf(const std::string& formatted, const char* comment);
// A column's name as it was written, from the stored name and its comment (may be null).
std::string writtenNameOf(const std::string& stored, const char* comment);
// The comment a column of `productType` written as `name` needs; empty when none.
std::string columnComment(const std::string& productType, const std::string& name);

// The statement text with ":n" written as $n and the k-th "?" as $k, outside literals,
// quoted names and comments; `count` gets the number of the highest parameter.
std::string numberParameters(const std::string& sql, int* count);
// Blanks collapsed to one and letters lower case, to compare statement texts.
std::string collapsed(const std::string& text);

}  // namespace postgres
}  // namespace kORTfmdb

#endif
