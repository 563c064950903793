// SqliteCreateTableText: a table's stored CREATE TABLE statement, read back so that a table rebuild
// can change one column and keep everything else a DBA may have declared (CHECK and FOREIGN
// KEY constraints, keys, collations, defaults, table options) word for word. Only the edited
// column's definition is rewritten; every other column and table constraint is copied as
// stored.
//
// parse() understands SQLite's CREATE TABLE syntax with comments, quoted names ("x", [x], `x`)
// and strings; it fails (nullopt) on anything else, and a rebuild is then refused rather than
// risk losing a declaration.
//
// Results: parse() nullopt, the edits false for an unknown column; nothing throws but
// std::bad_alloc.
#ifndef KORT_PLATFORM_FMDB_CREATETABLETEXT_H
#define KORT_PLATFORM_FMDB_CREATETABLETEXT_H

#include <optional>
#include <string>
#include <vector>

namespace kORTfmdb {

class SqliteCreateTableText {
  public:
    // A CHECK constraint (of the table or of a column) and the table columns it names.
    struct Check {
        std::string name;  // the CONSTRAINT name, or "CHECK (...)" as written
        std::vector<std::string> columns;
    };

    static std::optional<SqliteCreateTableText> parse(const std::string& sql);

    // The statement again, creating the table under `quotedName`.
    std::string sqlFor(const std::string& quotedName) const;

    // Edits of one column (matched without regard to case); false when there is no such
    // column.
    bool setType(const std::string& column, const std::string& type);
    bool setNotNull(const std::string& column, bool notNull);
    bool setDefault(const std::string& column, const std::string& defaultSql);  // "": none
    // Appends a column definition after the last column, before the table constraints.
    void appendColumn(const std::string& definitionSql);

    std::vector<Check> checks() const;

  private:
    struct Token {
        enum class Type { Word, Quoted, String, Number, Punct } type;
        std::string text;
        size_t begin;  // offset in the item's text
        size_t end;
    };
    struct Item {
        std::string text;  // as stored, or as rewritten by an edit
        std::vector<Token> tokens;
        bool isColumn = false;
        std::string columnName;  // unquoted
    };

    static bool tokenize(const std::string& text, std::vector<Token>* tokens);
    static Item makeItem(const std::string& text);
    Item* findColumn(const std::string& column);
    // The token range [begin, end) of each column constraint clause of a column item.
    static std::vector<std::pair<size_t, size_t>> clauses(const Item& item, size_t* typeEnd);
    static std::string clauseKeyword(const Item& item, std::pair<size_t, size_t> clause);
    static void removeClauses(Item* item, const std::vector<std::string>& keywords);

    std::string m_head;  // "CREATE TABLE name", replaced by sqlFor
    std::vector<Item> m_items;
    std::string m_tail;  // after the closing parenthesis: table options
};

}  // namespace kORTfmdb

#endif
