#include "fmdb/product/SchemaChangeKind.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "fmdb/product/ClientType.h"
#include "fmdb/product/DeclaredType.h"
#include "fmdb/product/ProductFacts.h"
#include "utils/KortText.h"

namespace kORTfmdb {

namespace {

const int kTinyint = 1;
const int kSmallint = 2;
const int kInt = 3;
const int kBigint = 5;
const int kVarchar = 8;
const int kNvarchar = 13;
const int kSqlServerBytesPerNationalChar = 4;

// A character takes at most three bytes of UTF-8 per UTF-16 code unit (a character beyond the
// basic plane takes two units and four bytes).
const long kUtf8BytesPerUtf16Unit = 3;

struct IntegerRange {
    long long low;
    long long high;
    long decimalWidth;  // characters of the longest value written in decimal, sign included
};

// tinyint is unsigned on SQL Server and Sybase.
std::optional<IntegerRange> integerRange(int code) {
    switch (code) {
        case kTinyint:
            return IntegerRange{0, 255, 3};
        case kSmallint:
            return IntegerRange{-32768, 32767, 6};
        case kInt:
            // The lowest int, -2147483648, takes 11 characters with its sign, more than the
            // highest, which takes 10.
            return IntegerRange{-2147483648LL, 2147483647LL, 11};
        case kBigint:
            return IntegerRange{INT64_MIN, INT64_MAX, 20};
        default:
            return std::nullopt;
    }
}

bool isText(int code) { return code == kVarchar || code == kNvarchar; }

// A length-less text column holds one character, as on SQL Server and Sybase.
long declaredLength(const ColumnType& type) { return type.length > 0 ? type.length : 1; }

// The unit the product counts a text column's length in.
TextUnit textUnit(int code, int clientType) {
    const ProductFacts& facts = productFacts(clientType);
    return code == kNvarchar ? facts.nvarchar.unit : facts.varchar.unit;
}

}  // namespace

const char* schemaChangeKindName(SchemaChangeKind kind) {
    switch (kind) {
        case SchemaChangeKind::Safe:
            return "safe";
        case SchemaChangeKind::Rewrite:
            return "rewrite";
        case SchemaChangeKind::Destructive:
            break;
    }
    return "destructive";
}

std::string upperCase(const std::string& name) { return kORTtext::upperAscii(name); }

ColumnType reportedColumnType(int dataTypeCode, long fieldSize, int clientType) {
    ColumnType type{dataTypeCode, fieldSize};
    if (clientType == kClientSqlServer && type.code == kNvarchar) {
        // A reported size of 80 becomes 20, the unit in which a statement declares nvarchar(20),
        // so that the two can be compared.
        type.length /= kSqlServerBytesPerNationalChar;
    }
    return type;
}

ColumnType declaredColumnType(const ProductStatement& statement) {
    const DeclaredType declared(statement.typeSql().c_str());
    return ColumnType{declared.dataTypeCode(), declared.length()};
}

bool holdsEveryValueOf(const ColumnType& to, const ColumnType& from, int clientType) {
    const std::optional<IntegerRange> fromRange = integerRange(from.code);
    const std::optional<IntegerRange> toRange = integerRange(to.code);
    if (fromRange && toRange) {
        // Both ends must be covered: smallint to int passes, but smallint to tinyint fails at
        // -32768 and tinyint to smallint passes.
        return toRange->low <= fromRange->low && toRange->high >= fromRange->high;
    }
    // Digits and sign take one unit each in bytes and in code units, so the unit does not matter
    // here: an int fits varchar(11) but not varchar(10).
    if (fromRange && isText(to.code)) return declaredLength(to) >= fromRange->decimalWidth;
    // Text to integer ends here, as does a type with an unknown code, even when both sides are the
    // same.
    if (!isText(from.code) || !isText(to.code)) return false;
    // A text of n UTF-8 bytes has at most n UTF-16 code units, so only the way from code units
    // to bytes needs more room than the length.
    const bool unitsToBytes = textUnit(from.code, clientType) == TextUnit::Utf16CodeUnits &&
                              textUnit(to.code, clientType) == TextUnit::Utf8Bytes;
    // For example, 20 code units need 60 bytes, while 20 bytes need only 20 code units.
    const long needed =
        unitsToBytes ? declaredLength(from) * kUtf8BytesPerUtf16Unit : declaredLength(from);
    return declaredLength(to) >= needed;
}

bool valueFits(const std::string& value, const ColumnType& type, int clientType) {
    if (isText(type.code)) {
        return textLength(value, textUnit(type.code, clientType)) <= declaredLength(type);
    }
    const std::optional<IntegerRange> range = integerRange(type.code);
    if (!range || value.empty()) return false;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(value.c_str(), &end, 10);
    // strtoll skips leading blanks by itself, hence the separate look at the first character; the
    // test of `end` rejects trailing text such as "12a".
    return errno == 0 && *end == '\0' && !kORTtext::isSpace(value[0]) && number >= range->low &&
           number <= range->high;
}

ClassifiedStatement classifySchemaStatement(const std::string& sql, const ColumnTypes& current,
                                            int clientType) {
    return classifySchemaStatement(recogniseStatement(sql), current, clientType);
}

ClassifiedStatement classifySchemaStatement(const RecognisedStatement& statement,
                                            const ColumnTypes& current, int clientType) {
    using Recognised = RecognisedStatement::Kind;
    ClassifiedStatement result;
    if (statement.kind == Recognised::CreateTable || statement.kind == Recognised::CreateOther) {
        result.kind = SchemaChangeKind::Safe;
        return result;
    }
    if (statement.kind == Recognised::DropTable) {
        result.dropsTable = true;
        return result;  // destructive
    }
    // An effect not known here counts as destructive.
    if (statement.kind != Recognised::Product) return result;
    result.parsed = statement.product;
    const ProductStatement& s = *result.parsed;
    switch (s.kind) {
        case ProductStatement::Kind::AddColumn:
            // The products fill a not-null column's default into every row.
            result.kind = s.nullability == ProductStatement::Nullability::NotNull
                              ? SchemaChangeKind::Rewrite
                              : SchemaChangeKind::Safe;
            break;
        case ProductStatement::Kind::ChangeColumn: {
            const auto column = current.find(upperCase(s.name));
            result.kind = column != current.end() && holdsEveryValueOf(declaredColumnType(s),
                                                                       column->second, clientType)
                              ? SchemaChangeKind::Rewrite
                              : SchemaChangeKind::Destructive;
            break;
        }
        case ProductStatement::Kind::DropColumn:
            result.kind = SchemaChangeKind::Destructive;
            break;
        case ProductStatement::Kind::DropConstraint:
        case ProductStatement::Kind::DumpTransaction:
            result.kind = SchemaChangeKind::Safe;
            break;
    }
    return result;
}

}  // namespace kORTfmdb
