/*
 * Judges whether the names, types and lengths in an alarm definition can be created as tables and
 * columns on each product in kProducts, and reports what would be refused. The work on a column
 * has two stages: columnFactsOf condenses the product limits into bit masks without reporting, and
 * checkColumn later turns the masks stored in field.column into findings. checkTableName does both
 * in one call. Bit i of a mask stands for kProducts[i], and productNames and smallestLimit turn a
 * mask back into message text. Integer widths and missing lengths are judged in checkColumn
 * itself, since they do not depend on the product.
 */
#include "lint/ColumnRules.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "fmdb/harness/ToolInterface.h"
#include "utils/KortText.h"

namespace alarmdef_lint {

namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isIntegerKind(TypeCode type) { return type == TYPE_INTEGER || type == TYPE_INT_EXT; }
bool isTextKind(TypeCode type) { return type == TYPE_STRING || type == TYPE_STR_EXT; }
// Takes long long so that a declared length is compared as it stands, with no narrowing first: a
// huge value cannot wrap round to 1, 2 or 4.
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

// The separator goes in only when a name is already there, so the list never starts or ends with a
// comma.
void addName(std::string& names, const char* name) {
    if (!names.empty()) names += ", ";
    names += name;
}

// Bounds every loop over the products and so the bits in use: a mask is an unsigned with one bit
// per entry, and the list must stay shorter than its bit count.
const size_t kProductCount = sizeof kProducts / sizeof kProducts[0];

// Whether some product may reserve `name`, a plain (ASCII) identifier in any letter case: the
// reserved words of every product in one table, upper-cased as the products compare them. A
// name it holds is then looked up in each product's own list.
bool anyProductReserves(const std::string& name) {
    // A function-local static is built once, on the first call, and the language makes that safe
    // when several threads arrive together; afterwards the set is only read. columnFactsOf relies
    // on this when it runs on more than one thread.
    static const std::unordered_set<std::string> words = [] {
        std::unordered_set<std::string> all;
        for (kORTfmdb::Product product : kProducts)
            for (const std::string& word : kORTfmdb::productFacts(product).reservedWords())
                all.insert(kORTtext::upperAscii(word));
        return all;
    }();
    // The table is upper-cased, so the name must be too: "Date" would miss an entry "DATE". A hit
    // does not say which product reserves the word.
    return words.count(kORTtext::upperAscii(name)) != 0;
}

// The smallest limit (limitOf a product's facts) among the products in `mask`.
template <typename LimitOf>
long smallestLimit(unsigned mask, LimitOf limitOf) {
    // 0 stands for "none seen yet", so an empty mask gives 0. Callers set a bit only where the
    // product's limit is above 0, which keeps a real limit from being mistaken for it. With limits
    // 128 and 30 in the mask the result is 30.
    long smallest = 0;
    for (size_t i = 0; i < kProductCount; ++i) {
        if ((mask & (1u << i)) == 0) continue;
        const long limit = limitOf(kORTfmdb::productFacts(kProducts[i]));
        if (smallest == 0 || limit < smallest) smallest = limit;
    }
    return smallest;
}

// The names of the products in `mask`, in list order.
std::string productNames(unsigned mask) {
    std::string names;
    for (size_t i = 0; i < kProductCount; ++i)
        if ((mask & (1u << i)) != 0) addName(names, kORTfmdb::productFacts(kProducts[i]).name);
    return names;
}

// A text column of length 0 or less: when no length is given, the message says so, at the
// misspelt attribute that was likely meant to give it.
void checkMissingLength(LintContext& context, const FieldDefinition& field, Severity severity,
                        const char* consequence) {
    const char* const creation =
        "a text column of length 0 cannot be created on any database product";
    if (field.misspeltLength != nullptr) {
        // The reference is bound before the pointer is cleared: it refers to the parameter itself,
        // so p stays usable in the report below.
        const Parameter& p = *field.misspeltLength;
        field.misspeltLength = nullptr;  // said here
        context.report(Rule::TextLengthUnstorable, severity, field.file, p.offset, field.name,
                       "the field has no length: " + quoted(p.name) +
                           " is no attribute the library reads, and " + creation + consequence,
                       "did you mean 'length'?");
        return;
    }
    // Neither attribute exists, so there is no better place to point at than the field's own
    // element.
    if (field.given[ATTR_LENGTH] == nullptr && field.given[ATTR_DB_LENGTH] == nullptr) {
        context.report(Rule::TextLengthUnstorable, severity, field.file, field.node->offset,
                       field.name,
                       std::string("the field has no length, and ") + creation + consequence,
                       "give the field a length");
        return;
    }
    // A length was given but is 0 or negative. The finding goes to dbLength when the field has
    // one, otherwise to length, which then supplied the value.
    context.report(Rule::TextLengthUnstorable, severity, field.file,
                   field.offsetOf(field.given[ATTR_DB_LENGTH] ? ATTR_DB_LENGTH : ATTR_LENGTH),
                   field.name,
                   "a text column of length " + std::to_string(field.dbLength) +
                       " cannot be created on any database product" + consequence);
}

// A width that has no column type, at the attribute that gives it; a width that comes from a
// length the field does not give, at the misspelt attribute that was likely meant to give it
// (one mistake, one finding: the misspelling is not reported again as unknown).
void reportWidth(LintContext& context, const FieldDefinition& field, Severity severity,
                 Attribute givenBy, const std::string& message) {
    // A misspelt length explains a bad width only when the width was to come from length. A width
    // written as dbLength is reported at dbLength, and the misspelling stays in place for another
    // check to report.
    if (givenBy == ATTR_LENGTH && field.misspeltLength != nullptr) {
        const Parameter& p = *field.misspeltLength;
        field.misspeltLength = nullptr;  // said here
        context.report(Rule::NoColumnType, severity, field.file, p.offset, field.name,
                       "the field has no length: " + quoted(p.name) +
                           " is no attribute the library reads, so " + message,
                       "did you mean 'length'?");
        return;
    }
    context.report(Rule::NoColumnType, severity, field.file, field.offsetOf(givenBy), field.name,
                   message);
}

}  // namespace

