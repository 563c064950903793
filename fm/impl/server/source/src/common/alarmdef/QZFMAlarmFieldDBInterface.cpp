/*
 * Builds and runs the statements that create, drop and alter an alarm table from its field
 * definitions. Each public operation calls a step that returns a SchemaStatus and turns that into
 * a result code. Names are checked before they are pasted into statement text, and database
 * exceptions from running statements become statuses. Creating, dropping and reconciling a table
 * hold a schema turn from the name check until they return. Reconciliation reads the table's
 * columns, compares them with the fields of the log, then adds, drops and changes columns in that
 * order, using the same list steps that callers can reach one by one.
 */
#include "QZFMAlarmFieldDBInterface.h"

#include <unordered_map>

#include "FMDBConnectionGuard.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMClientTypes.h"
#include "QZFMColumnTypes.h"
#include "QZFMDestructiveSteps.h"
#include "QZFMPlatformEnv.h"
#include "QZFMProductSteps.h"
#include "QZFMResultCodes.h"
#include "QZFMSchemaChangeSettings.h"
#include "QZFMSchemaStatus.h"
#include "QZFMSchemaTurn.h"
#include "QZFMStatementNames.h"
#include "QZFMTableIndexes.h"
#include "QZFMText.h"
#include "QZFMTrace.h"
#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"

using kORTfmdb::CDBMaintain;
using kORTfmdb::CFMDBTools;
using qzfm::isSybaseClient;
using qzfm::kClientOracle;
using qzfm::kClientSqlServer;

namespace {

using qzfm::checkColumnName;
using qzfm::checkIndexName;
using qzfm::checkTableName;
using qzfm::clientType;
using qzfm::columnChangeStatement;
using qzfm::columnDropStatement;
using qzfm::equalsIgnoringCase;
using qzfm::executeStatement;
using qzfm::isExtensionType;
using qzfm::isIntegerType;
using qzfm::isTextType;
using qzfm::lookUpDefaultConstraint;
using qzfm::reportException;
using qzfm::SchemaStatus;
using qzfm::truncateTransactionLog;
using qzfm::TruncatingOperation;

// SQL Server reports nvarchar sizes in bytes, four to a character.
const long kSqlServerBytesPerChar = 4;

// The statement that adds the column of `field`: a text column with its length, and a
// not-null column with a default, which the rows the table already has need.
std::string addFieldStatement(const std::string& tableName, const QZFMAlarmFieldProp& field,
                              const std::string& typeName) {
    // For table T, column C, type name nvarchar, length 32 and no nulls, the text becomes "alter
    // table T add C nvarchar (32)  default 0 not null"; for a nullable integer type int it is
    // "alter table T add C int null ". The caller must have checked the table and column names,
    // because they are pasted in as they are.
    std::string statement = "alter table " + tableName + " add " + field.dbName + " " + typeName;
    if (!isIntegerType(field.type)) statement += " (" + std::to_string(field.length) + ") ";
    // The default is written only for a not-null column; a nullable one leaves null in the rows
    // that exist.
    statement += field.isDBnullAllowed ? " null " : " default 0 not null";
    return statement;
}

// Drops the default constraint a column had before it was added anew (looked up before the
// addition). Only traced when it fails: the column is in place either way.
SchemaStatus dropFormerDefault(const std::string& tableName, const std::string& constraint) {
    // The name comes from the catalogue, but it is pasted into a statement like any other name.
    if (!checkColumnName("addFieldToTable", constraint)) {
        // No statement has run at this point; the refusal goes back to addFields, which records it
        // like a failed statement and continues with the next field.
        return SchemaStatus::refused("constraint name");
    }
    const std::string drop = "alter table " + tableName + " drop constraint " + constraint;
    // Written at error level before the drop is tried, so this line in the trace does not by
    // itself mean a failure; the "failed 2" line below does.
    QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                     "QZFMAlarmFieldDBInterface::addFieldToTable alter table: %s,"
                     "                                          "
                     "drop constraint: %s ",
                     tableName.c_str(), constraint.c_str());
    const SchemaStatus dropped =
        SchemaStatus::ofDatabaseResult(executeStatement(drop), "drop constraint");
    if (!dropped.ok())
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "QZFMAlarmFieldDBInterface::ExecuteSQL failed 2");
    return dropped;
}

// Hashing and equality of names as equalsIgnoringCase compares them, on the caller's strings
// (no lower-case copy is made).
struct CaseInsensitiveHash {
    // The hash has to ignore case exactly as the equality does. If two spellings of one name
    // hashed differently, the lookup would miss the match, and a column that exists would be taken
    // for one to drop and its field for one to add.
    size_t operator()(const std::string* name) const { return qzfm::hashIgnoringCase(*name); }
};
struct CaseInsensitiveEqual {
    // Compares the texts behind the pointers, not the addresses, so a column's name finds the
    // field that keeps its own copy of the same name.
    bool operator()(const std::string* a, const std::string* b) const {
        return equalsIgnoringCase(*a, *b);
    }
};
// The keys are addresses of strings that live elsewhere. The column and field lists must therefore
// outlive the map and must not be changed while it is in use.
template <typename T>
using CaseInsensitiveMap =
    std::unordered_map<const std::string*, T, CaseInsensitiveHash, CaseInsensitiveEqual>;

}  // namespace

