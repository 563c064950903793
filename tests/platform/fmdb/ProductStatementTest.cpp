// The strict recogniser of product statements: exactly the library's shapes, names checked; and
// the one reading of every statement that the runner and the change classifier share.
#include <gtest/gtest.h>

#include "fmdb/api/CFMDBTools.h"
#include "fmdb/product/ProductStatement.h"
#include "fmdb/product/SchemaChangeKind.h"
#include "support/FmdbTest.h"

using kORTfmdb::ProductStatement;
using kORTfmdb::recogniseProductStatement;

namespace fmdb_test {
namespace {

using Kind = ProductStatement::Kind;
using Null = ProductStatement::Nullability;

TEST(ProductStatementTest, RecognisesTheLibrarysShapes) {
    struct Case {
        const char* sql;
        Kind kind;
        const char* owner;
        const char* table;
        const char* name;
        const char* typeSql;
        Null nullability;
        const char* defaultValue;
    } cases[] = {
        {"alter table T add C nvarchar (64)  null ", Kind::AddColumn, "", "T", "C", "nvarchar(64)",
         Null::Null, ""},
        {"alter table T add C int default 0 not null", Kind::AddColumn, "", "T", "C", "int",
         Null::NotNull, "0"},
        {"alter table T add C varchar null ", Kind::AddColumn, "", "T", "C", "varchar", Null::Null,
         ""},
        {"ALTER TABLE dbo.T ADD COLUMN C int NOT NULL", Kind::AddColumn, "dbo", "T", "C", "int",
         Null::NotNull, ""},
        {"alter table T add C int default -1", Kind::AddColumn, "", "T", "C", "int",
         Null::Unspecified, "-1"},
        {" alter table T alter column C nvarchar ( 128 )  NULL", Kind::ChangeColumn, "", "T", "C",
         "nvarchar(128)", Null::Null, ""},
        {" alter table T modify C smallint NULL", Kind::ChangeColumn, "", "T", "C", "smallint",
         Null::Null, ""},
        {"alter table T modify C varchar(9)", Kind::ChangeColumn, "", "T", "C", "varchar(9)",
         Null::Unspecified, ""},
        {"alter table T drop C", Kind::DropColumn, "", "T", "C", "", Null::Unspecified, ""},
        {"alter table T drop column C", Kind::DropColumn, "", "T", "C", "", Null::Unspecified, ""},
        {"alter table T drop column", Kind::DropColumn, "", "T", "column", "", Null::Unspecified,
         ""},
        {"alter table T drop constraint DF_1", Kind::DropConstraint, "", "T", "DF_1", "",
         Null::Unspecified, ""},
        {"alter table T drop constraint DF_1 , column C", Kind::DropColumn, "", "T", "C", "",
         Null::Unspecified, ""},
        {"dump transaction fmdb with truncate_only", Kind::DumpTransaction, "", "", "fmdb", "",
         Null::Unspecified, ""},
        // One ';' may end a statement.
        {"alter table T add C varchar(5000) null;", Kind::AddColumn, "", "T", "C", "varchar(5000)",
         Null::Null, ""},
        {"\tALTER TABLE T MODIFY C int NOT NULL ; \n", Kind::ChangeColumn, "", "T", "C", "int",
         Null::NotNull, ""},
        {"dump transaction fmdb with truncate_only;", Kind::DumpTransaction, "", "", "fmdb", "",
         Null::Unspecified, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        std::optional<ProductStatement> s = recogniseProductStatement(c.sql);
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(c.kind, s->kind);
        EXPECT_EQ(c.owner, s->table.owner());
        EXPECT_EQ(c.table, s->table.name());
        EXPECT_EQ(c.name, s->name);
        if (*c.typeSql != '\0') {
            EXPECT_EQ(c.typeSql, s->typeSql());
        }
        EXPECT_EQ(c.nullability, s->nullability);
        EXPECT_EQ(c.defaultValue, s->defaultValue);
    }
}

TEST(ProductStatementTest, AnythingElseIsNotRecognised) {
    const std::string notProduct[] = {
        "",
        "select 1",
        "alter table T rename to U",
        "alter table T add C int null; drop table X",
        "alter table T add \"C x\" int null",
        "alter table T add C int null -- comment",
        "alter table 'T' drop C",
        "alter table T drop C D",
        "alter table T modify C varchar(9) NULL extra",
        "alter table T alter column C varchar(1x) NULL",
        "alter table T alter column C varchar(99999999999) NULL",
        "alter table a.b.c drop C",
        "alter table T add C int default 'x'",
        "alter table T add " + std::string(129, 'c') + " int null",
        "dump transaction fmdb",
        "dump transaction fmdb with no_log",
        "alter table T add C int;;",
        "alter table T add C int; drop table T",
        "alter table T add C varchar(9) null collate nocase",
    };
    for (const std::string& sql : notProduct) {
        EXPECT_FALSE(recogniseProductStatement(sql).has_value()) << sql;
    }
}

// One reading of a statement serves the statement runner and the change classifier: the kind
// it reads decides both whether an emulated product runs the text and how a change is counted,
// and of an alter table it does not understand it keeps the column read so far (so that the
// product's rules on its type still apply) and where it stopped, never a literal's text.
TEST(ProductStatementTest, OneReadingForTheRunnerAndTheClassifier) {
    using R = kORTfmdb::RecognisedStatement::Kind;
    using kORTfmdb::SchemaChangeKind;
    const struct {
        const char* sql;
        R kind;
        const char* columnType;  // the column statement read, "" for none
        const char* stoppedAt;
        SchemaChangeKind change;
    } cases[] = {
        {"alter table t add b varchar (5000) null;", R::Product, "varchar(5000)", "",
         SchemaChangeKind::Safe},
        {"alter table t add b varchar (5000) null collate nocase", R::Unrecognised, "varchar(5000)",
         "'collate'", SchemaChangeKind::Destructive},
        {"alter table t add b varchar (50) default 'secret' null", R::Unrecognised, "varchar(50)",
         "a string literal", SchemaChangeKind::Destructive},
        {"alter table t add b int; drop table t", R::Unrecognised, "int", "';'",
         SchemaChangeKind::Destructive},
        {"alter table t add b", R::Unrecognised, "", "the end of the statement",
         SchemaChangeKind::Destructive},
        {"alter table t rename to u", R::Unrecognised, "", "'rename'",
         SchemaChangeKind::Destructive},
        {"alter table \"t\" drop b", R::Unrecognised, "", "a character no product statement has",
         SchemaChangeKind::Destructive},
        {"dump tran fmdb", R::Unrecognised, "", "'tran'", SchemaChangeKind::Destructive},
        {"pragma user_version = 3", R::Unrecognised, "", "", SchemaChangeKind::Destructive},
        {"select * from t where a = 'x;y'", R::Query, "", "", SchemaChangeKind::Destructive},
        {"insert into t values (1)", R::DataChange, "", "", SchemaChangeKind::Destructive},
        {"CREATE TABLE u (a int)", R::CreateTable, "", "", SchemaChangeKind::Safe},
        {"create unique index i on t (a)", R::CreateOther, "", "", SchemaChangeKind::Safe},
        {"drop table t", R::DropTable, "", "", SchemaChangeKind::Destructive},
        {"rollback", R::Transaction, "", "", SchemaChangeKind::Destructive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const kORTfmdb::RecognisedStatement r = kORTfmdb::recogniseStatement(c.sql);
        EXPECT_EQ(c.kind, r.kind);
        EXPECT_EQ(c.columnType, r.product ? r.product->typeSql() : std::string());
        EXPECT_EQ(c.stoppedAt, r.stoppedAt);
        EXPECT_EQ(std::string::npos, r.stoppedAt.find("secret"));
        const kORTfmdb::ClassifiedStatement classified =
            kORTfmdb::classifySchemaStatement(r, {}, 2);
        EXPECT_EQ(c.change, classified.kind);
        EXPECT_EQ(c.kind == R::DropTable, classified.dropsTable);
        // The text reads the same as the statement read once.
        EXPECT_EQ(c.change, kORTfmdb::classifySchemaStatement(c.sql, {}, 2).kind);
    }
}

// Adds nothing to FmdbTest. It gives the test below a database under a suite name of its own,
// while the tests above need none.
class PlainStatementTest : public FmdbTest {};

TEST_F(PlainStatementTest, UnrecognisedStatementsRunAsSQLite) {
    exec("create table t (a int)");
    exec("alter table t rename to u");
    exec("alter table u add column b text");
    EXPECT_EQ((Rows{{"a"}, {"b"}}), rows("select name from pragma_table_info('u')"));
    // A malformed product statement is left to SQLite, which refuses it.
    EXPECT_EQ(33002,
              kORTfmdb::CFMDBTools::ExecuteSQL("alter table u modify a int extra", 5, false));
    EXPECT_EQ(33002,
              kORTfmdb::CFMDBTools::ExecuteSQL("alter table u drop a; drop table u", 5, false));
    // Both columns are still there, so neither refused call took effect, not even the first half
    // of the one that held two statements.
    EXPECT_EQ((Rows{{"a"}, {"b"}}), rows("select name from pragma_table_info('u')"));
}

}  // namespace
}  // namespace fmdb_test
