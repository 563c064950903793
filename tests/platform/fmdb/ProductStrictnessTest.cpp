// The strict products on a real file: a statement the product refuses fails as an
// SAException in the product's words and changes nothing; the product rules that change an
// outcome (text units, indexes dropped with a column, SQL Server's default constraints) have
// their effect on the stored table.
#include <gtest/gtest.h>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/api/FMAutoTransaction.h"
#include "fmdb/api/SQLAPI.h"
#include "fmdb/harness/StatementJournal.h"
#include "fmdb/product/ProductRules.h"
#include "support/FmdbTest.h"

using kORTfmdb::CFMDBTools;

namespace fmdb_test {
namespace {

// Runs product statements against a stored database and looks at what they leave behind. A test
// sets up tables with exec, picks a product with useClient, sends the statement through refusal
// and then reads the schema and rows back. The client type is held by the CDBMaintain singleton
// and lasts until the next call, so each test has to choose its product before it sends a
// statement. The text from refusal is what SACommand's caller would see, with "" for success.
class ProductStrictnessTest : public FmdbTest {
  protected:
    void SetUp() override {
        FmdbTest::SetUp();
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on
        // without a working pool.
        ASSERT_EQ(33000, kORTfmdb::CDBMaintain::instance()->Init(2));
    }
    void useClient(int client) { kORTfmdb::CDBMaintain::instance()->setClientType(client); }

    // "" when the statement runs, else the ErrText of its SAException.
    std::string refusal(const std::string& sql) {
        kORTfmdb::CDBMaintain* maintain = kORTfmdb::CDBMaintain::instance();
        // The order of these three declarations matters: they are destroyed in reverse, so the
        // command goes before its connection and the connection before the transaction. They also
        // stand outside the try block, so a failure to get a connection is not mistaken for a
        // refusal.
        FMAutoTransaction transaction(maintain->GetDBPool(), maintain->getConnPoolTimeOut());
        SAPooledConnection connection = transaction.getConn();
        SACommand command(connection, sql.c_str());
        try {
            command.Execute();
            // Reading to the end means that an error raised while rows are fetched is reported
            // too, and not only one from Execute.
            while (command.FetchNext()) {
            }
            return "";
        } catch (const SAException& e) {
            return e.ErrText().str();
        }
    }
    // Sorting by name gives two snapshots the same row order, so they can be compared as a whole.
    Rows schema() const { return rows("select type, name, sql from sqlite_master order by name"); }
    // The default constraint the catalogue reports for a column, "" for none.
    std::string defaultConstraint(const std::string& table, const std::string& column) {
        kORTfmdb::CDBMaintain* maintain = kORTfmdb::CDBMaintain::instance();
        FMAutoTransaction transaction(maintain->GetDBPool(), maintain->getConnPoolTimeOut());
        SAPooledConnection connection = transaction.getConn();
        SACommand lookup(connection, kORTfmdb::kDefaultConstraintQuery);
        // The column is the first parameter and the table the second, the reverse of this method's
        // own arguments.
        lookup.Param(1).setAsString() = column.c_str();
        lookup.Param(2).setAsString() = table.c_str();
        lookup.Execute();
        return lookup.FetchNext() ? lookup.Field(1).asString().str() : "";
    }
};

TEST_F(ProductStrictnessTest, AnotherProductsWordingFailsInTheProductsWordsAndChangesNothing) {
    const struct {
        int client;
        const char* sql;
        const char* message;
    } cases[] = {
        {3, "alter table t modify S varchar(20) NULL",
         "Msg 102, Level 15, State 1: Incorrect syntax near 'modify'."},
        {2, "alter table t alter column S varchar(20) NULL",
         "ORA-01735: invalid ALTER TABLE option"},
        {8, "alter table t alter column S varchar(20) NULL",
         "Msg 156, Level 15, State 1: Incorrect syntax near the keyword 'alter'."},
        {11, "alter table t drop column S",
         "Msg 102, Level 15, State 1: Incorrect syntax near 'column'."},
        {2, "alter table t drop S", "ORA-00905: missing keyword"},
        {0, "alter table t modify S varchar(20) NULL", "syntax error near 'modify'"},
        {3, "dump transaction fmdb with truncate_only",
         "Msg 156, Level 15, State 1: Incorrect syntax near the keyword 'dump'."},
        // SQL Server reads a bare drop as a constraint drop.
        {3, "alter table t drop S",
         "Msg 3728, Level 16, State 1: 'S' is not a constraint. Could not drop constraint. See "
         "previous errors."},
    };
    exec("create table t (S varchar(8), N int)");
    exec("insert into t values ('abc', 1)");
    // All the cases run on this one table. Comparing with the same snapshot after each statement
    // shows at once which one changed something.
    const Rows before = schema();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.client) + ": " + c.sql);
        useClient(c.client);
        // The whole message is compared here, not just its start, since callers may show or log
        // this text as it stands.
        EXPECT_EQ(c.message, refusal(c.sql));
        EXPECT_EQ(before, schema());
        EXPECT_EQ((Rows{{"abc", "1"}}), rows("select * from t"));
    }
    // Each product's own wording still runs.
    useClient(8);
    // The refusals above came from the wording: a column drop and a change of S, both refused
    // there in other forms, run here in the product's own.
    EXPECT_EQ("", refusal("alter table t drop N"));
    useClient(2);
    EXPECT_EQ("", refusal("alter table t modify S varchar(20) NULL"));
}

