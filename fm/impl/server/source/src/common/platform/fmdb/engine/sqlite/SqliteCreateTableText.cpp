/*
 * Cuts a CREATE TABLE statement into the text before its parenthesis, one item per column or table
 * constraint, and the text after it, then puts it together again under another name. Tokens carry
 * offsets into their item's text, so an edit splices that text and leaves the bytes around the
 * change, comments included, as they were. Each edit finds its column, works out the clause ranges
 * from the current tokens and replaces the item through makeItem, which tokenizes again: offsets
 * and ranges taken before an edit are void after it. The CHECK listing reads the same items and
 * changes nothing.
 */
#include "fmdb/engine/sqlite/SqliteCreateTableText.h"
#include "utils/KortText.h"

#include <cctype>

namespace kORTfmdb {

namespace {

std::string upper(const std::string& text) { return kORTtext::upperAscii(text); }

// Equal without regard to ASCII case; `upperWord` is upper case already. No copy is made:
// every column of a wide table is compared often.
bool isWord(const std::string& text, const char* upperWord) {
    size_t i = 0;
    for (; i < text.size() && upperWord[i] != '\0'; ++i) {
        if (kORTtext::asciiUpper(text[i]) != upperWord[i]) return false;
    }
    // Both must end together, or a prefix would match: "CHECKS" against "CHECK" stops at i = 5
    // with one letter of the text left, and is refused.
    return i == text.size() && upperWord[i] == '\0';
}

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (kORTtext::asciiUpper(a[i]) != kORTtext::asciiUpper(b[i])) return false;
    }
    return true;
}

// Bytes from 0x80 up count as word characters, so a name with UTF-8 letters stays one token. The
// parameter may be a negative char, hence the unsigned copy for that test.
bool isWordChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || u >= 0x80;
}

// The name a quoted or plain identifier token stands for.
std::string unquote(const std::string& text) {
    if (text.size() < 2) return text;
    const char open = text.front();
    const char close = open == '[' ? ']' : open;
    if (open != '"' && open != '`' && open != '[') return text;
    std::string out;
    // A doubled closing quote stands for one: "a""b" gives a"b, because the second quote of the
    // pair is skipped after the first is copied. Square brackets have no such escape, so their
    // content is copied as it stands.
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        out += text[i];
        if (text[i] == close && open != '[' && i + 2 < text.size() && text[i + 1] == close) ++i;
    }
    return out;
}

void trim(std::string* text) {
    size_t b = 0;
    while (b < text->size() && std::isspace(static_cast<unsigned char>((*text)[b]))) ++b;
    size_t e = text->size();
    while (e > b && std::isspace(static_cast<unsigned char>((*text)[e - 1]))) --e;
    *text = text->substr(b, e - b);
}

// An unquoted first word from this list makes an item a table constraint. A column with such a
// name is still told apart, because it has to be quoted and then is no Word token.
const char* const kTableConstraintWords[] = {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"};

}  // namespace