// Collects failures that addFields steps over instead of returning, so that tryUpdateTable can
// finish its other work and still report them at the end.
struct QZFMAlarmFieldDBInterface::PassedOverStatements {
    int count = 0;
    SchemaStatus first;  // ok while none failed

    void add(const SchemaStatus& status) {
        // Successes are ignored, so callers can pass every status without testing it first.
        if (status.ok()) return;
        // The old count is tested before it rises, so only the first failure is stored. After two
        // failures with codes A and B, count is 2 and first holds A.
        if (count++ == 0) first = status;
    }
};

QZFMAlarmFieldDBInterface::QZFMAlarmFieldDBInterface() {
    // Read once, when the object is constructed. The code here uses these parameters for the
    // database name that the Sybase log truncation needs.
    m_alarmDBParams = CDBMaintain::instance()->getAlarmDBParams();
}

// A copy takes over the parameters of the other object and does not ask CDBMaintain again;
// assignment does the same.
QZFMAlarmFieldDBInterface::QZFMAlarmFieldDBInterface(const QZFMAlarmFieldDBInterface& other) =
    default;
QZFMAlarmFieldDBInterface& QZFMAlarmFieldDBInterface::operator=(
    const QZFMAlarmFieldDBInterface& other) = default;
QZFMAlarmFieldDBInterface::~QZFMAlarmFieldDBInterface() = default;

// ---- Type mapping ---------------------------------------------------------------------------

SADBType::SADBdt_T QZFMAlarmFieldDBInterface::gettype(long type, long length) const {
    // The choice depends on the field type, the length and the client type, which is asked for on
    // each call. Callers that build statement text must test for SADBdt_Unknown before passing the
    // code to the overload that gives the type's name.
    return qzfm::columnTypeOf(type, length, clientType());
}

std::string QZFMAlarmFieldDBInterface::gettype(SADBType::SADBdt_T code) const {
    return qzfm::sqlTypeName(code);
}

SADBType::SADBdt_T QZFMAlarmFieldDBInterface::getReportedType(int dataTypeCode) {
    return qzfm::reportedColumnType(dataTypeCode);
}

// ---- Table creation, indexes and drop -------------------------------------------------------

// ---- The public operations: each one's code made from its steps' status --------------------

long QZFMAlarmFieldDBInterface::createTable(QZFMAlarmFieldLog* log,
                                            bool generatedIndexNames) const {
    // The step's status keeps the kind of failure and the place where it arose; the caller gets
    // the code that schemaResult makes of it. The other wrappers follow the same pattern, so a new
    // failure path belongs in the step and not here.
    return qzfm::schemaResult(tryCreateTable(log, generatedIndexNames));
}

long QZFMAlarmFieldDBInterface::dropTable(QZFMAlarmFieldLog* log) const {
    // Uses databaseResult where the other table and column operations use schemaResult, so the two
    // conversions must not be swapped when the wrappers are edited.
    return qzfm::databaseResult(tryDropTable(log));
}

long QZFMAlarmFieldDBInterface::addColumn(QZFMAlarmFieldLog* log, const std::string& name) const {
    return qzfm::schemaResult(tryAddColumn(log, name));
}

long QZFMAlarmFieldDBInterface::dropColumn(QZFMAlarmFieldLog* log, const std::string& name) const {
    return qzfm::schemaResult(tryDropColumn(log, name));
}

long QZFMAlarmFieldDBInterface::updateTable(QZFMAlarmFieldLog* log) {
    return qzfm::schemaResult(tryUpdateTable(log));
}

// ---- The steps, in the codes of their own operations ---------------------------------------

long QZFMAlarmFieldDBInterface::createIndexsForTable(const IndexList& plain,
                                                     bool generatedIndexNames,
                                                     std::string& tableName,
                                                     const IndexList& unique) const {
    // The table name arrives as a non-const reference but is only read; createIndexes takes it as
    // const.
    return qzfm::schemaResult(createIndexes(plain, generatedIndexNames, tableName, unique));
}

long QZFMAlarmFieldDBInterface::addFieldToTable(const std::string& tableName,
                                                const PropList& fields) const {
    // With no collector passed, an addition that fails when it runs is traced and then passed
    // over, and the code is made from an ok status. Refused names, unknown types, failed
    // constraint lookups and exceptions are still reported.
    return qzfm::schemaResult(addFields(tableName, fields, nullptr));
}

long QZFMAlarmFieldDBInterface::updateFieldFromTable(const std::string& tableName,
                                                     const PropList& fields) const {
    return qzfm::schemaResult(updateFields(tableName, fields));
}

long QZFMAlarmFieldDBInterface::updateOneFieldToTable(const std::string& tableName,
                                                      const QZFMAlarmFieldProp* field) const {
    // The statement's own code: 33000 when it ran, its failure code, or -1 when none ran.
    const SchemaStatus status = updateOneField(tableName, field);
    // The success code is returned directly here, without the conversion the other wrappers use,
    // because callers of this operation get the statement's own code.
    if (status.ok()) return qzfm::kSuccess33000;
    // Only a statement that ran and failed has a database code to hand back. A refused name, an
    // unknown type or an exception gives -1.
    return status.kind() == SchemaStatus::Kind::kStatementFailed ? status.databaseCode()
                                                                 : qzfm::kFailureMinusOne;
}

