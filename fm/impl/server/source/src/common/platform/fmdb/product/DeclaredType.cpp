/*
 * Parses a declared column type once, in the constructor, and answers size and range questions
 * from the stored result. Members are set only after the whole text has been read, so malformed
 * text leaves the defaults: code 0, length 0, precision 0. The type table links the lower-case
 * base name to its code, width and precision, and later calls branch on that code.
 */
#include "fmdb/product/DeclaredType.h"

#include <cctype>
#include <cstdlib>

#include "fmdb/product/ClientType.h"

namespace kORTfmdb {

namespace {

const long kTextMaxSize = 2147483647L;
const int kNationalBytesPerChar = 4;

struct TypeInfo {
    const char* base;
    int code;
    long width;      // bytes of an integer column, 0 for character types
    long precision;  // decimal digits of an integer column
};

// Names must be lower case, because findType() compares exactly and the constructor lowers its
// input first.
const TypeInfo kTypes[] = {
    {"tinyint", 1, 1, 3},   {"smallint", 2, 2, 5}, {"int", 3, 4, 10}, {"integer", 3, 4, 10},
    {"bigint", 5, 8, 19},   {"varchar", 8, 0, 0},  {"char", 8, 0, 0}, {"text", 8, 0, 0},
    {"nvarchar", 13, 0, 0}, {"nchar", 13, 0, 0},
};

const TypeInfo* findType(const std::string& base) {
    for (const TypeInfo& t : kTypes) {
        if (base == t.base) return &t;
    }
    return nullptr;
}

void skipBlanks(const char*& p) {
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
}

// Reads a decimal number; false when there is none.
bool readNumber(const char*& p, long* value) {
    skipBlanks(p);
    // Demanding a digit first rejects signs, which strtol would accept, so "varchar(-5)" is
    // unreadable.
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    char* end = nullptr;
    *value = std::strtol(p, &end, 10);
    p = end;
    return true;
}

}  // namespace

DeclaredType::DeclaredType(const char* declared) {
    if (declared == nullptr) return;
    const char* p = declared;
    skipBlanks(p);
    std::string base;
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') {
        base += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        ++p;
    }
    long first = 0;
    long second = 0;
    bool hasLength = false;
    skipBlanks(p);
    if (*p == '(') {
        ++p;
        if (!readNumber(p, &first)) return;
        skipBlanks(p);
        if (*p == ',') {
            ++p;
            if (!readNumber(p, &second)) return;
            skipBlanks(p);
        }
        if (*p != ')') return;
        ++p;
        hasLength = true;
    }
    skipBlanks(p);
    // Trailing text makes the whole type unreadable: "int not null" gets code 0, not the code of
    // int.
    if (*p != '\0') return;

    m_base = base;
    const TypeInfo* info = findType(base);
    if (info == nullptr) {
        // decimal(p,s), numeric(p,s) and the like: no code, but the precision is known.
        if (hasLength) m_precision = first;
        return;
    }
    m_code = info->code;
    m_precision = info->precision;
    // A length on an integer type is dropped: "int(11)" keeps length 0 and precision 10.
    if (isCharacter()) m_length = hasLength ? first : 0;
}

long DeclaredType::size(int clientType) const {
    if (isInteger()) {
        // Cannot be null: an integer code is only ever set from a table row found under this same
        // base name.
        const TypeInfo* info = findType(m_base);
        return info->width;
    }
    if (!isCharacter()) return 0;
    // Tested before the length, so "text(10)" still reports the maximum.
    if (m_base == "text") return kTextMaxSize;
    long chars = m_length > 0 ? m_length : 1;
    if (m_code == 13 && clientType == kClientSqlServer) return chars * kNationalBytesPerChar;
    return chars;
}

// bigint has no range here although isInteger() is true for it, so callers must test the result;
// on false, the output is not written.
bool DeclaredType::integerRange(IntegerRange* range) const {
    switch (m_code) {
        case 1:
            *range = {0, 255};
            return true;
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

}  // namespace kORTfmdb
