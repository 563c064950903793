#include "lint/FieldDefinition.h"

#include <vector>

namespace alarmdef_lint {

bool isWholeNumber(std::string_view trimmed) {
    size_t i = 0;
    if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-')) ++i;
    // Empty text and a sign standing alone are no number.
    if (i == trimmed.size()) return false;
    for (; i < trimmed.size(); ++i)
        if (trimmed[i] < '0' || trimmed[i] > '9') return false;
    return true;
}

FieldDefinition readFieldDefinition(const DefinitionFile& file, const Node& node) {
    FieldDefinition field;
    field.file = &file;
    field.node = &node;
    field.name = trimBlanks(node.name);
    // The parameters as the adapter hands them to the reader; kept by the thread from field
    // to field, as the library's build keeps its list.
    thread_local std::vector<qzfm::ParamView> params;
    params.clear();
    for (const Parameter& p : node.parameters) params.emplace_back(p.name, p.value);
    qzfm::FieldValues values;
    qzfm::readFieldValues(params, field.name, values);
    for (int a = 0; a < ATTRIBUTE_COUNT; ++a)
        if (values.given[a] >= 0)
            field.given[a] = &node.parameters[static_cast<size_t>(values.given[a])];
    field.dbName = values.dbName;
    field.group = values.group;
    field.index = values.index;
    field.typeWord = values.typeWord;
    field.dbTypeWord = values.dbTypeWord;
    field.type = values.type;
    field.dbType = values.dbType;
    field.length = values.length;
    field.dbLength = values.dbLength;
    return field;
}

}  // namespace alarmdef_lint