// Appends the tokens of `s`, leaving out blanks and comments, whose text can still be reached
// through the offsets. Returns false for a block comment, string or quoted name that is never
// closed; the tokens found until then stay in the vector.
bool SqliteCreateTableText::tokenize(const std::string& s, std::vector<Token>* tokens) {
    tokens->reserve(tokens->size() + s.size() / 8 + 4);  // a token and its blank: ~8 bytes
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        const size_t start = i;
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            while (i < s.size() && s[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const size_t close = s.find("*/", i + 2);
            if (close == std::string::npos) return false;
            i = close + 2;
            continue;
        }
        Token::Type type;
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            ++i;
            for (;;) {
                if (i >= s.size()) return false;
                if (s[i] == close) {
                    // Two closing quotes in a row are an escaped quote and do not end the token:
                    // 'it''s' is one String. Ending at the first would let a comma or parenthesis
                    // later in the string be taken for structure.
                    if (close != ']' && i + 1 < s.size() && s[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            type = c == '\'' ? Token::Type::String : Token::Type::Quoted;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            while (i < s.size() && (isWordChar(s[i]) || s[i] == '.')) ++i;
            type = Token::Type::Number;
        } else if (isWordChar(c)) {
            while (i < s.size() && isWordChar(s[i])) ++i;
            type = Token::Type::Word;
        } else {
            ++i;
            // One character per token, so that parse() and clauses() can count parentheses and
            // commas singly, even in "))".
            type = Token::Type::Punct;
        }
        tokens->push_back({type, s.substr(start, i - start), start, i});
    }
    return true;
}

// Tokenizes the item's own text, so that token offsets count from the start of the item and not of
// the statement. An item without tokens comes back with isColumn false, which parse() turns into a
// refusal.
SqliteCreateTableText::Item SqliteCreateTableText::makeItem(const std::string& text) {
    Item item;
    item.text = text;
    tokenize(text, &item.tokens);  // the text was tokenized as part of the whole statement
    if (item.tokens.empty()) return item;
    const Token& first = item.tokens[0];
    if (first.type == Token::Type::Word) {
        for (const char* word : kTableConstraintWords) {
            if (isWord(first.text, word)) return item;
        }
    }
    if (first.type == Token::Type::Word || first.type == Token::Type::Quoted) {
        item.isColumn = true;
        item.columnName = unquote(first.text);
    }
    return item;
}

std::optional<SqliteCreateTableText> SqliteCreateTableText::parse(const std::string& sql) {
    std::vector<Token> tokens;
    if (!tokenize(sql, &tokens)) return std::nullopt;
    size_t i = 0;
    // Steps over the word only when it matches; a failed try leaves `i` in place, so alternatives
    // and optional words can be tried one after the other.
    auto word = [&](const char* w) {
        if (i < tokens.size() && tokens[i].type == Token::Type::Word && isWord(tokens[i].text, w)) {
            ++i;
            return true;
        }
        return false;
    };
    auto name = [&]() {
        if (i < tokens.size() &&
            (tokens[i].type == Token::Type::Word || tokens[i].type == Token::Type::Quoted)) {
            ++i;
            return true;
        }
        return false;
    };
    if (!word("CREATE")) return std::nullopt;
    // Both spellings are optional, so the result of the second try does not matter.
    if (!word("TEMP")) word("TEMPORARY");
    if (!word("TABLE")) return std::nullopt;
    if (word("IF") && !(word("NOT") && word("EXISTS"))) return std::nullopt;
    if (!name()) return std::nullopt;
    // A name may be qualified by its schema, as in main.t; the dot must then be followed by a
    // second name.
    if (i < tokens.size() && tokens[i].text == "." && tokens[i].type == Token::Type::Punct) {
        ++i;
        if (!name()) return std::nullopt;
    }
    // CREATE TABLE ... AS SELECT ends here too: it has no column list to edit.
    if (i >= tokens.size() || tokens[i].text != "(") return std::nullopt;

    SqliteCreateTableText table;
    table.m_head = sql.substr(0, tokens[i].begin);
    // Each item's text, tokenized once it is trimmed (below).
    const auto raw = [](std::string text) {
        Item item;
        item.text = std::move(text);
        return item;
    };
    // The loop starts on the opening parenthesis itself, which brings depth to 1. In "(a
    // DECIMAL(10,2), b)" the comma between 10 and 2 is met at depth 2 and passed over, the next
    // one at depth 1 ends the first item, and the last parenthesis brings depth to 0 and ends the
    // list.
    int depth = 0;
    size_t itemStart = tokens[i].end;
    for (; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        // Parentheses and commas inside strings and quoted names belong to String and Quoted
        // tokens and so never count.
        if (t.type != Token::Type::Punct) continue;
        if (t.text == "(") {
            ++depth;
        } else if (t.text == ")") {
            if (--depth == 0) {
                table.m_items.push_back(raw(sql.substr(itemStart, t.begin - itemStart)));
                table.m_tail = sql.substr(t.end);
                break;
            }
        } else if (t.text == "," && depth == 1) {
            table.m_items.push_back(raw(sql.substr(itemStart, t.begin - itemStart)));
            itemStart = t.end;
        }
    }
    // The list was never closed: the loop ran out of tokens before depth came back to 0.
    if (i >= tokens.size()) return std::nullopt;
    for (Item& item : table.m_items) {
        trim(&item.text);
        item = makeItem(item.text);
        // Nothing between two commas, or only a comment, is no definition, so the whole statement
        // is refused.
        if (item.tokens.empty()) return std::nullopt;
    }
    return table;
}

// `quotedName` goes in as it is, so the caller quotes it. The tail is added without a blank, since
// it begins right after the old closing parenthesis and brings its own.
std::string SqliteCreateTableText::sqlFor(const std::string& quotedName) const {
    std::string sql = "CREATE TABLE " + quotedName + " (";
    for (size_t i = 0; i < m_items.size(); ++i) sql += (i == 0 ? "" : ", ") + m_items[i].text;
    return sql + ")" + m_tail;
}

// The pointer leads into m_items and is good only until an item is inserted. Null when no column
// has that name; table constraints are passed over.
SqliteCreateTableText::Item* SqliteCreateTableText::findColumn(const std::string& column) {
    for (Item& item : m_items) {
        if (item.isColumn && sameName(item.columnName, column)) return &item;
    }
    return nullptr;
}

// Splits a column item at the words that begin a constraint; each clause runs to the start of the
// next or to the end of the item. For "a INTEGER NOT NULL DEFAULT (0)" the clauses begin at tokens
// 2 and 4, which gives [2, 4) and [4, 8), and *typeEnd is 2: the tokens from 1 up to it are the
// type. Without clauses *typeEnd is the number of tokens.
std::vector<std::pair<size_t, size_t>> SqliteCreateTableText::clauses(const Item& item,
                                                                      size_t* typeEnd) {
    const std::vector<Token>& t = item.tokens;
    auto keywordAt = [&](size_t k) {
        // A quoted word gives an empty string, so a quoted name is never taken for a keyword.
        return t[k].type == Token::Type::Word ? upper(t[k].text) : std::string();
    };
    // A column constraint begins with one of these words at the top level; NULL, DEFAULT and
    // AS only where they are not part of a clause (SET NULL, SET DEFAULT, ALWAYS AS).
    auto startsClause = [&](size_t k) {
        const std::string w = keywordAt(k);
        const std::string before = k > 0 ? keywordAt(k - 1) : std::string();
        if (w == "CONSTRAINT" || w == "PRIMARY" || w == "UNIQUE" || w == "CHECK" ||
            w == "COLLATE" || w == "REFERENCES" || w == "GENERATED")
            return true;
        // NOT alone begins nothing: NOT DEFERRABLE belongs to the REFERENCES clause before it.
        if (w == "NOT") return k + 1 < t.size() && keywordAt(k + 1) == "NULL";
        // In NOT NULL and DEFAULT NULL the word is the second half of a clause already begun; a
        // start here would cut that clause in two.
        if (w == "NULL") return before != "NOT" && before != "SET" && before != "DEFAULT";
        if (w == "DEFAULT") return before != "SET";
        if (w == "AS") return before != "ALWAYS";
        return false;
    };
    std::vector<size_t> starts;
    int depth = 0;
    // Token 0 is the column's name and is left out, whatever word it is.
    for (size_t k = 1; k < t.size(); ++k) {
        if (t[k].type == Token::Type::Punct && t[k].text == "(") ++depth;
        if (t[k].type == Token::Type::Punct && t[k].text == ")") --depth;
        if (depth != 0 || !startsClause(k)) continue;
        // "CONSTRAINT name" belongs to the clause after it.
        if (!starts.empty() && keywordAt(starts.back()) == "CONSTRAINT" && k <= starts.back() + 2)
            continue;
        starts.push_back(k);
    }
    *typeEnd = starts.empty() ? t.size() : starts.front();
    std::vector<std::pair<size_t, size_t>> ranges;
    for (size_t s = 0; s < starts.size(); ++s) {
        ranges.emplace_back(starts[s], s + 1 < starts.size() ? starts[s + 1] : t.size());
    }
    return ranges;
}

std::string SqliteCreateTableText::clauseKeyword(const Item& item,
                                                 std::pair<size_t, size_t> clause) {
    size_t k = clause.first;
    // Skips CONSTRAINT and the name, so that "CONSTRAINT c NOT NULL" is known by what it
    // constrains. A clause with nothing after the name gives an empty keyword, which matches no
    // removal.
    if (upper(item.tokens[k].text) == "CONSTRAINT") k += 2;
    if (k >= clause.second) return "";
    const std::string w = upper(item.tokens[k].text);
    return w == "NOT" ? "NOT NULL" : w;
}

// Copies the text between the removed clauses and drops the rest. A clause goes as a whole, with
// its CONSTRAINT name and whatever follows up to the next clause, such as ON CONFLICT. Removing
// NOT NULL from "a INTEGER NOT NULL DEFAULT (0)" keeps "a INTEGER", sets `kept` to 18 and adds "
// DEFAULT (0)". The item is replaced only at the end, because the ranges and offsets refer to its
// old text.
void SqliteCreateTableText::removeClauses(Item* item, const std::vector<std::string>& keywords) {
    size_t typeEnd = 0;
    std::string text;
    size_t kept = 0;
    for (const auto& clause : clauses(*item, &typeEnd)) {
        const std::string keyword = clauseKeyword(*item, clause);
        bool remove = false;
        for (const std::string& k : keywords) remove = remove || k == keyword;
        if (!remove) continue;
        const size_t from = item->tokens[clause.first].begin;
        const size_t to = item->tokens[clause.second - 1].end;
        text += item->text.substr(kept, from - kept);
        // The blank before a removed clause goes with it.
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.pop_back();
        kept = to;
    }
    text += item->text.substr(kept);
    trim(&text);
    *item = makeItem(text);
}

bool SqliteCreateTableText::setType(const std::string& column, const std::string& type) {
    Item* item = findColumn(column);
    if (item == nullptr) return false;
    size_t typeEnd = 0;
    clauses(*item, &typeEnd);
    const size_t nameEnd = item->tokens[0].end;
    // A typeEnd of 1 means the column has no type: the new one is then inserted right after the
    // name. Otherwise everything from the name to the last type token is replaced, so "p
    // DECIMAL(10,2) NOT NULL" set to TEXT becomes "p TEXT NOT NULL".
    const size_t typeTo = typeEnd > 1 ? item->tokens[typeEnd - 1].end : nameEnd;
    *item = makeItem(item->text.substr(0, nameEnd) + " " + type + item->text.substr(typeTo));
    return true;
}

bool SqliteCreateTableText::setNotNull(const std::string& column, bool notNull) {
    Item* item = findColumn(column);
    if (item == nullptr) return false;
    // An explicit NULL goes as well, or the column could end up declared both NULL and NOT NULL.
    removeClauses(item, {"NOT NULL", "NULL"});
    if (notNull) *item = makeItem(item->text + " NOT NULL");
    return true;
}

bool SqliteCreateTableText::setDefault(const std::string& column, const std::string& defaultSql) {
    Item* item = findColumn(column);
    if (item == nullptr) return false;
    removeClauses(item, {"DEFAULT"});
    // SQLite takes an expression as a default only in parentheses, and a plain literal may stand
    // in them too, so they are put around either.
    if (!defaultSql.empty()) *item = makeItem(item->text + " DEFAULT (" + defaultSql + ")");
    return true;
}

void SqliteCreateTableText::appendColumn(const std::string& definitionSql) {
    // The place after the last column, 0 when there is none: SQLite does not allow a column after
    // a table constraint. With the items a, b, PRIMARY KEY (a) the new column goes in at 2.
    size_t at = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].isColumn) at = i + 1;
    }
    m_items.insert(m_items.begin() + static_cast<long>(at), makeItem(definitionSql));
}

