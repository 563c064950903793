// QZFMAlarmFieldDBInterface: keeps the alarm log tables of the fault database in step with the
// alarm field definitions. It creates and drops the table of a field log with its indexes,
// adds and drops single columns, and reconciles an existing table with its field log (adding
// missing columns, dropping undefined ones, resizing changed extension columns). The SQL is
// worded for the database product the fault-database library reports (its client type: 2
// Oracle, 3 SQL Server, 8 Sybase, 11 as Sybase, any other the default wording), asked afresh
// by every operation.
//
// Field logs and field records are borrowed: the caller owns the log, the process-wide field
// manager the records. Every statement, command, connection and temporary record an operation
// makes is released before it returns. Table, column and database names are written into
// statement texts only when they are plain SQL identifiers; values never are. No lock of its
// own: the object holds only its two parameter members, which only construction and assignment
// change.
//
// Results: 0 success and -1 failure, with 33002 where a function says so; dropTable alone
// answers as the fault database does (33000 success). An SAException of the fault database is
// caught, traced and reported as a failure; only std::bad_alloc passes to the caller.
#ifndef QZFM_ALARMDEF_QZFMALARMFIELDDBINTERFACE_H
#define QZFM_ALARMDEF_QZFMALARMFIELDDBINTERFACE_H

#include <memory>
#include <string>
#include <vector>

#include "QZFMAlarmFieldDBConnectParams.h"
#include "QZFMExport.h"
#include "fmdb/api/CFMDBConnectParams.h"
#include "fmdb/api/SADBType.h"

struct QZFMAlarmFieldProp;
class QZFMAlarmFieldLog;
class SAColumn;
namespace qzfm {
class SchemaStatus;
}

class QZFM_EXPORT QZFMAlarmFieldDBInterface {
  public:
    typedef std::vector<QZFMAlarmFieldProp*> PropList;
    // Records made for columns that no field defines; owned by the reconciliation.
    typedef std::vector<std::unique_ptr<QZFMAlarmFieldProp>> OwnedPropList;
    typedef std::vector<SAColumn> ColumnList;
    // One index: its column names, in order.
    typedef std::vector<std::string> IndexEntry;
    typedef std::vector<IndexEntry> IndexList;

    // Copies the alarm database's parameters from the fault-database library, which must be
    // usable by then.
    QZFMAlarmFieldDBInterface();
    QZFMAlarmFieldDBInterface(const QZFMAlarmFieldDBInterface& other);
    QZFMAlarmFieldDBInterface& operator=(const QZFMAlarmFieldDBInterface& other);
    ~QZFMAlarmFieldDBInterface();

    // Creates the log's table, one column per field in log order, then its indexes. 0 when
    // done; -1 when the table exists already, a field is unknown, a name cannot be written into
    // a statement, the schema lock is not had, or the creation fails (a table whose index
    // creation failed stays).
    long createTable(QZFMAlarmFieldLog* log, bool generatedIndexNames) const;
    // The fault database's result of dropping the log's table (33000 when dropped); 33002 for a
    // null log, a name that cannot be written into a statement, the schema lock not had, or an
    // exception.
    long dropTable(QZFMAlarmFieldLog* log) const;
    // Adds the column of the field `name` to the log's table (0 also when it exists), or -1.
    long addColumn(QZFMAlarmFieldLog* log, const std::string& name) const;
    // Drops the column `name` from the log's table, or -1. 0 also when the column is not
    // there, and when its existence cannot be checked: the fault database answers a failed
    // lookup as "no such column", so a connection failure there drops nothing and gives 0.
    long dropColumn(QZFMAlarmFieldLog* log, const std::string& name) const;
    // Brings the log's existing table in line with the log: all additions, then all drops,
    // then all changes. 0, or the failing step's code: 33002 when no connection can be had (or
    // the default-constraint lookup of an addition fails), -1 otherwise; -1 also when an
    // addition failed, which does not stop the drops and changes after it.
    // Earlier changes are not undone when a later one fails. Holds the table's schema lock.
    long updateTable(QZFMAlarmFieldLog* log);

  private:
    friend class QZFMAlarmFieldDBInterfacePeer;  // tests

    // Column type of a field type code and length (0 when it cannot be stored).
    SADBType::SADBdt_T gettype(long type, long length) const;
    // SQL type name of a column type code; empty when the code has none.
    std::string gettype(SADBType::SADBdt_T code) const;
    // Column type of a data type code that the database reports for a result field.
    static SADBType::SADBdt_T getReportedType(int dataTypeCode);

