// Building a table's field log from the table definitions of the main and module files, or
// from the columns of the table in the fault database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldDBInterface.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldPropManager.h"
#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "support/AlarmDefTest.h"
#include "support/DefinitionXml.h"
#include "support/FactoryPeer.h"
#include "support/FmdbTestSupport.h"
#include "trace/TraceCapture.h"

namespace {

using alarmdef_test::field;
using alarmdef_test::mainXml;
using alarmdef_test::moduleXml;
using ::testing::ElementsAre;
typedef QZFMAlarmFieldPropManagerFactoryPeer Peer;
// The factory hands over a raw pointer, and this wrapper deletes the log when a test is done with
// it.
typedef std::unique_ptr<QZFMAlarmFieldLog> LogPtr;

const char* const SUCCESS =
    "QZFMAlarmFieldPropManagerXMLFactory getConcreteAlarmFieldLog successful";

// Each test starts from the same main file, may add module files or a database table, then builds
// a log through a new factory. Module files go in before initialize(), so that their fields are
// known when a log refers to them.
class FieldLogBuildTest : public alarmdef_test::AlarmDefTest {
  protected:
    // Fields a, b, c (columns COL_A ...) in the main file, with groups 0 and 1 so that module
    // groups start at 2; d and e come from modules.
    void SetUp() override {
        AlarmDefTest::SetUp();
        // Both kinds get two groups without parameters, which leaves group 2 as the first one for
        // modules. tbl_other lists c before a, against the order of the definitions, so a test can
        // tell which order a log follows.
        writeMainFile(mainXml({0, 0}, {0, 0},
                              field("a", "Integer", 4, 0, 0, "dbName=\"COL_A\"") +
                                  field("b", "Integer", 4, 0, 0, "dbName=\"COL_B\"") +
                                  field("c", "String", 8, 0, 0, "dbName=\"COL_C\""),
                              "<tbl_alm_log><a/><b/></tbl_alm_log><tbl_event_log><c/>"
                              "</tbl_event_log><tbl_other><c/><a/></tbl_other>"));
    }

    // A failed ASSERT_EQ returns from this helper alone; the test is marked as failed but runs on.
    void initialize() { ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize()); }

    LogPtr build(const std::string& table, bool anyTable = false, bool fromDB = false) {
        QZFMAlarmFieldPropManagerFactory factory;
        return LogPtr(factory.getConcreteAlarmFieldLog(table, anyTable, fromDB));
    }

    // Runs one build that must return null, trace the message once and trace no success.
    void expectFailure(const std::string& table, bool anyTable, bool fromDB,
                       const std::string& message) {
        kORTcommon::TraceCapture capture(5);
        EXPECT_EQ(nullptr, build(table, anyTable, fromDB)) << message;
        EXPECT_EQ(1u, capture.count(message)) << message;
        EXPECT_FALSE(capture.contains(SUCCESS));
        // A failing path that kept the mutex would block the next build, so it is checked after
        // each failure.
        EXPECT_TRUE(Peer::configMutexFree());
    }

    // The path has to be set first, because ExecuteSQL is given the statement alone and runs it on
    // the configured database.
    void createTable(const std::string& sql) {
        kORTfmdb::CDBMaintain::instance()->setDatabasePath(m_root.path() + "/fm.sqlite");
        ASSERT_EQ(33000, kORTfmdb::CFMDBTools::ExecuteSQL(SAString(sql)));
    }
};

