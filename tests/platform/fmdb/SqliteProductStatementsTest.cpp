// The product statements the alarm library sends, run against a real SQLite file: each must
// have the effect it has on its product, and a refused one must change nothing.
#include <gtest/gtest.h>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/api/FMAutoTransaction.h"
#include "fmdb/product/ProductRules.h"
#include "support/FmdbTest.h"

using kORTfmdb::CFMDBTools;

namespace fmdb_test {
namespace {

class SqliteProductStatementsTest : public FmdbTest {
  protected:
    // An alarm table with three rows (one with NULLs), an index on each of two columns and a
    // unique index.
    void makeAlarmTable() {
        // The tests rely on this mix: logId is NOT NULL and uniquely indexed, FDNId has a plain
        // index, and the other two columns have none. Row 2 holds a negative number and a text
        // that fills its varchar(8) exactly, and row 3 has NULL everywhere but logId.
        exec(
            "create table tbl_alm_log (logId int not null, IntExt_0_0 smallint null, "
            "StrExt_0_0 varchar(8) null, FDNId varchar(32) null)");
        exec(
            "insert into tbl_alm_log values (1, 7, 'abc', 'fdn=1'), (2, -3, 'abcdefgh', "
            "'fdn=2'), (3, NULL, NULL, NULL)");
        exec("create unique index I_tbl_alm_log_0 on tbl_alm_log (logId)");
        exec("create index I_tbl_alm_log_1 on tbl_alm_log (FDNId)");
    }
    // The fixed order makes results comparable as a whole, and the star makes an added, lost or
    // moved column show up as a difference too.
    Rows allRows() const { return rows("select * from tbl_alm_log order by logId"); }
    Rows indexes() const {
        return rows(
            "select name from sqlite_master where type = 'index' and "
            "tbl_name = 'tbl_alm_log' order by name");
    }
    Rows columnTypes() const {
        return rows("select name, lower(type), \"notnull\" from pragma_table_info('tbl_alm_log')");
    }
};

// The contents makeAlarmTable leaves behind, as rows() returns them: every value is text, and a
// database NULL reads as "NULL".
const Rows kInitialRows = {
    {"1", "7", "abc", "fdn=1"}, {"2", "-3", "abcdefgh", "fdn=2"}, {"3", "NULL", "NULL", "NULL"}};

TEST_F(SqliteProductStatementsTest, ColumnChangeKeepsEveryRowColumnAndIndexInBothWordings) {
    struct Case {
        int client;
        const char* statement;
        const char* column;
        const char* newType;
    } cases[] = {
        {3, " alter table tbl_alm_log alter column StrExt_0_0 nvarchar ( 128 )  NULL", "StrExt_0_0",
         "nvarchar(128)"},
        {8, " alter table tbl_alm_log modify StrExt_0_0 varchar ( 16 )  NULL", "StrExt_0_0",
         "varchar(16)"},
        {2, " alter table tbl_alm_log modify IntExt_0_0 int NULL", "IntExt_0_0", "int"},
        {0, " ALTER TABLE TBL_ALM_LOG ALTER COLUMN intext_0_0 tinyint NULL", "IntExt_0_0",
         "tinyint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        kORTfmdb::CDBMaintain::instance()->setClientType(c.client);
        makeAlarmTable();
        // A tinyint cannot hold the -3 in row 2, so that value is replaced before the snapshot is
        // taken. Otherwise the change would be refused.
        if (std::string(c.newType) == "tinyint")
            exec("update tbl_alm_log set IntExt_0_0 = 9 where logId = 2");
        Rows before = allRows();

        EXPECT_EQ(33000, CFMDBTools::ExecuteSQL(c.statement, 5, false));

        EXPECT_EQ(before, allRows());
        EXPECT_EQ((Rows{{"I_tbl_alm_log_0"}, {"I_tbl_alm_log_1"}}), indexes());
        Rows types = columnTypes();
        ASSERT_EQ(4u, types.size());
        for (const auto& t : types) {
            if (t[0] == c.column) {
                EXPECT_EQ(c.newType, t[1]);
                EXPECT_EQ("0", t[2]);  // the changed column accepts NULL
            }
        }
        // logId was declared NOT NULL, so its flag of 1 shows that the NULL in the statement
        // reached only the named column.
        EXPECT_EQ((std::vector<std::string>{"logId", "int", "1"}), types[0]);  // others unchanged
        // The unique index still holds.
        EXPECT_NE(33000,
                  CFMDBTools::ExecuteSQL("insert into tbl_alm_log (logId) values (1)", 5, true));
        // Each pass creates the table and its indexes again under the same names, so they must be
        // gone by then.
        exec("drop table tbl_alm_log");
    }
}

TEST_F(SqliteProductStatementsTest,
       ColumnChangeThatValuesWouldNotSurviveIsRefusedAndChangesNothing) {
    makeAlarmTable();
    // Each statement is refused for a reason of its own: a value that does not fit, a missing
    // column or table, or a length of 0. As none may change anything, one table serves them all
    // and a leftover from one would also fail the checks after the next.
    const char* refused[] = {
        " alter table tbl_alm_log alter column StrExt_0_0 varchar ( 4 )  NULL",  // 'abcdefgh'
        " alter table tbl_alm_log alter column IntExt_0_0 tinyint NULL",         // -3
        " alter table tbl_alm_log alter column IntExt_0_0 smallint NOT NULL",    // a NULL
        " alter table tbl_alm_log alter column StrExt_0_0 int NULL",             // text
        " alter table tbl_alm_log alter column NoSuchColumn int NULL",
        " alter table no_such_table alter column IntExt_0_0 int NULL",
        " alter table tbl_alm_log alter column StrExt_0_0 varchar ( 0 ) NULL",
    };
    Rows types = columnTypes();
    for (const char* statement : refused) {
        EXPECT_EQ(33002, CFMDBTools::ExecuteSQL(statement, 5, false)) << statement;
        EXPECT_EQ(kInitialRows, allRows()) << statement;
        EXPECT_EQ(types, columnTypes()) << statement;
        // Counting is enough here: a rebuild that stopped halfway would leave fewer or more than
        // the two indexes on the table.
        EXPECT_EQ(2u, indexes().size()) << statement;
    }
}

// A change that keeps the storage class (a text widened or narrowed, an integer type for
// another) rewrites only the table's declaration: same root page, same rowids. Only a change of
// storage class rebuilds the table.
TEST_F(SqliteProductStatementsTest, ChangeThatKeepsTheStorageClassEditsOnlyTheDeclaration) {
    // FDNId can shrink to varchar(6) because its longest value, 'fdn=1', has five characters once
    // row 2 is gone. Going from smallint to varchar is the one case that turns stored integers
    // into text, so the rows have to be written again.
    const struct {
        const char* statement;
        const char* column;
        const char* newType;
        bool rebuilt;
    } cases[] = {
        {" alter table tbl_alm_log alter column StrExt_0_0 varchar ( 64 )  NULL", "StrExt_0_0",
         "varchar(64)", false},
        {" alter table tbl_alm_log alter column FDNId varchar ( 6 )  NULL", "FDNId", "varchar(6)",
         false},
        {" alter table tbl_alm_log alter column IntExt_0_0 int NULL", "IntExt_0_0", "int", false},
        {" alter table tbl_alm_log alter column IntExt_0_0 varchar ( 16 )  NULL", "IntExt_0_0",
         "varchar(16)", true},
    };
    const std::string rootPage =
        "select rootpage from sqlite_master where type = 'table' and name = 'tbl_alm_log'";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        makeAlarmTable();
        // The gap is deliberate: a copy that numbered the rows afresh would give rowids 1 and 2,
        // and the comparison below would notice.
        exec("delete from tbl_alm_log where logId = 2");  // rowids 1 and 3
        const Rows page = rows(rootPage);
        const Rows before = rows("select rowid, * from tbl_alm_log order by rowid");

        EXPECT_EQ(33000, CFMDBTools::ExecuteSQL(c.statement, 5, false));

        // The root page is where the table's b-tree starts in the file. An unchanged number means
        // the table stayed in place, and a different one that it was built anew.
        EXPECT_EQ(c.rebuilt, page != rows(rootPage));
        // Rows are compared only when the table was edited in place. A rebuilt one holds text
        // where it held integers.
        if (!c.rebuilt) {
            EXPECT_EQ(before, rows("select rowid, * from tbl_alm_log order by rowid"));
        }
        EXPECT_EQ((Rows{{c.newType}}),
                  rows(std::string("select lower(type) from pragma_table_info('tbl_alm_log') "
                                   "where name = '") +
                       c.column + "'"));
        // After an edit of the stored schema SQLite still has to find rows and indexes in
        // agreement with it.
        EXPECT_EQ((Rows{{"ok"}}), rows("pragma integrity_check"));
        EXPECT_EQ((Rows{{"I_tbl_alm_log_0"}, {"I_tbl_alm_log_1"}}), indexes());
        exec("drop table tbl_alm_log");
    }
}

TEST_F(SqliteProductStatementsTest, ColumnChangeKeepsKeysUniqueConstraintsTriggersAndRowIds) {
    // The id column is an alias of the rowid, so the gap between 10 and 20 shows whether rows keep
    // their identity. The default on v and the nocase collation on u are further details a
    // rewritten declaration could lose.
    exec(
        "create table k (id integer primary key, u varchar(4) collate nocase unique, "
        "v smallint not null default 5)");
    exec("create table audit (id int)");
    exec("create trigger k_ins after insert on k begin insert into audit values (new.id); end");
    exec("insert into k (id, u) values (10, 'a'), (20, 'b')");
    kORTfmdb::CDBMaintain::instance()->setClientType(8);
    EXPECT_EQ(33000,
              kORTfmdb::CFMDBTools::ExecuteSQL(" alter table k modify v int NULL", 5, false));

    EXPECT_EQ((Rows{{"10", "a", "5"}, {"20", "b", "5"}}),
              rows("select rowid, u, v from k order by id"));
    // For v the type has changed and NOT NULL is gone, but the default 5 is kept although the
    // statement does not mention it.
    EXPECT_EQ(
        (Rows{{"id", "integer", "0", "1", "NULL"},
              {"u", "varchar(4)", "0", "0", "NULL"},
              {"v", "int", "0", "0", "5"}}),
        rows("select name, lower(type), \"notnull\", pk, dflt_value from pragma_table_info('k')"));
    // UNIQUE (with its collation) and the trigger are still there.
    EXPECT_EQ(33002, kORTfmdb::CFMDBTools::ExecuteSQL("insert into k (u) values ('A')", 5, true));
    exec("insert into k (u) values ('c')");
    // Three audit rows stand for the inserts of 'a', 'b' and 'c'. A change that copied rows with
    // the trigger active would add more, and the refused 'A' must add none.
    EXPECT_EQ((Rows{{"3"}}), rows("select count(*) from audit"));
}

TEST_F(SqliteProductStatementsTest,
       ColumnChangeKeepsTheChecksForeignKeysTriggersAndIndexesADbaAdded) {
    exec("create table parent (id int primary key)");
    exec("insert into parent values (1)");
    // The foreign key on P is declared twice, at the column and at the table, and ck_n uses the
    // very column that is about to change. All of these must come through word for word.
    exec(
        "create table t (id int, S varchar(8) check (length(S) <= 8), N smallint, "
        "P int references parent(id), constraint ck_n check (N >= 0), "
        "foreign key (P) references parent(id))");
    exec("create index I_t_n on t (N)");
    exec("create table audit (id int)");
    exec("create trigger t_ins after insert on t begin insert into audit values (new.id); end");
    exec("insert into t values (1, 'abc', 5, 1)");
    // Anything that is not a table is included, so one comparison covers the index and the trigger
    // together with their SQL text.
    const Rows indexesBefore = rows("select name, sql from sqlite_master where type <> 'table'");

    kORTfmdb::CDBMaintain::instance()->setClientType(8);
    ASSERT_EQ(33000, CFMDBTools::ExecuteSQL(" alter table t modify N int NULL", 5, false));

    const std::string sql = rows("select sql from sqlite_master where name = 't'")[0][0];
    // The old declaration "N smallint" does not contain "N int", so a match proves that the type
    // was rewritten.
    EXPECT_NE(std::string::npos, sql.find("N int")) << sql;
    for (const char* kept :
         {"check (length(S) <= 8)", "constraint ck_n check (N >= 0)", "P int references parent(id)",
          "foreign key (P) references parent(id)"}) {
        EXPECT_NE(std::string::npos, sql.find(kept)) << kept << " in " << sql;
    }
    EXPECT_EQ(indexesBefore, rows("select name, sql from sqlite_master where type <> 'table'"));
    EXPECT_EQ((Rows{{"1", "abc", "5", "1"}}), rows("select * from t"));
    // The constraints still hold.
    EXPECT_EQ(33002, CFMDBTools::ExecuteSQL("insert into t values (2, 'x', -1, 1)", 5, true));
    EXPECT_EQ(33002,
              CFMDBTools::ExecuteSQL("insert into t values (2, 'too long!', 1, 1)", 5, true));
    exec("insert into t values (2, 'ok', 1, 1)");
    // One audit row comes from before the change and one from the last insert. The two refused
    // inserts leave none.
    EXPECT_EQ((Rows{{"2"}}), rows("select count(*) from audit"));
}

TEST_F(SqliteProductStatementsTest,
       ChangeThatAKeptCheckRefusesChangesNothingAndSqlServerNamesTheCheck) {
    exec("create table t (S varchar(8), N int, constraint ck_n check (typeof(N) = 'integer'))");
    exec("insert into t values ('abc', 5)");
    // The snapshot covers the whole schema, so a leftover helper table would also count as a
    // change.
    const Rows schema = rows("select sql from sqlite_master");
    // The stored 5 becomes the text '5' in a varchar column, which the kept CHECK refuses.
    EXPECT_EQ(33002,
              CFMDBTools::ExecuteSQL(" alter table t alter column N varchar(4) NULL", 5, false));
    EXPECT_EQ(schema, rows("select sql from sqlite_master"));
    EXPECT_EQ((Rows{{"abc", "5"}}), rows("select * from t"));

    // The second half repeats the idea as SQL Server. The statement goes straight through
    // SACommand because the test needs the error text, which ExecuteSQL's result code does not
    // carry.
    kORTfmdb::CDBMaintain::instance()->setClientType(3);
    kORTfmdb::CDBMaintain::instance()->Init(1);
    FMAutoTransaction transaction(kORTfmdb::CDBMaintain::instance()->GetDBPool(),
                                  kORTfmdb::CDBMaintain::instance()->getConnPoolTimeOut());
    // With bigint the stored 5 would remain an integer and the CHECK would still hold. The refusal
    // therefore comes from the dependency on the column alone, not from any value.
    SACommand change(transaction.getConn(), " alter table t alter column N bigint NULL");
    try {
        change.Execute();
        // ADD_FAILURE does not leave the test, so the schema comparison at the end still runs.
        ADD_FAILURE() << "SQL Server changed a column its CHECK constraint uses";
    } catch (const SAException& e) {
        EXPECT_NE(std::string::npos,
                  e.ErrText().str().find("The object 'ck_n' is dependent on column 'N'"))
            << e.ErrText().str();
    }
    EXPECT_EQ(schema, rows("select sql from sqlite_master"));
}

TEST_F(SqliteProductStatementsTest, DropColumnInBothWordingsKeepsOtherColumnsRowsAndIndexes) {
    // The two wordings differ in the word "column", and each is sent under a client type that uses
    // it.
    const struct {
        int client;
        const char* drop;
    } cases[] = {{8, "alter table tbl_alm_log drop "}, {0, "alter table tbl_alm_log drop column "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drop);
        kORTfmdb::CDBMaintain::instance()->setClientType(c.client);
        makeAlarmTable();
        EXPECT_EQ(33000, CFMDBTools::ExecuteSQL(std::string(c.drop) + "StrExt_0_0", 5, false));
        EXPECT_EQ((Rows{{"1", "7", "fdn=1"}, {"2", "-3", "fdn=2"}, {"3", "NULL", "NULL"}}),
                  allRows());
        EXPECT_EQ(2u, indexes().size());
        // An indexed column is not dropped on these products (not emulated: kept as before).
        EXPECT_EQ(33002, CFMDBTools::ExecuteSQL(std::string(c.drop) + "FDNId", 5, false));
        EXPECT_EQ(3u, columnTypes().size());
        exec("drop table tbl_alm_log");
    }
}

TEST_F(SqliteProductStatementsTest, AddColumnInTheLibrarysWordings) {
    makeAlarmTable();
    // The last field is what a row from before the change shows in the new column: NULL for a
    // nullable one, the default for a NOT NULL one. The default 0 reads as "0" in both the int and
    // the varchar column.
    struct Case {
        const char* statement;
        const char* column;
        const char* type;
        const char* notNull;
        const char* valueInOldRows;
    } cases[] = {
        {"alter table tbl_alm_log add StrExt_1_0 nvarchar (64)  null ", "StrExt_1_0",
         "nvarchar(64)", "0", "NULL"},
        {"alter table tbl_alm_log add IntExt_1_0 int default 0 not null", "IntExt_1_0", "int", "1",
         "0"},
        {"alter table tbl_alm_log add StrExt_1_1 varchar (32)  default 0 not null", "StrExt_1_1",
         "varchar(32)", "1", "0"},
        {"alter table tbl_alm_log add StrExt_1_2 varchar null ", "StrExt_1_2", "varchar", "0",
         "NULL"},
    };
    // The columns pile up on one table, so each statement also runs against the result of those
    // before it.
    for (const Case& c : cases) {
        EXPECT_EQ(33000, CFMDBTools::ExecuteSQL(c.statement, 5, false)) << c.statement;
        EXPECT_EQ((Rows{{c.type, c.notNull}}),
                  rows(std::string(
                           "select lower(type), \"notnull\" from pragma_table_info('tbl_alm_log') "
                           "where name = '") +
                       c.column + "'"));
        EXPECT_EQ((Rows{{c.valueInOldRows}}),
                  rows(std::string("select ") + c.column + " from tbl_alm_log where logId = 1"));
    }
    // Only the number of rows is compared, because every row now has four more values than
    // kInitialRows.
    EXPECT_EQ(kInitialRows.size(), allRows().size());
    // The same column twice fails.
    EXPECT_EQ(33002, CFMDBTools::ExecuteSQL(cases[0].statement, 5, false));
}

TEST_F(SqliteProductStatementsTest, NotNullColumnWithoutDefaultCanBeAddedOnlyToAnEmptyTable) {
    makeAlarmTable();
    // Without a default the three existing rows would have no value for the new column. With no
    // rows the question does not arise, so the same text must succeed after the delete.
    const char* add = "alter table tbl_alm_log add IntExt_2_0 int not null ";
    EXPECT_EQ(33002, CFMDBTools::ExecuteSQL(add, 5, false));
    EXPECT_EQ(4u, columnTypes().size());
    EXPECT_EQ(kInitialRows, allRows());

    exec("delete from tbl_alm_log");
    EXPECT_EQ(33000, CFMDBTools::ExecuteSQL(add, 5, false));
    EXPECT_EQ((Rows{{"int", "1"}}),
              rows("select lower(type), \"notnull\" from "
                   "pragma_table_info('tbl_alm_log') where name = 'IntExt_2_0'"));
    EXPECT_EQ(2u, indexes().size());
}

TEST_F(SqliteProductStatementsTest, DropConstraintFailsAndDumpTransactionSucceedsWithoutEffect) {
    makeAlarmTable();
    // The alarm table has no constraint of this name, and the failure must leave its rows and
    // columns alone.
    EXPECT_EQ(33002,
              CFMDBTools::ExecuteSQL("alter table tbl_alm_log drop constraint DF_x", 5, false));
    // The dump statement is sent under client type 8. It is accepted so that the caller can carry
    // on, but does nothing to the data.
    kORTfmdb::CDBMaintain::instance()->setClientType(8);
    EXPECT_EQ(33000, CFMDBTools::ExecuteSQL("dump transaction fmdb with truncate_only", 5, false));
    EXPECT_EQ(kInitialRows, allRows());
    EXPECT_EQ(4u, columnTypes().size());
}

TEST_F(SqliteProductStatementsTest, DefaultConstraintLookupRunsWithBoundParametersAndFindsNothing) {
    makeAlarmTable();
    kORTfmdb::CDBMaintain* maintain = kORTfmdb::CDBMaintain::instance();
    // GetDBPool is used right after this, so a failed Init must end the test here.
    ASSERT_EQ(33000, maintain->Init(5));
    FMAutoTransaction transaction(maintain->GetDBPool(), maintain->getConnPoolTimeOut());
    SAPooledConnection connection = transaction.getConn();
    SACommand command(connection, kORTfmdb::kDefaultConstraintQuery, 0);
    command.setOption("PreFetchRows") = "200";
    // The column name is bound first and the table name second.
    command.Param(1).setAsString() = "IntExt_0_0";
    command.Param(2).setAsString() = "tbl_alm_log";
    command.Execute();
    // An empty result is still a result set. The caller must be able to tell "no default
    // constraint found" from a statement that returns no rows by nature.
    EXPECT_TRUE(command.isResultSet());
    EXPECT_FALSE(command.FetchNext());
    EXPECT_EQ("200", command.Option("PreFetchRows"));

    // The catalogue is read-only and never reaches the file.
    SACommand write(connection, "insert into sysobjects values (1, 'x')");
    EXPECT_THROW(write.Execute(), SAException);
    // Tables such as sysobjects can be queried on the connection, but none of them may appear in
    // the schema stored in the file.
    EXPECT_TRUE(rows("select name from sqlite_master where name like 'sys%'").empty());
}

}  // namespace
}  // namespace fmdb_test