long QZFMAlarmFieldDBInterface::delFieldFromTable(const std::string& tableName,
                                                  const PropList& fields) const {
    return qzfm::schemaResult(dropFields(tableName, fields));
}

long QZFMAlarmFieldDBInterface::getColumnsFromTable(const std::string& tableName,
                                                    ColumnList& columns) const {
    return qzfm::schemaResult(readColumns(tableName, columns));
}

long QZFMAlarmFieldDBInterface::getDefinedAlarmField(const QZFMAlarmFieldLog& log,
                                                     PropList& fields) const {
    return qzfm::schemaResult(definedFields(log, fields));
}

// ---- Table creation, indexes and drop -------------------------------------------------------

SchemaStatus QZFMAlarmFieldDBInterface::tryCreateTable(QZFMAlarmFieldLog* log,
                                                       bool generatedIndexNames) const {
    if (log == nullptr) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                         "QZFMAlarmFieldDBInterface::createTable, ptr_QZFMAlarmFieldLog is NULL!");
        return SchemaStatus::refused("no field log");
    }
    // A copy, so that the turn, the statements and the traces below keep using one name even if
    // the log object changes meanwhile.
    const std::string tableName = log->m_tableName;
    // Checked before the turn is asked for, so a bad name never reaches the lock.
    if (!checkTableName("createTable", tableName)) return SchemaStatus::refused("table name");
    // Held until the function returns, so the existence test, the creation and the index requests
    // all fall within one turn.
    const QZFMSchemaTurn turn("createTable", tableName);
    // Nothing may touch the table without the turn, so failing to get it ends the call before any
    // database access.
    if (!turn.taken()) return SchemaStatus::refused("schema lock");

    IndexList uniqueIndexes;
    IndexList plainIndexes;
    try {
        // An existing table is a refusal here, unlike tryAddColumn, where an existing column
        // counts as success.
        if (CFMDBTools::IsTableExist(tableName.c_str())) {
            return SchemaStatus::refused("table exists");
        }

        SATableSchema schema;
        QZFMAlarmFieldPropManager* manager = QZFMAlarmFieldPropManager::instance();
        // The whole schema is put together before anything is created, so an unknown field or a
        // bad column name anywhere in the log leaves the database unchanged.
        for (const std::string& fieldName : log->m_fieldNames) {
            const QZFMAlarmFieldProp* prop = manager->getProp(fieldName);
            if (prop == nullptr) {
                QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                                 "QZFMAlarmFieldDBInterface::createTable, getConcreteProp failed!");
                return SchemaStatus::refused("unknown field");
            }
            if (!checkColumnName("createTable", prop->dbName)) {
                return SchemaStatus::refused("column name");
            }
            // Creation takes the column's type and length from dbType and dbLength, while the
            // alter statements further down use type and length. A change to how a field is
            // described has to keep both pairs in mind.
            schema.AppendColumn(SAColumn(gettype(prop->dbType, prop->dbLength),
                                         prop->dbName.c_str(), prop->dbLength, 0,
                                         prop->isDBnullAllowed));
            // The unique list comes before the plain one here, but createIndexes takes the plain
            // one first. Both have the same type, so the compiler does not notice if they are
            // exchanged.
            getIndexFields(prop, prop->dbName, prop->name, tableName, uniqueIndexes, plainIndexes);
        }
        // The index on the FDN id has the highest number of the "I_<table>_<n>" names, so
        // when it fits, every index name fits: a table is never made without its indexes.
        if (!checkIndexName(
                "createTable",
                qzfm::fdnIndexName(tableName, plainIndexes.size() + uniqueIndexes.size()))) {
            return SchemaStatus::refused("index name");
        }
        schema.SetTableName(SAString(tableName));
        const int result = CFMDBTools::CreateTable(schema);
        // Traced at error level for success and failure alike; the ret value tells which it was.
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                         "QZFMAlarmFieldDBInterface::createTable: tableName:%s, ret:%d!",
                         tableName.c_str(), result);
        const SchemaStatus created = SchemaStatus::ofDatabaseResult(result, "CreateTable");
        // Returning here skips the index requests, which need the table to exist.
        if (!created.ok()) return created;
    } catch (const SAException& e) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                         "QZFMAlarmFieldDBInterface::createTable failed, table name:%s,ErrText:%s",
                         tableName.c_str(), e.ErrText().c_str());
        CFMDBTools::showDBErrMsg(e, QZFM_FIXED_TEXT("QZFMAlarmFieldDBInterface::createTable"));
        return SchemaStatus::databaseException("createTable");
    }

    // Outside the try block because createIndexes turns its own exceptions into a status. By now
    // the table exists, and a failure here is returned without removing it.
    const SchemaStatus indexed =
        createIndexes(plainIndexes, generatedIndexNames, tableName, uniqueIndexes);
    if (!indexed.ok()) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                         "QZFMAlarmFieldDBInterface::createTable,createIndexsForTable failed");
        return indexed;
    }
    QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                     "QZFMAlarmFieldDBInterface::createTable, table %s successful",
                     tableName.c_str());
    return SchemaStatus();
}

void QZFMAlarmFieldDBInterface::getIndexFields(const QZFMAlarmFieldProp* prop,
                                               const std::string& columnName,
                                               const std::string& fieldName,
                                               const std::string& tableName, IndexList& unique,
                                               IndexList& plain) const {
    // Appends to one of the lists or leaves them as they are, according to chooseIndex;
    // tryCreateTable calls this once per field and so gathers the entries of the whole table.
    qzfm::chooseIndex(*prop, columnName, fieldName, tableName, unique, plain);
}