TEST_F(FieldLogBuildTest, OnlyTheBuiltInTablesUnlessAnyTableIsAsked) {
    initialize();
    // tbl_other is defined in the main file, so this refusal comes from its name and not from a
    // missing definition.
    expectFailure("tbl_other", false, false,
                  "Unknown Product:tbl_other, getConcreteAlarmFieldLog failed!");
    LogPtr other = build("tbl_other", true);
    ASSERT_NE(nullptr, other);
    EXPECT_EQ("tbl_other", other->m_tableName);
    // The log follows the table's own list, c then a, not the a, b, c order of the field
    // definitions.
    EXPECT_THAT(other->m_fieldNames, ElementsAre("c", "a"));
    // Capturing starts after the tbl_other build, so the success notice found below can come from
    // tbl_event_log alone.
    kORTcommon::TraceCapture capture(5);
    LogPtr event = build("tbl_event_log", false, false);
    ASSERT_NE(nullptr, event);
    EXPECT_THAT(event->m_fieldNames, ElementsAre("c"));
    EXPECT_TRUE(capture.contains(SUCCESS));
}

TEST_F(FieldLogBuildTest, ModuleFilesAddTheirFieldsOnceEach) {
    // Group 2 is the first after the main file's groups 0 and 1, and d and e take its indexes 0
    // and 1.
    writeConf("x_alarm_define_ext.xml",
              moduleXml(field("d", "IntExt", 4, 2, 0) + field("e", "IntExt", 4, 2, 1),
                        "<tbl_alm_log><d/><e/></tbl_alm_log>"));
    // This file defines no field and lists e a second time. The names gathered from the modules
    // are still d and e, hence the size of 2 in the trace, and they follow the main file's a and
    // b.
    writeConf("y_alarm_define_ext.xml", moduleXml("", "<tbl_alm_log><e/></tbl_alm_log>"));
    initialize();
    kORTcommon::TraceCapture capture;
    LogPtr log = build("tbl_alm_log");
    ASSERT_NE(nullptr, log);
    EXPECT_THAT(log->m_fieldNames, ElementsAre("a", "b", "d", "e"));
    EXPECT_TRUE(capture.contains("getConcreteAlarmFieldLogMsg fieldname_list size: [2]"));
}

