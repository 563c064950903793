// The one check, shared by every engine, of whether a column's stored values survive a change:
// each case a change, the values in storage order and the start of the refusal ("" when none).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fmdb/api/SQLAPI.h"
#include "fmdb/product/ProductRules.h"
#include "fmdb/product/StoredValueCheck.h"

namespace {

using kORTfmdb::Product;
using kORTfmdb::productFacts;

// The refusal of `sql` on `product` with the column holding `values` (null for NULL), or "".
std::string refusal(Product product, const char* sql, const std::vector<const char*>& values) {
    const auto& facts = productFacts(product);
    std::optional<kORTfmdb::ProductStatement> s = kORTfmdb::recogniseProductStatement(sql);
    if (!s) {
        ADD_FAILURE() << "not recognised: " << sql;
        return "(statement not recognised)";
    }
    const kORTfmdb::ProductDecision d = kORTfmdb::decideStatement(
        facts, kORTfmdb::interpretStatement(facts, *s), kORTfmdb::TableSnapshot());
    const std::string column = "C";
    kORTfmdb::StoredValueCheck check(d, column);
    try {
        if (check.needsValues()) {
            for (const char* v : values) check.add(v, v == nullptr ? 0 : std::strlen(v));
            check.finish();
        }
        return "";
    } catch (const SAException& e) {
        return e.ErrText().str();
    }
}

TEST(StoredValueCheckTest, RefusesWhatAStoredValueWouldNotSurviveWithTheStrongestReasonFirst) {
    const struct {
        Product product;
        const char* sql;
        std::vector<const char*> values;
        const char* refusal;
    } cases[] = {
        {Product::Default, "alter table t alter column C varchar(3) null", {"abc", nullptr}, ""},
        {Product::Default,
         "alter table t alter column C varchar(3) null",
         {"abcd"},
         "cannot change column C to varchar(3): a stored value is longer"},
        {Product::Oracle, "alter table t modify C varchar(3) null", {"abcd"}, "ORA-01441"},
        {Product::SqlServer, "alter table t alter column C varchar(3) null", {"abcd"}, "Msg 8152"},
        // Two bytes in UTF-8, one UTF-16 code unit: fits an nvarchar(1) on SQL Server only.
        {Product::SqlServer, "alter table t alter column C nvarchar(1) null", {"\xC3\xA9"}, ""},
        {Product::Default,
         "alter table t alter column C varchar(1) null",
         {"\xC3\xA9"},
         "cannot change column C"},
        {Product::Default,
         "alter table t alter column C varchar(8) not null",
         {"a", nullptr},
         "cannot change column C to NOT NULL: it holds NULL values"},
        // A NULL is reported before a longer text that comes first.
        {Product::Oracle,
         "alter table t modify C varchar(3) not null",
         {"abcd", nullptr},
         "cannot change column C to NOT NULL"},
        {Product::Default, "alter table t alter column C smallint null", {"32767", "-32768"}, ""},
        {Product::Default,
         "alter table t alter column C smallint null",
         {"32768"},
         "cannot change column C to smallint: a stored value is not an integer in its range"},
        {Product::Default,
         "alter table t alter column C int null",
         {"12abc"},
         "cannot change column C to int: a stored value is not an integer"},
        {Product::Default,
         "alter table t alter column C int null",
         {" 12"},
         "cannot change column C to int"},
        {Product::Default,
         "alter table t alter column C int null",
         {"+5"},
         "cannot change column C to int"},
        {Product::SqlServer, "alter table t alter column C tinyint null", {"255"}, ""},
        {Product::SqlServer,
         "alter table t alter column C tinyint null",
         {"-1"},
         "cannot change column C to tinyint"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const std::string refused = refusal(c.product, c.sql, c.values);
        if (*c.refusal == '\0') {
            EXPECT_EQ("", refused);
        } else {
            EXPECT_EQ(0u, refused.rfind(c.refusal, 0)) << refused;
        }
    }
}

}  // namespace
