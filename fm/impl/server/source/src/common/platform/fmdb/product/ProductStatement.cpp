/*
 * Turns the text of a few ALTER TABLE and DUMP TRANSACTION shapes into a ProductStatement, without
 * judging whether a product accepts them. The text is first split into tokens, then a single
 * forward cursor walks them while the parse functions fill in the statement. A shape counts only
 * if it uses up every token, so trailing text makes the whole statement unrecognised. The wording
 * is recorded beside the kind because the product rules later refuse by wording.
 */
#include "fmdb/product/ProductStatement.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace kORTfmdb {

namespace {

// The text keeps the case it was written in, so names reach error messages unchanged. A Punct
// token holds exactly one character, which Parser::punct relies on.
struct Token {
    enum class Type { Word, Number, Punct } type;
    std::string text;
};

// Neither '$' nor '#' may start a word, so a name such as "#tmp" makes tokenize fail.
bool isWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

// Splits into words, numbers and the punctuation ( ) . , - ; false for any other character
// (quotes, comments, ';' ...), which no recognised shape contains.
bool tokenize(const std::string& sql, std::vector<Token>* tokens) {
    size_t i = 0;
    while (i < sql.size()) {
        char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (isWordStart(c)) {
            size_t start = i;
            while (i < sql.size() && isWordChar(sql[i])) ++i;
            tokens->push_back({Token::Type::Word, sql.substr(start, i - start)});
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t start = i;
            while (i < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i]))) ++i;
            if (i < sql.size() && isWordChar(sql[i])) return false;  // "12abc"
            tokens->push_back({Token::Type::Number, sql.substr(start, i - start)});
        } else if (c == '(' || c == ')' || c == '.' || c == ',' || c == '-') {
            tokens->push_back({Token::Type::Punct, std::string(1, c)});
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

// Only `a` is lowered, so `b` must be given in lower case or it never matches. The final test
// rejects prefixes: "add" does not equal "address".
bool equalsNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return i == a.size() && b[i] == '\0';
}

// A cursor over the tokens; every read fails softly so the parser is a chain of &&.
class Parser {
  public:
    explicit Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    bool atEnd() const { return m_pos == m_tokens.size(); }

    // Moves the cursor only on a match, so a caller can try one keyword after another at the same
    // place.
    bool keyword(const char* word) {
        if (atEnd() || m_tokens[m_pos].type != Token::Type::Word) return false;
        if (!equalsNoCase(m_tokens[m_pos].text, word)) return false;
        ++m_pos;
        return true;
    }
    bool peekKeyword(const char* word, size_t ahead = 0) const {
        size_t at = m_pos + ahead;
        return at < m_tokens.size() && m_tokens[at].type == Token::Type::Word &&
               equalsNoCase(m_tokens[at].text, word);
    }
    bool punct(char c) {
        if (atEnd() || m_tokens[m_pos].type != Token::Type::Punct || m_tokens[m_pos].text[0] != c)
            return false;
        ++m_pos;
        return true;
    }
    bool identifier(std::string* out) {
        if (atEnd() || m_tokens[m_pos].type != Token::Type::Word) return false;
        if (!isPlainIdentifier(m_tokens[m_pos].text)) return false;
        *out = m_tokens[m_pos++].text;
        return true;
    }
    // The parts are joined again without the spaces the text may have had around the dot. A
    // failure after the dot leaves the cursor moved, so the caller must give up the statement and
    // not try another shape.
    bool tableName(TableName* out) {
        std::string first;
        if (!identifier(&first)) return false;
        std::string text = first;
        if (punct('.')) {
            std::string second;
            if (!identifier(&second)) return false;
            text += "." + second;
        }
        return TableName::parse(text, out);
    }
    bool number(std::string* out) {
        if (atEnd() || m_tokens[m_pos].type != Token::Type::Number) return false;
        *out = m_tokens[m_pos++].text;
        return true;
    }
    size_t remaining() const { return m_tokens.size() - m_pos; }

  private:
    std::vector<Token> m_tokens;
    // Advances only after an end check, so it never passes the token count and remaining() cannot
    // wrap around.
    size_t m_pos = 0;
};

// Without a parenthesis the length stays as it was. "(32)" gives 32, while "(max)" and "(10,2)"
// fail because a single number must stand between the parentheses.
bool parseLength(Parser& p, long* length) {
    if (!p.punct('(')) return true;  // no length written
    std::string digits;
    if (!p.number(&digits) || !p.punct(')')) return false;
    // strtol never clears errno itself. Where long has 32 bits, an overflow is clamped to
    // 0x7fffffff and passes the size test, so only ERANGE reveals it.
    errno = 0;
    long value = std::strtol(digits.c_str(), nullptr, 10);
    if (errno == ERANGE || value > 0x7fffffffL) return false;
    *length = value;
    return true;
}