TEST_F(FieldLogBuildTest, AModuleFileWithoutTheTableAddsNothingAndTheGatheringGoesOn) {
    // Three modules with a field each; once the directory order is known, the middle file is
    // rewritten with its field but without tbl_event_log, so the later file's field is the
    // one a gathering that stopped there would lose.
    const std::vector<std::string> moduleFields = {"d", "e", "f"};
    // The index i doubles as the slot in group 2 (d 0, e 1, f 2), so the three files never claim
    // the same slot. Without the table the field itself stays defined; just its listing goes.
    auto moduleFile = [&](size_t i, bool withTable) {
        const std::string& name = moduleFields[i];
        return moduleXml(
            field(name, "IntExt", 4, 2, static_cast<int>(i), "dbName=\"COL_" + name + "\""),
            withTable ? "<tbl_event_log><" + name + "/></tbl_event_log>" : "");
    };
    for (size_t i = 0; i < moduleFields.size(); ++i)
        writeConf(moduleFields[i] + "_alarm_define_ext.xml", moduleFile(i, true));
    initialize();
    std::vector<std::string> files;
    // The read order depends on the directory, so it is asked for here and the expectations below
    // are derived from it.
    QZFMAlarmFieldPropManager::instance()->getMsgAllMduNames(files);
    ASSERT_EQ(3u, files.size());
    std::vector<std::string> inOrder;  // the module fields in the order the files are read
    for (const std::string& file : files) inOrder.push_back(file.substr(0, 1));
    // Turns the second file read back into its place in moduleFields: if the files come as f, d,
    // e, inOrder[1] is "d" and middle is 0.
    const size_t middle =
        std::find(moduleFields.begin(), moduleFields.end(), inOrder[1]) - moduleFields.begin();
    const std::string middlePath = confDir() + "/" + files[1];
    // The rewrite comes after initialize(), and the log build must read the module files again to
    // notice it.
    alarmdef_test::writeFile(middlePath, moduleFile(middle, false));

    LogPtr log;
    {
        // No level is passed because the record looked for is of level 2, lower than the 5 used in
        // the other captures.
        kORTcommon::TraceCapture capture;
        log = build("tbl_event_log");
        ASSERT_NE(nullptr, log);
        EXPECT_EQ(1u, capture.count("getConcreteAlarmFieldLogMsg, table tbl_event_log not "
                                    "defined in " +
                                    middlePath));
        // A missing table is an ordinary case: it is noted at level 2, and the success notice is
        // the sole record at level 5 or above.
        for (const kORTcommon::TraceRecord& record : capture.records()) {
            if (record.body.find("not defined in") != std::string::npos) {
                EXPECT_EQ(2, record.level);
            }
            if (record.level >= 5) {
                EXPECT_EQ(SUCCESS, record.body);
            }
        }
    }
    EXPECT_THAT(log->m_fieldNames, ElementsAre("c", inOrder[0], inOrder[2]));

    // Reconciling the table with this log keeps the first and third modules' columns and their
    // data, and drops only the middle one's, which no longer belongs to the table.
    createTable("create table tbl_event_log (COL_C varchar(8), COL_d int, COL_e int, COL_f int)");
    ASSERT_EQ(33000, kORTfmdb::CFMDBTools::ExecuteSQL(
                         SAString("insert into tbl_event_log values ('x', 1, 2, 3)")));
    QZFMAlarmFieldDBInterface db;
    // updateTable reports success as 0, unlike the 33000 of the calls around it.
    ASSERT_EQ(0, db.updateTable(log.get()));
    const std::string dbPath = m_root.path() + "/fm.sqlite";
    const std::string first = "COL_" + inOrder[0], third = "COL_" + inOrder[2];
    // The columns must come in the order of the log, not of the old table. With files read as f,
    // d, e, the old COL_C, COL_d, COL_e, COL_f becomes COL_C, COL_f, COL_e.
    EXPECT_EQ((alarmdef_test::Rows{{"COL_C"}, {first}, {third}}),
              alarmdef_test::queryRows(
                  dbPath, "select name from pragma_table_info('tbl_event_log') order by cid"))
        << "columns in table order: COL_C, then the first and third module's";
    // The row holds 1, 2 and 3 for d, e and f, so the value follows from the letter: for f it is 1
    // + ('f' - 'd') = 3. A value moved to the wrong column would show.
    const std::string expectFirst = std::to_string(1 + (inOrder[0][0] - 'd'));
    const std::string expectThird = std::to_string(1 + (inOrder[2][0] - 'd'));
    EXPECT_EQ((alarmdef_test::Rows{{"x", expectFirst, expectThird}}),
              alarmdef_test::queryRows(
                  dbPath, "select COL_C, " + first + ", " + third + " from tbl_event_log"));
}

TEST_F(FieldLogBuildTest, AnUnreadableModuleFileEndsTheGatheringButNotTheBuild) {
    writeConf("x_alarm_define_ext.xml",
              moduleXml(field("d", "IntExt", 4, 2, 0), "<tbl_alm_log><d/></tbl_alm_log>"));
    writeConf("y_alarm_define_ext.xml",
              moduleXml(field("e", "IntExt", 4, 2, 1), "<tbl_alm_log><e/></tbl_alm_log>"));
    // Both files still exist here, so d and e are both known fields; what fails later is reading
    // one file's table list.
    initialize();
    std::vector<std::string> files;
    QZFMAlarmFieldPropManager::instance()->getMsgAllMduNames(files);
    ASSERT_EQ(2u, files.size());
    // The second file read is gone by the time the log is built.
    const std::string gone = confDir() + "/" + files[1];
    ASSERT_EQ(0, std::remove(gone.c_str()));
    kORTcommon::TraceCapture capture(5);
    LogPtr log = build("tbl_alm_log");
    // The read error is traced, yet the build goes on with what it has, in contrast to the
    // repeated and unknown fields of the next test.
    ASSERT_NE(nullptr, log);
    EXPECT_TRUE(
        capture.contains("getConcreteAlarmFieldLogMsg, read config file " + gone + " fail!"));
    EXPECT_TRUE(
        capture.contains("QZFMAlarmFieldCfgReader getConcreteAlarmFieldLogMsg failed!continue"));
    // What the first file gave is kept.
    EXPECT_THAT(log->m_fieldNames,
                ElementsAre("a", "b", files[0] == "x_alarm_define_ext.xml" ? "d" : "e"));
}

