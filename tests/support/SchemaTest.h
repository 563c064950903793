// SchemaTest: the fixture of the schema maintenance tests. On top of the shared reset of the
// library's state it gives every test a fresh fault database file, an empty statement journal
// and fault plan, and helpers to install field definitions and make field logs. rows() and
// columns() read the database through a connection of their own, so what a test checks does
// not pass through the code under test.
//
// QZFMAlarmFieldDBInterfacePeer reaches the private operations of the schema maintenance.
#ifndef ALARMDEF_TESTS_SUPPORT_SCHEMATEST_H
#define ALARMDEF_TESTS_SUPPORT_SCHEMATEST_H

#include <memory>
#include <string>
#include <vector>

#include "QZFMAlarmFieldDBInterface.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldProp.h"
#include "support/AlarmDefTest.h"
#include "support/FieldTypes.h"
#include "support/FmdbTestSupport.h"
#include "support/PostgresTestServer.h"

class QZFMAlarmFieldDBInterfacePeer {
  public:
    typedef QZFMAlarmFieldDBInterface::PropList PropList;

    explicit QZFMAlarmFieldDBInterfacePeer(QZFMAlarmFieldDBInterface& db) : m_db(db) {}

    SADBType::SADBdt_T gettype(long type, long length) const { return m_db.gettype(type, length); }
    std::string typeName(SADBType::SADBdt_T code) const { return m_db.gettype(code); }
    static SADBType::SADBdt_T reportedType(int code) {
        return QZFMAlarmFieldDBInterface::getReportedType(code);
    }
    long addFieldToTable(const std::string& table, const PropList& fields) const {
        return m_db.addFieldToTable(table, fields);
    }
    long updateOneFieldToTable(const std::string& table, const QZFMAlarmFieldProp* field) const {
        return m_db.updateOneFieldToTable(table, field);
    }
    long updateFieldFromTable(const std::string& table, const PropList& fields) const {
        return m_db.updateFieldFromTable(table, fields);
    }
    long delFieldFromTable(const std::string& table, const PropList& fields) const {
        return m_db.delFieldFromTable(table, fields);
    }
    long getColumnsFromTable(const std::string& table,
                             QZFMAlarmFieldDBInterface::ColumnList& columns) const {
        return m_db.getColumnsFromTable(table, columns);
    }
    const kORTfmdb::CFMDBConnectParams& alarmDBParams() const { return m_db.m_alarmDBParams; }
    void setAlarmDBName(const std::string& name) { m_db.m_alarmDBParams.setDBName(name); }

  private:
    QZFMAlarmFieldDBInterface& m_db;
};

namespace schema_test {

using alarmdef_test::kInteger;
using alarmdef_test::kIntExt;
using alarmdef_test::kStrExt;
using alarmdef_test::kString;
using alarmdef_test::kUnknownType;
using alarmdef_test::Rows;

// One field definition; the column type and length follow the field's unless set.
struct FieldDefinition {
    std::string name;
    std::string dbName;
    long type;
    long length;
    bool nullAllowed = true;
    bool index = false;
    bool unique = false;
};

std::unique_ptr<QZFMAlarmFieldProp> makeProp(const FieldDefinition& fieldDef);

class SchemaTest : public alarmdef_test::AlarmDefTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Installs a new field manager holding these fields (owned by the class).
    void installFields(const std::vector<FieldDefinition>& fields);
    static QZFMAlarmFieldLog makeLog(const std::string& table,
                                     const std::vector<std::string>& fieldNames);
    // Runs a statement through the fault database and expects success; not journaled.
    void exec(const std::string& sql);
    // The rows of a query on an independent connection; NULL reads as "NULL".
    Rows rows(const std::string& sql) const;
    // name, declared type, "notnull" 0/1 of each column, in table order.
    Rows columns(const std::string& table) const;
    // name, unique 0/1 and the comma-joined columns of each index, by name.
    Rows indexes(const std::string& table) const;
    bool tableExists(const std::string& table) const;

    // Moves the test to `engine`: on PostgreSQL, to a schema of its own on the test server
    // (the test is skipped, or failed under CI, when there is none). Call from SetUp or first
    // thing in a test, before the fault database is used; false means the test is skipped or
    // failed, and the caller returns at once (a skip only ends the function it is made in, so
    // going on would run the rest on SQLite): `if (!useEngine(engine)) return;`.
    [[nodiscard]] bool useEngine(alarmdef_test::Engine engine);
    bool onPostgres() const { return m_pgSchema != nullptr; }
    // Rows of columns() or indexes() as the engine stores them: PostgreSQL folds the names
    // the fault database writes to lower case (the other cells are lower case already).
    Rows asStored(Rows expected) const;
    std::string asStored(const std::string& name) const { return asStored(Rows{{name}})[0][0]; }
    // The journaled statement texts, and forgetting them.
    static std::vector<std::string> statements();
    static void clearJournal();
    // Opens the pool with a single connection and a short wait for it, so that a connection
    // an operation failed to give back shows up as the next operation's failure.
    void useSingleConnection();
    // Makes the default-constraint catalogue of the (single) pool connection report the
    // constraint `constraint` on `column` of any table.
    void seedDefaultConstraint(const std::string& column, const std::string& constraint);

    std::string m_dbPath;

  private:
    alarmdef_test::TempDir m_dbDir;
    std::unique_ptr<alarmdef_test::PostgresTestSchema> m_pgSchema;
};

}  // namespace schema_test

#endif