TEST_F(ProductStrictnessTest, ReservedWordsAreRefusedInEveryStatementTheFaultDatabaseWrites) {
    useClient(2);
    SATableSchema table;
    table.SetTableName("t");
    table.AppendColumn(SAColumn(SADBType::SADBdt_Int, "LEVEL", 4, 0, true));
    // The journal is a singleton and may hold earlier entries. It is cleared so that the one entry
    // counted below belongs to CreateTable.
    kORTfmdb::StatementJournal::instance().clear();
    EXPECT_EQ(33002, CFMDBTools::CreateTable(table));
    ASSERT_EQ(1u, kORTfmdb::StatementJournal::instance().entries().size());
    // A refused statement is journalled too, with the same result that the caller gets.
    EXPECT_EQ(33002, kORTfmdb::StatementJournal::instance().entries()[0].result);
    EXPECT_TRUE(schema().empty());

    // Oracle has no tinyint either.
    SATableSchema small;
    small.SetTableName("s");
    small.AppendColumn(SAColumn(SADBType::SADBdt_TinyInt, "A", 1, 0, true));
    EXPECT_EQ(33002, CFMDBTools::CreateTable(small));
    EXPECT_TRUE(schema().empty());
    // Nor a varchar over 4000 bytes.
    SATableSchema wide;
    wide.SetTableName("w");
    wide.AppendColumn(SAColumn(SADBType::SADBdt_VarChar, "A", 4001, 0, true));
    EXPECT_EQ(33002, CFMDBTools::CreateTable(wide));
    EXPECT_TRUE(schema().empty());
    useClient(3);
    // The same definition now succeeds, so the refusal before it came from Oracle's limit and not
    // from a mistake in the table.
    EXPECT_EQ(33000, CFMDBTools::CreateTable(wide));  // 8000 bytes on SQL Server
    exec("drop table w");
    useClient(2);

    // The same table on SQL Server, where LEVEL is no keyword; an index named or on a keyword
    // is refused there.
    useClient(3);
    ASSERT_EQ(33000, CFMDBTools::CreateTable(table));
    // The index name is the only difference from the next call, so it must be "CHECK" that is
    // refused. The column LEVEL is accepted in both.
    EXPECT_EQ(33002, CFMDBTools::CreateIndex("t", "CHECK", {"LEVEL"}, false));
    EXPECT_EQ(33000, CFMDBTools::CreateIndex("t", "I_t_0", {"LEVEL"}, false));
    EXPECT_EQ("", refusal("alter table t add Z int null"));
    EXPECT_EQ("Msg 156, Level 15, State 1: Incorrect syntax near the keyword 'ORDER'.",
              refusal("alter table t add ORDER int null"));
    // The quotes let SQLite create a table whose name is a keyword. It is needed to show that
    // dropping is checked too.
    exec("create table \"order\" (a int)");
    useClient(2);
    EXPECT_EQ(33002, CFMDBTools::DropTable("order"));
    // The table is still there, so the refusal came before anything was dropped.
    EXPECT_EQ(1u, rows("select 1 from sqlite_master where name = 'order'").size());
}

