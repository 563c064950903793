/*
 * Builds the ALTER texts that differ between database products and runs the small statements
 * around them. The two statement builders only return text for the caller to run, but on SQL
 * Server columnDropStatement first queries the system tables through lookUpDefaultConstraint. The
 * client type is passed to the builders, so one change can use a single value throughout. Database
 * exceptions caught in the lookup become a SchemaStatus, while executeStatement hands back a plain
 * result code.
 */
#include "QZFMProductSteps.h"

#include "FMDBConnectionGuard.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMClientTypes.h"
#include "QZFMStatementNames.h"
#include "QZFMTrace.h"
#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"

namespace qzfm {

namespace {

using kORTfmdb::CFMDBTools;
using qzfm::checkColumnName;
using qzfm::isSybaseClient;
using qzfm::kClientOracle;
using qzfm::kClientSqlServer;

// Lock wait of every statement the schema operations run, in seconds.
const int kStatementBusySeconds = 5;

// The name of the default constraint bound to a column (column :1) of a table (table :2).
const char* const kDefaultConstraintQuery =
    "select o.name from sysobjects o, syscolumns c where o.id = c.cdefault and c.name = :1 and "
    "c.id = object_id(:2)";
// Given to the command as text. The lookup fetches one row at most, so this does not limit what it
// finds.
const int kPreFetchRows = 200;

}  // namespace

int clientType() { return kORTfmdb::CDBMaintain::instance()->getDBType(); }

int executeStatement(const std::string& statement) {
    return CFMDBTools::ExecuteSQL(statement.c_str(), kStatementBusySeconds, false);
}

// Sybase keeps every ALTER in its transaction log; the log is emptied first so that a change
// of a large table cannot fill it. The result is only traced: the change goes ahead anyway.
void truncateTransactionLog(TruncatingOperation operation, const std::string& dbName) {
    // The operation as the traces before and after the truncation name it.
    struct Wording {
        const char* before;
        const char* after;
    };
    // Indexed by the value of TruncatingOperation, so the rows must stay in the enum's order:
    // UpdateField is 1 and picks the second row, whose two trace names differ.
    static const Wording kWordings[] = {
        {QZFM_FIXED_TEXT("addFieldToTable"), QZFM_FIXED_TEXT("addFieldToTable")},
        {QZFM_FIXED_TEXT("updateFieldFromTable"), QZFM_FIXED_TEXT("updateOneFieldToTable")},
        {QZFM_FIXED_TEXT("delFieldFromTable"), QZFM_FIXED_TEXT("delFieldFromTable")}};
    const Wording& wording = kWordings[static_cast<int>(operation)];
    const std::string truncate = "dump transaction " + dbName + " with truncate_only";
    QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL, "%s, strTruncate:%s", wording.before, truncate.c_str());
    const int result = executeStatement(truncate);
    QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL, "QZFMAlarmFieldDBInterface::%s truncate log, return:%d",
                     wording.after, result);
}

void reportException(const char* operation, const std::string& table, const SAException& e) {
    QZFM_TRACE(QZFM_LEVEL_ERROR, "QZFMAlarmFieldDBInterface::%s failed, table name:%s,ErrText:%s",
               operation, table.c_str(), e.ErrText().c_str());
    const std::string context = std::string("QZFMAlarmFieldDBInterface::") + operation;
    CFMDBTools::showDBErrMsg(e, context.c_str());
}

// The output is written only when a row is found and is never cleared here, so the caller must
// pass an empty string to be able to read empty as "no default".
SchemaStatus lookUpDefaultConstraint(const std::string& table, const std::string& column,
                                     std::string* constraint, const char* context) {
    try {
        FMDB_CONNECTION_GUARD(guard);
        if (!guard.ok()) return SchemaStatus::unavailable("no connection");
        SACommand& command = guard.command(kDefaultConstraintQuery);
        command.Param(1).setAsString() = column.c_str();
        command.Param(2).setAsString() = table.c_str();
        command.setOption("PreFetchRows") = std::to_string(kPreFetchRows);
        command.Execute();
        if (command.isResultSet() && command.FetchNext()) {
            *constraint = command.Field(1).asString().str();
        }
    } catch (const SAException& e) {
        CFMDBTools::showDBErrMsg(e, context);
        return SchemaStatus::unavailable("default constraint lookup");
    }
    return SchemaStatus();
}

// For a varchar column C of length 64 in table T, Oracle gets "alter table T modify C varchar ( 64
// ) NULL", give or take spaces. Only varchar and nvarchar carry a length; smallint goes in bare.
std::string columnChangeStatement(const std::string& table, const QZFMAlarmFieldProp& field,
                                  const std::string& typeName, int client) {
    std::string statement =
        " alter table " + table +
        (client == kClientOracle || isSybaseClient(client) ? " modify " : " alter column ");
    statement += field.dbName + " ";
    if (typeName == "varchar" || typeName == "nvarchar") {
        statement += typeName + " ( " + std::to_string(field.length) + " ) ";
    } else {
        statement += typeName;
    }
    return statement + " NULL";
}

SchemaStatus columnDropStatement(const char* operation, const std::string& table,
                                 const std::string& column, int client, std::string* statement) {
    *statement =
        "alter table " + table + (isSybaseClient(client) ? " drop " : " drop column ") + column;
    // Elsewhere the plain drop built above is final, and no connection is needed.
    if (client != kClientSqlServer) return SchemaStatus();
    std::string constraint;
    // The temporary context string lives until the whole call has returned, so its pointer stays
    // valid even while an exception is reported.
    const SchemaStatus lookup = lookUpDefaultConstraint(
        table, column, &constraint,
        (std::string("QZFMAlarmFieldDBInterface::") + operation + " get constrain fail").c_str());
    // Covers two cases: a failed lookup passes its status on, and an ok one without a constraint
    // leaves the plain drop in place.
    if (!lookup.ok() || constraint.empty()) return lookup;
    // The name is spliced into the statement as text, not bound as a parameter, so it is checked
    // first. On refusal the output still holds the plain drop: the caller must look at the status
    // before running it.
    if (!checkColumnName(operation, constraint)) return SchemaStatus::refused("constraint name");
    *statement = "alter table " + table + " drop constraint " + constraint + ", column " + column;
    return SchemaStatus();
}

}  // namespace qzfm