    // The steps of the operations above, each in the codes its callers know: 0, -1 and 33002
    // where a step can find no connection; updateOneFieldToTable the statement's code (33000
    // when it ran) or -1. Each is one of the richer steps below, its result converted.
    void getIndexFields(const QZFMAlarmFieldProp* prop, const std::string& columnName,
                        const std::string& fieldName, const std::string& tableName,
                        IndexList& unique, IndexList& plain) const;
    // Single failed index requests are passed over; only an exception fails.
    long createIndexsForTable(const IndexList& plain, bool generatedIndexNames,
                              std::string& tableName, const IndexList& unique) const;
    // Passes over a failed ADD or constraint drop and goes on with the next field.
    long addFieldToTable(const std::string& tableName, const PropList& fields) const;
    // Stops at the first field whose change fails.
    long updateFieldFromTable(const std::string& tableName, const PropList& fields) const;
    long updateOneFieldToTable(const std::string& tableName, const QZFMAlarmFieldProp* field) const;
    // Stops at the first column whose drop fails.
    long delFieldFromTable(const std::string& tableName, const PropList& fields) const;
    long getColumnsFromTable(const std::string& tableName, ColumnList& columns) const;
    long getDefinedAlarmField(const QZFMAlarmFieldLog& log, PropList& fields) const;
    void getNeedAddFields(const ColumnList& columns, const PropList& fields, PropList& toAdd) const;
    void getNeedUpdateFields(const ColumnList& columns, const PropList& fields, PropList& toUpdate,
                             OwnedPropList& toDelete) const;

    // The library's own steps, answering the internal qzfm::SchemaStatus; not exported.
    QZFM_HIDDEN qzfm::SchemaStatus tryCreateTable(QZFMAlarmFieldLog* log,
                                                  bool generatedIndexNames) const;
    QZFM_HIDDEN qzfm::SchemaStatus tryDropTable(QZFMAlarmFieldLog* log) const;
    QZFM_HIDDEN qzfm::SchemaStatus tryAddColumn(QZFMAlarmFieldLog* log,
                                                const std::string& name) const;
    QZFM_HIDDEN qzfm::SchemaStatus tryDropColumn(QZFMAlarmFieldLog* log,
                                                 const std::string& name) const;
    QZFM_HIDDEN qzfm::SchemaStatus tryUpdateTable(QZFMAlarmFieldLog* log) const;
    QZFM_HIDDEN qzfm::SchemaStatus createIndexes(const IndexList& plain, bool generatedIndexNames,
                                                 const std::string& tableName,
                                                 const IndexList& unique) const;
    // The statements of the additions that failed and were passed over: how many, the first.
    struct PassedOverStatements;
    // `passedOver` (when given) keeps the passed-over statements, so that the reconciliation
    // does not report them as success.
    QZFM_HIDDEN qzfm::SchemaStatus addFields(const std::string& tableName, const PropList& fields,
                                             PassedOverStatements* passedOver) const;
    QZFM_HIDDEN qzfm::SchemaStatus updateFields(const std::string& tableName,
                                                const PropList& fields) const;
    QZFM_HIDDEN qzfm::SchemaStatus updateOneField(const std::string& tableName,
                                                  const QZFMAlarmFieldProp* field) const;
    QZFM_HIDDEN qzfm::SchemaStatus dropFields(const std::string& tableName,
                                              const PropList& fields) const;
    QZFM_HIDDEN qzfm::SchemaStatus readColumns(const std::string& tableName,
                                               ColumnList& columns) const;
    QZFM_HIDDEN qzfm::SchemaStatus definedFields(const QZFMAlarmFieldLog& log,
                                                 PropList& fields) const;

    // Every name that a change of these fields writes into a statement is a plain identifier;
    // otherwise traces the first bad one for `operation` and returns false.
    QZFM_HIDDEN bool checkStatementNames(const char* operation, const std::string& tableName,
                                         const PropList& fields, int clientType) const;
    // The database name of the log truncation, on the client types that truncate.
    QZFM_HIDDEN bool checkTruncationName(const char* operation, int clientType) const;

    QZFMAlarmFieldDBConnectParams m_connectParams;
    kORTfmdb::CFMDBConnectParams m_alarmDBParams;
};

#endif
