// FieldDefinition: what the library's field reader makes of one field node (the values it
// stores, with its defaults and conversions), together with the parameter each value came
// from, so that a finding about a value points at the attribute that gave it.
#ifndef ALARMDEF_TOOL_LINT_FIELDDEFINITION_H
#define ALARMDEF_TOOL_LINT_FIELDDEFINITION_H

#include <string>
#include <string_view>

#include "lint/DefinitionFile.h"
#include "utils/KortText.h"

namespace alarmdef_lint {

enum TypeCode {
    TYPE_INTEGER = 1,
    TYPE_STRING = 2,
    TYPE_INT_EXT = 6,
    TYPE_STR_EXT = 7,
    TYPE_UNKNOWN = 9
};

// The attribute names the reader takes; any other parameter is ignored by the library.
enum Attribute {
    ATTR_DB_NAME,
    ATTR_GROUP,
    ATTR_INDEX,
    ATTR_TYPE,
    ATTR_DB_TYPE,
    ATTR_DEFAULT_VALUE,
    ATTR_LENGTH,
    ATTR_DB_LENGTH,
    ATTR_TITLE,
    ATTR_DESCRIPTION,
    ATTR_IS_DB_INDEX,
    ATTR_IS_DB_UNIQUE,
    ATTR_IS_DB_NULL_ALLOWED,
    ATTR_IS_PERSISTENT,
    ATTR_IDMAP,
    ATTRIBUTE_COUNT
};

const char* attributeName(Attribute attribute);
// The attribute of that exact name, or ATTRIBUTE_COUNT.
Attribute attributeOf(std::string_view name);

// The reader's blanks: space, tab, carriage return, line feed; other white space stays.
std::string_view trimBlanks(std::string_view text);
// The reader's number conversion: leading white space, optional sign, digits up to the first
// other character; no number gives 0. Saturates at the 64-bit range.
long long leadingNumber(std::string_view text);
// The number the library keeps: leadingNumber held inside the 32-bit range (a value beyond it
// becomes the nearest end, never a wrapped one).
long long libraryNumber(std::string_view text);
// True when the trimmed text is a whole decimal number (optional sign, digits only).
bool isWholeNumber(std::string_view trimmed);
TypeCode typeCodeOf(std::string_view trimmedWord);
// Edit distance of two words, letter case counting, for suggesting the name a misspelt one meant.
using kORTtext::editDistance;

// What the database products make of a field's column, by the products' facts alone (no
// table needed): found with the file's other rules, reported once the tables are known. Each
// mask has bit i for product i of the column rules' list.
struct ColumnFacts {
    bool plainName = false;        // dbName is a plain SQL identifier
    unsigned reservedOn = 0;       // products that reserve dbName as a word
    unsigned tooLongOn = 0;        // products whose identifiers are shorter than dbName
    unsigned lengthRefusedOn = 0;  // products that cannot store a text of dbLength
};

struct FieldDefinition {
    const DefinitionFile* file = nullptr;
    const Node* node = nullptr;
    // The first parameter of each attribute name (the reader's map keeps the first), or null.
    const Parameter* given[ATTRIBUTE_COUNT] = {};

    std::string_view name;
    std::string_view dbName;
    long long group = 0;
    long long index = 0;
    std::string_view typeWord;    // trimmed
    std::string_view dbTypeWord;  // trimmed; the type word when dbType is absent
    TypeCode type = TYPE_UNKNOWN;
    TypeCode dbType = TYPE_UNKNOWN;
    long long length = 0;
    long long dbLength = 0;

    ColumnFacts column;  // columnFactsOf(), once the field is read

    // Set by the table rules when a table lists the field: its column rules are errors then.
    mutable bool listedByTable = false;
    // Set by the file rules: the field gives no length, and this unknown attribute is the
    // length misspelt; the column rules report the missing length there.
    mutable const Parameter* misspeltLength = nullptr;

    bool isExtension() const { return type == TYPE_INT_EXT || type == TYPE_STR_EXT; }
    // Where a finding about `attribute` belongs: the parameter, else the field element.
    size_t offsetOf(Attribute attribute) const {
        return given[attribute] != nullptr ? given[attribute]->offset : node->offset;
    }
};

FieldDefinition readFieldDefinition(const DefinitionFile& file, const Node& node);

}  // namespace alarmdef_lint

#endif
