#include "fmdb/engine/postgres/PostgresText.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "fmdb/base/FmdbErrorCode.h"
#include "fmdb/base/SAException.h"
#include "fmdb/base/SqlIdentifier.h"
#include "utils/KortText.h"

namespace kORTfmdb {
namespace postgres {

namespace {

// The lines of a column comment in which the fault database keeps what PostgreSQL would read
// back otherwise: the type in the products' words and the name as it was written.
const char* const kTypeLine = "fmdb type: ";
const char* const kNameLine = "fmdb name: ";

// "base", "base(n)" or "base(p,s)" of a type in the products' words.
struct TypeWords {
    std::string base;       // lower case
    std::string arguments;  // "(n)", or empty
};

TypeWords typeWords(const std::string& type) {
    TypeWords words;
    size_t i = 0;
    while (i < type.size() && std::isspace(static_cast<unsigned char>(type[i]))) ++i;
    while (i < type.size() &&
           (std::isalnum(static_cast<unsigned char>(type[i])) || type[i] == '_')) {
        words.base += kORTtext::asciiLower(type[i]);
        ++i;
    }
    for (; i < type.size(); ++i) {
        if (!std::isspace(static_cast<unsigned char>(type[i]))) words.arguments += type[i];
    }
    return words;
}

// A type as PostgreSQL's format_type() writes it, in the products' words.
std::string productTypeOf(const std::string& formatted) {
    if (formatted == "integer") return "int";
    if (formatted.compare(0, 17, "character varying") == 0) {
        return "varchar" + formatted.substr(17);
    }
    if (formatted.compare(0, 9, "character") == 0) return "char" + formatted.substr(9);
    return formatted;
}

// The value of one line of a column comment, or empty.
std::string commentLine(const char* comment, const char* prefix) {
    if (comment == nullptr) return std::string();
    const std::string text = comment;
    const size_t length = std::strlen(prefix);
    for (size_t at = 0; at <= text.size();) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
        if (line.compare(0, length, prefix) == 0) return line.substr(length);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return std::string();
}

}  // namespace

std::string lower(std::string text) { return kORTtext::lowerAscii(std::move(text)); }

std::string newName(const std::string& name) {
    if (name.size() > kLongestName) throwNameTooLong(name);
    return quoteIdentifier(lower(name));
}

void throwNameTooLong(const std::string& name) {
    throw SAException("name too long for PostgreSQL, which keeps " + std::to_string(kLongestName) +
                          " bytes of a name: " + name,
                      errorCode::kGeneral);
}

std::string overlongName(const std::string& sql) {
    const auto wordChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
               (static_cast<unsigned char>(c) & 0x80) != 0;
    };
    const size_t n = sql.size();
    size_t i = 0;
    while (i < n) {
        const char c = sql[i];
        if (c == '\'') {
            // '' inside a literal is one quote: scanning on from it finds the same end.
            const size_t end = sql.find('\'', i + 1);
            i = end == std::string::npos ? n : end + 1;
        } else if (c == '"') {
            std::string name;
            size_t j = i + 1;
            for (; j < n; ++j) {
                if (sql[j] != '"') {
                    name += sql[j];
                } else if (j + 1 < n && sql[j + 1] == '"') {
                    name += '"';
                    ++j;
                } else {
                    break;
                }
            }
            if (name.size() > kLongestName) return name;
            i = j + 1;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const size_t end = sql.find('\n', i);
            i = end == std::string::npos ? n : end;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const size_t end = sql.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
        } else if (wordChar(c)) {
            size_t j = i;
            while (j < n && wordChar(sql[j])) ++j;
            // A number or a parameter ($1) is no name; neither is a literal's prefix (E'...').
            const bool name = !std::isdigit(static_cast<unsigned char>(c)) && c != '$';
            if (name && j - i > kLongestName) return sql.substr(i, j - i);
            i = j;
        } else {
            ++i;
        }
    }
    return std::string();
}

std::string postgresType(const std::string& productType) {
    const TypeWords words = typeWords(productType);
    const std::string& b = words.base;
    if (b.empty()) throw SAException("no column type: " + productType, errorCode::kGeneral);
    if (b == "tinyint" || b == "smallint") return "smallint";
    if (b == "int" || b == "integer") return "integer";
    if (b == "bigint") return "bigint";
    if (b == "varchar" || b == "nvarchar") return "character varying" + words.arguments;
    if (b == "char" || b == "nchar") return "character" + words.arguments;
    if (b == "text") return "text";
    throw SAException("column type " + productType + " has no PostgreSQL type here",
                      errorCode::kGeneral);
}

// The column's type in the products' words: the one kept in its comment while PostgreSQL's
// type still is what that type becomes, else what PostgreSQL's type reads as.
std::string declaredTypeOf(const std::string& formatted, const char* comment) {
    std::string kept = commentLine(comment, kTypeLine);
    if (!kept.empty()) {
        try {
            if (postgresType(kept) == formatted) return kept;
        } catch (const SAException&) {
            // not a type of ours: the comment is someone else's
        }
    }
    return productTypeOf(formatted);
}

// The column's name as it was written, while it still is the stored name folded.
std::string writtenNameOf(const std::string& stored, const char* comment) {
    const std::string written = commentLine(comment, kNameLine);
    return !written.empty() && lower(written) == stored ? written : stored;
}

namespace {

// True when PostgreSQL reads the type back in other words, so that it must be kept.
bool typeNeedsComment(const std::string& productType) {
    return lower(collapsed(declaredTypeOf(postgresType(productType), nullptr))) !=
           lower(collapsed(productType));
}

}  // namespace

// The comment a column of `productType` written as `name` needs; empty when none.
std::string columnComment(const std::string& productType, const std::string& name) {
    std::string comment;
    if (typeNeedsComment(productType)) comment = kTypeLine + productType;
    if (name != lower(name)) comment += (comment.empty() ? "" : "\n") + (kNameLine + name);
    return comment;
}

std::string numberParameters(const std::string& sql, int* count) {
    std::string out;
    out.reserve(sql.size() + 8);
    int questionMarks = 0;
    int highest = 0;
    size_t i = 0;
    const size_t n = sql.size();
    while (i < n) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            const size_t end = sql.find(c, i + 1);
            const size_t stop = end == std::string::npos ? n : end + 1;
            out.append(sql, i, stop - i);
            i = stop;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const size_t end = sql.find('\n', i);
            const size_t stop = end == std::string::npos ? n : end;
            out.append(sql, i, stop - i);
            i = stop;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const size_t end = sql.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? n : end + 2;
            out.append(sql, i, stop - i);
            i = stop;
        } else if (c == ':' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sql[i + 1])) &&
                   (i == 0 || sql[i - 1] != ':')) {
            size_t j = i + 1;
            while (j < n && std::isdigit(static_cast<unsigned char>(sql[j]))) ++j;
            const int number = std::atoi(sql.substr(i + 1, j - i - 1).c_str());
            if (number > highest) highest = number;
            out += "$" + std::to_string(number);
            i = j;
        } else if (c == '?') {
            ++questionMarks;
            if (questionMarks > highest) highest = questionMarks;
            out += "$" + std::to_string(questionMarks);
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    *count = highest;
    return out;
}

std::string collapsed(const std::string& text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += kORTtext::asciiLower(c);
    }
    return out;
}

}  // namespace postgres
}  // namespace kORTfmdb