bool isPlainIdentifier(std::string_view name) {
    // The empty test must come first, because name[0] is read next. Counting bytes is enough for
    // the limit: a name with any non-ASCII byte is refused below anyway.
    if (name.empty() || name.size() > 128) return false;
    if (!isAsciiLetter(name[0]) && name[0] != '_') return false;
    for (char c : name)
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '$' && c != '#')
            return false;
    return true;
}

bool isPlainTableName(std::string_view name) {
    // Splitting at the first dot is enough to allow one prefix only: "a.b.c" gives "a" and "b.c",
    // and the second is refused for its dot. ".t" and "t." fail because one part is empty.
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) return isPlainIdentifier(name);
    return isPlainIdentifier(name.substr(0, dot)) && isPlainIdentifier(name.substr(dot + 1));
}

ColumnFacts columnFactsOf(const FieldDefinition& field) {
    ColumnFacts facts;
    facts.plainName = isPlainIdentifier(field.dbName);
    // Left empty for a name that is not plain; the loop below then skips the reserved word and
    // name length tests, so those masks stay without bits.
    const std::string name = facts.plainName ? std::string(field.dbName) : std::string();
    // Nearly every name is reserved by no product: one lookup says so, before any product's
    // list is searched.
    const bool reservedSomewhere = facts.plainName && anyProductReserves(name);
    for (size_t i = 0; i < kProductCount; ++i) {
        const kORTfmdb::ProductFacts& product = kORTfmdb::productFacts(kProducts[i]);
        if (facts.plainName) {
            if (reservedSomewhere && product.isReservedWord(name)) facts.reservedOn |= 1u << i;
            // An identifier limit of 0 means there is nothing to compare with, so such a product
            // never gets the bit.
            if (product.identifierMaxLength > 0 && name.size() > product.identifierMaxLength)
                facts.tooLongOn |= 1u << i;
        }
        const long limit = textLimit(product);
        // Tested even when the name is not plain, as the length is a separate mistake. A length of
        // 0 or less is left to checkMissingLength.
        if (isTextKind(field.dbType) && field.dbLength > 0 && limit > 0 && field.dbLength > limit)
            facts.lengthRefusedOn |= 1u << i;
    }
    return facts;
}

