// The product rules on their own: a statement and a table snapshot in, the product's decision
// or its refusal out. Each product is asked the same questions, so a rule that holds on the
// wrong product shows up as well as a missing one.
#include <gtest/gtest.h>

#include "fmdb/api/SQLAPI.h"
#include "fmdb/product/ProductRules.h"

using kORTfmdb::decideStatement;
using kORTfmdb::interpretStatement;
using kORTfmdb::Product;
using kORTfmdb::ProductDecision;
using kORTfmdb::productFacts;
using kORTfmdb::ProductStatement;
using kORTfmdb::TableSnapshot;

namespace {

// Sends SQL text through the stages of the product rules and turns each outcome into a string that
// is easy to compare. parse calls the recogniser, interpretStatement applies one product's
// wording, names and lengths, and decideStatement weighs the result against a table snapshot built
// by hand. A refusal arrives as an SAException, which the helpers catch and return as its text,
// with "" for acceptance. When the recogniser finds nothing, parse records a failure and goes on
// with an empty statement, so what follows in that test says little.
ProductStatement parse(const std::string& sql) {
    std::optional<ProductStatement> s = kORTfmdb::recogniseProductStatement(sql);
    EXPECT_TRUE(s.has_value()) << sql;
    return s.value_or(ProductStatement());
}

// "" when the product accepts the statement (wording, names, length), else its message.
std::string interpretRefusal(Product product, const std::string& sql) {
    // Only an SAException counts as a refusal. Any other exception passes through and fails the
    // test.
    try {
        interpretStatement(productFacts(product), parse(sql));
        return "";
    } catch (const SAException& e) {
        return e.ErrText().str();
    }
}

// compare cuts the range to the text's length, so a text shorter than the prefix gives false and
// does not throw. An empty prefix matches every text, which is why callers treat "" as a case of
// its own.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A statement and the start of each product's refusal; "" where the product accepts it.
struct PerProduct {
    // The pointers are borrowed: a statement built at run time has to live in a string that
    // outlasts this struct.
    const char* sql;
    const char* oracle;
    const char* sqlServer;
    const char* sybase;
    const char* other;
};

// Runs one statement through all four products, so one row states both who accepts it and how the
// others refuse it.
void expectPerProduct(const PerProduct& c) {
    SCOPED_TRACE(c.sql);
    const std::pair<Product, const char*> expected[] = {{Product::Oracle, c.oracle},
                                                        {Product::SqlServer, c.sqlServer},
                                                        {Product::Sybase, c.sybase},
                                                        {Product::Default, c.other}};
    for (const auto& [product, prefix] : expected) {
        SCOPED_TRACE(productFacts(product).name);
        const std::string refusal = interpretRefusal(product, c.sql);
        // Acceptance needs an exact comparison, because a prefix test with "" would pass for any
        // refusal.
        if (*prefix == '\0') {
            EXPECT_EQ("", refusal);
        } else {
            EXPECT_TRUE(startsWith(refusal, prefix)) << refusal;
        }
    }
}

// A table with a plain index on I (varchar(10)), a unique constraint on U, a primary key on
// K (varchar(10)), a foreign key on F, a default on D and a plain column P.
TableSnapshot sampleTable() {
    TableSnapshot t;
    t.table = "tbl_x";
    // The last flag is true for D alone, the column with the default. N has a plain index too,
    // I_tbl_x_1, so that widening can be tried on nvarchar as well as on varchar.
    t.columns = {{"I", "varchar(10)", false, false}, {"U", "int", false, false},
                 {"K", "varchar(10)", true, false},  {"F", "int", false, false},
                 {"D", "int", true, true},           {"P", "varchar(10)", false, false},
                 {"N", "nvarchar(10)", false, false}};
    // The plain indexes have all flags false. The two that stand for constraints carry SQLite's
    // automatic names, and only the primary key's has the last flag set. The rules tell them apart
    // by these flags, so keep them in step with the columns.
    t.indexes = {{"I_tbl_x_0", {"I"}, false, false, false},
                 {"I_tbl_x_1", {"N"}, false, false, false},
                 {"sqlite_autoindex_tbl_x_1", {"U"}, true, true, false},
                 {"sqlite_autoindex_tbl_x_2", {"K"}, true, true, true}};
    // The first text is what a refusal quotes as the blocking object, and the tests below look for
    // it word for word.
    t.constraints = {{"FOREIGN KEY references other", "FOREIGN KEY", {"F"}}};
    return t;
}

// Takes a statement the whole way, from text to decision. Wording and name refusals come back the
// same way as refusals that depend on the table, so callers have to check the message to know
// which stage refused.
std::string decideRefusal(Product product, const std::string& sql, ProductDecision* out = nullptr) {
    try {
        const auto& facts = productFacts(product);
        // The snapshot is built anew for each call, so one decision cannot affect the next.
        ProductDecision d =
            decideStatement(facts, interpretStatement(facts, parse(sql)), sampleTable());
        // The caller's decision is written only on acceptance. After a refusal it still holds what
        // it held before, so check for "" before reading it.
        if (out != nullptr) *out = d;
        return "";
    } catch (const SAException& e) {
        return e.ErrText().str();
    }
}

// Two rows, the plain add and the single constraint drop, are accepted everywhere. They show that
// a refusal in the other rows comes from the wording and not from the statement's general shape.
TEST(ProductRulesTest, EachProductSpeaksOnlyItsOwnWording) {
    // Per wording: the message prefix on Oracle, SQL Server, Sybase and the default product;
    // "" where the product accepts it.
    const PerProduct cases[] = {
        {"alter table T add C int null", "", "", "", ""},
        {"alter table T add column C int null", "ORA-00904", "Msg 156", "Msg 102", ""},
        {"alter table T alter column C int NULL", "ORA-01735", "", "Msg 156", ""},
        {"alter table T modify C int NULL", "", "Msg 102", "", "syntax error near 'modify'"},
        {"alter table T drop column C", "", "", "Msg 102", ""},
        {"alter table T drop C", "ORA-00905", "", "", "syntax error near 'C'"},
        {"alter table T drop constraint DF_1", "", "", "", ""},
        {"alter table T drop constraint DF_1, column C", "ORA-00933", "", "Msg 102",
         "syntax error near ','"},
        {"dump transaction fmdb with truncate_only", "ORA-00900", "Msg 156", "",
         "syntax error near 'dump'"},
    };
    for (const PerProduct& c : cases) expectPerProduct(c);
    // The refusal carries the product's error number.
    try {
        interpretStatement(productFacts(Product::Oracle),
                           parse("alter table T alter column C int"));
        // Reached only when nothing was thrown. Without it, an accepted statement would pass this
        // check unnoticed.
        ADD_FAILURE();
    } catch (const SAException& e) {
        // The native code is the number in the message text: ORA-01735 gives 1735.
        EXPECT_EQ(1735, e.ErrNativeCode());
    }
}

// The recogniser knows no product and reads a bare drop as a column drop. interpretStatement then
// changes the kind to a constraint drop for SQL Server and leaves it alone for Sybase, so code
// that acts on the kind has to run after it.
TEST(ProductRulesTest, BareDropMeansWhatTheProductSaysAndOthersKeepTheirKind) {
    using Kind = ProductStatement::Kind;
    EXPECT_EQ(
        Kind::DropConstraint,
        interpretStatement(productFacts(Product::SqlServer), parse("alter table T drop X")).kind);
    EXPECT_EQ(
        Kind::DropColumn,
        interpretStatement(productFacts(Product::Sybase), parse("alter table T drop X")).kind);
}

// The check covers the column, the table and the owner, each with its own row. Oracle reports a
// column in upper case ("Level" becomes "LEVEL") and uses another error number for a table or
// owner. "ORDERS" passes because only whole names are compared.
TEST(ProductRulesTest, ReservedWordsAreRefusedAsUnquotedNames) {
    // The default product reserves nothing.
    const PerProduct cases[] = {
        {"alter table T add ORDER int null", "ORA-00904: \"ORDER\"", "Msg 156", "Msg 156", ""},
        {"alter table T add Level int null", "ORA-00904: \"LEVEL\"", "", "Msg 156", ""},
        {"alter table select add C int null", "ORA-00903", "Msg 156", "Msg 156", ""},
        {"alter table group.T add C int null", "ORA-00903", "Msg 156", "Msg 156", ""},
        {"alter table T drop column Identitycol", "", "Msg 156", "Msg 102", ""},
        {"alter table T add ORDERS int null", "", "", "", ""},
    };
    for (const PerProduct& c : cases) expectPerProduct(c);
}

// The limit is inclusive: a column of 30 bytes passes on Oracle and one of 31 is refused. The
// other products accept both.
TEST(ProductRulesTest, NamesLongerThanTheProductKeepsAreRefused) {
    // Oracle keeps 30 bytes of a name (as the linter's column-name-too-long says); the others
    // keep more than the fault database's own 128, which the statement parser holds to.
    const std::string n30(30, 'N');
    const std::string n31(31, 'N');
    const std::string add30 = "alter table T add " + n30 + " int null";
    const std::string add31 = "alter table T add " + n31 + " int null";
    // Here and in the next line a letter comes before the 31, so the table and owner names are 32
    // bytes long. They show that the limit is not for columns only.
    const std::string table31 = "alter table T" + n31 + " add C int null";
    const std::string owner31 = "alter table O" + n31 + ".T add C int null";
    // This wording is refused by SQL Server and the default product whatever the name is. Sybase
    // accepts it, which shows that it is the length that Oracle objects to.
    const std::string change31 = "alter table T modify " + n31 + " int NULL";
    // The rows point into the strings above, which are constant and live to the end of the test,
    // so the pointers stay valid.
    const PerProduct cases[] = {
        {add30.c_str(), "", "", "", ""},
        {add31.c_str(), "ORA-00972: identifier is too long", "", "", ""},
        {table31.c_str(), "ORA-00972", "", "", ""},
        {owner31.c_str(), "ORA-00972", "", "", ""},
        {change31.c_str(), "ORA-00972", "Msg 102", "", "syntax error"},
    };
    for (const PerProduct& c : cases) expectPerProduct(c);
}

// Sybase is used because it is the only one of the four that accepts the dump wording. On the
// others the statement would fail before its database name mattered.
TEST(ProductRulesTest, TheDatabaseOfADumpIsANameToo) {
    EXPECT_TRUE(
        startsWith(interpretRefusal(Product::Sybase, "dump transaction select with truncate_only"),
                   "Msg 156"));
    EXPECT_EQ("", interpretRefusal(Product::Sybase, "dump transaction fmdb with truncate_only"));
}

TEST(ProductRulesTest, TextLengthsAreRequiredDefaultedAndCappedPerProduct) {
    const struct {
        Product product;
        const char* sql;
        const char* refusal;  // message prefix, "" when accepted
        // -1 means that no length applies, either because the type has none, such as int, or
        // because the default product leaves a varchar without one as it is. SQL Server and Sybase
        // read a missing length as 1, and Oracle refuses it. The 0 in refused rows is never
        // compared.
        long length;          // the length the product reads, when accepted
    } cases[] = {
        {Product::Oracle, "alter table T add C varchar null", "ORA-00906", 0},
        {Product::SqlServer, "alter table T add C nvarchar null", "", 1},
        {Product::Sybase, "alter table T modify C varchar NULL", "", 1},
        {Product::Default, "alter table T add C varchar null", "", -1},
        {Product::Oracle, "alter table T modify C varchar(4000) NULL", "", 4000},
        {Product::Oracle, "alter table T modify C varchar(4001) NULL", "ORA-00910", 0},
        {Product::SqlServer, "alter table T add C varchar(8000) null", "", 8000},
        {Product::SqlServer, "alter table T add C varchar(8001) null", "Msg 131", 0},
        {Product::SqlServer, "alter table T alter column C nvarchar(4001) NULL", "Msg 131", 0},
        {Product::Sybase, "alter table T add C varchar(16385) null", "Msg 131", 0},
        {Product::Default, "alter table T add C varchar(100000) null", "", 100000},
        {Product::Oracle, "alter table T add C int null", "", -1},
        // Oracle has no such types; the others have.
        {Product::Oracle, "alter table T add C tinyint null", "ORA-00902", 0},
        {Product::Oracle, "alter table T modify C nvarchar(8) NULL", "ORA-00902", 0},
        {Product::SqlServer, "alter table T add C tinyint null", "", -1},
        {Product::Sybase, "alter table T add C tinyint null", "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(productFacts(c.product).name) + ": " + c.sql);
        try {
            // A refusal leaves this block at once, so the two checks below run only for accepted
            // statements. The first of them fails a row that expected a refusal and got none.
            ProductStatement s = interpretStatement(productFacts(c.product), parse(c.sql));
            EXPECT_STREQ("", c.refusal);
            EXPECT_EQ(c.length, s.length);
        } catch (const SAException& e) {
            // An unexpected refusal has to be caught here, because the prefix check below would
            // accept any message against "".
            EXPECT_NE('\0', *c.refusal) << e.ErrText().str();
            EXPECT_TRUE(startsWith(e.ErrText().str(), c.refusal)) << e.ErrText().str();
        }
    }
}

// The change passes a plain index only when the type stays the same and the length does not
// shrink: varchar(10) may become varchar(10) or varchar(20), but not varchar(9), and not
// nvarchar(20) either. An index behind a unique or primary key constraint blocks even widening, as
// K shows, and a foreign key blocks its column without any index.
TEST(ProductRulesTest, SqlServerChangesAnIndexedColumnOnlyByWideningItsText) {
    const struct {
        const char* sql;
        const char* blockedBy;  // "" when allowed
    } cases[] = {
        {"alter table tbl_x alter column I varchar(20) NULL", ""},
        {"alter table tbl_x alter column I varchar(10) NULL", ""},
        {"alter table tbl_x alter column I varchar(9) NULL", "'I_tbl_x_0'"},
        {"alter table tbl_x alter column I nvarchar(20) NULL", "'I_tbl_x_0'"},
        {"alter table tbl_x alter column N nvarchar(20) NULL", ""},
        {"alter table tbl_x alter column N varchar(20) NULL", "'I_tbl_x_1'"},
        {"alter table tbl_x alter column U smallint NULL", "'sqlite_autoindex_tbl_x_1'"},
        {"alter table tbl_x alter column K varchar(20) NULL", "'sqlite_autoindex_tbl_x_2'"},
        {"alter table tbl_x alter column F smallint NULL", "'FOREIGN KEY references other'"},
        {"alter table tbl_x alter column P varchar(2) NULL", ""},
        {"alter table tbl_x alter column D smallint NULL", ""},  // defaults: not emulated
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const std::string refusal = decideRefusal(Product::SqlServer, c.sql);
        if (*c.blockedBy == '\0') {
            EXPECT_EQ("", refusal);
        } else {
            EXPECT_TRUE(startsWith(refusal, "Msg 5074")) << refusal;
            // The message has to name the object in the way, quotes included, so that a refusal
            // for the wrong reason does not pass.
            EXPECT_NE(std::string::npos, refusal.find(c.blockedBy)) << refusal;
            EXPECT_NE(std::string::npos, refusal.find("ALTER TABLE ALTER COLUMN")) << refusal;
        }
        // The default product changes any of them (the engine checks the values).
        EXPECT_EQ("", decideRefusal(Product::Default, c.sql));
    }
}

TEST(ProductRulesTest, DropColumnPerProduct) {
    const struct {
        const char* column;
        const char* sqlServerBlockedBy;  // "" when SQL Server drops it
        std::vector<std::string> oracleDropsIndexes;
        std::vector<std::string> oracleKeeps;  // indexes that keep the column on Oracle
        std::vector<std::string> othersKeep;   // ... on Sybase and the default product
    } cases[] = {
        {"I", "'I_tbl_x_0'", {"I_tbl_x_0"}, {}, {"I_tbl_x_0"}},
        {"U",
         "'sqlite_autoindex_tbl_x_1'",
         {},
         {"sqlite_autoindex_tbl_x_1"},
         {"sqlite_autoindex_tbl_x_1"}},
        {"F", "'FOREIGN KEY references other'", {}, {}, {}},
        {"D", "'DF__tbl_x__D__", {}, {}, {}},
        {"P", "", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        const std::string column = c.column;
        const std::string refusal =
            decideRefusal(Product::SqlServer, "alter table tbl_x drop column " + column);
        if (*c.sqlServerBlockedBy == '\0') {
            EXPECT_EQ("", refusal);
        } else {
            EXPECT_NE(std::string::npos, refusal.find(c.sqlServerBlockedBy)) << refusal;
            EXPECT_NE(std::string::npos, refusal.find("ALTER TABLE DROP COLUMN " + column))
                << refusal;
        }
        ProductDecision oracle;
        EXPECT_EQ(
            "", decideRefusal(Product::Oracle, "alter table tbl_x drop column " + column, &oracle));
        EXPECT_EQ(c.oracleDropsIndexes, oracle.indexesDroppedWithColumn);
        EXPECT_EQ(c.oracleKeeps, oracle.indexesKeepingColumn);
        ProductDecision sybase;
        EXPECT_EQ("", decideRefusal(Product::Sybase, "alter table tbl_x drop " + column, &sybase));
        EXPECT_TRUE(sybase.indexesDroppedWithColumn.empty());
        EXPECT_EQ(c.othersKeep, sybase.indexesKeepingColumn);
        ProductDecision other;
        EXPECT_EQ(
            "", decideRefusal(Product::Default, "alter table tbl_x drop column " + column, &other));
        EXPECT_EQ(c.othersKeep, other.indexesKeepingColumn);
        if (!other.indexesKeepingColumn.empty()) {
            try {
                kORTfmdb::refuseDropOfIndexedColumn(other);
                ADD_FAILURE() << "the drop of " << column << " is not refused";
            } catch (const SAException& e) {
                EXPECT_EQ(
                    "cannot drop column " + column + ": index " + c.othersKeep.front() + " uses it",
                    e.ErrText().str());
                EXPECT_EQ(1, e.ErrNativeCode());
            }
        }
    }
}

TEST(ProductRulesTest, DropConstraintFindsOnlyTheDefaultConstraintSqlServerNamed) {
    // The name is worked out from the table and column alone, so tests can compute it and need not
    // look it up. Its last eight characters are the same for "tbl_x", "D" and "TBL_X", "d", which
    // lets the constraint be found whatever case the caller used.
    const std::string name = kORTfmdb::defaultConstraintName("tbl_x", "D");
    // Names ignore case: only the letters of the shown name follow the one given.
    EXPECT_EQ(name.substr(name.size() - 8),
              kORTfmdb::defaultConstraintName("TBL_X", "d").substr(name.size() - 8));
    EXPECT_NE(name, kORTfmdb::defaultConstraintName("tbl_x", "P"));
    EXPECT_TRUE(startsWith(name, "DF__tbl_x__D__"));
    ProductDecision d;
    EXPECT_EQ("",
              decideRefusal(Product::SqlServer, "alter table tbl_x drop constraint " + name, &d));
    // The rules find the column from the constraint's name. The caller needs it to know which
    // default to remove.
    EXPECT_EQ("D", d.columnLosingDefault);
    // A bare drop is a constraint drop on SQL Server.
    EXPECT_EQ("", decideRefusal(Product::SqlServer, "alter table tbl_x drop " + name, &d));
    EXPECT_EQ("D", d.columnLosingDefault);
    // A name that belongs to no default is refused and not passed over, so a mistyped constraint
    // name shows up.
    const std::string missing =
        decideRefusal(Product::SqlServer, "alter table tbl_x drop constraint DF_nope");
    EXPECT_TRUE(startsWith(missing, "Msg 3728")) << missing;
    // The default and its column in one statement: the default no longer blocks the drop, but it
    // must be that column's default.
    EXPECT_EQ("", decideRefusal(Product::SqlServer,
                                "alter table tbl_x drop constraint " + name + ", column D"));
    EXPECT_TRUE(startsWith(decideRefusal(Product::SqlServer, "alter table tbl_x drop constraint " +
                                                                 name + ", column P"),
                           "Msg 3728"));
    // Only SQL Server keeps its defaults as named constraints.
    EXPECT_TRUE(startsWith(
        decideRefusal(Product::Oracle, "alter table tbl_x drop constraint " + name), "ORA-02443"));
}

}  // namespace
