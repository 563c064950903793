#include "lint/ColumnRules.h"

#include "fmdb/harness/ToolInterface.h"

namespace alarmdef_lint {

namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isIntegerKind(TypeCode type) { return type == TYPE_INTEGER || type == TYPE_INT_EXT; }
bool isTextKind(TypeCode type) { return type == TYPE_STRING || type == TYPE_STR_EXT; }
bool isIntegerWidth(long long length) { return length == 1 || length == 2 || length == 4; }

// The database products a table may be created on, each by its facts row.
const kORTfmdb::Product kProducts[] = {kORTfmdb::Product::Oracle, kORTfmdb::Product::SqlServer,
                                       kORTfmdb::Product::Sybase, kORTfmdb::Product::Default};

// Table maintenance makes text columns nvarchar on SQL Server and varchar elsewhere; a declared
// length counts in that type's unit, so it is compared with that type's limit.
long textLimit(const kORTfmdb::ProductFacts& facts) {
    return facts.product == kORTfmdb::Product::SqlServer ? facts.nvarchar.maxLength
                                                         : facts.varchar.maxLength;
}

void addName(std::string& names, const char* name) {
    if (!names.empty()) names += ", ";
    names += name;
}

// The products whose limit `length` exceeds, with the smallest such limit.
std::string productsRefusingLength(long long length, long* smallestLimit) {
    std::string names;
    *smallestLimit = 0;
    for (kORTfmdb::Product product : kProducts) {
        const kORTfmdb::ProductFacts& facts = kORTfmdb::productFacts(product);
        const long limit = textLimit(facts);
        if (limit <= 0 || length <= limit) continue;
        addName(names, facts.name);
        if (*smallestLimit == 0 || limit < *smallestLimit) *smallestLimit = limit;
    }
    return names;
}

}  // namespace

bool isPlainIdentifier(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    if (!isAsciiLetter(name[0]) && name[0] != '_') return false;
    for (char c : name)
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '$' && c != '#')
            return false;
    return true;
}

bool isPlainTableName(std::string_view name) {
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) return isPlainIdentifier(name);
    return isPlainIdentifier(name.substr(0, dot)) && isPlainIdentifier(name.substr(dot + 1));
}

void checkColumn(LintContext& context, const FieldDefinition& field) {
    const bool tabled = field.listedByTable;
    const Severity severity = tabled ? Severity::Error : Severity::Warning;
    const char* const consequence =
        tabled ? ": creating its tables fails" : " (no table lists the field yet)";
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

    if (isPlainIdentifier(field.dbName)) {
        std::string reservedBy;
        std::string tooLongFor;
        size_t shortestLimit = 0;
        const std::string name(field.dbName);
        for (kORTfmdb::Product product : kProducts) {
            const kORTfmdb::ProductFacts& facts = kORTfmdb::productFacts(product);
            if (facts.isReservedWord(name)) addName(reservedBy, facts.name);
            if (facts.identifierMaxLength > 0 && name.size() > facts.identifierMaxLength) {
                addName(tooLongFor, facts.name);
                if (shortestLimit == 0 || facts.identifierMaxLength < shortestLimit)
                    shortestLimit = facts.identifierMaxLength;
            }
        }
        if (!reservedBy.empty())
            context.report("reserved-column-name", severity, file, field.offsetOf(ATTR_DB_NAME),
                           field.name,
                           "column name " + quoted(field.dbName) + " is a reserved word on " +
                               reservedBy + consequence);
        if (!tooLongFor.empty())
            context.report(
                "column-name-too-long", severity, file, field.offsetOf(ATTR_DB_NAME), field.name,
                "column name " + quoted(field.dbName) + " has " + std::to_string(name.size()) +
                    " characters, more than " + tooLongFor + " allows (" +
                    std::to_string(shortestLimit) + ")" + consequence);
        if (name.size() > kORTfmdb::DatabaseLocation::kPostgresLongestName)
            context.report("postgresql-name-too-long", severity, file, field.offsetOf(ATTR_DB_NAME),
                           field.name,
                           "column name " + quoted(field.dbName) + " has " +
                               std::to_string(name.size()) +
                               " bytes, more than PostgreSQL keeps of a name (" +
                               std::to_string(kORTfmdb::DatabaseLocation::kPostgresLongestName) +
                               ")" + consequence);
    }

    if (isTextKind(field.dbType) && field.dbLength > 0) {
        long limit = 0;
        const std::string refusing = productsRefusingLength(field.dbLength, &limit);
        if (!refusing.empty())
            context.report(
                "text-length-unstorable", severity, file,
                field.offsetOf(field.given[ATTR_DB_LENGTH] ? ATTR_DB_LENGTH : ATTR_LENGTH),
                field.name,
                "a text column of length " + std::to_string(field.dbLength) + " is longer than " +
                    refusing + " can store (" + std::to_string(limit) + ")" + consequence);
    }
    if (isTextKind(field.dbType) && field.dbLength <= 0)
        context.report("text-length-unstorable", severity, file,
                       field.offsetOf(field.given[ATTR_DB_LENGTH] ? ATTR_DB_LENGTH : ATTR_LENGTH),
                       field.name,
                       "a text column of length " + std::to_string(field.dbLength) +
                           " cannot be created on any database product" + consequence);
}

}  // namespace alarmdef_lint
