#include "fmdb/product/ProductFacts.h"

#include "fmdb/product/ClientType.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

namespace kORTfmdb {

namespace {

// Reserved words, upper case and sorted, so a lookup is a binary search.
//
// Oracle: the SQL reserved words of the Oracle Database SQL Language Reference, appendix
// "Oracle Database Reserved Words" (the words V$RESERVED_WORDS marks reserved).
const char* const kOracleReserved[] = {
    "ACCESS",    "ADD",      "ALL",        "ALTER",      "AND",      "ANY",        "AS",
    "ASC",       "AUDIT",    "BETWEEN",    "BY",         "CHAR",     "CHECK",      "CLUSTER",
    "COLUMN",    "COMMENT",  "COMPRESS",   "CONNECT",    "CREATE",   "CURRENT",    "DATE",
    "DECIMAL",   "DEFAULT",  "DELETE",     "DESC",       "DISTINCT", "DROP",       "ELSE",
    "EXCLUSIVE", "EXISTS",   "FILE",       "FLOAT",      "FOR",      "FROM",       "GRANT",
    "GROUP",     "HAVING",   "IDENTIFIED", "IMMEDIATE",  "IN",       "INCREMENT",  "INDEX",
    "INITIAL",   "INSERT",   "INTEGER",    "INTERSECT",  "INTO",     "IS",         "LEVEL",
    "LIKE",      "LOCK",     "LONG",       "MAXEXTENTS", "MINUS",    "MLSLABEL",   "MODE",
    "MODIFY",    "NOAUDIT",  "NOCOMPRESS", "NOT",        "NOWAIT",   "NULL",       "NUMBER",
    "OF",        "OFFLINE",  "ON",         "ONLINE",     "OPTION",   "OR",         "ORDER",
    "PCTFREE",   "PRIOR",    "PRIVILEGES", "PUBLIC",     "RAW",      "RENAME",     "RESOURCE",
    "REVOKE",    "ROW",      "ROWID",      "ROWNUM",     "ROWS",     "SELECT",     "SESSION",
    "SET",       "SHARE",    "SIZE",       "SMALLINT",   "START",    "SUCCESSFUL", "SYNONYM",
    "SYSDATE",   "TABLE",    "THEN",       "TO",         "TRIGGER",  "UID",        "UNION",
    "UNIQUE",    "UPDATE",   "USER",       "VALIDATE",   "VALUES",   "VARCHAR",    "VARCHAR2",
    "VIEW",      "WHENEVER", "WHERE",      "WITH",
};

// SQL Server: "Reserved Keywords (Transact-SQL)" of the SQL Server documentation (the current
// keywords, without the ODBC and future lists).
const char* const kSqlServerReserved[] = {
    "ADD",
    "ALL",
    "ALTER",
    "AND",
    "ANY",
    "AS",
    "ASC",
    "AUTHORIZATION",
    "BACKUP",
    "BEGIN",
    "BETWEEN",
    "BREAK",
    "BROWSE",
    "BULK",
    "BY",
    "CASCADE",
    "CASE",
    "CHECK",
    "CHECKPOINT",
    "CLOSE",
    "CLUSTERED",
    "COALESCE",
    "COLLATE",
    "COLUMN",
    "COMMIT",
    "COMPUTE",
    "CONSTRAINT",
    "CONTAINS",
    "CONTAINSTABLE",
    "CONTINUE",
    "CONVERT",
    "CREATE",
    "CROSS",
    "CURRENT",
    "CURRENT_DATE",
    "CURRENT_TIME",
    "CURRENT_TIMESTAMP",
    "CURRENT_USER",
    "CURSOR",
    "DATABASE",
    "DBCC",
    "DEALLOCATE",
    "DECLARE",
    "DEFAULT",
    "DELETE",
    "DENY",
    "DESC",
    "DISK",
    "DISTINCT",
    "DISTRIBUTED",
    "DOUBLE",
    "DROP",
    "DUMP",
    "ELSE",
    "END",
    "ERRLVL",
    "ESCAPE",
    "EXCEPT",
    "EXEC",
    "EXECUTE",
    "EXISTS",
    "EXIT",
    "EXTERNAL",
    "FETCH",
    "FILE",
    "FILLFACTOR",
    "FOR",
    "FOREIGN",
    "FREETEXT",
    "FREETEXTTABLE",
    "FROM",
    "FULL",
    "FUNCTION",
    "GOTO",
    "GRANT",
    "GROUP",
    "HAVING",
    "HOLDLOCK",
    "IDENTITY",
    "IDENTITYCOL",
    "IDENTITY_INSERT",
    "IF",
    "IN",
    "INDEX",
    "INNER",
    "INSERT",
    "INTERSECT",
    "INTO",
    "IS",
    "JOIN",
    "KEY",
    "KILL",
    "LEFT",
    "LIKE",
    "LINENO",
    "LOAD",
    "MERGE",
    "NATIONAL",
    "NOCHECK",
    "NONCLUSTERED",
    "NOT",
    "NULL",
    "NULLIF",
    "OF",
    "OFF",
    "OFFSETS",
    "ON",
    "OPEN",
    "OPENDATASOURCE",
    "OPENQUERY",
    "OPENROWSET",
    "OPENXML",
    "OPTION",
    "OR",
    "ORDER",
    "OUTER",
    "OVER",
    "PERCENT",
    "PIVOT",
    "PLAN",
    "PRECISION",
    "PRIMARY",
    "PRINT",
    "PROC",
    "PROCEDURE",
    "PUBLIC",
    "RAISERROR",
    "READ",
    "READTEXT",
    "RECONFIGURE",
    "REFERENCES",
    "REPLICATION",
    "RESTORE",
    "RESTRICT",
    "RETURN",
    "REVERT",
    "REVOKE",
    "RIGHT",
    "ROLLBACK",
    "ROWCOUNT",
    "ROWGUIDCOL",
    "RULE",
    "SAVE",
    "SCHEMA",
    "SECURITYAUDIT",
    "SELECT",
    "SEMANTICKEYPHRASETABLE",
    "SEMANTICSIMILARITYDETAILSTABLE",
    "SEMANTICSIMILARITYTABLE",
    "SESSION_USER",
    "SET",
    "SETUSER",
    "SHUTDOWN",
    "SOME",
    "STATISTICS",
    "SYSTEM_USER",
    "TABLE",
    "TABLESAMPLE",
    "TEXTSIZE",
    "THEN",
    "TO",
    "TOP",
    "TRAN",
    "TRANSACTION",
    "TRIGGER",
    "TRUNCATE",
    "TRY_CONVERT",
    "TSEQUAL",
    "UNION",
    "UNIQUE",
    "UNPIVOT",
    "UPDATE",
    "UPDATETEXT",
    "USE",
    "USER",
    "VALUES",
    "VARYING",
    "VIEW",
    "WAITFOR",
    "WHEN",
    "WHERE",
    "WHILE",
    "WITH",
    "WITHIN",
    "WRITETEXT",
};

// Sybase ASE: "Reserved words" of the Adaptive Server Enterprise Reference Manual: Building
// Blocks (Transact-SQL reserved words of ASE 15).
const char* const kSybaseReserved[] = {
    "ADD",
    "ALL",
    "ALTER",
    "AND",
    "ANY",
    "ARITH_OVERFLOW",
    "AS",
    "ASC",
    "AT",
    "AUTHORIZATION",
    "AVG",
    "BEGIN",
    "BETWEEN",
    "BREAK",
    "BROWSE",
    "BULK",
    "BY",
    "CASCADE",
    "CASE",
    "CHAR_CONVERT",
    "CHECK",
    "CHECKPOINT",
    "CLOSE",
    "CLUSTERED",
    "COALESCE",
    "COMMIT",
    "COMPUTE",
    "CONFIRM",
    "CONNECT",
    "CONSTRAINT",
    "CONTINUE",
    "CONTROLROW",
    "CONVERT",
    "COUNT",
    "COUNT_BIG",
    "CREATE",
    "CURRENT",
    "CURSOR",
    "DATABASE",
    "DBCC",
    "DEALLOCATE",
    "DECLARE",
    "DECRYPT",
    "DEFAULT",
    "DELETE",
    "DESC",
    "DETERMINISTIC",
    "DISK",
    "DISTINCT",
    "DROP",
    "DUMMY",
    "DUMP",
    "ELSE",
    "ENCRYPT",
    "END",
    "ENDTRAN",
    "ERRLVL",
    "ERRORDATA",
    "ERROREXIT",
    "ESCAPE",
    "EXCEPT",
    "EXCLUSIVE",
    "EXEC",
    "EXECUTE",
    "EXISTS",
    "EXIT",
    "EXP_ROW_SIZE",
    "EXTERNAL",
    "FETCH",
    "FILLFACTOR",
    "FOR",
    "FOREIGN",
    "FROM",
    "FUNC",
    "FUNCTION",
    "GOTO",
    "GRANT",
    "GROUP",
    "HAVING",
    "HOLDLOCK",
    "IDENTITY",
    "IDENTITY_GAP",
    "IDENTITY_START",
    "IF",
    "IN",
    "INDEX",
    "INOUT",
    "INSENSITIVE",
    "INSERT",
    "INSTALL",
    "INTERSECT",
    "INTO",
    "IS",
    "ISOLATION",
    "JAR",
    "JOIN",
    "KEY",
    "KILL",
    "LEVEL",
    "LIKE",
    "LINENO",
    "LOAD",
    "LOCK",
    "MATERIALIZED",
    "MAX",
    "MAX_ROWS_PER_PAGE",
    "MIN",
    "MIRROR",
    "MIRROREXIT",
    "MODIFY",
    "NATIONAL",
    "NEW",
    "NOHOLDLOCK",
    "NONCLUSTERED",
    "NONSCROLLABLE",
    "NON_SENSITIVE",
    "NOT",
    "NULL",
    "NULLIF",
    "NUMERIC_TRUNCATION",
    "OF",
    "OFF",
    "OFFSETS",
    "ON",
    "ONCE",
    "ONLINE",
    "ONLY",
    "OPEN",
    "OPTION",
    "OR",
    "ORDER",
    "OUT",
    "OUTPUT",
    "OVER",
    "PARTITION",
    "PERM",
    "PERMANENT",
    "PLAN",
    "PREPARE",
    "PRIMARY",
    "PRINT",
    "PRIVILEGES",
    "PROC",
    "PROCEDURE",
    "PROCESSEXIT",
    "PROXY_TABLE",
    "PUBLIC",
    "QUIESCE",
    "RAISERROR",
    "READ",
    "READPAST",
    "READTEXT",
    "RECONFIGURE",
    "REFERENCES",
    "REMOVE",
    "REORG",
    "REPLACE",
    "REPLICATION",
    "RESERVEPAGEGAP",
    "RETURN",
    "RETURNS",
    "REVOKE",
    "ROLE",
    "ROLLBACK",
    "ROWCOUNT",
    "ROWS",
    "RULE",
    "SAVE",
    "SCHEMA",
    "SCROLL",
    "SCROLLABLE",
    "SELECT",
    "SEMI_SENSITIVE",
    "SET",
    "SETUSER",
    "SHARED",
    "SHUTDOWN",
    "SOME",
    "STATISTICS",
    "STRINGSIZE",
    "STRIPE",
    "SUM",
    "SYB_IDENTITY",
    "SYB_RESTREE",
    "SYB_TERMINATE",
    "TABLE",
    "TEMP",
    "TEMPORARY",
    "TEXTSIZE",
    "TO",
    "TRACEFILE",
    "TRAN",
    "TRANSACTION",
    "TRIGGER",
    "TRUNCATE",
    "TSEQUAL",
    "UNION",
    "UNIQUE",
    "UNPARTITION",
    "UPDATE",
    "USE",
    "USER",
    "USER_OPTION",
    "USING",
    "VALUES",
    "VARYING",
    "VIEW",
    "WAITFOR",
    "WHEN",
    "WHERE",
    "WHILE",
    "WITH",
    "WORK",
    "WRITETEXT",
    "XMLEXTRACT",
    "XMLPARSE",
    "XMLTEST",
    "XMLVALIDATE",
};

struct WordList {
    const char* const* begin;
    const char* const* end;
};

template <size_t N>
WordList wordsOf(const char* const (&words)[N]) {
    return {words, words + N};
}

// Oracle: the built-in types and the ANSI, DB2 and SQL/DS names it converts ("Data Types",
// "ANSI Data Types Converted to Oracle Data Types") include no TINYINT, BIGINT, NVARCHAR (only
// NVARCHAR2 and NATIONAL CHARACTER VARYING) or TEXT: ORA-00902 invalid datatype. Sorted.
const char* const kOracleMissingTypes[] = {"BIGINT", "NVARCHAR", "TEXT", "TINYINT"};

struct Row {
    ProductFacts facts;
    WordList reserved;
    WordList missingTypes;
};

// The default product: the library's default wording, no product rule.
Row defaultRow() {
    ProductFacts f{};
    f.product = Product::Default;
    f.name = "default";
    f.wordingName = "default wording";
    f.varchar = {0, TextUnit::Utf8Bytes};
    f.nvarchar = {0, TextUnit::Utf16CodeUnits};
    f.acceptsAlterColumn = true;
    f.acceptsDropColumn = true;
    f.acceptsAddColumnWord = true;
    f.bareDrop = BareDrop::Refused;
    return {f, {nullptr, nullptr}, {nullptr, nullptr}};
}

// Sources: Oracle Database SQL Language Reference ("ALTER TABLE", "Datatypes", "Oracle
// Database Reserved Words") and Database Reference ("Datatype Limits", "Logical Database
// Limits", NLS_LENGTH_SEMANTICS).
Row oracleRow() {
    ProductFacts f{};
    f.product = Product::Oracle;
    f.name = "Oracle";
    f.wordingName = "Oracle";
    // VARCHAR2 up to 4000 bytes, NVARCHAR2 up to 4000 bytes = 2000 AL16UTF16 code units
    // (MAX_STRING_SIZE = STANDARD); the default length semantics are BYTE.
    f.varchar = {4000, TextUnit::Utf8Bytes};
    f.nvarchar = {2000, TextUnit::Utf16CodeUnits};
    f.identifierMaxLength = 30;  // bytes before 12.2 (128 since); the stricter one is kept
    // ALTER TABLE: ADD (no COLUMN keyword), MODIFY, DROP COLUMN, DROP CONSTRAINT; no ALTER
    // COLUMN (ORA-01735), no DROP without COLUMN (ORA-00905); no DUMP statement (ORA-00900).
    f.acceptsModify = true;
    f.acceptsDropColumn = true;
    f.bareDrop = BareDrop::Refused;
    f.textNeedsLength = true;         // VARCHAR2 without a size: ORA-00906
    f.dropColumnDropsIndexes = true;  // drop_column_clause drops the column's indexes
    return {f, wordsOf(kOracleReserved), wordsOf(kOracleMissingTypes)};
}

// Sources: SQL Server Transact-SQL reference ("ALTER TABLE" and its remarks on ALTER COLUMN
// and DROP COLUMN, "char and varchar", "nchar and nvarchar", "Database Identifiers",
// "Reserved Keywords").
Row sqlServerRow() {
    ProductFacts f{};
    f.product = Product::SqlServer;
    f.name = "SQL Server";
    f.wordingName = "SQL Server";
    f.varchar = {8000, TextUnit::Utf8Bytes};        // varchar(n): n bytes, n <= 8000
    f.nvarchar = {4000, TextUnit::Utf16CodeUnits};  // nvarchar(n): n byte-pairs, n <= 4000
    f.identifierMaxLength = 128;
    // ALTER TABLE: ADD (no COLUMN keyword), ALTER COLUMN, DROP COLUMN, DROP [CONSTRAINT] name:
    // "drop X" drops constraint X; no MODIFY (Msg 102); DUMP was removed from T-SQL.
    f.acceptsAlterColumn = true;
    f.acceptsDropColumn = true;
    f.bareDrop = BareDrop::DropsConstraint;
    // ALTER COLUMN is not allowed on a column used in an index unless the column is varchar
    // or nvarchar, keeps its type and grows (Msg 5074/4922).
    f.indexedColumnChangeOnlyWidens = true;
    // DROP COLUMN is refused while an index, a constraint or a default uses it (Msg 5074).
    f.dropColumnRefusedWhileUsed = true;
    // A DEFAULT in ALTER TABLE ADD becomes a default constraint with a generated DF__ name.
    f.namedDefaultConstraints = true;
    return {f, wordsOf(kSqlServerReserved), {nullptr, nullptr}};
}

// Sources: Adaptive Server Enterprise Reference Manual ("alter table", "dump transaction",
// "Identifiers", "Reserved words") and the Component Integration Services guide ("Server
// limits").
Row sybaseRow() {
    ProductFacts f{};
    f.product = Product::Sybase;
    f.name = "Sybase ASE";
    f.wordingName = "Sybase";
    // A column may be declared up to the logical page size: 16384 bytes on the largest page.
    // nvarchar counts as varchar here; the library sends none to this product.
    f.varchar = {16384, TextUnit::Utf8Bytes};
    f.nvarchar = {16384, TextUnit::Utf8Bytes};
    f.identifierMaxLength = 255;  // bytes, since 15.0
    // alter table: add (no COLUMN keyword), modify, drop column_name (no COLUMN keyword),
    // drop constraint; dump transaction ... with truncate_only.
    f.acceptsModify = true;
    f.bareDrop = BareDrop::DropsColumn;
    f.acceptsDumpTransaction = true;
    return {f, wordsOf(kSybaseReserved), {nullptr, nullptr}};
}

const Row& rowOf(Product product) {
    static const Row kRows[] = {defaultRow(), oracleRow(), sqlServerRow(), sybaseRow()};
    for (const Row& row : kRows) {
        if (row.facts.product == product) return row;
    }
    return kRows[0];
}

bool lessNoCase(const char* a, const std::string& b) {
    size_t i = 0;
    for (; a[i] != '\0' && i < b.size(); ++i) {
        int x = static_cast<unsigned char>(a[i]);
        int y = std::toupper(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    return a[i] == '\0' && i < b.size();
}

bool equalNoCase(const char* a, const std::string& b) {
    if (std::strlen(a) != b.size()) return false;
    for (size_t i = 0; i < b.size(); ++i) {
        if (a[i] != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// Length of the valid UTF-8 sequence starting at s[i], or 0.
size_t sequenceLength(const std::string& s, size_t i, unsigned long* codePoint) {
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    size_t n;
    unsigned long cp;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        n = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        n = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    static const unsigned long kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    *codePoint = cp;
    return n;
}

bool contains(const WordList& words, const std::string& word) {
    if (words.begin == nullptr) return false;
    const char* const* at = std::lower_bound(words.begin, words.end, word, lessNoCase);
    return at != words.end && equalNoCase(*at, word);
}

}  // namespace

bool ProductFacts::isReservedWord(const std::string& word) const {
    return contains(rowOf(product).reserved, word);
}

std::vector<std::string> ProductFacts::reservedWords() const {
    const WordList& words = rowOf(product).reserved;
    if (words.begin == nullptr) return {};
    return std::vector<std::string>(words.begin, words.end);
}

bool ProductFacts::hasType(const std::string& typeName) const {
    return !contains(rowOf(product).missingTypes, typeName);
}

Product productOfClientType(int clientType) {
    if (clientType == kClientOracle) return Product::Oracle;
    if (clientType == kClientSqlServer) return Product::SqlServer;
    if (isSybaseClient(clientType)) return Product::Sybase;
    return Product::Default;
}

const ProductFacts& productFacts(int clientType) {
    return rowOf(productOfClientType(clientType)).facts;
}

const ProductFacts& productFacts(Product product) { return rowOf(product).facts; }

long textLength(const std::string& utf8, TextUnit unit) {
    if (unit == TextUnit::Utf8Bytes) return static_cast<long>(utf8.size());
    long units = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned long cp = 0;
        size_t n = sequenceLength(utf8, i, &cp);
        if (n == 0) {
            ++units;
            ++i;
            continue;
        }
        units += cp >= 0x10000 ? 2 : 1;
        i += n;
    }
    return units;
}

}  // namespace kORTfmdb
