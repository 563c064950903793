/*
 * Reads the first word with one index that passes the blanks, then the letters.
 */
#include "fmdb/base/StatementWords.h"

#include <cctype>

namespace kORTfmdb {

std::string leadingWord(const std::string& sql, size_t* end) {
    size_t i = 0;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    std::string word;
    // The cast matters: a negative char passed to std::isalpha is undefined behaviour.
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i]))) {
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(sql[i])));
        ++i;
    }
    // For "  DROP t" the word is "drop" and this is 6.
    if (end != nullptr) *end = i;
    return word;
}

}  // namespace kORTfmdb