void checkTableName(LintContext& context, const DefinitionFile& mainFile, const Node& table,
                    const std::string& longestIndex) {
    const std::string name(table.name);
    const size_t dot = name.find('.');
    // Owner and table are separate identifiers to a product, so each is tested alone:
    // "ops.alarm_log" is measured as 9 and 3 characters, not as 13.
    std::vector<std::string> parts{dot == std::string::npos ? name : name.substr(dot + 1)};
    if (dot != std::string::npos) parts.push_back(name.substr(0, dot));
    size_t longestPart = 0;
    for (const std::string& part : parts) longestPart = std::max(longestPart, part.size());
    unsigned reservedOn = 0;
    unsigned partTooLongOn = 0;
    unsigned indexTooLongOn = 0;
    for (size_t i = 0; i < kProductCount; ++i) {
        const kORTfmdb::ProductFacts& product = kORTfmdb::productFacts(kProducts[i]);
        for (const std::string& part : parts)
            if (anyProductReserves(part) && product.isReservedWord(part)) reservedOn |= 1u << i;
        // Stands after the reserved word test, so that a product without an identifier limit still
        // has its reserved words checked.
        if (product.identifierMaxLength == 0) continue;
        // A product that already refuses a name part is not listed again for the index name. Both
        // findings can still appear, for different products.
        if (longestPart > product.identifierMaxLength)
            partTooLongOn |= 1u << i;
        else if (longestIndex.size() > product.identifierMaxLength)
            indexTooLongOn |= 1u << i;
    }
    const std::string what = "table name " + quoted(table.name);
    if (reservedOn != 0)
        context.report(Rule::ReservedTableName, &mainFile, table.offset, "",
                       what + " is a reserved word on " + productNames(reservedOn) +
                           ": creating the table fails there");
    auto limitOf = [](const kORTfmdb::ProductFacts& product) {
        return static_cast<long>(product.identifierMaxLength);
    };
    if (partTooLongOn != 0)
        context.report(Rule::TableNameTooLong, &mainFile, table.offset, "",
                       what + " has " + std::to_string(longestPart) + " characters, more than " +
                           productNames(partTooLongOn) + " allows (" +
                           std::to_string(smallestLimit(partTooLongOn, limitOf)) +
                           "): creating the table fails there");
    // The hint takes what the index name adds to the table name off the smallest limit. With a
    // limit of 30, a table name of 20 characters and an index name of 34, that is 30 - (34 - 20) =
    // 16.
    if (indexTooLongOn != 0)
        context.report(Rule::TableNameTooLong, &mainFile, table.offset, "",
                       what + " makes the index name " + quoted(longestIndex) + " of " +
                           std::to_string(longestIndex.size()) + " characters, more than " +
                           productNames(indexTooLongOn) + " allows (" +
                           std::to_string(smallestLimit(indexTooLongOn, limitOf)) +
                           "): creating the table fails there",
                       "use a table name of at most " +
                           std::to_string(smallestLimit(indexTooLongOn, limitOf) -
                                          static_cast<long>(longestIndex.size() - name.size())) +
                           " characters");
}

