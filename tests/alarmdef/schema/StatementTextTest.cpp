// The exact statement texts of the column operations, per client type, as the fault database
// received them (its journal), the edge cases of each operation among them.
#include <gtest/gtest.h>

#include "QZFMAlarmFieldDBInterface.h"
#include "QZFMAlarmFieldPropManager.h"
#include "fmdb/api/CDBMaintain.h"
#include "support/SchemaTest.h"
#include "trace/TraceCapture.h"

namespace schema_test {
namespace {

using Texts = std::vector<std::string>;

// The journal keeps the text with its markers :1 and :2, not the values bound to them. One
// constant therefore serves every case, but a comparison with it cannot show which column or table
// was looked up.
const char* const kLookup =
    "select o.name from sysobjects o, syscolumns c where o.id = c.cdefault and c.name = :1 and "
    "c.id = object_id(:2)";
// Expected for client types 8 and 11 only, and there only from the list operations and
// updateOneFieldToTable. The public addColumn and dropColumn send their ALTER without it.
const char* const kDump = "dump transaction fmdb with truncate_only";

// One run of an operation. `expected` is the complete journal in sending order, so an extra,
// missing or reordered statement fails the case just as a changed blank does.
struct FieldCase {
    int clientType;
    FieldDefinition field;
    Texts expected;
};

// Not parameterized by engine. The dialect is chosen in each test through the client type on the
// shared CDBMaintain instance, which has to be set before the operation under test runs.
class StatementTextTest : public SchemaTest {
  protected:
    // A fresh table T holding the column KEEP, plus C when `withC`.
    void freshTable(bool withC) {
        // The loops call this once per case, so the table of the preceding case must go first or
        // the create would fail.
        exec("drop table if exists T");
        // KEEP gives the drop tests a column that survives, since SQLite refuses to drop the only
        // column of a table. It also shows that an operation on C left its neighbour alone.
        exec(withC ? "create table T (KEEP int, C int)" : "create table T (KEEP int)");
    }
};

// The integer type follows from the length, for kInteger and kIntExt alike: 4 gives int, 2
// smallint and 1 tinyint. Text becomes nvarchar for client type 3 and varchar for the others. A
// nullable column gets neither a default nor a lookup.
TEST_F(StatementTextTest, AddFieldToTable) {
    const FieldCase cases[] = {
        // Text: the length in " (n) ", and two blanks before null.
        {3, {"f", "C", kStrExt, 64, true}, {"alter table T add C nvarchar (64)  null "}},
        {0, {"f", "C", kString, 32, true}, {"alter table T add C varchar (32)  null "}},
        // Not null on Oracle: a default, no constraint lookup.
        {2, {"f", "C", kInteger, 4, false}, {"alter table T add C int default 0 not null"}},
        {2,
         {"f", "C", kString, 10, false},
         {"alter table T add C varchar (10)  default 0 not null"}},
        // Not null elsewhere: the lookup runs first.
        {0,
         {"f", "C", kIntExt, 2, false},
         {kLookup, "alter table T add C smallint default 0 not null"}},
        {3,
         {"f", "C", kInteger, 1, false},
         {kLookup, "alter table T add C tinyint default 0 not null"}},
        // Sybase: the transaction log is truncated right before the ALTER.
        {8, {"f", "C", kString, 32, true}, {kDump, "alter table T add C varchar (32)  null "}},
        {11,
         {"f", "C", kIntExt, 1, false},
         {kLookup, kDump, "alter table T add C tinyint default 0 not null"}},
    };
    for (const FieldCase& c : cases) {
        kORTfmdb::CDBMaintain::instance()->setClientType(c.clientType);
        freshTable(false);
        std::unique_ptr<QZFMAlarmFieldProp> prop = makeProp(c.field);
        QZFMAlarmFieldDBInterface db;
        // The peer reaches the list operation directly. It answers 0 for success, unlike
        // updateOneFieldToTable, which answers with the database's 33000.
        EXPECT_EQ(0, QZFMAlarmFieldDBInterfacePeer(db).addFieldToTable("T", {prop.get()}));
        EXPECT_EQ(c.expected, statements()) << "client " << c.clientType;
        // KEEP and the new C: the ALTER was really carried out, not just written to the journal.
        EXPECT_EQ(2u, columns("T").size()) << "client " << c.clientType;
    }
}

// The whole list of traces is compared, so this also fixes that a successful ADD leaves no trace
// of its own beside the two of the truncation.
TEST_F(StatementTextTest, AddFieldToTableTracesTheTruncation) {
    kORTfmdb::CDBMaintain::instance()->setClientType(8);
    freshTable(false);
    std::unique_ptr<QZFMAlarmFieldProp> prop = makeProp({"f", "C", kString, 32, true});
    kORTcommon::TraceCapture capture;
    QZFMAlarmFieldDBInterface db;
    ASSERT_EQ(0, QZFMAlarmFieldDBInterfacePeer(db).addFieldToTable("T", {prop.get()}));
    EXPECT_EQ((Texts{"addFieldToTable, strTruncate:dump transaction fmdb with truncate_only",
                     "QZFMAlarmFieldDBInterface::addFieldToTable truncate log, return:33000"}),
              capture.bodies());
}

// The name DF_C in the last statement can only come from the row the lookup returned. The lookup
// runs before the ADD and the drop after it, so the name has to be kept across the ADD, and for
// client type 8 across the truncation too.
TEST_F(StatementTextTest, FoundDefaultConstraintIsDroppedAfterTheAdd) {
    // The catalogue reports a default DF_C on C; SQLite has no such constraint, so the drop
    // fails, which is traced and passed over. On Sybase the log is truncated before the ADD
    // only, never before the constraint drop.
    const std::pair<int, Texts> cases[] = {
        {0,
         {kLookup, "alter table T add C int default 0 not null",
          "alter table T drop constraint DF_C"}},
        {8,
         {kLookup, kDump, "alter table T add C int default 0 not null",
          "alter table T drop constraint DF_C"}},
    };
    // Seeded once for both cases, so the entry has to outlast freshTable, which drops and
    // recreates T between them.
    seedDefaultConstraint("C", "DF_C");
    for (const auto& c : cases) {
        kORTfmdb::CDBMaintain::instance()->setClientType(c.first);
        freshTable(false);
        clearJournal();
        std::unique_ptr<QZFMAlarmFieldProp> prop = makeProp({"f", "C", kInteger, 4, false});
        kORTcommon::TraceCapture capture(5);
        QZFMAlarmFieldDBInterface db;
        EXPECT_EQ(0, QZFMAlarmFieldDBInterfacePeer(db).addFieldToTable("T", {prop.get()}));
        EXPECT_EQ(c.second, statements()) << "client " << c.first;
        // The long run of blanks is part of the traced text. The three literals join into one
        // string, so reformatting must not change their blanks.
        EXPECT_EQ(1u, capture.count("QZFMAlarmFieldDBInterface::addFieldToTable alter table: T,"
                                    "                                          "
                                    "drop constraint: DF_C "));
        // The capture is created anew in each case, so this counts a single failure per client
        // type. The result checked above is still 0, because the column itself was added.
        EXPECT_EQ(1u, capture.count("QZFMAlarmFieldDBInterface::ExecuteSQL failed 2"));
    }
}

// Every expected text ends in NULL, also for the two fields defined as not null: the definition's
// null flag does not reach this statement. Client types 0 and 3 use "alter column", the others
// "modify". The leading blank and the blanks inside the parentheses differ from the ADD texts and
// are compared as well.
TEST_F(StatementTextTest, UpdateOneFieldToTable) {
    const FieldCase cases[] = {
        {3,
         {"f", "C", kStrExt, 128, true},
         {" alter table T alter column C nvarchar ( 128 )  NULL"}},
        {0, {"f", "C", kStrExt, 16, false}, {" alter table T alter column C varchar ( 16 )  NULL"}},
        {0, {"f", "C", kIntExt, 4, false}, {" alter table T alter column C int NULL"}},
        {2, {"f", "C", kStrExt, 64, true}, {" alter table T modify C varchar ( 64 )  NULL"}},
        {8, {"f", "C", kIntExt, 2, true}, {kDump, " alter table T modify C smallint NULL"}},
        {11,
         {"f", "C", kString, 10, true},
         {kDump, " alter table T modify C varchar ( 10 )  NULL"}},
    };
    for (const FieldCase& c : cases) {
        kORTfmdb::CDBMaintain::instance()->setClientType(c.clientType);
        // C has to exist already, since the statement changes a column and does not add one.
        freshTable(true);
        std::unique_ptr<QZFMAlarmFieldProp> prop = makeProp(c.field);
        QZFMAlarmFieldDBInterface db;
        // 33000 is the fault database's own success code, handed back unconverted; 0 would not
        // mean success here.
        EXPECT_EQ(33000, QZFMAlarmFieldDBInterfacePeer(db).updateOneFieldToTable("T", prop.get()));
        EXPECT_EQ(c.expected, statements()) << "client " << c.clientType;
    }
}

// The order is fixed: truncation text, its result, the ALTER, its result. The blank after "SQL:"
// is the statement's own leading blank, so the label adds none.
TEST_F(StatementTextTest, UpdateOneFieldToTableTracesStatementAndResult) {
    kORTfmdb::CDBMaintain::instance()->setClientType(11);
    freshTable(true);
    std::unique_ptr<QZFMAlarmFieldProp> prop = makeProp({"f", "C", kIntExt, 2, true});
    kORTcommon::TraceCapture capture;
    QZFMAlarmFieldDBInterface db;
    ASSERT_EQ(33000, QZFMAlarmFieldDBInterfacePeer(db).updateOneFieldToTable("T", prop.get()));
    EXPECT_EQ((Texts{"updateFieldFromTable, strTruncate:dump transaction fmdb with truncate_only",
                     "QZFMAlarmFieldDBInterface::updateOneFieldToTable truncate log, return:33000",
                     "updateFieldFromTable, SQL: alter table T modify C smallint NULL",
                     "QZFMAlarmFieldDBInterface::updateOneFieldToTable, return:33000"}),
              capture.bodies());
}

// The definitions carry only the column name; type and length are 0 because a drop uses neither.
// Client types 8 and 11 write "drop C" without the word column.
TEST_F(StatementTextTest, DelFieldFromTable) {
    const FieldCase cases[] = {
        {0, {"", "C", 0, 0}, {"alter table T drop column C"}},
        {2, {"", "C", 0, 0}, {"alter table T drop column C"}},
        // SQL Server looks for the column's default constraint first (it would block the drop).
        {3, {"", "C", 0, 0}, {kLookup, "alter table T drop column C"}},
        {8, {"", "C", 0, 0}, {kDump, "alter table T drop C"}},
        {11, {"", "C", 0, 0}, {kDump, "alter table T drop C"}},
    };
    for (const FieldCase& c : cases) {
        kORTfmdb::CDBMaintain::instance()->setClientType(c.clientType);
        freshTable(true);
        std::unique_ptr<QZFMAlarmFieldProp> prop = makeProp(c.field);
        kORTcommon::TraceCapture capture;
        QZFMAlarmFieldDBInterface db;
        EXPECT_EQ(0, QZFMAlarmFieldDBInterfacePeer(db).delFieldFromTable("T", {prop.get()}));
        EXPECT_EQ(c.expected, statements()) << "client " << c.clientType;
        EXPECT_EQ((Rows{{"KEEP", "int", "0"}}), columns("T"));
        if (c.clientType == 8) {
            EXPECT_EQ(1u,
                      capture.count("QZFMAlarmFieldDBInterface::delFieldFromTable truncate log, "
                                    "return:33000"));
        }
    }
}

// Client type 8 is the telling choice: with a field in the list, each of these operations would
// truncate the log first. An empty journal thus shows that the truncation is skipped too, not only
// the ALTER.
TEST_F(StatementTextTest, EmptyListsRunNothing) {
    kORTfmdb::CDBMaintain::instance()->setClientType(8);
    QZFMAlarmFieldDBInterface db;
    QZFMAlarmFieldDBInterfacePeer peer(db);
    EXPECT_EQ(0, peer.addFieldToTable("T", {}));
    EXPECT_EQ(0, peer.delFieldFromTable("T", {}));
    EXPECT_EQ(0, peer.updateFieldFromTable("T", {}));
    EXPECT_TRUE(statements().empty());
}

// The column takes the name passed to addColumn, C, and not the definition's second name, dbC.
// Unlike addFieldToTable, a not null column gets no default here and causes no lookup. The text
// length brings two blanks before the null clause, an integer type one.
TEST_F(StatementTextTest, AddColumnWritesTheTextLength) {
    const FieldCase cases[] = {
        {0, {"C", "dbC", kString, 32, true}, {"alter table T add C varchar (32)  null "}},
        {2, {"C", "dbC", kStrExt, 16, true}, {"alter table T add C varchar (16)  null "}},
        {3, {"C", "dbC", kStrExt, 32, false}, {"alter table T add C nvarchar (32)  not null "}},
        {8, {"C", "dbC", kInteger, 1, true}, {"alter table T add C tinyint null "}},
        {2, {"C", "dbC", kIntExt, 2, false}, {"alter table T add C smallint not null "}},
    };
    for (const FieldCase& c : cases) {
        kORTfmdb::CDBMaintain::instance()->setClientType(c.clientType);
        // The table must be empty for the not null cases: without a default, such a column cannot
        // be added to a table that has rows.
        freshTable(false);
        // addColumn finds type, length and null flag by the field name, so each case installs its
        // own definition of C first. The log below names only the table.
        installFields({c.field});
        QZFMAlarmFieldLog log = makeLog("T", {});
        QZFMAlarmFieldDBInterface db;
        EXPECT_EQ(0, db.addColumn(&log, "C")) << "client " << c.clientType;
        EXPECT_EQ(c.expected, statements()) << "client " << c.clientType;
    }
}

TEST_F(StatementTextTest, AddColumnOfAnExistingColumnRunsNothing) {
    freshTable(true);
    QZFMAlarmFieldLog log = makeLog("T", {});
    kORTcommon::TraceCapture capture;
    QZFMAlarmFieldDBInterface db;
    // The lower case "c" finds the column C, so the comparison ignores case. Finding it counts as
    // success and is traced as such.
    EXPECT_EQ(0, db.addColumn(&log, "c"));
    EXPECT_TRUE(statements().empty());
    EXPECT_EQ(Texts{"QZFMAlarmFieldDBInterface::addColumn successfully"}, capture.bodies());
}

// Two ways to fail before any statement is built. D has no definition, which both the property
// manager and addColumn trace; C has one, but its type maps to no column type, which gives a
// single trace. The calls' order sets the order of the expected texts.
TEST_F(StatementTextTest, AddColumnRefusesUnknownAndUnstorableFields) {
    freshTable(false);
    installFields({{"C", "C", kUnknownType, 4}});
    QZFMAlarmFieldLog log = makeLog("T", {});
    QZFMAlarmFieldDBInterface db;
    kORTcommon::TraceCapture capture(5);
    EXPECT_EQ(-1, db.addColumn(&log, "D"));
    EXPECT_EQ(-1, db.addColumn(&log, "C"));
    EXPECT_EQ((Texts{"QZFMAlarmFieldPropManager::getProp, not found, field name:D",
                     "QZFMAlarmFieldDBInterface::addColumn, getConcreteProp failed!",
                     "QZFMAlarmFieldDBInterface::addColumn, gettype failed!"}),
              capture.bodies());
    EXPECT_TRUE(statements().empty());
}

// The public counterpart of delFieldFromTable sends the same ALTER texts, but no truncation for
// client types 8 and 11. Client type 3 keeps its lookup ahead of the drop.
TEST_F(StatementTextTest, DropColumn) {
    const std::pair<int, Texts> cases[] = {
        {0, {"alter table T drop column C"}},
        {2, {"alter table T drop column C"}},
        {3, {kLookup, "alter table T drop column C"}},
        {8, {"alter table T drop C"}},
        {11, {"alter table T drop C"}},
    };
    for (const auto& c : cases) {
        kORTfmdb::CDBMaintain::instance()->setClientType(c.first);
        freshTable(true);
        QZFMAlarmFieldLog log = makeLog("T", {});
        QZFMAlarmFieldDBInterface db;
        EXPECT_EQ(0, db.dropColumn(&log, "C"));
        EXPECT_EQ(c.second, statements()) << "client " << c.first;
        // Gone now: a second drop runs nothing.
        clearJournal();
        EXPECT_EQ(0, db.dropColumn(&log, "C"));
        // Empty for client type 3 as well, so the column's existence is checked before the
        // constraint lookup, and that check leaves nothing in the journal.
        EXPECT_TRUE(statements().empty());
    }
}

// Each operation refuses a null log in its own convention: -1 from the four schema operations,
// 33002 from dropTable, which answers in the database's codes. Each leaves exactly one trace,
// under its own name.
TEST_F(StatementTextTest, NullLogsAreRefused) {
    QZFMAlarmFieldDBInterface db;
    kORTcommon::TraceCapture capture(5);
    EXPECT_EQ(-1, db.createTable(nullptr, false));
    EXPECT_EQ(33002, db.dropTable(nullptr));
    EXPECT_EQ(-1, db.addColumn(nullptr, "C"));
    EXPECT_EQ(-1, db.dropColumn(nullptr, "C"));
    EXPECT_EQ(-1, db.updateTable(nullptr));
    EXPECT_EQ((Texts{"QZFMAlarmFieldDBInterface::createTable, ptr_QZFMAlarmFieldLog is NULL!",
                     "QZFMAlarmFieldDBInterface::dropTable, ptr_QZFMAlarmFieldLog is NULL!",
                     "QZFMAlarmFieldDBInterface::addColumn, ptr_QZFMAlarmFieldLog is NULL!",
                     "QZFMAlarmFieldDBInterface::dropColumn, ptr_QZFMAlarmFieldLog is NULL!",
                     "QZFMAlarmFieldDBInterface::updateTable, ptr_QZFMAlarmFieldLog is NULL!"}),
              capture.bodies());
    EXPECT_TRUE(statements().empty());
}

}  // namespace
}  // namespace schema_test
