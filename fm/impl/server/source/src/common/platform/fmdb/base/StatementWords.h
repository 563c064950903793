// The first word of a statement, as every reader of statement texts in the fault database takes
// it (the dry run's "does it change the schema", the statement recogniser): blanks skipped, then
// ASCII letters only, in lower case.
//
// Results: nothing fails (but std::bad_alloc); a text that begins otherwise has the empty word.
#ifndef KORT_PLATFORM_FMDB_BASE_STATEMENTWORDS_H
#define KORT_PLATFORM_FMDB_BASE_STATEMENTWORDS_H

#include <cstddef>
#include <string>

namespace kORTfmdb {

// `end` (when given) is set to the position just after the word.
std::string leadingWord(const std::string& sql, size_t* end = nullptr);

}  // namespace kORTfmdb

#endif