std::vector<SqliteCreateTableText::Check> SqliteCreateTableText::checks() const {
    // All column names are gathered first, since a CHECK may name a column defined after it.
    std::vector<std::string> names;
    for (const Item& item : m_items) {
        if (item.isColumn) names.push_back(item.columnName);
    }
    auto check = [&](const Item& item, size_t from, size_t to) {
        Check c;
        if (upper(item.tokens[from].text) == "CONSTRAINT" && from + 1 < to) {
            c.name = unquote(item.tokens[from + 1].text);
            from += 2;  // the constraint's own name is no column
        } else {
            c.name = item.text.substr(item.tokens[from].begin,
                                      item.tokens[to - 1].end - item.tokens[from].begin);
        }
        for (size_t k = from; k < to; ++k) {
            const Token& t = item.tokens[k];
            // String tokens are left out, so the value 'status' in an expression does not count as
            // the column status.
            if (t.type != Token::Type::Word && t.type != Token::Type::Quoted) continue;
            for (const std::string& n : names) {
                if (sameName(unquote(t.text), n)) {
                    bool known = false;
                    for (const std::string& have : c.columns) known = known || have == n;
                    // Added as the column's definition spells it, once, in the order of first
                    // mention.
                    if (!known) c.columns.push_back(n);
                }
            }
        }
        return c;
    };
    std::vector<Check> found;
    for (const Item& item : m_items) {
        if (item.isColumn) {
            size_t typeEnd = 0;
            for (const auto& clause : clauses(item, &typeEnd)) {
                if (clauseKeyword(item, clause) == "CHECK")
                    found.push_back(check(item, clause.first, clause.second));
            }
        } else if (!item.tokens.empty()) {
            const std::string first = upper(item.tokens[0].text);
            // More than two tokens are required so that tokens[2], the word after the constraint's
            // name, can be read.
            const bool named = first == "CONSTRAINT" && item.tokens.size() > 2;
            if (first == "CHECK" || (named && upper(item.tokens[2].text) == "CHECK"))
                found.push_back(check(item, 0, item.tokens.size()));
        }
    }
    return found;
}

}  // namespace kORTfmdb
