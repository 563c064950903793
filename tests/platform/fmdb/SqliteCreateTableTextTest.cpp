// Reading back a stored CREATE TABLE statement: an edit rewrites only its column's
// definition and leaves every other declaration as written.
#include <gtest/gtest.h>

#include <functional>

#include "fmdb/engine/sqlite/SqliteCreateTableText.h"

using kORTfmdb::SqliteCreateTableText;

namespace {

// Parses a stored CREATE TABLE statement, edits single columns and writes the statement out again
// under a given name. The sample mixes quoted and bracketed names, a named NOT NULL, a line
// comment, NULL inside other clauses and table constraints, so that an edit has many chances to
// touch the wrong words. Each test starts from a fresh parse, since edits change the object in
// place. Edits report success as a bool, and text that cannot be parsed gives an empty optional.
const char* const kTable =
    "CREATE TABLE t (\n"
    "  id integer PRIMARY KEY,\n"
    "  \"S\" varchar(8) CONSTRAINT s_nn NOT NULL DEFAULT 'x' CHECK (length(S) <= 8),\n"
    "  p int REFERENCES parent(id) ON DELETE SET NULL, -- the parent\n"
    "  [q r] nvarchar(4) NULL COLLATE NOCASE,\n"
    "  n int DEFAULT NULL,\n"
    "  CONSTRAINT ck_pair CHECK (p IS NULL OR n >= 0),\n"
    "  FOREIGN KEY (n) REFERENCES other(id)\n"
    ") WITHOUT ROWID";

SqliteCreateTableText parsed(const char* sql = kTable) {
    std::optional<SqliteCreateTableText> text = SqliteCreateTableText::parse(sql);
    EXPECT_TRUE(text.has_value()) << sql;
    // The fallback is parsed on every call, even when sql was readable, so it must itself be a
    // valid statement. It lets the caller go on with a usable object after the expectation has
    // failed.
    return text.value_or(*SqliteCreateTableText::parse("CREATE TABLE x (a)"));
}

TEST(SqliteCreateTableTextTest, UneditedTextComesBackUnderTheNewName) {
    // Line breaks between definitions are folded to a comma and a space, but the one after "-- the
    // parent" must stay: without it the comment would swallow the rest of the statement. The new
    // name is inserted as given, so the caller does the quoting.
    EXPECT_EQ(
        "CREATE TABLE \"new\" (id integer PRIMARY KEY, \"S\" varchar(8) CONSTRAINT s_nn NOT NULL "
        "DEFAULT 'x' CHECK (length(S) <= 8), p int REFERENCES parent(id) ON DELETE SET NULL, -- "
        "the parent\n  [q r] nvarchar(4) NULL COLLATE NOCASE, n int DEFAULT NULL, CONSTRAINT "
        "ck_pair CHECK (p IS NULL OR n >= 0), FOREIGN KEY (n) REFERENCES other(id)) WITHOUT "
        "ROWID",
        parsed().sqlFor("\"new\""));
}

TEST(SqliteCreateTableTextTest, EditsRewriteOnlyTheirColumnsClauses) {
    // Columns are found without regard to case or quoting: "s" reaches "S" and "Q R" reaches [q
    // r]. Removing NOT NULL takes its constraint name s_nn along, and adding it first removes an
    // explicit NULL and then appends at the end of the definition.
    const struct {
        const char* what;
        std::function<bool(SqliteCreateTableText&)> edit;
        const char* column;  // the definition expected afterwards
    } cases[] = {
        {"type", [](SqliteCreateTableText& t) { return t.setType("s", "varchar(16)"); },
         "\"S\" varchar(16) CONSTRAINT s_nn NOT NULL DEFAULT 'x' CHECK (length(S) <= 8)"},
        {"nullable", [](SqliteCreateTableText& t) { return t.setNotNull("S", false); },
         "\"S\" varchar(8) DEFAULT 'x' CHECK (length(S) <= 8)"},
        {"no default", [](SqliteCreateTableText& t) { return t.setDefault("S", ""); },
         "\"S\" varchar(8) CONSTRAINT s_nn NOT NULL CHECK (length(S) <= 8)"},
        // SET NULL belongs to the REFERENCES clause, not to the column's nullability.
        {"not null", [](SqliteCreateTableText& t) { return t.setNotNull("p", true); },
         "p int REFERENCES parent(id) ON DELETE SET NULL NOT NULL"},
        {"quoted name", [](SqliteCreateTableText& t) { return t.setNotNull("Q R", true); },
         "[q r] nvarchar(4) COLLATE NOCASE NOT NULL"},
        // DEFAULT NULL is a default, not a nullability clause.
        {"default",
         [](SqliteCreateTableText& t) {
             // Column n has no nullability clause, yet asking for nullable still succeeds and
             // leaves DEFAULT NULL alone. The second call then replaces that default, and the new
             // value is written in parentheses.
             return t.setNotNull("n", false) && t.setDefault("n", "5");
         },
         "n int DEFAULT (5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SqliteCreateTableText text = parsed();
        ASSERT_TRUE(c.edit(text));
        const std::string sql = text.sqlFor("t");
        EXPECT_NE(std::string::npos, sql.find(c.column)) << sql;
        // The table constraints are untouched.
        EXPECT_NE(std::string::npos,
                  sql.find("CONSTRAINT ck_pair CHECK (p IS NULL OR n >= 0), FOREIGN KEY (n) "
                           "REFERENCES other(id)) WITHOUT ROWID"))
            << sql;
    }
    SqliteCreateTableText text = parsed();
    EXPECT_FALSE(text.setType("nope", "int"));
    text.appendColumn("\"z\" int NOT NULL");
    // The new column has to land after n and before ck_pair, because SQLite's grammar puts all
    // column definitions ahead of the table constraints.
    EXPECT_NE(std::string::npos,
              text.sqlFor("t").find("n int DEFAULT NULL, \"z\" int NOT NULL, CONSTRAINT ck_pair"));
}

TEST(SqliteCreateTableTextTest, ChecksNameTheColumnsTheyUse) {
    const std::vector<SqliteCreateTableText::Check> checks = parsed().checks();
    ASSERT_EQ(2u, checks.size());
    // A CHECK without a constraint name is reported under its own text. The columns exclude
    // function names such as length, and keep the order of use, as p and n below show.
    EXPECT_EQ("CHECK (length(S) <= 8)", checks[0].name);
    EXPECT_EQ((std::vector<std::string>{"S"}), checks[0].columns);
    EXPECT_EQ("ck_pair", checks[1].name);
    EXPECT_EQ((std::vector<std::string>{"p", "n"}), checks[1].columns);
}

TEST(SqliteCreateTableTextTest, WhatCannotBeReadBackIsRefused) {
    // Besides other kinds of statement, this covers text that ends inside a parenthesis, a string
    // or a block comment, an empty column list, and IF without NOT EXISTS.
    for (const char* sql : {"", "CREATE VIEW v AS SELECT 1", "CREATE TABLE t AS SELECT 1",
                            "CREATE TABLE t (a int", "CREATE TABLE t (a 'x)", "CREATE TABLE t ()",
                            "CREATE TABLE t (a /* open", "CREATE TABLE IF t (a)"}) {
        EXPECT_FALSE(SqliteCreateTableText::parse(sql).has_value()) << sql;
    }
    EXPECT_TRUE(SqliteCreateTableText::parse("CREATE TABLE IF NOT EXISTS main.t (a)").has_value());
}

}  // namespace