// Needs field.column filled by columnFactsOf and listedByTable settled beforehand, as it reads
// both and computes neither. The checks are independent, so one field can yield several findings.
void checkColumn(LintContext& context, const FieldDefinition& field) {
    const bool tabled = field.listedByTable;
    const Severity severity = tabled ? Severity::Error : Severity::Warning;
    const char* const consequence =
        tabled ? ": creating its tables fails" : " (no table lists the field yet)";
    const DefinitionFile* file = field.file;

    const ColumnFacts& facts = field.column;
    if (!facts.plainName)
        context.report(
            Rule::InvalidColumnName, severity, file, field.offsetOf(ATTR_DB_NAME), field.name,
            "column name " + quoted(field.dbName) +
                " is no plain SQL identifier, table maintenance refuses it" + consequence);

    // Creation takes dbType and dbLength; the column operations of a reconciliation take
    // type and length, so an extension field needs a column type by both.
    if (field.dbType == TYPE_UNKNOWN) {
        // The three branches exclude each other, so a field gets at most one finding about its
        // column type.
        context.report(Rule::NoColumnType, severity, file, field.offsetOf(ATTR_DB_TYPE), field.name,
                       "dbType " + quoted(field.dbTypeWord) + " has no column type" + consequence);
    } else if (isIntegerKind(field.dbType) && !isIntegerWidth(field.dbLength)) {
        // Without a dbLength attribute the width is traced to length, and only then can a misspelt
        // length be named as the cause.
        const bool fromLength = field.given[ATTR_DB_LENGTH] == nullptr;
        reportWidth(context, field, severity, fromLength ? ATTR_LENGTH : ATTR_DB_LENGTH,
                    "an integer column of width " + std::to_string(field.dbLength) +
                        " has no column type (1, 2 or 4)" + consequence);
    } else if (field.type == TYPE_INT_EXT && !isIntegerWidth(field.length)) {
        // Reached when the creation width raised no objection: an IntExt field with dbLength 4 and
        // length 8 passes the branch above and is caught here.
        reportWidth(context, field, severity, ATTR_LENGTH,
                    "an IntExt field of width " + std::to_string(field.length) +
                        " has no column type (1, 2 or 4)" + consequence);
    }

    if (facts.plainName) {
        const size_t size = field.dbName.size();
        if (facts.reservedOn != 0)
            context.report(Rule::ReservedColumnName, severity, file, field.offsetOf(ATTR_DB_NAME),
                           field.name,
                           "column name " + quoted(field.dbName) + " is a reserved word on " +
                               productNames(facts.reservedOn) + consequence);
        if (facts.tooLongOn != 0) {
            // Of the products that refuse the name, the tightest limit is shown: a name that fits
            // it fits them all.
            const long shortestLimit =
                smallestLimit(facts.tooLongOn, [](const kORTfmdb::ProductFacts& product) {
                    return static_cast<long>(product.identifierMaxLength);
                });
            context.report(Rule::ColumnNameTooLong, severity, file, field.offsetOf(ATTR_DB_NAME),
                           field.name,
                           "column name " + quoted(field.dbName) + " has " + std::to_string(size) +
                               " characters, more than " + productNames(facts.tooLongOn) +
                               " allows (" + std::to_string(shortestLimit) + ")" + consequence);
        }
        // PostgreSQL is not in kProducts and has no mask bit, so it has a test and a rule of its
        // own. It cuts longer names short instead of refusing them, and counts bytes, which equal
        // characters here because the name is plain ASCII.
        if (size > kORTfmdb::DatabaseLocation::kPostgresLongestName)
            context.report(Rule::PostgresqlNameTooLong, severity, file,
                           field.offsetOf(ATTR_DB_NAME), field.name,
                           "column name " + quoted(field.dbName) + " has " + std::to_string(size) +
                               " bytes, more than PostgreSQL keeps of a name (" +
                               std::to_string(kORTfmdb::DatabaseLocation::kPostgresLongestName) +
                               ")" + consequence);
    }

    if (facts.lengthRefusedOn != 0) {
        // Uses the same textLimit that set the bits, so the number shown is in the unit the length
        // was compared in.
        const long limit = smallestLimit(facts.lengthRefusedOn, textLimit);
        context.report(Rule::TextLengthUnstorable, severity, file,
                       field.offsetOf(field.given[ATTR_DB_LENGTH] ? ATTR_DB_LENGTH : ATTR_LENGTH),
                       field.name,
                       "a text column of length " + std::to_string(field.dbLength) +
                           " is longer than " + productNames(facts.lengthRefusedOn) +
                           " can store (" + std::to_string(limit) + ")" + consequence);
    }
    // Cannot coincide with the finding above, which needs a length over 0. It runs after the type
    // checks, so a misspelt length already named by reportWidth is not named a second time.
    if (isTextKind(field.dbType) && field.dbLength <= 0)
        checkMissingLength(context, field, severity, consequence);
}

}  // namespace alarmdef_lint
