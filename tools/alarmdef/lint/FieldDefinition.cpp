/*
 * Turns the text of one field node into typed values, following the library reader's defaults and
 * conversions. readFieldDefinition() matches the parameters to known attributes, trims their text
 * and converts numbers and type words; the smaller functions do these steps and are also used by
 * the rules to compare what was written with what is read. Bad input raises no error here: an
 * unknown name, word or number becomes ATTRIBUTE_COUNT, TYPE_UNKNOWN or 0.
 */
#include "lint/FieldDefinition.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace alarmdef_lint {

namespace {

// Indexed by Attribute, so the order must match the enum exactly.
const char* const kAttributeNames[ATTRIBUTE_COUNT] = {
    "dbName",       "group",      "index",           "type",         "dbType",
    "defaultValue", "length",     "dbLength",        "title",        "description",
    "isDBIndex",    "isDBUnique", "isDBnullAllowed", "isPersistent", "idmap"};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

const char* attributeName(Attribute attribute) { return kAttributeNames[attribute]; }

Attribute attributeOf(std::string_view name) {
    // Every parameter of every field is looked up: only the names of the same length are
    // compared (the longest name has 15 characters).
    static const std::vector<std::vector<Attribute>> byLength = [] {
        // Has room for lengths 0 to 15; a longer attribute name needs a larger table, or the
        // filling loop would index past its end.
        std::vector<std::vector<Attribute>> table(16);
        for (int a = 0; a < ATTRIBUTE_COUNT; ++a)
            table[std::strlen(kAttributeNames[a])].push_back(static_cast<Attribute>(a));
        return table;
    }();
    // Keeps the index below in range for names of 16 characters or more.
    if (name.size() >= byLength.size()) return ATTRIBUTE_COUNT;
    // Exact, case-sensitive match. "dbType" is compared with the three names of six letters:
    // dbName, dbType and length. An empty name meets an empty list.
    for (Attribute a : byLength[name.size()])
        if (std::memcmp(name.data(), kAttributeNames[a], name.size()) == 0) return a;
    return ATTRIBUTE_COUNT;
}

// Returns a view into the same text, empty when there is nothing but blanks; the text has to
// outlive it.
std::string_view trimBlanks(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

long long leadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    // One sign is taken at most: "-12abc" gives -12, while "+-5" stops at the second sign and
    // gives 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    const long long limit = std::numeric_limits<long long>::max() / 10;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > limit)
            return negative ? std::numeric_limits<long long>::min()
                            : std::numeric_limits<long long>::max();
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

long long libraryNumber(std::string_view text) {
    const long long value = leadingNumber(text);
    // 3000000000 becomes 2147483647. The template argument is spelled out because the limits are
    // of a narrower type than value, and deduction would fail.
    return std::min<long long>(std::max<long long>(value, std::numeric_limits<int32_t>::min()),
                               std::numeric_limits<int32_t>::max());
}

bool isWholeNumber(std::string_view trimmed) {
    size_t i = 0;
    if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-')) ++i;
    // Empty text and a sign standing alone are no number.
    if (i == trimmed.size()) return false;
    for (; i < trimmed.size(); ++i)
        if (trimmed[i] < '0' || trimmed[i] > '9') return false;
    return true;
}

// Letter case counts: "integer" is TYPE_UNKNOWN.
TypeCode typeCodeOf(std::string_view word) {
    if (word == "Integer") return TYPE_INTEGER;
    if (word == "String") return TYPE_STRING;
    if (word == "IntExt") return TYPE_INT_EXT;
    if (word == "StrExt") return TYPE_STR_EXT;
    return TYPE_UNKNOWN;
}

// The result points to file and node and holds views of their text, so both have to outlive it.
// The column facts are left for the caller to fill in.
FieldDefinition readFieldDefinition(const DefinitionFile& file, const Node& node) {
    FieldDefinition field;
    field.file = &file;
    field.node = &node;
    field.name = trimBlanks(node.name);
    for (const Parameter& p : node.parameters) {
        const Attribute a = attributeOf(p.name);
        if (a != ATTRIBUTE_COUNT && field.given[a] == nullptr) field.given[a] = &p;
    }
    // An absent attribute reads as empty text, which the conversions below turn into 0 or
    // TYPE_UNKNOWN.
    auto text = [&](Attribute a) {
        return field.given[a] != nullptr ? field.given[a]->value : std::string_view();
    };
    // The default depends on the attribute being present, not on its having text: dbName="" stays
    // empty. Unlike name, a given dbName is not trimmed.
    field.dbName = field.given[ATTR_DB_NAME] != nullptr ? text(ATTR_DB_NAME) : field.name;
    field.group = libraryNumber(trimBlanks(text(ATTR_GROUP)));
    field.index = libraryNumber(trimBlanks(text(ATTR_INDEX)));
    field.typeWord = trimBlanks(text(ATTR_TYPE));
    field.dbTypeWord =
        field.given[ATTR_DB_TYPE] != nullptr ? trimBlanks(text(ATTR_DB_TYPE)) : field.typeWord;
    field.type = typeCodeOf(field.typeWord);
    field.dbType = typeCodeOf(field.dbTypeWord);
    field.length = libraryNumber(trimBlanks(text(ATTR_LENGTH)));
    // With length="40" and no dbLength this is 40; an empty dbLength="" counts as given and makes
    // it 0.
    field.dbLength = field.given[ATTR_DB_LENGTH] != nullptr
                         ? libraryNumber(trimBlanks(text(ATTR_DB_LENGTH)))
                         : field.length;
    return field;
}

}  // namespace alarmdef_lint