SchemaStatus QZFMAlarmFieldDBInterface::createIndexes(const IndexList& plain,
                                                      bool generatedIndexNames,
                                                      const std::string& tableName,
                                                      const IndexList& unique) const {
    // One namer serves the plain and the unique entries, so its sequence runs on from the first
    // list into the second.
    qzfm::IndexNamer names(tableName, generatedIndexNames);
    // A single failed request is no reason to give up the table's other indexes.
    auto requestIndexes = [&](const IndexList& entries, bool isUnique) {
        for (const IndexEntry& entry : entries) {
            // The name is taken before the empty test, so an empty entry uses one up as well. This
            // keeps the names in step with the list sizes, from which the number of the FDN index
            // is worked out.
            const std::string name = names.next();
            if (entry.empty()) continue;
            // No outcome of the request is examined here. An exception does end the series, and
            // then the requests after it, including the one on the FDN id, are not made.
            CFMDBTools::CreateIndex(tableName.c_str(), name.c_str(), entry, isUnique, false);
        }
    };
    try {
        // Plain entries go first and unique ones second; changing the order would give the same
        // indexes different names.
        requestIndexes(plain, false);
        requestIndexes(unique, true);
        // With 3 plain and 2 unique entries the number passed is 5. Empty entries count too, and
        // tryCreateTable checks this same name beforehand, so both places must use the same sum.
        const std::string fdnName = qzfm::fdnIndexName(tableName, plain.size() + unique.size());
        // A non-unique index on the single FDN id column, requested for each table whatever
        // entries its fields gave.
        CFMDBTools::CreateIndex(tableName.c_str(), fdnName.c_str(),
                                IndexEntry(1, qzfm::kFdnIdColumn), false, false);
        return SchemaStatus();
    } catch (const SAException& e) {
        QZFM_TRACE_FIXED(
            QZFM_LEVEL_ERROR,
            "QZFMAlarmFieldDBInterface::createIndexsForTable, create index failed, table "
            "name:%s,ErrText:%s",
            tableName.c_str(), e.ErrText().c_str());
        CFMDBTools::showDBErrMsg(e, QZFM_FIXED_TEXT("QZFMAlarmFieldDBInterface::createIndex"));
        return SchemaStatus::databaseException("CreateIndex");
    } catch (...) {
        // Exceptions of other types are also turned into a database exception status, so that none
        // leaves the function once the table has been created.
        QZFM_TRACE_FIXED(
            QZFM_LEVEL_ERROR,
            "QZFMAlarmFieldDBInterface::createIndexsForTable, create index failed, throw "
            "exption");
        return SchemaStatus::databaseException("CreateIndex");
    }
}

SchemaStatus QZFMAlarmFieldDBInterface::tryDropTable(QZFMAlarmFieldLog* log) const {
    if (log == nullptr) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                         "QZFMAlarmFieldDBInterface::dropTable, ptr_QZFMAlarmFieldLog is NULL!");
        return SchemaStatus::refused("no field log");
    }
    if (!checkTableName("dropTable", log->m_tableName)) return SchemaStatus::refused("table name");
    // The turn lasts until the drop has returned, so a creation or reconciliation that takes a
    // turn for the same table does not overlap with it.
    const QZFMSchemaTurn turn("dropTable", log->m_tableName);
    if (!turn.taken()) return SchemaStatus::refused("schema lock");
    try {
        return SchemaStatus::ofDatabaseResult(CFMDBTools::DropTable(log->m_tableName.c_str()),
                                              "DropTable");
    } catch (const SAException& e) {
        reportException("dropTable", log->m_tableName, e);
        return SchemaStatus::databaseException("DropTable");
    }
}

// ---- Column operations ----------------------------------------------------------------------

SchemaStatus QZFMAlarmFieldDBInterface::tryAddColumn(QZFMAlarmFieldLog* log,
                                                     const std::string& name) const {
    if (log == nullptr) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                         "QZFMAlarmFieldDBInterface::addColumn, ptr_QZFMAlarmFieldLog is NULL!");
        return SchemaStatus::refused("no field log");
    }
    // A reference into the log object, which must therefore stay alive and unchanged for the whole
    // call.
    const std::string& table = log->m_tableName;
    if (!checkTableName("addColumn", table) || !checkColumnName("addColumn", name)) {
        return SchemaStatus::refused("statement name");
    }
    try {
        // Adding a column that exists is a success, so the call can be repeated. Only the name is
        // looked at; type and length are not compared with the definition.
        if (CFMDBTools::isColumnExist(table.c_str(), name.c_str())) {
            QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "QZFMAlarmFieldDBInterface::addColumn successfully");
            return SchemaStatus();
        }
        // The name is both the field looked up and the new column's name.
        const QZFMAlarmFieldProp* prop = QZFMAlarmFieldPropManager::instance()->getProp(name);
        if (prop == nullptr) {
            QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                             "QZFMAlarmFieldDBInterface::addColumn, getConcreteProp failed!");
            return SchemaStatus::refused("unknown field");
        }
        const SADBType::SADBdt_T code = gettype(prop->type, prop->length);
        // Tested before the statement is put together, because without a type there is no column
        // definition to write.
        if (code == SADBType::SADBdt_Unknown) {
            QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                             "QZFMAlarmFieldDBInterface::addColumn, gettype failed!");
            return SchemaStatus::refused("no column type");
        }
        // A text column gets its length: without one the products make it one character
        // long, or (Oracle) refuse it.
        std::string statement = "alter table " + table + " add " + name + " " + gettype(code);
        if (isTextType(prop->type)) statement += " (" + std::to_string(prop->length) + ") ";
        // For a nullable text field C of length 64 in table T with type name nvarchar, the
        // finished text is "alter table T add C nvarchar (64)  null ".
        statement += prop->isDBnullAllowed ? " null " : " not null ";
        return SchemaStatus::ofDatabaseResult(executeStatement(statement), "add column");
    } catch (const SAException& e) {
        reportException("addColumn", table, e);
        return SchemaStatus::databaseException("addColumn");
    }
}

