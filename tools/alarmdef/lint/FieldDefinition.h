// FieldDefinition: what the library's field reader (qzfm::readFieldValues) makes of one field
// node (the values it stores, with its defaults and conversions), together with the parameter
// each value came from, so that a finding about a value points at the attribute that gave it.
#ifndef ALARMDEF_TOOL_LINT_FIELDDEFINITION_H
#define ALARMDEF_TOOL_LINT_FIELDDEFINITION_H

#include <string>
#include <string_view>

#include "QZFMAlarmFieldProp.h"
#include "QZFMDefinitionViews.h"
#include "QZFMText.h"
#include "lint/DefinitionFile.h"
#include "utils/KortText.h"

namespace alarmdef_lint {

// The field reader's type codes (QZFMAlarmFieldProp's).
typedef long TypeCode;
constexpr TypeCode TYPE_INTEGER = QZFMAlarmFieldProp::TYPE_INTEGER;
constexpr TypeCode TYPE_STRING = QZFMAlarmFieldProp::TYPE_STRING;
constexpr TypeCode TYPE_INT_EXT = QZFMAlarmFieldProp::TYPE_INT_EXT;
constexpr TypeCode TYPE_STR_EXT = QZFMAlarmFieldProp::TYPE_STR_EXT;
constexpr TypeCode TYPE_UNKNOWN = QZFMAlarmFieldProp::TYPE_UNKNOWN;

// The attributes the reader takes (qzfm::AttrId); any other parameter is ignored by the library.
typedef qzfm::AttrId Attribute;
using qzfm::ATTR_DB_LENGTH;
using qzfm::ATTR_DB_NAME;
using qzfm::ATTR_DB_TYPE;
using qzfm::ATTR_DEFAULT_VALUE;
using qzfm::ATTR_GROUP;
using qzfm::ATTR_INDEX;
using qzfm::ATTR_IS_DB_INDEX;
using qzfm::ATTR_IS_DB_NULL_ALLOWED;
using qzfm::ATTR_IS_DB_UNIQUE;
using qzfm::ATTR_IS_PERSISTENT;
using qzfm::ATTR_LENGTH;
using qzfm::ATTR_TYPE;
constexpr Attribute ATTRIBUTE_COUNT = qzfm::ATTR_COUNT;

inline std::string_view attributeName(Attribute attribute) {
    return qzfm::fieldAttributeName(attribute);
}
// The attribute of that exact name, or ATTRIBUTE_COUNT.
inline Attribute attributeOf(std::string_view name) { return qzfm::fieldAttributeOf(name); }

// The reader's blanks: space, tab, carriage return, line feed; other white space stays.
using qzfm::trimBlanks;
// The number the library keeps (qzfm::definitionNumber).
inline long libraryNumber(std::string_view text, bool* beyond = nullptr) {
    return qzfm::definitionNumber(text, beyond);
}
// True when the trimmed text is a whole decimal number (optional sign, digits only).
bool isWholeNumber(std::string_view trimmed);
// Edit distance of two words, letter case counting, for suggesting the name a misspelt one meant.
using qzfm::editDistance;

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
    long group = 0;
    long index = 0;
    std::string_view typeWord;    // trimmed
    std::string_view dbTypeWord;  // trimmed; the type word when dbType is absent
    TypeCode type = TYPE_UNKNOWN;
    TypeCode dbType = TYPE_UNKNOWN;
    long length = 0;
    long dbLength = 0;

    ColumnFacts column;  // columnFactsOf(), once the field is read

    // Set by the table rules when a table lists the field: its column rules are errors then.
    mutable bool listedByTable = false;
    // Set by the file rules: the field gives no length, and this unknown attribute is the
    // length misspelt; the finding that says the length is missing there clears it.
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
