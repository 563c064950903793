// Result field descriptions and parameter binding of SACommand on real tables.
#include <gtest/gtest.h>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/FMAutoTransaction.h"
#include "support/DescribedColumns.h"
#include "support/FmdbTest.h"

namespace fmdb_test {
namespace {

// Runs SACommand on a pooled connection against one table whose twelve columns have different
// declared types. The fixture creates the table, initialises the pool and takes a connection
// through a transaction object that all the tests share. Commands then go through text, parameter
// binding, Execute, FetchNext and Field, and a misuse at any of the tested steps must surface as
// SAException.
class SACommandTest : public FmdbTest {
  protected:
    void SetUp() override {
        FmdbTest::SetUp();
        exec(
            "create table t (a tinyint not null, b smallint, c int not null, d bigint, "
            "e varchar(40), f nvarchar(64) not null, g char(3), h nchar(2), i text, j real, "
            "k varchar, l decimal(10,2))");
        kORTfmdb::CDBMaintain* maintain = kORTfmdb::CDBMaintain::instance();
        ASSERT_EQ(33000, maintain->Init(2));
        m_transaction.reset(new FMAutoTransaction(maintain->GetDBPool(), 1000));
        m_connection = m_transaction->getConn();
    }
    void TearDown() override {
        // The order matters: the connection handle is emptied before the transaction that supplied
        // it goes, and both are gone before the base fixture cleans up.
        m_connection = SAPooledConnection();
        m_transaction.reset();
        FmdbTest::TearDown();
    }

    std::unique_ptr<FMAutoTransaction> m_transaction;
    SAPooledConnection m_connection;
};

TEST_F(SACommandTest, DescribesColumnsOfAnEmptySelectPerClientType) {
    // The two numbers after the type code differ for national text: nvarchar(64) gives 64 and 256,
    // nchar(2) gives 2 and 8, four times as much. A varchar without a length counts as 1. The last
    // flag is true just for the NOT NULL columns a, c and f.
    const std::vector<alarmdef_test::ExpectedColumn> expected = {
        {"a", 1, 1, 1, true},  {"b", 2, 2, 2, false},   {"c", 3, 4, 4, true},
        {"d", 5, 8, 8, false}, {"e", 8, 40, 40, false}, {"f", 13, 64, 256, true},
        {"g", 8, 3, 3, false}, {"h", 13, 2, 8, false},  {"i", 8, 2147483647L, 2147483647L, false},
        {"j", 0, 0, 0, false}, {"k", 8, 1, 1, false},   {"l", 0, 0, 0, false},
    };
    for (int clientType : {0, 2, 3, 8, 11}) {
        SCOPED_TRACE(clientType);
        kORTfmdb::CDBMaintain::instance()->setClientType(clientType);
        // The condition matches no row, so the descriptions must come from the statement and not
        // from fetched values.
        SACommand command(m_connection, "select * from t where 1=0", 0);
        command.Execute();
        ASSERT_TRUE(command.isResultSet());
        alarmdef_test::expectDescribedColumns(command, expected, clientType);
        EXPECT_EQ(10, command.Field(3).FieldPrecision());
        EXPECT_EQ(10, command.Field(12).FieldPrecision());
        EXPECT_FALSE(command.FetchNext());
        // Fields count from 1, so with twelve columns both 0 and 13 are out of range.
        EXPECT_THROW(command.Field(0), SAException);
        EXPECT_THROW(command.Field(13), SAException);
    }
}

TEST_F(SACommandTest, BindsByNameOrPositionAndReadsRows) {
    exec("insert into t (a, c, f, e) values (1, 10, 'x', 'one'), (2, 20, 'y', NULL)");
    // ":n" names parameter n wherever it stands in the text.
    SACommand named(m_connection, "select e, c from t where f = :2 and a = :1");
    named.Param(1).setAsString() = "1";
    named.Param(2).setAsString() = "x";
    named.Execute();
    ASSERT_TRUE(named.FetchNext());
    EXPECT_EQ("one", named.Field(1).asString());
    EXPECT_EQ("10", named.Field(2).asString());
    EXPECT_FALSE(named.FetchNext());

    SACommand positional(m_connection, "select e from t where a = ?");
    positional.Param(1).setAsString() = "2";
    positional.Execute();
    ASSERT_TRUE(positional.FetchNext());
    EXPECT_TRUE(positional.Field(1).isNull());
    EXPECT_EQ("", positional.Field(1).asString());

    // A bound value is never SQL.
    SACommand hostile(m_connection, "select count(*) from t where f = :1");
    hostile.Param(1).setAsString() = "x' or '1'='1";
    hostile.Execute();
    ASSERT_TRUE(hostile.FetchNext());
    EXPECT_EQ("0", hostile.Field(1).asString());

    SACommand missing(m_connection, "select e from t where a = :1");
    // Parameter 1 stays unbound while a number the text does not use is set. Param itself must
    // accept this; the error is due at Execute.
    missing.Param(2).setAsString() = "1";
    EXPECT_THROW(missing.Execute(), SAException);
}

TEST_F(SACommandTest, RefusesASecondStatementAndAClosedConnection) {
    SACommand two(m_connection, "insert into t (a, c, f) values (1, 1, 'x'); drop table t");
    EXPECT_THROW(two.Execute(), SAException);
    // A count of 0 shows both halves had no effect: no row was inserted and the table still
    // exists.
    EXPECT_EQ((Rows{{"0"}}), rows("select count(*) from t"));

    SACommand none(nullptr, "select 1");
    EXPECT_THROW(none.Execute(), SAException);
    m_connection->Disconnect();
    SACommand closed(m_connection, "select 1");
    EXPECT_THROW(closed.Execute(), SAException);
}

}  // namespace
}  // namespace fmdb_test