SchemaStatus QZFMAlarmFieldDBInterface::tryDropColumn(QZFMAlarmFieldLog* log,
                                                      const std::string& name) const {
    if (log == nullptr) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                         "QZFMAlarmFieldDBInterface::dropColumn, ptr_QZFMAlarmFieldLog is NULL!");
        return SchemaStatus::refused("no field log");
    }
    const std::string& table = log->m_tableName;
    if (!checkTableName("dropColumn", table) || !checkColumnName("dropColumn", name)) {
        return SchemaStatus::refused("statement name");
    }
    try {
        // A column that is already gone counts as dropped, so this call can be repeated too.
        if (!CFMDBTools::isColumnExist(table.c_str(), name.c_str())) return SchemaStatus();
        std::string statement;
        // The statement is handed back through the last argument and is run only when the returned
        // status is ok. The client type goes in because the drop is worded for the database
        // product in use.
        const SchemaStatus built =
            columnDropStatement("dropColumn", table, name, clientType(), &statement);
        // The operation answers -1 for every failure here, also when the lookup of the
        // column's default constraint could not be made.
        if (!built.ok()) return SchemaStatus::refused("drop statement");
        return SchemaStatus::ofDatabaseResult(executeStatement(statement), "drop column");
    } catch (const SAException& e) {
        reportException("dropColumn", table, e);
        return SchemaStatus::databaseException("dropColumn");
    }
}

bool QZFMAlarmFieldDBInterface::checkStatementNames(const char* operation,
                                                    const std::string& tableName,
                                                    const PropList& fields, int client) const {
    // Checks the table name, then each field's column name, then the database name where it is
    // needed, and stops at the first bad one. The list steps call this before their first
    // statement, so a bad name late in the list does not leave the earlier fields already altered.
    if (!checkTableName(operation, tableName)) return false;
    for (const QZFMAlarmFieldProp* field : fields) {
        if (!checkColumnName(operation, field->dbName)) return false;
    }
    return checkTruncationName(operation, client);
}

bool QZFMAlarmFieldDBInterface::checkTruncationName(const char* operation, int client) const {
    // The database name goes into a statement only for the log truncation on Sybase clients. For
    // other clients the answer is true without looking at the name, so an unusual database name
    // does not block them.
    return !isSybaseClient(client) || checkColumnName(operation, m_alarmDBParams.getDBName());
}

SchemaStatus QZFMAlarmFieldDBInterface::addFields(const std::string& tableName,
                                                  const PropList& fields,
                                                  PassedOverStatements* passedOver) const {
    // An empty list is a success before any name is checked. tryUpdateTable relies on this when a
    // table needs no additions; the drop and change steps begin the same way.
    if (fields.empty()) return SchemaStatus();
    const int client = clientType();
    if (!checkStatementNames("addFieldToTable", tableName, fields, client)) {
        return SchemaStatus::refused("statement name");
    }
    try {
        for (const QZFMAlarmFieldProp* field : fields) {
            const SADBType::SADBdt_T code = gettype(field->type, field->length);
            if (code == SADBType::SADBdt_Unknown) {
                QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "addFieldToTable, get field [%s] type failed!",
                                 field->dbName.c_str());
                // Ends the whole list, not just this field. If the third field has no type, the
                // first two have already been handled and their columns stay.
                return SchemaStatus::refused("no column type");
            }
            const std::string statement = addFieldStatement(tableName, *field, gettype(code));
            std::string constraint;
            if (!field->isDBnullAllowed) {
                // Only a not-null column is added with a default, and Oracle is left out of the
                // constraint lookup. In the other cases the name stays empty and nothing is
                // dropped after the addition.
                if (client != kClientOracle) {
                    const SchemaStatus lookup =
                        lookUpDefaultConstraint(tableName, field->dbName, &constraint);
                    // The lookup comes before the addition, so a failed one returns without
                    // running this field's statement.
                    if (!lookup.ok()) return lookup;
                }
            }
            // Repeated before each field's statement and not once per list, so each alteration on
            // a Sybase client starts after its own truncation request.
            if (isSybaseClient(client)) {
                truncateTransactionLog(TruncatingOperation::AddField, m_alarmDBParams.getDBName());
            }
            const SchemaStatus added =
                SchemaStatus::ofDatabaseResult(executeStatement(statement), "add column");
            // A failed addition is traced and the loop goes on, since the fields do not depend on
            // each other. The caller learns of it only through passedOver.
            if (!added.ok()) {
                QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                                 "QZFMAlarmFieldDBInterface::ExecuteSQL failed 1");
            }
            // An empty constraint name means there was no former default to remove, and the ok
            // status made for that case is ignored by the collector.
            const SchemaStatus defaultDropped =
                constraint.empty() ? SchemaStatus() : dropFormerDefault(tableName, constraint);
            // The addition and the constraint drop are recorded separately, so one field can raise
            // the failure count by 2.
            if (passedOver != nullptr) {
                passedOver->add(added);
                passedOver->add(defaultDropped);
            }
        }
    } catch (const SAException& e) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "QZFMAlarmFieldDBInterface::addFieldToTable :ErrText %s",
                         e.ErrText().c_str());
        CFMDBTools::showDBErrMsg(e, QZFM_FIXED_TEXT("QZFMAlarmFieldDBInterface::addFieldToTable"));
        return SchemaStatus::databaseException("addFieldToTable");
    }
    return SchemaStatus();
}