TEST_F(FieldLogBuildTest, RepeatedAndUnknownFieldsFail) {
    // A module may not list a field that the main file already gives the table, as a is here,
    // though two modules may both list e in the earlier test. zz has no definition in any file.
    writeConf("x_alarm_define_ext.xml", moduleXml("",
                                                  "<tbl_alm_log><a/></tbl_alm_log>"
                                                  "<tbl_event_log><zz/></tbl_event_log>"));
    initialize();
    expectFailure("tbl_alm_log", false, false,
                  "XML Verify Error, log field repeat, the table name is tbl_alm_log");
    expectFailure("tbl_event_log", false, false,
                  "XML Verify Error, unknown log field, fieldname=zz, tablename=tbl_event_log");
    // Passing true lets the unknown name through the table check, so the failure comes from
    // looking for its definition.
    expectFailure("tbl_none", true, false, "QZFMAlarmFieldCfgReader read_concrete_table failed!");
}

TEST_F(FieldLogBuildTest, ColumnsOfABuiltInTableMapToFieldNames) {
    initialize();
    createTable("create table tbl_event_log (COL_C varchar(8), COL_A int)");
    // The definitions give tbl_event_log the field c alone, so getting c and a shows that the
    // columns were used, in their table order.
    LogPtr log = build("tbl_event_log", true, true);
    ASSERT_NE(nullptr, log);
    EXPECT_THAT(log->m_fieldNames, ElementsAre("c", "a"));

    // COL_A maps to a, but no field has MYSTERY as its dbName, and one such column fails the whole
    // build. The message shows the column name as the field name.
    createTable("create table tbl_alm_log (COL_A int, MYSTERY int)");
    expectFailure("tbl_alm_log", false, true,
                  "XML Verify Error, unknown log field, fieldname=MYSTERY, tablename=tbl_alm_log");
}

TEST_F(FieldLogBuildTest, FromDbMeansTheDefinitionsForOtherTablesAndFailsWithoutTheTable) {
    initialize();
    // The database gets a path but no tables, so whatever succeeds below cannot have come from
    // columns.
    kORTfmdb::CDBMaintain::instance()->setDatabasePath(m_root.path() + "/fm.sqlite");
    LogPtr other = build("tbl_other", true, true);
    ASSERT_NE(nullptr, other);
    EXPECT_THAT(other->m_fieldNames, ElementsAre("c", "a"));
    // tbl_alm_log does have a definition, but a built-in table asked for from the database does
    // not fall back to it.
    expectFailure("tbl_alm_log", false, true,
                  "QZFMAlarmFieldCfgReader CFMDBTools::getFieldNameFromDB failed!tableName "
                  "[tbl_alm_log]");
}

TEST_F(FieldLogBuildTest, OnAnOracleDatabaseColumnNamesIgnoreLetterCase) {
    kORTfmdb::CDBMaintain::instance()->setClientType(2);
    initialize();
    // col_b and Col_A differ in case from the dbName values COL_B and COL_A and must still match.
    // Their order, b before a, reverses that of the definition.
    createTable("create table tbl_alm_log (col_b int, Col_A int)");
    LogPtr log = build("tbl_alm_log", false, true);
    ASSERT_NE(nullptr, log);
    EXPECT_THAT(log->m_fieldNames, ElementsAre("b", "a"));
}

TEST_F(FieldLogBuildTest, AnUnreadableMainFileGivesNoLog) {
    // The file goes before anything is initialized, so the build itself meets the missing file.
    ASSERT_EQ(0, std::remove((confDir() + "/" + kMainFile).c_str()));
    expectFailure("tbl_alm_log", false, false,
                  "read config file " + confDir() + "/" + kMainFile + " fail!");
}

}  // namespace
