// Table creation: columns from the definitions, and the indexes that the index flags and the
// fixed rules for "logId", "listId" and "FDNId" ask for, with their names.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "QZFMAlarmFieldDBInterface.h"
#include "QZFMAlarmFieldPropManager.h"
#include "fmdb/api/CDBMaintain.h"
#include "fmdb/harness/FaultPlan.h"
#include "fmdb/harness/StatementJournal.h"
#include "support/SchemaTest.h"
#include "trace/TraceCapture.h"

namespace schema_test {
namespace {

using Texts = std::vector<std::string>;

// The CreateIndex requests, as the fault database built them.
Texts indexRequests() {
    Texts texts;
    for (const kORTfmdb::JournalEntry& e : kORTfmdb::StatementJournal::instance().entries()) {
        // A request is listed whether or not the database could carry it out, so tests can expect
        // statements here that leave nothing behind in indexes().
        if (e.operation == "CreateIndex") texts.push_back(e.statement);
    }
    return texts;
}

class CreateTableTest : public SchemaTest {};

// Only LOGID is a column of this table, so the request for "FDNId" has nothing to index.
// createTable still returns 0, which shows that a failed index request does not fail the creation.
TEST_F(CreateTableTest, LogIdIsUniqueInBuiltInTablesAndFdnIdIsAlwaysAskedFor) {
    // The last three values are nullable, index and unique. The unique flag is off here, so the
    // UNIQUE in the expected request comes from the rule for the name "logId", not from the
    // definition.
    installFields({{"logId", "LOGID", kInteger, 4, false, true, false}});
    QZFMAlarmFieldLog log = makeLog("tbl_alm_log_2010", {"logId"});
    QZFMAlarmFieldDBInterface db;
    kORTcommon::TraceCapture capture(5);
    ASSERT_EQ(0, db.createTable(&log, false));
    EXPECT_EQ((Texts{"CREATE UNIQUE INDEX \"I_tbl_alm_log_2010_0\" ON \"tbl_alm_log_2010\" "
                     "(\"LOGID\")",
                     "CREATE INDEX \"I_tbl_alm_log_2010_1\" ON \"tbl_alm_log_2010\" (\"FDNId\")"}),
              indexRequests());
    // Each row holds the index name, the unique flag and the column. The second request from above
    // is absent because its column does not exist.
    EXPECT_EQ((Rows{{"I_tbl_alm_log_2010_0", "1", "LOGID"}}), indexes("tbl_alm_log_2010"));
    const Texts bodies = capture.bodies();
    // This check has to be fatal: the lines below read fixed positions and would run past the end
    // of a shorter list.
    ASSERT_GE(bodies.size(), 3u);
    EXPECT_EQ("getIndexFields::createTable, get index fieldname : logId", bodies[0]);
    EXPECT_EQ("QZFMAlarmFieldDBInterface::createTable: tableName:tbl_alm_log_2010, ret:33000!",
              bodies[1]);
    EXPECT_EQ("QZFMAlarmFieldDBInterface::createTable, table tbl_alm_log_2010 successful",
              bodies.back());
}

// Each row creates a table with one field. For "logId" and "listId" the table name decides, and
// the unique flag has no say: "my_table" gets no LOGID index although both flags are set, while
// "tbl_event_log" gets a unique one with the flag off. For another field such as "moDn" the flags
// decide, and unique without index gives nothing.
TEST_F(CreateTableTest, IndexRulesByTableName) {
    const struct {
        const char* table;
        FieldDefinition field;
        Texts expected;  // index requests before the "FDNId" one
    } cases[] = {
        {"my_table", {"logId", "LOGID", kInteger, 4, false, true, true}, {}},
        {"tbl_event_log",
         {"logId", "LOGID", kInteger, 4, false, true, false},
         {"CREATE UNIQUE INDEX \"I_tbl_event_log_0\" ON \"tbl_event_log\" (\"LOGID\")"}},
        // The name matches without regard to case; the unique flag does not count.
        {"tbl_cur_alm",
         {"LISTID", "LISTID", kInteger, 4, false, true, true},
         {"CREATE INDEX \"I_tbl_cur_alm_0\" ON \"tbl_cur_alm\" (\"LISTID\")"}},
        {"tbl_alm_list_1",
         {"listId", "LISTID", kInteger, 4, false, true, false},
         {"CREATE UNIQUE INDEX \"I_tbl_alm_list_1_0\" ON \"tbl_alm_list_1\" (\"LISTID\")"}},
        {"other", {"listId", "LISTID", kInteger, 4, false, true, true}, {}},
        // The prefix is compared with exact case.
        {"TBL_ALM_LOG", {"logId", "LOGID", kInteger, 4, false, true, false}, {}},
        {"other",
         {"moDn", "MODN", kString, 64, true, true, true},
         {"CREATE UNIQUE INDEX \"I_other_0\" ON \"other\" (\"MODN\")"}},
        {"other",
         {"moDn", "MODN", kString, 64, true, true, false},
         {"CREATE INDEX \"I_other_0\" ON \"other\" (\"MODN\")"}},
        {"other", {"moDn", "MODN", kString, 64, true, false, true}, {}},
    };
    for (const auto& c : cases) {
        // The name "other" comes up in several rows, and createTable returns -1 for a table that
        // exists, so the one from an earlier row must go first.
        exec(std::string("drop table if exists ") + c.table);
        installFields({c.field});
        QZFMAlarmFieldLog log = makeLog(c.table, {c.field.name});
        QZFMAlarmFieldDBInterface db;
        // A new capture for each row keeps the count at the end of the loop to the messages of
        // that row.
        kORTcommon::TraceCapture capture(5);
        ASSERT_EQ(0, db.createTable(&log, false)) << c.table;
        Texts expected = c.expected;
        // The "FDNId" index takes the number after the requests before it. For "my_table", with
        // none before, it is I_my_table_0; for "other" with an indexed "moDn" it is I_other_1.
        expected.push_back(std::string("CREATE INDEX \"I_") + c.table + "_" +
                           std::to_string(c.expected.size()) + "\" ON \"" + c.table +
                           "\" (\"FDNId\")");
        EXPECT_EQ(expected, indexRequests()) << c.table << " " << c.field.name;
        // Every indexed field is traced, also when its entry went nowhere.
        EXPECT_EQ(
            c.field.index ? 1u : 0u,
            capture.count("getIndexFields::createTable, get index fieldname : " + c.field.name));
        // indexRequests() reads the whole journal, so without this the next row would also see the
        // requests of this one.
        clearJournal();
    }
}

// Numbers follow the kind of index first and the field order second. The fields come as u, p1,
// FDNId, p2; the plain P1 and P2 get 0 and 1, the unique U gets 2, and FDNId gets 3 although it
// stands before p2 and its index flag is off.
TEST_F(CreateTableTest, PlainIndexesAreNamedBeforeUniqueOnesAndFdnIdLast) {
    installFields({{"u", "U", kInteger, 4, true, true, true},
                   {"p1", "P1", kInteger, 4, true, true, false},
                   {"FDNId", "FDNId", kString, 256, true, false, false},
                   {"p2", "P2", kInteger, 2, true, true, false}});
    QZFMAlarmFieldLog log = makeLog("t", {"u", "p1", "FDNId", "p2"});
    QZFMAlarmFieldDBInterface db;
    ASSERT_EQ(0, db.createTable(&log, false));
    EXPECT_EQ((Rows{{"I_t_0", "0", "P1"},
                    {"I_t_1", "0", "P2"},
                    {"I_t_2", "1", "U"},
                    {"I_t_3", "0", "FDNId"}}),
              indexes("t"));
}

// Passing true to createTable switches the names to ALMI_<counter>_<seconds>. The table has no
// FDNId column, so that index is seen only as a request, not among the indexes made.
TEST_F(CreateTableTest, GeneratedIndexNamesCarryCounterAndTimeButFdnIdKeepsItsForm) {
    installFields(
        {{"u", "U", kInteger, 4, true, true, true}, {"p", "P", kInteger, 4, true, true, false}});
    QZFMAlarmFieldLog log = makeLog("t", {"u", "p"});
    QZFMAlarmFieldDBInterface db;
    kORTcommon::TraceCapture capture;
    // The clock is read on both sides of the call, because a second may tick over during it; a
    // stamp is right if it lies between the two readings.
    const long long before = static_cast<long long>(std::time(nullptr));
    ASSERT_EQ(0, db.createTable(&log, true));
    const long long after = static_cast<long long>(std::time(nullptr));
    const Rows made = indexes("t");
    ASSERT_EQ(2u, made.size());
    const std::regex generated("ALMI_([0-9]+)_([0-9]+)");
    std::smatch match;
    for (size_t i = 0; i < made.size(); ++i) {
        // The match keeps iterators into the string it was run on, so it must be run on the
        // element of `made`, which outlives it, and not on a temporary copy.
        ASSERT_TRUE(std::regex_match(made[i][0], match, generated)) << made[i][0];
        const long long stamp = std::stoll(match[2]);
        EXPECT_TRUE(stamp >= before && stamp <= after) << made[i][0];
        // Counter 0 is the plain index P, counter 1 the unique U.
        EXPECT_EQ(match[1] == "0" ? "P" : "U", made[i][2]);
        EXPECT_EQ(1u, capture.count("QZFMAlarmFieldDBInterface::createIndexsForTable, index name:" +
                                    made[i][0]));
    }
    const Texts requests = indexRequests();
    ASSERT_EQ(3u, requests.size());
    // The number 2 shows that the two generated names were counted too, although they do not have
    // the table-named form.
    EXPECT_EQ("CREATE INDEX \"I_t_2\" ON \"t\" (\"FDNId\")", requests[2]);
}

// Two tables made in one second share the time part of their index names, so the counter alone has
// to keep them apart.
TEST_F(CreateTableTest, GeneratedIndexNamesOfTablesMadeInTheSameSecondDoNotCollide) {
    installFields({{"logId", "LOGID", kInteger, 4, false, true, false},
                   {"listId", "LISTID", kInteger, 4, false, true, false},
                   {"moDn", "MODN", kString, 64, true, true, false},
                   {"FDNId", "FDNId", kString, 256, true, false, false}});
    const std::vector<std::string> fields = {"logId", "listId", "moDn", "FDNId"};
    const char* const tables[] = {"tbl_alm_log", "tbl_event_log"};
    QZFMAlarmFieldDBInterface db;
    // Both tables within one second; the rare tick between the two is tried again.
    long long second = 0;
    // Up to five tries. If the clock reads 100 before and 101 after, the stamps may differ, so
    // both tables are dropped and made again; if it reads 100 both times, every stamp is 100 and
    // the loop ends.
    for (int attempt = 0; attempt < 5; ++attempt) {
        for (const char* table : tables) exec(std::string("drop table if exists ") + table);
        // Read after the drops and before the first creation, so that this reading and the one at
        // the end of the loop enclose both createTable calls.
        second = static_cast<long long>(std::time(nullptr));
        for (const char* table : tables) {
            QZFMAlarmFieldLog log = makeLog(table, fields);
            ASSERT_EQ(0, db.createTable(&log, true)) << table;
        }
        if (static_cast<long long>(std::time(nullptr)) == second) break;
    }
    const std::string stamp = "_" + std::to_string(second);
    // Plain LISTID and MODN, then the unique LOGID; the second table takes the next free
    // numbers, and the FDNId index keeps its table-named form.
    EXPECT_EQ((Rows{{"ALMI_0" + stamp, "0", "LISTID"},
                    {"ALMI_1" + stamp, "0", "MODN"},
                    {"ALMI_2" + stamp, "1", "LOGID"},
                    {"I_tbl_alm_log_3", "0", "FDNId"}}),
              indexes("tbl_alm_log"));
    // The two numberings are separate: the generated counter runs on from the first table to 5,
    // while the FDNId index is numbered within its own table and is 3 again, not 6.
    EXPECT_EQ((Rows{{"ALMI_3" + stamp, "0", "LISTID"},
                    {"ALMI_4" + stamp, "0", "MODN"},
                    {"ALMI_5" + stamp, "1", "LOGID"},
                    {"I_tbl_event_log_3", "0", "FDNId"}}),
              indexes("tbl_event_log"));
}

// Each client type gets a fresh table from the same five definitions. The third value of a column
// row is the not-null flag, so a definition with nullable false is expected as "1".
TEST_F(CreateTableTest, ColumnsFollowTheDefinitionsPerClientType) {
    const std::vector<FieldDefinition> fields = {{"a", "A", kInteger, 1, false},
                                                 {"b", "B", kInteger, 2, true},
                                                 {"c", "C", kIntExt, 4, false},
                                                 {"d", "D", kString, 64, true},
                                                 {"e", "E", kStrExt, 16, false}};
    for (int client : {0, 2, 3, 8, 11}) {
        kORTfmdb::CDBMaintain::instance()->setClientType(client);
        // The table of the previous client type has to go, or createTable would find it and return
        // -1.
        exec("drop table if exists t");
        installFields(fields);
        // The log names the fields in another order than the definitions, and the columns are
        // expected in the order of the log: E first, then A to D.
        QZFMAlarmFieldLog log = makeLog("t", {"e", "a", "b", "c", "d"});
        QZFMAlarmFieldDBInterface db;
        ASSERT_EQ(0, db.createTable(&log, false)) << client;
        const std::string text = client == 3 ? "nvarchar" : "varchar";
        // Oracle has no tinyint: a one-byte integer is a smallint there.
        EXPECT_EQ((Rows{{"E", text + "(16)", "1"},
                        {"A", client == 2 ? "smallint" : "tinyint", "1"},
                        {"B", "smallint", "0"},
                        {"C", "int", "1"},
                        {"D", text + "(64)", "0"}}),
                  columns("t"))
            << client;
    }
}

// The definition says a four-byte integer, but the type and length set afterwards for the database
// win, and the column becomes varchar(20).
TEST_F(CreateTableTest, ColumnTypeComesFromDbTypeAndDbLength) {
    std::unique_ptr<QZFMAlarmFieldProp> prop = makeProp({"a", "A", kInteger, 4, true});
    prop->setDbType(2);
    prop->setDbLength(20);
    auto manager = std::make_unique<QZFMAlarmFieldPropManager>();
    // release() gives up the test's ownership of the field, and the next statement does the same
    // with the manager, so neither may be used through its smart pointer from here on.
    manager->pushPropList(prop.release());
    QZFMAlarmFieldPropManager::instance(manager.release(), true);
    QZFMAlarmFieldLog log = makeLog("t", {"a"});
    QZFMAlarmFieldDBInterface db;
    ASSERT_EQ(0, db.createTable(&log, false));
    EXPECT_EQ((Rows{{"A", "varchar(20)", "0"}}), columns("t"));
}

// The table is made as "t" and asked for as "T", so the check for an existing table must ignore
// case. It comes before any creation call, and the old column X shows that the table was not
// replaced.
TEST_F(CreateTableTest, ExistingTableIsLeftAloneSilently) {
    exec("create table t (X int)");
    installFields({{"a", "A", kInteger, 4, true, true}});
    QZFMAlarmFieldLog log = makeLog("T", {"a"});
    QZFMAlarmFieldDBInterface db;
    kORTcommon::TraceCapture capture;
    EXPECT_EQ(-1, db.createTable(&log, false));
    EXPECT_TRUE(capture.bodies().empty());
    EXPECT_EQ(0, kORTfmdb::FaultPlan::instance().calls("CreateTable"));
    EXPECT_EQ(0, kORTfmdb::FaultPlan::instance().calls("CreateIndex"));
    EXPECT_EQ((Rows{{"X", "int", "0"}}), columns("t"));
}

// Fields are looked up in order, so "a" is traced before "nope" ends the call. Since the lookup is
// finished before the table is requested, no half-made table is left.
TEST_F(CreateTableTest, UnknownFieldStopsBeforeAnythingIsMade) {
    installFields({{"a", "A", kInteger, 4, true, true}});
    QZFMAlarmFieldLog log = makeLog("t", {"a", "nope"});
    QZFMAlarmFieldDBInterface db;
    kORTcommon::TraceCapture capture(5);
    EXPECT_EQ(-1, db.createTable(&log, false));
    EXPECT_EQ((Texts{"getIndexFields::createTable, get index fieldname : a",
                     "QZFMAlarmFieldPropManager::getProp, not found, field name:nope",
                     "QZFMAlarmFieldDBInterface::createTable, getConcreteProp failed!"}),
              capture.bodies());
    EXPECT_TRUE(statements().empty());
    EXPECT_TRUE(columns("t").empty());
}

// An integer of length 3 has no column type, unlike lengths 1, 2 and 4 in the tests above. The
// result 33002 is traced first, then turned into -1, and no index is asked for.
TEST_F(CreateTableTest, UnstorableColumnFailsAfterTheResultTrace) {
    installFields({{"a", "A", kInteger, 3, true}});
    QZFMAlarmFieldLog log = makeLog("t", {"a"});
    QZFMAlarmFieldDBInterface db;
    kORTcommon::TraceCapture capture(5);
    EXPECT_EQ(-1, db.createTable(&log, false));
    EXPECT_EQ(1u, capture.count("QZFMAlarmFieldDBInterface::createTable: tableName:t, ret:33002!"));
    EXPECT_EQ(0, kORTfmdb::FaultPlan::instance().calls("CreateIndex"));
    EXPECT_TRUE(columns("t").empty());
}

// Unlike createTable, which answers 0 or -1, dropTable hands back the database's own code: 33000
// when the table went, 33002 when there was none.
TEST_F(CreateTableTest, DropTablePassesTheResultOn) {
    exec("create table t (X int)");
    QZFMAlarmFieldLog log = makeLog("t", {});
    QZFMAlarmFieldDBInterface db;
    EXPECT_EQ(33000, db.dropTable(&log));
    EXPECT_TRUE(columns("t").empty());
    EXPECT_EQ(33002, db.dropTable(&log));
    // The plan counts calls from the start of the test. The two drops above were calls 1 and 2, so
    // the next one is call 3 and returns 12345.
    kORTfmdb::FaultPlan::instance().failOn("DropTable", 3, 12345);
    EXPECT_EQ(12345, db.dropTable(&log));
}

}  // namespace
}  // namespace schema_test