SchemaStatus QZFMAlarmFieldDBInterface::updateOneField(const std::string& tableName,
                                                       const QZFMAlarmFieldProp* field) const {
    const int client = clientType();
    // Checked here although updateFields has already checked its whole list, because
    // updateOneFieldToTable comes here directly. The field is dereferenced at once, so the caller
    // must not pass null.
    if (!checkTableName("updateOneFieldToTable", tableName) ||
        !checkColumnName("updateOneFieldToTable", field->dbName) ||
        !checkTruncationName("updateOneFieldToTable", client)) {
        return SchemaStatus::refused("statement name");
    }
    const SADBType::SADBdt_T code = gettype(field->type, field->length);
    if (code == SADBType::SADBdt_Unknown) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "updateFieldFromTable, get field %s type failed!",
                         field->dbName.c_str());
        return SchemaStatus::refused("no column type");
    }
    const std::string statement = columnChangeStatement(tableName, *field, gettype(code), client);
    try {
        if (isSybaseClient(client)) {
            truncateTransactionLog(TruncatingOperation::UpdateField, m_alarmDBParams.getDBName());
        }
        QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL, "updateFieldFromTable, SQL:%s", statement.c_str());
        const int result = executeStatement(statement);
        QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL,
                         "QZFMAlarmFieldDBInterface::updateOneFieldToTable, return:%d", result);
        // Keeps the database code inside the status, which lets updateOneFieldToTable return the
        // code of the statement itself.
        return SchemaStatus::ofDatabaseResult(result, "change column");
    } catch (const SAException& e) {
        reportException("updateOneFieldToTable", tableName, e);
        return SchemaStatus::databaseException("updateOneFieldToTable");
    }
}

SchemaStatus QZFMAlarmFieldDBInterface::updateFields(const std::string& tableName,
                                                     const PropList& fields) const {
    if (fields.empty()) return SchemaStatus();
    // The complete list is checked before the first change, so a bad name in the last field is
    // found while the table is still untouched.
    if (!checkStatementNames("updateFieldFromTable", tableName, fields, clientType())) {
        return SchemaStatus::refused("statement name");
    }
    for (const QZFMAlarmFieldProp* field : fields) {
        const SchemaStatus changed = updateOneField(tableName, field);
        if (!changed.ok()) {
            QZFM_TRACE_FIXED(
                QZFM_LEVEL_DETAIL,
                "QZFMAlarmFieldDBInterface::updateFieldFromTable, update one field %s fail",
                field->dbName.c_str());
            // Stops at the first failure, unlike the additions. Columns changed before it keep
            // their new definition, and the fields after it are not tried.
            return changed;
        }
    }
    return SchemaStatus();
}

SchemaStatus QZFMAlarmFieldDBInterface::dropFields(const std::string& tableName,
                                                   const PropList& fields) const {
    if (fields.empty()) return SchemaStatus();
    const int client = clientType();
    if (!checkStatementNames("delFieldFromTable", tableName, fields, client)) {
        return SchemaStatus::refused("statement name");
    }
    try {
        for (const QZFMAlarmFieldProp* field : fields) {
            std::string statement;
            // Made afresh for each field, since the statement may depend on a default constraint
            // of that particular column. Its status is looked at only after the truncation below.
            const SchemaStatus built = columnDropStatement("delFieldFromTable", tableName,
                                                           field->dbName, client, &statement);
            if (isSybaseClient(client)) {
                truncateTransactionLog(TruncatingOperation::DelField, m_alarmDBParams.getDBName());
            }
            // A drop statement that could not be made fails the drops like a refused one
            // (-1), also when the default constraint's lookup found no connection.
            const SchemaStatus dropped =
                built.ok()
                    ? SchemaStatus::ofDatabaseResult(executeStatement(statement), "drop column")
                    : SchemaStatus::refused("drop statement");
            if (!dropped.ok()) {
                QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                                 "QZFMAlarmFieldDBInterface::delFieldFromTable failed, table "
                                 "name:%s,field name %s",
                                 tableName.c_str(), field->dbName.c_str());
                // The first failed drop ends the list; columns dropped before it stay dropped.
                return dropped;
            }
        }
    } catch (const SAException& e) {
        reportException("delFieldFromTable", tableName, e);
        return SchemaStatus::databaseException("delFieldFromTable");
    }
    return SchemaStatus();
}

// ---- Schema reconciliation ------------------------------------------------------------------