TEST_F(ProductStrictnessTest, NarrowingMeasuresStoredTextsInTheProductsUnit) {
    // "été été é": 9 characters, 14 bytes of UTF-8, 9 UTF-16 code units; the emoji is one
    // character, 4 bytes, 2 UTF-16 code units (stored three times).
    const std::string accented = "\xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9 \xc3\xa9";
    const std::string emoji = "\xf0\x9f\x98\x80";
    // The accented text is the longer one in both units: 14 bytes against 12 for the three emoji,
    // and 9 code units against 6. It therefore decides each case. varchar is measured in bytes, so
    // 14 fits and 13 does not; SQL Server's nvarchar is measured in code units, so 9 fits and 8
    // does not.
    const struct {
        int client;
        const char* change;
        const char* refusal;  // "" when the stored texts fit
    } cases[] = {
        {0, "alter table t alter column S varchar(13) NULL", "cannot change column S"},
        {0, "alter table t alter column S varchar(14) NULL", ""},
        {2, "alter table t modify S varchar(10) NULL", "ORA-01441"},
        {8, "alter table t modify S varchar(13) NULL", "Msg 8152"},
        {3, "alter table t alter column S nvarchar(9) NULL", ""},
        {3, "alter table t alter column S nvarchar(8) NULL", "Msg 8152"},
        {3, "alter table t alter column S varchar(13) NULL", "Msg 8152"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.client) + ": " + c.change);
        // Each case starts from a new table, because an accepted change leaves S with another
        // type.
        exec("drop table if exists t");
        exec("create table t (S nvarchar(64))");
        exec("insert into t values ('" + accented + "'), ('" + emoji + emoji + emoji + "')");
        useClient(c.client);
        const std::string refused = refusal(c.change);
        if (*c.refusal == '\0') {
            EXPECT_EQ("", refused);
        } else {
            // rfind from position 0 can match only at the start, so 0 means that the message
            // begins with the expected text.
            EXPECT_EQ(0u, refused.rfind(c.refusal, 0)) << refused;
            // The refused change has to leave the declared type as it was, not just the rows.
            EXPECT_EQ((Rows{{"nvarchar(64)"}}), rows("select type from pragma_table_info('t')"));
        }
        EXPECT_EQ(2u, rows("select * from t").size());
    }
}

// Column A has one index and B another, so the test can tell removing the right index from
// removing them all. Oracle ends with I_t_1 and the value 2; the other two keep both indexes and
// the full row.
TEST_F(ProductStrictnessTest, OracleDropsTheIndexesOfADroppedColumnOtherProductsDoNot) {
    const struct {
        int client;
        const char* drop;
        const char* refusal;
    } cases[] = {
        {2, "alter table t drop column A", ""},
        {3, "alter table t drop column A", "Msg 5074"},
        {8, "alter table t drop A", "error in index"},  // not emulated: as SQLite refuses it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client);
        exec("drop table if exists t");
        exec("create table t (A int, B int)");
        exec("create index I_t_0 on t (A)");
        exec("create index I_t_1 on t (B)");
        exec("insert into t values (1, 2)");
        useClient(c.client);
        const std::string refused = refusal(c.drop);
        if (*c.refusal == '\0') {
            EXPECT_EQ("", refused);
            EXPECT_EQ((Rows{{"I_t_1"}}),
                      rows("select name from sqlite_master where type = 'index'"));
            EXPECT_EQ((Rows{{"2"}}), rows("select * from t"));
        } else {
            // The text is looked for anywhere in the message, since SQLite's own wording need not
            // start with it.
            EXPECT_NE(std::string::npos, refused.find(c.refusal)) << refused;
            EXPECT_EQ(2u, rows("select name from sqlite_master where type = 'index'").size());
            EXPECT_EQ((Rows{{"1", "2"}}), rows("select * from t"));
        }
    }
}

TEST_F(ProductStrictnessTest, SqlServerKeepsANotNullDefaultAsANamedConstraintUntilItIsDropped) {
    useClient(3);
    exec("create table t (A int)");
    exec("insert into t values (1)");
    // The table already holds a row, so the new NOT NULL column needs the default to fill it. That
    // row gets 0.
    ASSERT_EQ("", refusal("alter table t add F tinyint default 0 not null"));
    // The lookup also takes a table name with its owner, here "dbo.t". The suffix of the
    // constraint's name is not fixed, so only its start is checked.
    const std::string name = defaultConstraint("dbo.t", "F");
    EXPECT_EQ(0u, name.rfind("DF__t__F__", 0)) << name;
    EXPECT_EQ("", defaultConstraint("t", "A"));

    // While the constraint exists the column cannot be dropped.
    const std::string refused = refusal("alter table t drop column F");
    EXPECT_NE(std::string::npos,
              refused.find("The object '" + name + "' is dependent on column 'F'"))
        << refused;
    EXPECT_EQ(2u, rows("select * from pragma_table_info('t')").size());

    // The order is the point of this test: the same column drop was refused just above and runs
    // below, with only this statement in between.
    ASSERT_EQ("", refusal("alter table t drop constraint " + name));
    EXPECT_EQ("", defaultConstraint("t", "F"));
    EXPECT_EQ((Rows{{"1", "0"}}), rows("select * from t"));  // the values stay
    EXPECT_EQ("", refusal("alter table t drop column F"));
    EXPECT_EQ((Rows{{"A"}}), rows("select name from pragma_table_info('t')"));
}

}  // namespace
}  // namespace fmdb_test