// Always returns true, since the clause is optional. A "not" without "null" is left unread, and
// the caller's atEnd() then rejects the statement.
bool parseNullability(Parser& p, ProductStatement::Nullability* out) {
    if (p.keyword("null")) {
        *out = ProductStatement::Nullability::Null;
    } else if (p.peekKeyword("not") && p.peekKeyword("null", 1)) {
        p.keyword("not");
        p.keyword("null");
        *out = ProductStatement::Nullability::NotNull;
    }
    return true;
}

// C TYPE [(n)] after "add", "alter column" or "modify".
bool parseColumnDefinition(Parser& p, ProductStatement* s) {
    return p.identifier(&s->name) && p.identifier(&s->type) && parseLength(p, &s->length);
}

bool parseAlterTable(Parser& p, ProductStatement* s) {
    using Kind = ProductStatement::Kind;
    using Wording = ProductStatement::Wording;
    if (!p.keyword("alter") || !p.keyword("table") || !p.tableName(&s->table)) return false;

    if (p.keyword("add")) {
        s->kind = Kind::AddColumn;
        s->wording = Wording::Add;
        // "column" is the keyword only when a name and a type still follow it.
        if (p.peekKeyword("column") && p.remaining() >= 3) {
            p.keyword("column");
            s->wording = Wording::AddColumn;
        }
        if (!parseColumnDefinition(p, s)) return false;
        // The default must stand before NULL or NOT NULL and be a whole number; the minus sign is
        // a token of its own, so "-1" is put together here.
        if (p.keyword("default")) {
            bool negative = p.punct('-');
            std::string digits;
            if (!p.number(&digits)) return false;
            s->defaultValue = (negative ? "-" : "") + digits;
        }
        return parseNullability(p, &s->nullability) && p.atEnd();
    }
    // Both words are peeked before either is consumed.
    if ((p.peekKeyword("alter") && p.peekKeyword("column", 1)) || p.peekKeyword("modify")) {
        s->wording = p.keyword("modify") ? Wording::Modify : Wording::AlterColumn;
        if (s->wording == Wording::AlterColumn) {
            p.keyword("alter");
            p.keyword("column");
        }
        s->kind = Kind::ChangeColumn;
        return parseColumnDefinition(p, s) && parseNullability(p, &s->nullability) && p.atEnd();
    }
    if (p.keyword("drop")) {
        // The five tokens are: constraint, X, the comma, column, C. The kind is DropColumn, with X
        // kept in `constraint`, so the drop rules can check that X is the column's default.
        if (p.peekKeyword("constraint") && p.remaining() == 5) {
            p.keyword("constraint");
            s->kind = Kind::DropColumn;
            s->wording = Wording::DropConstraintAndColumn;
            return p.identifier(&s->constraint) && p.punct(',') && p.keyword("column") &&
                   p.identifier(&s->name) && p.atEnd();
        }
        if (p.peekKeyword("constraint") && p.remaining() == 2) {
            p.keyword("constraint");
            s->kind = Kind::DropConstraint;
            s->wording = Wording::DropConstraint;
        } else {
            // Provisional for a bare "drop X": interpretStatement changes the kind to
            // DropConstraint for a product that reads it that way.
            s->kind = Kind::DropColumn;
            s->wording = Wording::Drop;
            if (p.peekKeyword("column") && p.remaining() == 2) {
                p.keyword("column");
                s->wording = Wording::DropColumn;
            }
        }
        return p.identifier(&s->name) && p.atEnd();
    }
    return false;
}

bool parseDump(Parser& p, ProductStatement* s) {
    s->kind = ProductStatement::Kind::DumpTransaction;
    s->wording = ProductStatement::Wording::DumpTransaction;
    return p.keyword("dump") && p.keyword("transaction") && p.identifier(&s->name) &&
           p.keyword("with") && p.keyword("truncate_only") && p.atEnd();
}

}  // namespace

// A negative length means none was written: "varchar" with -1 stays "varchar", with 32 it becomes
// "varchar(32)".
std::string ProductStatement::typeSql() const {
    return length < 0 ? type : type + "(" + std::to_string(length) + ")";
}

std::optional<ProductStatement> recogniseProductStatement(const std::string& sql) {
    std::vector<Token> tokens;
    if (!tokenize(sql, &tokens) || tokens.empty()) return std::nullopt;
    ProductStatement statement;
    Parser parser(std::move(tokens));
    // Peeks because parseDump reads "dump" itself. Whatever a failed parse has already filled in
    // is discarded below.
    bool ok = parser.peekKeyword("dump") ? parseDump(parser, &statement)
                                         : parseAlterTable(parser, &statement);
    if (!ok) return std::nullopt;
    return statement;
}

}  // namespace kORTfmdb
