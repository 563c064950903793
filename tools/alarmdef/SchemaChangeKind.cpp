#include "SchemaChangeKind.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "fmdb/ToolInterface.h"

namespace alarmdef_tool {

namespace {

using kORTfmdb::ProductStatement;

const int kTinyint = 1;
const int kSmallint = 2;
const int kInt = 3;
const int kBigint = 5;
const int kVarchar = 8;
const int kNvarchar = 13;

// A character in UTF-16 takes at most three bytes of UTF-8 per code unit (a character beyond
// the basic plane takes two units and four bytes).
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
            return IntegerRange{-2147483648LL, 2147483647LL, 11};
        case kBigint:
            return IntegerRange{INT64_MIN, INT64_MAX, 20};
        default:
            return std::nullopt;
    }
}

bool isText(int code) { return code == kVarchar || code == kNvarchar; }

// A length-less text column holds one character, as on SQL Server and Sybase.
long textLength(const ColumnType& type) { return type.length > 0 ? type.length : 1; }

long utf16Units(const std::string& utf8) {
    long units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        units += c >= 0xF0 ? 2 : 1;        // a four-byte sequence needs a surrogate pair
    }
    return units;
}

bool startsWithWord(const std::string& sql, const char* word) {
    size_t i = 0;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    for (const char* w = word; *w != '\0'; ++w, ++i) {
        if (i >= sql.size() || std::tolower(static_cast<unsigned char>(sql[i])) != *w) return false;
    }
    return i == sql.size() || std::isspace(static_cast<unsigned char>(sql[i]));
}

bool startsWithWords(const std::string& sql, const char* first, const char* second) {
    if (!startsWithWord(sql, first)) return false;
    size_t i = sql.find_first_not_of(" \t\r\n");
    i = sql.find_first_of(" \t\r\n", i);
    return i != std::string::npos && startsWithWord(sql.substr(i), second);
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

std::string upperCase(const std::string& name) {
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

ColumnType declaredColumnType(const ProductStatement& statement) {
    const kORTfmdb::DeclaredType declared(statement.typeSql().c_str());
    return ColumnType{declared.dataTypeCode(), declared.length()};
}

bool holdsEveryValueOf(const ColumnType& to, const ColumnType& from) {
    const std::optional<IntegerRange> fromRange = integerRange(from.code);
    const std::optional<IntegerRange> toRange = integerRange(to.code);
    if (fromRange && toRange)
        return toRange->low <= fromRange->low && toRange->high >= fromRange->high;
    if (fromRange && isText(to.code)) return textLength(to) >= fromRange->decimalWidth;
    if (!isText(from.code) || !isText(to.code)) return false;
    // A varchar value of n bytes has at most n UTF-16 code units, so only the way back from
    // nvarchar to varchar needs more room than the length.
    const long needed = from.code == kNvarchar && to.code == kVarchar
                            ? textLength(from) * kUtf8BytesPerUtf16Unit
                            : textLength(from);
    return textLength(to) >= needed;
}

bool valueFits(const std::string& value, const ColumnType& type) {
    if (type.code == kVarchar) return static_cast<long>(value.size()) <= textLength(type);
    if (type.code == kNvarchar) return utf16Units(value) <= textLength(type);
    const std::optional<IntegerRange> range = integerRange(type.code);
    if (!range || value.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(value.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && !std::isspace(static_cast<unsigned char>(value[0])) &&
           number >= range->low && number <= range->high;
}

ClassifiedStatement classifySchemaStatement(const std::string& sql, const ColumnTypes& current) {
    ClassifiedStatement result;
    if (startsWithWord(sql, "create")) {
        result.kind = SchemaChangeKind::Safe;
        return result;
    }
    if (startsWithWords(sql, "drop", "table")) {
        result.dropsTable = true;
        return result;  // destructive
    }
    result.parsed = kORTfmdb::recogniseProductStatement(sql);
    if (!result.parsed) return result;  // an effect not known here counts as destructive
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
            result.kind =
                column != current.end() && holdsEveryValueOf(declaredColumnType(s), column->second)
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

}  // namespace alarmdef_tool
