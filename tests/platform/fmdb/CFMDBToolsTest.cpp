// The schema tools against a real SQLite file: what they make, what they find, and that a
// name that is not a plain identifier never reaches the engine.
#include <gtest/gtest.h>

#include <fstream>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/base/SqlIdentifier.h"
#include "fmdb/harness/StatementJournal.h"
#include "support/FmdbTest.h"
#include "trace/TraceCapture.h"

using kORTfmdb::CFMDBTools;

namespace fmdb_test {
namespace {

// Runs the schema tools on a real SQLite file and checks them from two sides: the code or answer a
// call returns (33000 when it worked, 33002 when it failed) and what SQLite's own catalogue then
// holds. alarmSchema builds a valid five-column table under a given name, so a test can add one
// bad part and know that this part caused the refusal. StatementJournal shows whether a refused
// call got as far as running a statement; it is shared by the whole process, so its content
// matters at the point where a test reads it.
SATableSchema alarmSchema(const char* table) {
    SATableSchema schema;
    schema.SetTableName(table);
    // The last argument says whether the column may be null: false here comes back as notnull 1 in
    // the table check below.
    schema.AppendColumn(SAColumn(SADBType::SADBdt_Int, "logId", 4, 0, false));
    schema.AppendColumn(SAColumn(SADBType::SADBdt_TinyInt, "severity", 1, 0, true));
    schema.AppendColumn(SAColumn(SADBType::SADBdt_SmallInt, "IntExt_0_0", 2, 0, true));
    schema.AppendColumn(SAColumn(SADBType::SADBdt_VarChar, "location", 255, 0, true));
    schema.AppendColumn(SAColumn(SADBType::SADBdt_NVarChar, "StrExt_0_0", 64, 0, false));
    return schema;
}

class CFMDBToolsTest : public FmdbTest {};

TEST_F(CFMDBToolsTest, CreateTableMakesTheColumnsAndTheOtherToolsFindThem) {
    EXPECT_FALSE(CFMDBTools::IsTableExist("tbl_alm_log"));
    ASSERT_EQ(33000, CFMDBTools::CreateTable(alarmSchema("tbl_alm_log")));

    // Sizes reach the declared type for the text columns alone: location with 255 becomes
    // varchar(255), while the 4 of logId leaves a bare int.
    EXPECT_EQ((Rows{{"logId", "int", "1"},
                    {"severity", "tinyint", "0"},
                    {"IntExt_0_0", "smallint", "0"},
                    {"location", "varchar(255)", "0"},
                    {"StrExt_0_0", "nvarchar(64)", "1"}}),
              rows("select name, lower(type), \"notnull\" from pragma_table_info('tbl_alm_log')"));
    EXPECT_TRUE(CFMDBTools::IsTableExist("tbl_alm_log"));
    // SQLite matches table names without regard to case, and one schema prefix such as main. is
    // accepted.
    EXPECT_TRUE(CFMDBTools::IsTableExist("TBL_ALM_LOG"));
    EXPECT_TRUE(CFMDBTools::IsTableExist("main.tbl_alm_log"));
    EXPECT_TRUE(CFMDBTools::isColumnExist("tbl_alm_log", "LOGID"));
    EXPECT_FALSE(CFMDBTools::isColumnExist("tbl_alm_log", "nothere"));
    EXPECT_FALSE(CFMDBTools::isColumnExist("no_table", "logId"));

    // The old entry proves that the call replaces the list instead of appending to it.
    std::vector<std::string> names = {"stale"};
    EXPECT_EQ(33000, CFMDBTools::getFieldNameFromDB("tbl_alm_log", names));
    EXPECT_EQ(
        (std::vector<std::string>{"logId", "severity", "IntExt_0_0", "location", "StrExt_0_0"}),
        names);
    // A failure empties the list too, so the five names read before cannot pass for an answer.
    EXPECT_EQ(33002, CFMDBTools::getFieldNameFromDB("no_table", names));
    EXPECT_TRUE(names.empty());

    // A second create of the same table fails.
    EXPECT_EQ(33002, CFMDBTools::CreateTable(alarmSchema("tbl_alm_log")));
    EXPECT_EQ(33000, CFMDBTools::DropTable("tbl_alm_log"));
    EXPECT_FALSE(CFMDBTools::IsTableExist("tbl_alm_log"));
    // Dropping a table that is already gone counts as a failure, not as a silent success.
    EXPECT_EQ(33002, CFMDBTools::DropTable("tbl_alm_log"));
}

// A database that cannot be opened gives no answer: "absent" would be acted on. A name that
// is no plain identifier still names nothing, without asking the database.
TEST_F(CFMDBToolsTest, TheExistsQueriesThrowWhenTheDatabaseCannotBeOpened) {
    // The pool has to be closed first, so that the queries below open the overwritten file anew.
    kORTfmdb::CDBMaintain::instance()->close();
    { std::ofstream(m_dbPath, std::ios::binary | std::ios::trunc) << std::string(4096, 'x'); }
    EXPECT_THROW(CFMDBTools::IsTableExist("t"), SAException);
    EXPECT_THROW(CFMDBTools::isColumnExist("t", "a"), SAException);
    EXPECT_THROW(CFMDBTools::IsIndexExist("t", "I_t_0"), SAException);
    // The file is still unreadable here, so false instead of a throw shows that the name is
    // checked before the database is opened.
    EXPECT_FALSE(CFMDBTools::IsTableExist("a;b"));
    EXPECT_FALSE(CFMDBTools::IsIndexExist("t", "a;b"));
}

TEST_F(CFMDBToolsTest, CreateTableRefusesColumnsNoProductWouldCreate) {
    struct Case {
        SADBType::SADBdt_T type;
        long size;
    } refused[] = {{SADBType::SADBdt_Unknown, 4},
                   {SADBType::SADBdt_BigInt, 8},
                   {static_cast<SADBType::SADBdt_T>(4), 4},
                   {SADBType::SADBdt_VarChar, 0},
                   {SADBType::SADBdt_NVarChar, -1}};
    // Each round adds one bad column to an otherwise valid schema. Text columns need a positive
    // length, hence the cases with 0 and -1.
    for (const Case& c : refused) {
        SATableSchema schema = alarmSchema("t");
        schema.AppendColumn(SAColumn(c.type, "bad", c.size, 0, true));
        EXPECT_EQ(33002, CFMDBTools::CreateTable(schema)) << c.type << " " << c.size;
        EXPECT_FALSE(CFMDBTools::IsTableExist("t"));
    }
    // A table name without any column is refused as well.
    SATableSchema empty;
    empty.SetTableName("t");
    EXPECT_EQ(33002, CFMDBTools::CreateTable(empty));
    EXPECT_TRUE(kORTfmdb::StatementJournal::instance().entries().empty());
}

TEST_F(CFMDBToolsTest, CreateIndexMakesPlainAndUniqueIndexesAndFailsOnMissingColumns) {
    ASSERT_EQ(33000, CFMDBTools::CreateTable(alarmSchema("tbl_alm_log")));
    EXPECT_EQ(33000,
              CFMDBTools::CreateIndex("tbl_alm_log", "I_tbl_alm_log_0", {"logId"}, true, false));
    EXPECT_EQ(33000, CFMDBTools::CreateIndex("tbl_alm_log", "I_tbl_alm_log_1",
                                             {"severity", "location"}, false, false));
    // The table has no FDNId column.
    EXPECT_EQ(33002,
              CFMDBTools::CreateIndex("tbl_alm_log", "I_tbl_alm_log_2", {"FDNId"}, false, false));
    // The index name is already taken; asking for a non-unique index this time makes no
    // difference.
    EXPECT_EQ(33002,
              CFMDBTools::CreateIndex("tbl_alm_log", "I_tbl_alm_log_0", {"logId"}, false, false));
    EXPECT_EQ(33002, CFMDBTools::CreateIndex("tbl_alm_log", "I_none", {}, false, false));
    EXPECT_EQ((Rows{{"I_tbl_alm_log_0", "1"}, {"I_tbl_alm_log_1", "0"}}),
              rows("select name, \"unique\" from pragma_index_list('tbl_alm_log') order by name"));
    // Ordering by seqno checks that the index keeps its columns in the order they were passed.
    EXPECT_EQ((Rows{{"severity"}, {"location"}}),
              rows("select name from pragma_index_info('I_tbl_alm_log_1') order by seqno"));
    // The unique one holds.
    exec("insert into tbl_alm_log (logId, StrExt_0_0) values (1, 'a')");
    // Both required columns are filled and 'b' differs from 'a', so the repeated logId 1 is what
    // makes the insert fail.
    EXPECT_EQ(33002, CFMDBTools::ExecuteSQL(
                         "insert into tbl_alm_log (logId, StrExt_0_0) values (1, 'b')", 5, true));
}

TEST_F(CFMDBToolsTest, NamesThatAreNotPlainIdentifiersNeverReachTheEngine) {
    exec("create table victim (a int)");
    // Clearing after the setup makes the later check on the journal speak for the calls in the
    // loop alone.
    kORTfmdb::StatementJournal::instance().clear();
    // The 129 letters are one more than the longest accepted name, and x.y.z has one prefix too
    // many.
    const std::string bad[] = {
        "",   "1abc", "a b", "a;drop table victim", "a\"b",     "a'b",     "x.y.z", ".a",
        "a.", "a-b",  "é",   std::string(129, 'a'), "victim--", "victim)",
    };
    for (const std::string& name : bad) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(kORTfmdb::isPlainIdentifier(name));
        SATableSchema schema = alarmSchema("ok");
        schema.SetTableName(name);
        EXPECT_EQ(33002, CFMDBTools::CreateTable(schema));
        SATableSchema badColumn = alarmSchema("ok");
        badColumn.AppendColumn(SAColumn(SADBType::SADBdt_Int, name, 4, 0, true));
        EXPECT_EQ(33002, CFMDBTools::CreateTable(badColumn));
        EXPECT_EQ(33002, CFMDBTools::DropTable(name));
        EXPECT_EQ(33002, CFMDBTools::CreateIndex(name, "i", {"a"}, false, false));
        // The victim table does have a column a, so the index name is the only thing wrong in this
        // call.
        EXPECT_EQ(33002, CFMDBTools::CreateIndex("victim", name, {"a"}, false, false));
        EXPECT_EQ(33002, CFMDBTools::CreateIndex("victim", "i", {name}, false, false));
        EXPECT_FALSE(CFMDBTools::IsTableExist(name));
        EXPECT_FALSE(CFMDBTools::isColumnExist(name, "a"));
        std::vector<std::string> names;
        EXPECT_EQ(33002, CFMDBTools::getFieldNameFromDB(name, names));
    }
    EXPECT_TRUE(kORTfmdb::StatementJournal::instance().entries().empty());
    // The one remaining entry shows that victim was not dropped and that neither ok nor an index
    // was made.
    EXPECT_EQ((Rows{{"victim"}}), rows("select name from sqlite_master"));
    // Longest and odd-but-plain names are fine.
    for (const std::string& good :
         {std::string(128, 'a'), std::string("_a$1#"), std::string("Ab_9")}) {
        // The 128 letters sit exactly on the limit. A leading underscore is allowed, and so are $,
        // # and digits after the first character.
        EXPECT_TRUE(kORTfmdb::isPlainIdentifier(good)) << good;
    }
}

TEST_F(CFMDBToolsTest, ShowDBErrMsgTracesTheErrorAtLevelFiveModule16) {
    // The capture must exist before the call, or the record would be missed.
    kORTcommon::TraceCapture capture;
    CFMDBTools::showDBErrMsg(SAException("disk I/O error", 10), "FMDB_CONNECTION_GUARD");
    // This stops the test when the count is wrong, because the next check reads the first record.
    ASSERT_EQ(1u, capture.records().size());
    EXPECT_EQ((kORTcommon::TraceRecord{5, 16, "FMDB_CONNECTION_GUARD: disk I/O error (code 10)"}),
              capture.records()[0]);
}

}  // namespace
}  // namespace fmdb_test
