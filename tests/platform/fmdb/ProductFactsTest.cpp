// The product table: which row a client type picks, reserved words, and text lengths in each
// product's unit.
#include <gtest/gtest.h>

#include "fmdb/product/ClientType.h"
#include "fmdb/product/ProductFacts.h"
#include "utils/KortText.h"

using kORTfmdb::Product;
using kORTfmdb::productFacts;
using kORTfmdb::TextUnit;

namespace {

// Feeds fixed tables of inputs to productFacts and textLength and compares the answers.
// productFacts takes either a client type number or a Product: the first test checks how numbers
// map to products, and the later ones ask by Product. Each facts record then answers for itself
// through its word list, its word and type lookups and its text limits. The tests use no fixture
// and change nothing, so they can run in any order.
TEST(ProductFactsTest, ClientTypesPickTheirProduct) {
    // The product's own name (the linter's findings) and its wording's (the tool's plan).
    const struct {
        int clientType;
        Product product;
        const char* name;
        const char* wordingName;
    } cases[] = {
        {2, Product::Oracle, "Oracle", "Oracle"},
        {3, Product::SqlServer, "SQL Server", "SQL Server"},
        {8, Product::Sybase, "Sybase ASE", "Sybase"},
        {11, Product::Sybase, "Sybase ASE", "Sybase"},
        {0, Product::Default, "default", "default wording"},
        {1, Product::Default, "default", "default wording"},
        {-3, Product::Default, "default", "default wording"},
        {9, Product::Default, "default", "default wording"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clientType);
        EXPECT_EQ(c.product, productFacts(c.clientType).product);
        EXPECT_STREQ(c.name, productFacts(c.clientType).name);
        EXPECT_STREQ(c.wordingName, productFacts(c.clientType).wordingName);
        // isSybaseClient has to agree with the table: true for 8 and 11, false for the other six
        // numbers, including the unknown 9 and the negative -3.
        EXPECT_EQ(c.product == Product::Sybase, kORTfmdb::isSybaseClient(c.clientType));
    }
    // A limit only means something together with its unit: SQL Server's nvarchar limit of 4000
    // counts UTF-16 code units, so such a text may take more than 4000 bytes in UTF-8.
    EXPECT_EQ(8000, productFacts(3).varchar.maxLength);
    EXPECT_EQ(4000, productFacts(3).nvarchar.maxLength);
    EXPECT_EQ(TextUnit::Utf16CodeUnits, productFacts(3).nvarchar.unit);
    EXPECT_EQ(4000, productFacts(2).varchar.maxLength);
}

// The lookup is a binary search, so a list out of order (or with a word twice) would miss words.
TEST(ProductFactsTest, ReservedWordListsAreSortedAndEveryWordIsFound) {
    for (Product product : {Product::Oracle, Product::SqlServer, Product::Sybase}) {
        const auto& facts = productFacts(product);
        SCOPED_TRACE(facts.name);
        const std::vector<std::string> words = facts.reservedWords();
        // An empty list would let the loop below pass without checking a word, so it ends the test
        // here.
        ASSERT_FALSE(words.empty());
        for (size_t i = 0; i < words.size(); ++i) {
            if (i > 0) {
                // Strictly less, after folding to upper case: two equal neighbours fail as well as
                // two swapped ones, and so do two spellings that differ only in case.
                EXPECT_LT(kORTtext::upperAscii(words[i - 1]), kORTtext::upperAscii(words[i]))
                    << "out of order or repeated: " << words[i];
            }
            EXPECT_TRUE(facts.isReservedWord(words[i])) << words[i];
        }
    }
    EXPECT_TRUE(productFacts(Product::Default).reservedWords().empty());
}

// Words match whole and in any case: "Select" is found, while "ORDERS" is not, although "ORDER" is
// reserved on all three products. The empty string is never a reserved word.
TEST(ProductFactsTest, ReservedWordsPerProductInAnyCase) {
    const struct {
        const char* word;
        bool oracle, sqlServer, sybase;
    } cases[] = {
        {"ORDER", true, true, true},         {"group", true, true, true},
        {"Select", true, true, true},        {"MODIFY", true, false, true},
        {"VARCHAR2", true, false, false},    {"IDENTITY_INSERT", false, true, false},
        {"IDENTITYCOL", false, true, false}, {"NON_SENSITIVE", false, false, true},
        {"user_option", false, false, true}, {"TRY_CONVERT", false, true, false},
        {"WRITETEXT", false, true, true},    {"alarmId", false, false, false},
        {"ORDERS", false, false, false},     {"", false, false, false},
        {"ROWNUM", true, false, false},      {"XMLVALIDATE", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(c.oracle, productFacts(Product::Oracle).isReservedWord(c.word));
        EXPECT_EQ(c.sqlServer, productFacts(Product::SqlServer).isReservedWord(c.word));
        EXPECT_EQ(c.sybase, productFacts(Product::Sybase).isReservedWord(c.word));
        EXPECT_FALSE(productFacts(Product::Default).isReservedWord(c.word));
    }
}

TEST(ProductFactsTest, OracleLacksSomeColumnTypesTheOthersHave) {
    for (const char* type : {"tinyint", "BIGINT", "nvarchar", "text"}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(productFacts(Product::Oracle).hasType(type));
        EXPECT_TRUE(productFacts(Product::SqlServer).hasType(type));
        EXPECT_TRUE(productFacts(Product::Sybase).hasType(type));
        EXPECT_TRUE(productFacts(Product::Default).hasType(type));
    }
    // An empty type name counts as a type Oracle has, so hasType alone does not show that a type
    // was given.
    for (const char* type : {"smallint", "int", "varchar", "NVARCHAR2", ""}) {
        EXPECT_TRUE(productFacts(Product::Oracle).hasType(type)) << type;
    }
}

TEST(ProductFactsTest, TextLengthInEachUnit) {
    const struct {
        // The text with the stray byte is written as two literals because a hex escape takes in
        // every hex digit that follows, and "b" is one.
        std::string text;
        // For valid text the two counts part as soon as a character needs more than one byte:
        // "été" is 2 + 1 + 2 = 5 bytes but 3 code units. In malformed text each bad byte counts as
        // one unit, so both counts are equal.
        long bytes, utf16;
    } cases[] = {
        {"", 0, 0},
        {"abc", 3, 3},
        {"\xc3\xa9t\xc3\xa9", 5, 3},         // été
        {"\xe4\xb8\xad\xe6\x96\x87", 6, 2},  // two CJK characters
        {"\xf0\x9f\x98\x80", 4, 2},          // outside the BMP: a surrogate pair
        {"a\xff"
         "b",
         3, 3},              // a stray byte counts as one
        {"\xe4\xb8", 2, 2},  // a cut sequence
        {"\xc0\xaf", 2, 2},  // an overlong form is not a character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.bytes, kORTfmdb::textLength(c.text, TextUnit::Utf8Bytes));
        EXPECT_EQ(c.utf16, kORTfmdb::textLength(c.text, TextUnit::Utf16CodeUnits));
    }
}

}  // namespace