SchemaStatus QZFMAlarmFieldDBInterface::readColumns(const std::string& tableName,
                                                    ColumnList& columns) const {
    if (!checkTableName("getColumnsFromTable", tableName)) {
        return SchemaStatus::refused("table name");
    }
    try {
        FMDB_CONNECTION_GUARD(guard);
        // The guard may have no connection to give, and this has its own status kind, separate
        // from a refused name or a failed statement.
        if (!guard.ok()) return SchemaStatus::unavailable("no connection");
        // Selects no row; it only describes the table's columns.
        SACommand& command = guard.command(("select * from " + tableName + " where 1=0").c_str());
        command.Execute();
        // Field positions start at 1 and the last one equals FieldCount, so the loop runs up to
        // and including it.
        for (int position = 1; position <= command.FieldCount(); ++position) {
            const SAField& field = command.Field(position);
            // Columns are appended, so the caller passes an empty list to get this table's columns
            // alone. The native type code is translated into a column type, and a field that is
            // not required is recorded as nullable.
            columns.push_back(SAColumn(getReportedType(field.FieldNativeType()), field.Name(),
                                       field.FieldSize(), field.FieldPrecision(),
                                       !field.isFieldRequired()));
        }
        return SchemaStatus();
    } catch (const SAException& e) {
        CFMDBTools::showDBErrMsg(e,
                                 QZFM_FIXED_TEXT("QZFMAlarmFieldDBInterface::getColumnsFromTable"));
        return SchemaStatus::databaseException("getColumnsFromTable");
    }
}

SchemaStatus QZFMAlarmFieldDBInterface::definedFields(const QZFMAlarmFieldLog& log,
                                                      PropList& fields) const {
    QZFMAlarmFieldPropManager* manager = QZFMAlarmFieldPropManager::instance();
    for (const std::string& fieldName : log.m_fieldNames) {
        QZFMAlarmFieldProp* prop = manager->getProp(fieldName);
        // Fields found before the unknown one are already in the list, so after a failure the list
        // is incomplete and must not be used as the definition.
        if (prop == nullptr) return SchemaStatus::refused("unknown field");
        // The pointer comes from the property manager and is only lent; nothing here deletes it,
        // in contrast to the placeholder fields made in getNeedUpdateFields.
        fields.push_back(prop);
    }
    return SchemaStatus();
}

// Tables have hundreds of columns and fields: both sides are matched through a hashed key
// instead of comparing every column with every field.
void QZFMAlarmFieldDBInterface::getNeedAddFields(const ColumnList& columns, const PropList& fields,
                                                 PropList& toAdd) const {
    // Only the presence of a name matters, so the stored value is never read.
    CaseInsensitiveMap<bool> present;
    present.reserve(columns.size());
    for (const SAColumn& column : columns) present.emplace(&column.Name().str(), true);
    for (QZFMAlarmFieldProp* field : fields) {
        // The name is compared without regard to case, so a column reported as ALARMID satisfies a
        // field whose dbName is AlarmId.
        if (present.count(&field->dbName) == 0) toAdd.push_back(field);
    }
}

void QZFMAlarmFieldDBInterface::getNeedUpdateFields(const ColumnList& columns,
                                                    const PropList& fields, PropList& toUpdate,
                                                    OwnedPropList& toDelete) const {
    const int client = clientType();
    CaseInsensitiveMap<QZFMAlarmFieldProp*> byColumn;  // the first field of each column name
    byColumn.reserve(fields.size());
    // emplace does not replace an existing key, so when two fields share a column name the earlier
    // one in the log decides the expected size.
    for (QZFMAlarmFieldProp* field : fields) byColumn.emplace(&field->dbName, field);
    for (const SAColumn& column : columns) {
        const auto found = byColumn.find(&column.Name().str());
        QZFMAlarmFieldProp* defined = found == byColumn.end() ? nullptr : found->second;
        if (defined == nullptr) {
            // A column added by someone else under a name that cannot be written safely into
            // a statement (a DBA's "dba note") stays where it is: refusing the whole
            // reconciliation for it would keep the table from ever being reconciled again.
            if (!qzfm::isPlainIdentifier(column.Name().str())) {
                QZFM_TRACE(QZFM_LEVEL_ERROR,
                           "QZFMAlarmFieldDBInterface::updateTable, column left in place, not a "
                           "plain identifier: %s",
                           column.Name().c_str());
                continue;
            }
            // A placeholder that carries nothing but the column name, so that dropFields can take
            // undefined columns in the same list form as defined fields. Its other attributes do
            // not describe the real column.
            std::unique_ptr<QZFMAlarmFieldProp> undefined = std::make_unique<QZFMAlarmFieldProp>();
            undefined->setDbName(column.Name().c_str());
            // The list owns the placeholder, so pointers taken from it are valid only while the
            // list exists.
            toDelete.push_back(std::move(undefined));
            QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL, "updateTable, delete column:%s",
                             column.Name().c_str());
            continue;
        }
        // Oracle columns are never changed; elsewhere only extension columns are resized.
        if (client == kClientOracle || !isExtensionType(defined->type)) continue;
        // SQL Server reports the size of an nvarchar column in bytes; integer columns report
        // their width on every product, so the factor applies to text columns only.
        const bool inBytes =
            client == kClientSqlServer && defined->type == QZFMAlarmFieldProp::TYPE_STR_EXT;
        // A text extension field of length 64 is expected to report 256 on SQL Server and 64 on
        // other clients. Without the factor, a column of the right size would look different and
        // be changed again at each reconciliation.
        const long expected = inBytes ? defined->length * kSqlServerBytesPerChar : defined->length;
        if (expected != column.Size()) toUpdate.push_back(defined);
    }
}

