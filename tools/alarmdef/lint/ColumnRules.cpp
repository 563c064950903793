#include "lint/ColumnRules.h"

namespace alarmdef_lint {

namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isIntegerKind(TypeCode type) { return type == TYPE_INTEGER || type == TYPE_INT_EXT; }
bool isTextKind(TypeCode type) { return type == TYPE_STRING || type == TYPE_STR_EXT; }
bool isIntegerWidth(long long length) { return length == 1 || length == 2 || length == 4; }

}  // namespace

bool isPlainIdentifier(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    if (!isAsciiLetter(name[0]) && name[0] != '_') return false;
    for (char c : name)
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '$' && c != '#')
            return false;
    return true;
}

void checkColumn(LintContext& context, const FieldDefinition& field) {
    const bool tabled = context.tabled.count(field.name) != 0;
    const Severity severity = tabled ? Severity::Error : Severity::Warning;
    const std::string consequence = tabled ? std::string(": creating its tables fails")
                                           : std::string(" (no table lists the field yet)");
    const DefinitionFile* file = field.file;

    if (!isPlainIdentifier(field.dbName))
        context.report(
            "invalid-column-name", severity, file, field.offsetOf(ATTR_DB_NAME), field.name,
            "column name " + quoted(field.dbName) +
                " is no plain SQL identifier, table maintenance refuses it" + consequence);

    // Creation takes dbType and dbLength; the column operations of a reconciliation take
    // type and length, so an extension field needs a column type by both.
    if (field.dbType == TYPE_UNKNOWN) {
        context.report("no-column-type", severity, file, field.offsetOf(ATTR_DB_TYPE), field.name,
                       "dbType " + quoted(field.dbTypeWord) + " has no column type" + consequence);
    } else if (isIntegerKind(field.dbType) && !isIntegerWidth(field.dbLength)) {
        context.report("no-column-type", severity, file,
                       field.offsetOf(field.given[ATTR_DB_LENGTH] ? ATTR_DB_LENGTH : ATTR_LENGTH),
                       field.name,
                       "an integer column of width " + std::to_string(field.dbLength) +
                           " has no column type (1, 2 or 4)" + consequence);
    } else if (field.type == TYPE_INT_EXT && !isIntegerWidth(field.length)) {
        context.report("no-column-type", severity, file, field.offsetOf(ATTR_LENGTH), field.name,
                       "an IntExt field of width " + std::to_string(field.length) +
                           " has no column type (1, 2 or 4)" + consequence);
    }

    if (isTextKind(field.dbType) && field.dbLength <= 0)
        context.report("text-length-unstorable", severity, file,
                       field.offsetOf(field.given[ATTR_DB_LENGTH] ? ATTR_DB_LENGTH : ATTR_LENGTH),
                       field.name,
                       "a text column of length " + std::to_string(field.dbLength) +
                           " cannot be created on any database product" + consequence);
}

}  // namespace alarmdef_lint
