/*
 * Sorts the text of one SQL statement into a kind and, for "alter table" and "dump", reads its
 * names, type, length and options. The text is cut into tokens and a cursor walks them for those
 * two forms; other statements are classed by their first word or two alone. A read counts only
 * when it uses up every token, so a known form with something extra behind it is Unrecognised,
 * along with the place where reading stopped. No product is consulted here: the kind and wording
 * are recorded, and interpretStatement later accepts or refuses them.
 */
#include "fmdb/product/ProductStatement.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "fmdb/base/StatementWords.h"

namespace kORTfmdb {

namespace {

// A String token keeps its quotes, including doubled ones, and a Punct token is exactly one
// character long.
struct Token {
    enum class Type { Word, Number, Punct, String } type;
    std::string text;
    size_t at;  // where it begins in the statement
};

bool isWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// '$' and '#' may continue a word but not begin one: "a#b" is a single token, while "#b" makes
// tokenize fail.
bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

// Splits into words, numbers, string literals ('...', '' for a quote) and the punctuation
// ( ) . , - ; false for any other character (double quotes, comments' slashes, operators ...),
// which no recognised shape contains.
bool tokenize(const std::string& sql, std::vector<Token>* tokens) {
    size_t i = 0;
    while (i < sql.size()) {
        char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (isWordStart(c)) {
            size_t start = i;
            while (i < sql.size() && isWordChar(sql[i])) ++i;
            tokens->push_back({Token::Type::Word, sql.substr(start, i - start), start});
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t start = i;
            while (i < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i]))) ++i;
            if (i < sql.size() && isWordChar(sql[i])) return false;  // "12abc"
            // A number is digits only, so "1.5" becomes the three tokens 1, '.' and 5, and a
            // "default 1.5" is later refused at the '.'.
            tokens->push_back({Token::Type::Number, sql.substr(start, i - start), start});
        } else if (c == '\'') {
            const size_t start = i++;
            // A quote ends the literal unless another follows it directly. In 'a''b' the two
            // middle quotes are passed as a pair and the last one ends the token, which is six
            // characters long.
            for (;;) {
                if (i == sql.size()) return false;  // not closed
                if (sql[i++] != '\'') continue;
                if (i < sql.size() && sql[i] == '\'') {
                    ++i;
                    continue;
                }
                break;
            }
            tokens->push_back({Token::Type::String, sql.substr(start, i - start), start});
        } else if (c == '(' || c == ')' || c == '.' || c == ',' || c == '-' || c == ';') {
            tokens->push_back({Token::Type::Punct, std::string(1, c), i});
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

// Only `a` is folded to lower case, so `b` must be given in lower case. Both must end together, or
// "col" would match "column".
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

    // A keyword that does not match leaves the cursor where it is, so the caller can try another
    // form and current() still points at the word that did not fit.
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
    // Reserved words are not looked up here, because they differ by product; interpretStatement
    // does that through checkNameForProduct.
    bool identifier(std::string* out) {
        if (atEnd() || m_tokens[m_pos].type != Token::Type::Word) return false;
        if (!isPlainIdentifier(m_tokens[m_pos].text)) return false;
        *out = m_tokens[m_pos++].text;
        return true;
    }
    // Takes one or two parts and joins them without the spaces a writer may have put around the
    // dot. A third part stays unread, so "a.b.c" stops the caller at the second '.'. Unlike the
    // single reads, a failure here may leave the cursor past the tokens already taken.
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
    // Counts the token under the cursor too: after "drop" in "drop column C" the result is 2.
    // parseAlterTable relies on these counts to tell a keyword from a name spelled the same.
    size_t remaining() const { return m_tokens.size() - m_pos; }
    // The token where reading stopped; null at the end.
    const Token* current() const { return atEnd() ? nullptr : &m_tokens[m_pos]; }

  private:
    std::vector<Token> m_tokens;
    // Stays between 0 and m_tokens.size(): it moves only past a token that a read has just
    // matched.
    size_t m_pos = 0;
};

// Without a '(' this succeeds and leaves *length as the caller had it. Only one plain number is
// taken, so "(max)" stops at the word and "(10,2)" at the comma.
bool parseLength(Parser& p, long* length) {
    if (!p.punct('(')) return true;  // no length written
    std::string digits;
    if (!p.number(&digits) || !p.punct(')')) return false;
    errno = 0;
    long value = std::strtol(digits.c_str(), nullptr, 10);
    // strtol reports overflow only through errno, hence the reset before the call. The second test
    // holds the limit at 2147483647 on platforms where long has 64 bits as well.
    if (errno == ERANGE || value > 0x7fffffffL) return false;
    *length = value;
    return true;
}

// Succeeds whether or not a nullability is written, so it fits into an && chain. "not" is taken
// only together with "null"; a lone "not" stays unread and the caller's atEnd() then fails on it.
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
    // The type is a single word: in "C double precision" the second word is left over and ends the
    // reading.
    return p.identifier(&s->name) && p.identifier(&s->type) && parseLength(p, &s->length);
}

