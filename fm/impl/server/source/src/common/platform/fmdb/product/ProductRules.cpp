#include "fmdb/product/ProductRules.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "fmdb/base/FmdbErrorCode.h"
#include "fmdb/base/SAException.h"
#include "fmdb/product/DeclaredType.h"
#include "utils/KortText.h"

namespace kORTfmdb {

const char* const kDefaultConstraintQuery =
    "select o.name from sysobjects o, syscolumns c where o.id = c.cdefault and c.name = :1 and "
    "c.id = object_id(:2)";

namespace {

using Kind = ProductStatement::Kind;
using Wording = ProductStatement::Wording;

std::string upper(const std::string& text) { return kORTtext::upperAscii(text); }

bool sameName(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

// An error as the product reports it: the product's number is the native code.
SAException oracleError(int number, const std::string& text) {
    char code[16];
    std::snprintf(code, sizeof code, "ORA-%05d", number);
    return SAException(std::string(code) + ": " + text, number);
}

// SQL Server and Sybase ASE share the message form of their common ancestor.
SAException transactSqlError(int number, int level, const std::string& text) {
    return SAException(
        "Msg " + std::to_string(number) + ", Level " + std::to_string(level) + ", State 1: " + text,
        number);
}

// The default product has no error numbers of its own.
SAException defaultError(const std::string& text) { return SAException(text, errorCode::kGeneral); }

// A word that the product's parser does not expect where it stands.
SAException unexpectedWord(const ProductFacts& facts, const std::string& word, int oracleNumber,
                           const std::string& oracleText) {
    switch (facts.product) {
        case Product::Oracle:
            return oracleError(oracleNumber, oracleText);
        case Product::SqlServer:
        case Product::Sybase:
            // A reserved word is reported as a keyword (Msg 156), any other word as Msg 102.
            if (facts.isReservedWord(word)) {
                return transactSqlError(156, 15,
                                        "Incorrect syntax near the keyword '" + word + "'.");
            }
            return transactSqlError(102, 15, "Incorrect syntax near '" + word + "'.");
        case Product::Default:
            break;
    }
    return defaultError("syntax error near '" + word + "'");
}

// The wordings each product speaks (its row of ProductFacts); another one fails as the
// product's parser fails it.
void checkWording(const ProductFacts& f, const ProductStatement& s) {
    switch (s.wording) {
        case Wording::Add:
        case Wording::DropConstraint:
            return;  // every product
        case Wording::AddColumn:
            // Oracle reads COLUMN as the name of the new column, a reserved word.
            if (!f.acceptsAddColumnWord)
                throw unexpectedWord(f, "column", 904, "\"COLUMN\": invalid identifier");
            return;
        case Wording::AlterColumn:
            if (!f.acceptsAlterColumn)
                throw unexpectedWord(f, "alter", 1735, "invalid ALTER TABLE option");
            return;
        case Wording::Modify:
            if (!f.acceptsModify)
                throw unexpectedWord(f, "modify", 1735, "invalid ALTER TABLE option");
            return;
        case Wording::DropColumn:
            if (!f.acceptsDropColumn)
                throw unexpectedWord(f, "column", 904, "\"COLUMN\": invalid identifier");
            return;
        case Wording::Drop:
            if (f.bareDrop == BareDrop::Refused)
                throw unexpectedWord(f, s.name, 905, "missing keyword");
            return;
        case Wording::DropConstraintAndColumn:
            // Only SQL Server drops several things in one ALTER TABLE; the others stop at the
            // comma.
            if (f.product != Product::SqlServer)
                throw unexpectedWord(f, ",", 933, "SQL command not properly ended");
            return;
        case Wording::DumpTransaction:
            if (!f.acceptsDumpTransaction)
                throw unexpectedWord(f, "dump", 900, "invalid SQL statement");
            return;
    }
}

SAException reservedName(const ProductFacts& f, const std::string& name, NameRole role) {
    if (f.product == Product::Oracle) {
        if (role == NameRole::Table) return oracleError(903, "invalid table name");
        return oracleError(904, "\"" + upper(name) + "\": invalid identifier");
    }
    return transactSqlError(156, 15, "Incorrect syntax near the keyword '" + name + "'.");
}

bool isTextType(const std::string& type) {
    const std::string t = upper(type);
    return t == "VARCHAR" || t == "NVARCHAR" || t == "CHAR" || t == "NCHAR";
}

bool isNationalType(const std::string& type) {
    const std::string t = upper(type);
    return t == "NVARCHAR" || t == "NCHAR";
}

const TextTypeFacts& textFacts(const ProductFacts& f, const std::string& type) {
    return isNationalType(type) ? f.nvarchar : f.varchar;
}

void checkType(const ProductFacts& f, const std::string& typeName) {
    if (!f.hasType(typeName)) throw oracleError(902, "invalid datatype");
}

// A declared text length: required on Oracle, one character when left out on SQL Server and
// Sybase, and no more than the product's largest.
void checkTextLength(const ProductFacts& f, ProductStatement* s) {
    if (s->length < 0) {
        if (f.textNeedsLength) throw oracleError(906, "missing left parenthesis");
        if (f.product == Product::SqlServer || f.product == Product::Sybase) s->length = 1;
        return;
    }
    const long max = textFacts(f, s->type).maxLength;
    if (max <= 0 || s->length <= max) return;
    if (f.product == Product::Oracle)
        throw oracleError(910, "specified length too long for its datatype");
    throw transactSqlError(131, 15,
                           "The size (" + std::to_string(s->length) + ") given to the column '" +
                               s->name + "' exceeds the maximum allowed for any data type (" +
                               std::to_string(max) + ").");
}

bool includesName(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names) {
        if (sameName(n, name)) return true;
    }
    return false;
}

std::vector<std::string> indexesUsing(const TableSnapshot& t, const std::string& column,
                                      bool constraintIndexesToo) {
    std::vector<std::string> names;
    for (const TableSnapshot::Index& index : t.indexes) {
        if ((constraintIndexesToo || !index.ofConstraint) && includesName(index.columns, column))
            names.push_back(index.name);
    }
    return names;
}

std::vector<std::string> constraintsUsing(const TableSnapshot& t, const std::string& column) {
    std::vector<std::string> names;
    for (const TableSnapshot::Constraint& c : t.constraints) {
        if (includesName(c.columns, column)) names.push_back(c.name);
    }
    return names;
}

const TableSnapshot::Column* findColumn(const TableSnapshot& t, const std::string& name) {
    for (const TableSnapshot::Column& c : t.columns) {
        if (sameName(c.name, name)) return &c;
    }
    return nullptr;
}

// The type word of a declared type ("varchar" of "varchar(32)"), in upper case.
std::string baseOf(const std::string& declared) {
    std::string base;
    for (char c : declared) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') break;
        base += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return base;
}

// A varchar or nvarchar that keeps its type and does not shrink.
bool widensTextInItsType(const std::string& declared, const ProductStatement& s) {
    const std::string base = baseOf(declared);
    if (base != upper(s.type) || (base != "VARCHAR" && base != "NVARCHAR")) return false;
    const long before = DeclaredType(declared.c_str()).length();
    return s.length >= (before > 0 ? before : 1);
}

// A change of a column declared `declared` after which every value it can hold still fits,
// and no value has to be read to know it.
bool keepsEveryValue(const std::string& declared, bool notNullBefore, const ProductStatement& s) {
    if (s.nullability == ProductStatement::Nullability::NotNull && !notNullBefore) return false;
    const DeclaredType before(declared.c_str());
    const DeclaredType after(s.typeSql().c_str());
    if (before.isCharacter()) {
        // A declared length is needed: a text without one may be longer than any length.
        return before.length() > 0 && widensTextInItsType(declared, s);
    }
    DeclaredType::IntegerRange from{0, 0};
    DeclaredType::IntegerRange to{0, 0};
    return before.integerRange(&from) && after.integerRange(&to) && to.low <= from.low &&
           to.high >= from.high;
}

SAException sqlServerDependents(const std::vector<std::string>& objects, const std::string& action,
                                const std::string& column) {
    std::string text;
    for (const std::string& o : objects) {
        text += "The object '" + o + "' is dependent on column '" + column + "'. ";
    }
    return transactSqlError(5074, 16,
                            text + "ALTER TABLE " + action + " " + column +
                                " failed because one or more objects access this column.");
}

// SQL Server, ALTER COLUMN: "The modified column can't be ... used in an index, unless the
// column is a varchar, nvarchar, or varbinary data type, the data type isn't changed, the new
// size is equal to or greater than the old size, and the index isn't the result of a PRIMARY
// KEY constraint"; nor used in a CHECK or FOREIGN KEY constraint.
void checkSqlServerChange(const ProductStatement& s, const TableSnapshot& t) {
    const TableSnapshot::Column* column = findColumn(t, s.name);
    if (column == nullptr) return;  // the engine reports the missing column
    const bool widens = widensTextInItsType(column->type, s);
    std::vector<std::string> blocking;
    for (const TableSnapshot::Index& index : t.indexes) {
        if (includesName(index.columns, s.name) && (!widens || index.primaryKey))
            blocking.push_back(index.name);
    }
    for (const std::string& c : constraintsUsing(t, s.name)) blocking.push_back(c);
    if (!blocking.empty()) throw sqlServerDependents(blocking, "ALTER COLUMN", column->name);
}

// SQL Server, DROP COLUMN: refused while an index, a constraint or a default uses the column,
// unless the same statement drops that default first ("drop constraint X, column C"), which then
// must be the column's default.
void checkSqlServerDrop(const ProductStatement& s, const TableSnapshot& t) {
    const TableSnapshot::Column* column = findColumn(t, s.name);
    if (column == nullptr) return;
    const std::string defaultName =
        column->hasDefault ? defaultConstraintName(t.table, column->name) : std::string();
    const bool dropsDefault = !s.constraint.empty() && sameName(s.constraint, defaultName);
    if (!s.constraint.empty() && !dropsDefault) {
        throw transactSqlError(3728, 16,
                               "'" + s.constraint +
                                   "' is not a constraint. Could not drop constraint. See "
                                   "previous errors.");
    }
    std::vector<std::string> blocking = indexesUsing(t, s.name, true);
    for (const std::string& c : constraintsUsing(t, s.name)) blocking.push_back(c);
    if (column->hasDefault && !dropsDefault) blocking.push_back(defaultName);
    if (!blocking.empty()) throw sqlServerDependents(blocking, "DROP COLUMN", column->name);
}

}  // namespace

ProductStatement interpretStatement(const ProductFacts& f, const ProductStatement& in) {
    ProductStatement s = in;
    checkWording(f, s);
    if (s.wording == Wording::Drop) {
        s.kind = f.bareDrop == BareDrop::DropsConstraint ? Kind::DropConstraint : Kind::DropColumn;
    }
    if (s.kind == Kind::DumpTransaction) {
        checkNameForProduct(f, s.name, NameRole::Table);  // the database
    } else {
        if (!s.table.owner().empty()) checkNameForProduct(f, s.table.owner(), NameRole::Table);
        checkNameForProduct(f, s.table.name(), NameRole::Table);
        if (s.kind != Kind::DropConstraint) checkNameForProduct(f, s.name, NameRole::Column);
    }
    if (s.kind == Kind::AddColumn || s.kind == Kind::ChangeColumn) {
        checkType(f, s.type);
        if (isTextType(s.type)) checkTextLength(f, &s);
    }
    return s;
}

ProductDecision decideStatement(const ProductFacts& f, const ProductStatement& s,
                                const TableSnapshot& t) {
    ProductDecision d;
    d.statement = s;
    switch (s.kind) {
        case Kind::ChangeColumn:
            if (f.indexedColumnChangeOnlyWidens) checkSqlServerChange(s, t);
            d.storedTextUnit = textFacts(f, s.type).unit;
            if (f.product == Product::Oracle) {
                d.valueTooLongMessage =
                    "ORA-01441: cannot decrease column length because some value is too big";
                d.valueTooLongCode = 1441;
            } else if (f.product == Product::SqlServer || f.product == Product::Sybase) {
                d.valueTooLongMessage =
                    "Msg 8152, Level 16, State 1: String or binary data would be truncated.";
                d.valueTooLongCode = 8152;
            } else {
                d.valueTooLongMessage = "cannot change column " + s.name + " to " + s.typeSql() +
                                        ": a stored value is longer";
                d.valueTooLongCode = errorCode::kConstraint;
            }
            if (const TableSnapshot::Column* column = findColumn(t, s.name))
                d.keepsEveryValue = keepsEveryValue(column->type, column->notNull, s);
            return d;
        case Kind::DropColumn:
            if (f.dropColumnRefusedWhileUsed) checkSqlServerDrop(s, t);
            // Oracle: "Dropping a column ... drops all indexes defined on it."
            if (f.dropColumnDropsIndexes)
                d.indexesDroppedWithColumn = indexesUsing(t, s.name, false);
            // What is left keeps the column on every product: Sybase ASE refuses to drop a
            // column that is part of an index, SQL Server refused above (Msg 5074), Oracle
            // keeps the indexes of a key or unique constraint, and the default product drops
            // no index with a column.
            for (const std::string& index : indexesUsing(t, s.name, true)) {
                if (!includesName(d.indexesDroppedWithColumn, index))
                    d.indexesKeepingColumn.push_back(index);
            }
            return d;
        case Kind::DropConstraint:
            if (f.namedDefaultConstraints) {
                for (const TableSnapshot::Column& c : t.columns) {
                    if (c.hasDefault && sameName(defaultConstraintName(t.table, c.name), s.name)) {
                        d.columnLosingDefault = c.name;
                        return d;
                    }
                }
            }
            if (f.product == Product::Oracle)
                throw oracleError(2443, "Cannot drop constraint - nonexistent constraint");
            if (f.product == Product::Default) throw defaultError("no such constraint: " + s.name);
            throw transactSqlError(3728, 16,
                                   "'" + s.name +
                                       "' is not a constraint. Could not drop constraint. See "
                                       "previous errors.");
        case Kind::AddColumn:
        case Kind::DumpTransaction:
            return d;
    }
    return d;
}

void refuseDropOfIndexedColumn(const ProductDecision& d) {
    throw defaultError("cannot drop column " + d.statement.name + ": index " +
                       d.indexesKeepingColumn.front() + " uses it");
}

void checkNameForProduct(const ProductFacts& f, const std::string& name, NameRole role) {
    if (f.isReservedWord(name)) throw reservedName(f, name, role);
    if (f.identifierMaxLength > 0 && name.size() > f.identifierMaxLength) {
        if (f.product == Product::Oracle) throw oracleError(972, "identifier is too long");
        throw transactSqlError(
            103, 15,
            "The identifier that starts with '" + name.substr(0, f.identifierMaxLength) +
                "' is too long. Maximum length is " + std::to_string(f.identifierMaxLength) + ".");
    }
}

void checkNewColumnForProduct(const ProductFacts& f, const std::string& column,
                              const std::string& typeName, long length) {
    ProductStatement s;
    s.name = column;
    s.type = typeName;
    s.length = length;
    checkType(f, s.type);
    if (isTextType(s.type)) checkTextLength(f, &s);
}

void refuseUnrecognisedStatement(const ProductFacts& facts, const RecognisedStatement& statement) {
    std::string what;
    if (statement.leadingWord.empty()) {
        what = "it begins with no keyword";
    } else if (!statement.stoppedAt.empty()) {
        what = "an " + std::string(statement.leadingWord == "dump" ? "dump" : "alter table") +
               " not understood at " + statement.stoppedAt;
    } else {
        what = "it begins with '" + statement.leadingWord + "'";
    }
    throw SAException(std::string(facts.name) + ": statement not recognised (" + what +
                          "); refused rather than run without " + facts.name + "'s rules",
                      errorCode::kGeneral);
}

std::string defaultConstraintName(const std::string& table, const std::string& column) {
    // FNV-1a over the lower-case names: the same column always has the same constraint name.
    const std::uint32_t hash = kORTtext::fnv1a32(kORTtext::lowerAscii(table + "." + column));
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(hash));
    return "DF__" + table.substr(0, 9) + "__" + column.substr(0, 5) + "__" + hex;
}

}  // namespace kORTfmdb
