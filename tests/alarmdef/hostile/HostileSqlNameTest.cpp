// Names that are SQL - quotes, semicolons, comments, brackets - in the definition files and in
// the calls of the field-log and schema operations. The definitions are data: a column name
// that is SQL is read and kept as it stands, but no operation ever writes it into a statement.
// Every refusal happens before the fault database is reached: the statement journal stays
// empty and the table "victim" survives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldDBInterface.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/harness/StatementJournal.h"
#include "support/DefinitionXml.h"
#include "support/HostileTest.h"
#include "trace/TraceCapture.h"

namespace alarmdef_test {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;

const char* const kSqlNames[] = {
    "x; drop table victim", "victim; --", "victim --", "x' or '1'='1",
    "x/* comment */",       "victim\"",   "[victim]",  "a.b.c",
    "victim drop",          "x\ny",
};

std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '\n':
                out += "&#10;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string invalidIdentifier(const char* operation, const std::string& name) {
    return std::string("QZFMAlarmFieldDBInterface::") + operation + ", invalid identifier: " + name;
}

class SqlNameTest : public AlarmDefTest, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        AlarmDefTest::SetUp();
        kORTfmdb::CDBMaintain::instance()->reset();
        ASSERT_TRUE(kORTfmdb::CDBMaintain::instance()->setDatabasePath(m_root.path() + "/fm.db"));
        ASSERT_EQ(33000, kORTfmdb::CFMDBTools::ExecuteSQL("create table victim (a integer)"));
    }
    void TearDown() override {
        QZFMAlarmDefineModule::cleanup();
        QZFMAlarmFieldPropManagerFactory::CleanCfg();
        kORTfmdb::CDBMaintain::instance()->reset();
        kORTfmdb::StatementJournal::instance().clear();
        AlarmDefTest::TearDown();
    }

    // Starts the module on a main file whose field "alarmId" has the column name `dbName`.
    void start(const std::string& dbName = "ALARMID") {
        writeMainFile(mainXml(
            {1}, {1}, field("alarmId", "Integer", 4, 0, 0, "dbName=\"" + xmlEscaped(dbName) + "\""),
            "<tbl_alm_log><alarmId/></tbl_alm_log>"));
        ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
        kORTfmdb::StatementJournal::instance().clear();
    }

    // Nothing reached the fault database and the victim is still there.
    void expectUntouchedDatabase() {
        EXPECT_THAT(kORTfmdb::StatementJournal::instance().statements(), IsEmpty());
        EXPECT_TRUE(kORTfmdb::CFMDBTools::IsTableExist("victim"));
    }
};

// The factory looks a table name up as a node of the definition file; SQL names none.
TEST_P(SqlNameTest, TableNameGivesNoFieldLog) {
    start();
    kORTcommon::TraceCapture capture(5);
    QZFMAlarmFieldPropManagerFactory factory;
    std::unique_ptr<QZFMAlarmFieldLog> log(
        factory.getConcreteAlarmFieldLog(GetParam(), true, true));
    EXPECT_EQ(nullptr, log);
    EXPECT_THAT(capture.bodies(), Contains(std::string("read table ") + GetParam() + " failed!"));
    std::unique_ptr<QZFMAlarmFieldLog> known(
        factory.getConcreteAlarmFieldLog(GetParam(), false, false));
    EXPECT_EQ(nullptr, known);
    EXPECT_THAT(capture.bodies(), Contains(std::string("Unknown Product:") + GetParam() +
                                           ", getConcreteAlarmFieldLog failed!"));
    expectUntouchedDatabase();
}

// A field log that carries an SQL table name (the log is the caller's to fill) is refused by
// every schema operation.
TEST_P(SqlNameTest, TableNameIsRefusedBySchemaOperations) {
    start();
    QZFMAlarmFieldLog log;
    log.m_tableName = GetParam();
    log.m_fieldNames = {"alarmId"};
    QZFMAlarmFieldDBInterface schema;
    kORTcommon::TraceCapture capture(5);
    EXPECT_EQ(-1, schema.createTable(&log, false));
    EXPECT_EQ(33002, schema.dropTable(&log));
    EXPECT_EQ(-1, schema.addColumn(&log, "ALARMID"));
    EXPECT_EQ(-1, schema.dropColumn(&log, "ALARMID"));
    EXPECT_EQ(-1, schema.updateTable(&log));
    for (const char* operation : {"createTable", "dropTable", "addColumn", "dropColumn"})
        EXPECT_THAT(capture.bodies(), Contains(invalidIdentifier(operation, GetParam())));
    expectUntouchedDatabase();
}

// A column name that is SQL, given directly to the column operations.
TEST_P(SqlNameTest, ColumnNameIsRefusedByColumnOperations) {
    start();
    QZFMAlarmFieldPropManagerFactory factory;
    std::unique_ptr<QZFMAlarmFieldLog> log(
        factory.getConcreteAlarmFieldLog("tbl_alm_log", false, false));
    ASSERT_NE(nullptr, log);
    QZFMAlarmFieldDBInterface schema;
    ASSERT_EQ(0, schema.createTable(log.get(), false));
    kORTfmdb::StatementJournal::instance().clear();
    kORTcommon::TraceCapture capture(5);
    EXPECT_EQ(-1, schema.addColumn(log.get(), GetParam()));
    EXPECT_EQ(-1, schema.dropColumn(log.get(), GetParam()));
    EXPECT_THAT(capture.bodies(), Contains(invalidIdentifier("addColumn", GetParam())));
    EXPECT_THAT(capture.bodies(), Contains(invalidIdentifier("dropColumn", GetParam())));
    expectUntouchedDatabase();
}

// A column name that is SQL in the definitions: the start accepts it (it is data), and the
// table that would need it is not created.
TEST_P(SqlNameTest, ColumnNameInDefinitionsIsRefusedByCreateTable) {
    start(GetParam());
    QZFMAlarmFieldPropManagerFactory factory;
    std::unique_ptr<QZFMAlarmFieldLog> log(
        factory.getConcreteAlarmFieldLog("tbl_alm_log", false, false));
    ASSERT_NE(nullptr, log);
    QZFMAlarmFieldDBInterface schema;
    kORTcommon::TraceCapture capture(5);
    EXPECT_EQ(-1, schema.createTable(log.get(), false));
    EXPECT_THAT(capture.bodies(), Contains(invalidIdentifier("createTable", GetParam())));
    expectUntouchedDatabase();
    EXPECT_FALSE(kORTfmdb::CFMDBTools::IsTableExist("tbl_alm_log"));
}

INSTANTIATE_TEST_SUITE_P(Catalogue, SqlNameTest, ::testing::ValuesIn(kSqlNames));

}  // namespace
}  // namespace alarmdef_test
