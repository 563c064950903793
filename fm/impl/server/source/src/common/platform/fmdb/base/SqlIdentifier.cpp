/*
 * Checks table names and writes them into SQL text. TableName::parse() passes each part through
 * isPlainIdentifier() before it assigns the caller's object, and quoted() joins the stored parts
 * again through quoteIdentifier(), which itself refuses nothing.
 */
#include "fmdb/base/SqlIdentifier.h"

namespace kORTfmdb {

namespace {

// Compared by range, not with std::isalpha, so that the locale cannot widen the set.
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool isPlainIdentifier(const std::string& name) {
    if (name.empty() || name.size() > kLongestPlainIdentifier) return false;
    if (!isAsciiLetter(name[0]) && name[0] != '_') return false;
    for (char c : name) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '_' && c != '$' && c != '#') return false;
    }
    return true;
}

std::string quoteIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';  // a name read back from the database may hold one
        quoted += c;
    }
    return quoted + "\"";
}

bool TableName::parse(const std::string& text, TableName* out) {
    TableName result;
    // Only the first dot splits: "a.b.c" gives owner "a" and name "b.c", which the last check
    // refuses for its dot.
    std::string::size_type dot = text.find('.');
    if (dot == std::string::npos) {
        result.m_name = text;
    } else {
        result.m_owner = text.substr(0, dot);
        result.m_name = text.substr(dot + 1);
        // Refuses ".t" as well, whose empty owner would otherwise read as no owner given.
        if (!isPlainIdentifier(result.m_owner)) return false;
    }
    if (!isPlainIdentifier(result.m_name)) return false;
    *out = result;
    return true;
}

std::string TableName::quoted() const { return quotedOwnerPrefix() + quoteIdentifier(m_name); }

std::string TableName::quotedOwnerPrefix() const {
    return m_owner.empty() ? std::string() : quoteIdentifier(m_owner) + ".";
}

}  // namespace kORTfmdb