// columnRead: set once the column's name and type are read (the rest may still fail).
bool parseAlterTable(Parser& p, ProductStatement* s, bool* columnRead) {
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
        *columnRead = true;
        // The default must come before the nullability and be an integer with an optional minus:
        // "not null default 0" stops at "default", and a quoted default stops at the literal.
        if (p.keyword("default")) {
            bool negative = p.punct('-');
            std::string digits;
            if (!p.number(&digits)) return false;
            s->defaultValue = (negative ? "-" : "") + digits;
        }
        return parseNullability(p, &s->nullability) && p.atEnd();
    }
    if ((p.peekKeyword("alter") && p.peekKeyword("column", 1)) || p.peekKeyword("modify")) {
        // When "modify" is absent keyword() consumes nothing, so "alter" and "column" are still
        // there to be read below.
        s->wording = p.keyword("modify") ? Wording::Modify : Wording::AlterColumn;
        if (s->wording == Wording::AlterColumn) {
            p.keyword("alter");
            p.keyword("column");
        }
        s->kind = Kind::ChangeColumn;
        if (!parseColumnDefinition(p, s)) return false;
        *columnRead = true;
        return parseNullability(p, &s->nullability) && p.atEnd();
    }
    if (p.keyword("drop")) {
        // Five tokens are exactly "constraint X , column C". The kind is DropColumn because the
        // column goes too; the constraint's name travels in its own field, and checkSqlServerDrop
        // compares it with the column's default.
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
            // For a bare "drop X" this kind is provisional: interpretStatement sets it again from
            // the product's bareDrop.
            s->kind = Kind::DropColumn;
            s->wording = Wording::Drop;
            // With "column" as the last token there is no name after it, so it is read as the name
            // X of a bare drop.
            if (p.peekKeyword("column") && p.remaining() == 2) {
                p.keyword("column");
                s->wording = Wording::DropColumn;
            }
        }
        return p.identifier(&s->name) && p.atEnd();
    }
    return false;
}

// The first call must come first, as it sets `end` to where the second word is looked for. White
// space must follow the first word directly.
bool startsWithWords(const std::string& sql, const char* first, const char* second) {
    size_t end = 0;
    if (leadingWord(sql, &end) != first) return false;
    return end < sql.size() && std::isspace(static_cast<unsigned char>(sql[end])) &&
           leadingWord(sql.substr(end)) == second;
}

// The statements every product shares and runs as written, by their first word (and, for
// create and drop, whether a table follows).
RecognisedStatement::Kind plainKind(const std::string& sql, const std::string& word) {
    using Kind = RecognisedStatement::Kind;
    if (word == "select" || word == "with" || word == "values") return Kind::Query;
    if (word == "insert" || word == "update" || word == "delete") return Kind::DataChange;
    if (word == "create") {
        return startsWithWords(sql, "create", "table") ? Kind::CreateTable : Kind::CreateOther;
    }
    if (word == "drop") {
        return startsWithWords(sql, "drop", "table") ? Kind::DropTable : Kind::DropOther;
    }
    if (word == "begin" || word == "commit" || word == "end" || word == "rollback" ||
        word == "savepoint" || word == "release") {
        return Kind::Transaction;
    }
    // An empty first word ends here too, and refuseUnrecognisedStatement words that case
    // separately.
    return Kind::Unrecognised;
}

// Where reading stopped, as a refusal may show it: a word, a number or a mark as written, never
// a literal's text (a statement may carry a value that is nobody's business).
std::string describeToken(const Token* token) {
    if (token == nullptr) return "the end of the statement";
    if (token->type == Token::Type::String) return "a string literal";
    return "'" + token->text + "'";
}

bool parseDump(Parser& p, ProductStatement* s) {
    s->kind = ProductStatement::Kind::DumpTransaction;
    s->wording = ProductStatement::Wording::DumpTransaction;
    return p.keyword("dump") && p.keyword("transaction") && p.identifier(&s->name) &&
           p.keyword("with") && p.keyword("truncate_only") && p.atEnd();
}

}  // namespace

// "varchar" with length 32 gives "varchar(32)"; a negative length means none was written and gives
// "varchar".
std::string ProductStatement::typeSql() const {
    return length < 0 ? type : type + "(" + std::to_string(length) + ")";
}

RecognisedStatement recogniseStatement(const std::string& sql) {
    using Kind = RecognisedStatement::Kind;
    RecognisedStatement r;
    std::vector<Token> tokens;
    // A failure does not matter yet: a select containing '*' or '=' cannot be tokenized but is
    // still classed by its first word.
    const bool tokenized = tokenize(sql, &tokens);
    // One ';' may end the statement.
    if (tokenized && !tokens.empty() && tokens.back().type == Token::Type::Punct &&
        tokens.back().text == ";") {
        // This has to happen before parsing, since a trailing ';' would upset both atEnd() and the
        // exact counts of remaining(). A second ';' is kept and stops the reading.
        tokens.pop_back();
    }
    r.leadingWord = leadingWord(sql);
    const bool alterTable = startsWithWords(sql, "alter", "table");
    if (alterTable || r.leadingWord == "dump") {
        r.kind = Kind::Unrecognised;
        if (!tokenized) {
            r.stoppedAt = "a character no product statement has";
            return r;
        }
        ProductStatement statement;
        bool columnRead = false;
        Parser parser(std::move(tokens));
        const bool ok = alterTable ? parseAlterTable(parser, &statement, &columnRead)
                                   : parseDump(parser, &statement);
        if (ok) {
            r.kind = Kind::Product;
            r.product = std::move(statement);
        } else {
            // A column read before the failure is still handed over. "alter table T add C
            // varchar(10) default 'x'" stays Unrecognised, stopped at a string literal, yet
            // carries C, varchar and 10. Callers must therefore judge by kind and not by what
            // product holds.
            if (columnRead) r.product = std::move(statement);
            r.stoppedAt = describeToken(parser.current());
        }
        return r;
    }
    r.kind = plainKind(sql, r.leadingWord);
    return r;
}

std::optional<ProductStatement> recogniseProductStatement(const std::string& sql) {
    RecognisedStatement r = recogniseStatement(sql);
    if (r.kind != RecognisedStatement::Kind::Product) return std::nullopt;
    return std::move(r.product);
}

}  // namespace kORTfmdb