SchemaStatus QZFMAlarmFieldDBInterface::tryUpdateTable(QZFMAlarmFieldLog* log) const {
    if (log == nullptr) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                         "QZFMAlarmFieldDBInterface::updateTable, ptr_QZFMAlarmFieldLog is NULL!");
        return SchemaStatus::refused("no field log");
    }
    const std::string tableName = log->m_tableName;
    // Refused as the reading of the columns refuses it, before a lock is asked for the name.
    if (!checkTableName("getColumnsFromTable", tableName)) {
        return SchemaStatus::refused("table name");
    }
    // What is read below decides what is changed, so no one else may change the table between.
    const QZFMSchemaTurn turn("updateTable", tableName);
    // Without the turn nothing is read either, because a comparison with columns that others may
    // still be changing could lead to wrong drops.
    if (!turn.taken()) return SchemaStatus::refused("schema lock");
    // Under the turn the table changes only by the statements below: the platform may read
    // its catalogue once.
    QZFMPlatformEnv* env = QZFMPlatformEnv::installed();
    // The platform environment is optional, and without one the scope is simply null. The scope is
    // declared after the turn and so is destroyed before it, which means it does not outlast the
    // turn.
    const std::unique_ptr<QZFMPlatformEnv::Scope> catalogue =
        env == nullptr ? nullptr : env->catalogueScope();
    ColumnList columns;
    SchemaStatus status = readColumns(tableName, columns);
    // A failed read must end the call here: going on with an empty or partial column list would
    // make existing columns look missing.
    if (!status.ok()) return status;
    PropList fields;
    status = definedFields(*log, fields);
    // Likewise, an incomplete field list would make the columns of the remaining fields look
    // undefined and mark them for dropping.
    if (!status.ok()) return status;

    PropList toAdd;
    PropList toUpdate;
    OwnedPropList toDelete;  // released on every return from here on
    // Both comparisons work from the same two lists read above, so additions, drops and changes
    // all refer to one state of the table.
    getNeedUpdateFields(columns, fields, toUpdate, toDelete);
    getNeedAddFields(columns, fields, toAdd);
    PropList toDrop;
    // toDrop only borrows from toDelete, which therefore has to stay in scope and unchanged until
    // dropFields has returned.
    for (const std::unique_ptr<QZFMAlarmFieldProp>& field : toDelete) toDrop.push_back(field.get());

    // Every name the reconciliation writes (the table's, the fields' columns, the database's)
    // is checked before the first change, so that a bad one cannot leave the table half
    // reconciled; columns with other names were left out above.
    const int client = clientType();
    // Used for the name check alone; the three separate lists drive the statements.
    PropList all(toAdd);
    all.insert(all.end(), toDrop.begin(), toDrop.end());
    all.insert(all.end(), toUpdate.begin(), toUpdate.end());
    // When nothing is to be done the check is skipped, so a database name that fails the check
    // does not make an already matching table fail.
    if (!all.empty() && !checkStatementNames("updateTable", tableName, all, client)) {
        return SchemaStatus::refused("statement name");
    }

    // During a rolling upgrade the other version's services reconcile the same table: what
    // could lose values waits for the operator, so that neither undoes the other.
    if (QZFMSchemaChangeSettings::leaveDestructive())
        qzfm::leaveToOperator(tableName, client, columns, toDrop, toUpdate);

    QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL, "updateTable, insert table %s %d columns",
                     tableName.c_str(), static_cast<int>(toAdd.size()));
    // A failed addition does not stop the drops and changes (each stands on its own), but the
    // call does not report success then: the table is not in line with the log.
    PassedOverStatements failedAdditions;
    // The collector is what makes failed additions known here, because addFields returns ok for
    // them.
    status = addFields(tableName, toAdd, &failedAdditions);
    // Reached for refusals, failed constraint lookups and exceptions, which stop the
    // reconciliation before any column is dropped or changed.
    if (!status.ok()) return status;
    QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL, "updateTable, delete table %s %d columns",
                     tableName.c_str(), static_cast<int>(toDrop.size()));
    status = dropFields(tableName, toDrop);
    // A failed drop keeps the changes below from starting, and additions passed over earlier are
    // then not reported, since this status is returned in their place.
    if (!status.ok()) return status;
    QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL, "updateTable, update table %s %d columns",
                     tableName.c_str(), static_cast<int>(toUpdate.size()));
    status = updateFields(tableName, toUpdate);
    if (!status.ok()) return status;
    // Looked at last, so the drops and changes have run by now. If two additions failed, the trace
    // gives 2 and the caller gets the status of the first.
    if (failedAdditions.count > 0) {
        QZFM_TRACE(QZFM_LEVEL_ERROR,
                   "QZFMAlarmFieldDBInterface::updateTable, table %s, %d statements of the "
                   "additions failed",
                   tableName.c_str(), failedAdditions.count);
        return failedAdditions.first;
    }
    QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL, "QZFMAlarmFieldDBInterface::updateTable successfully");
    return SchemaStatus();
}
