#include "QZFMDestructiveSteps.h"

#include "FMDBConnectionGuard.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMColumnTypes.h"
#include "QZFMProductSteps.h"
#include "QZFMSchemaChangeSettings.h"
#include "QZFMTrace.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/product/SchemaChangeKind.h"

namespace qzfm {

namespace {

// The table's columns as the classification reads them: the described result fields of a query
// that selects no row, as the reconciliation itself reads them.
SchemaStatus readColumnTypes(const std::string& table, int client, kORTfmdb::ColumnTypes* types) {
    try {
        FMDB_CONNECTION_GUARD(guard);
        if (!guard.ok()) return SchemaStatus::unavailable("no connection");
        SACommand& command = guard.command(("select * from " + table + " where 1=0").c_str());
        command.Execute();
        for (int position = 1; position <= command.FieldCount(); ++position) {
            const SAField& field = command.Field(position);
            (*types)[kORTfmdb::upperCase(field.Name().str())] =
                kORTfmdb::reportedColumnType(field.FieldNativeType(), field.FieldSize(), client);
        }
        return SchemaStatus();
    } catch (const SAException& e) {
        kORTfmdb::CFMDBTools::showDBErrMsg(e, "QZFMAlarmFieldDBInterface::updateTable");
        return SchemaStatus::databaseException("column types");
    }
}

void traceLeftOut(const std::string& table, const std::string& step,
                  const QZFMSchemaChangeSettings::LeftToOperatorListener& listener) {
    QZFM_TRACE(QZFM_LEVEL_LIFECYCLE,
               "QZFMAlarmFieldDBInterface::updateTable, table %s, left to the operator: %s",
               table.c_str(), step.c_str());
    if (listener) listener(table, step);
}

}  // namespace

SchemaStatus leaveToOperator(const std::string& table, int client,
                             std::vector<QZFMAlarmFieldProp*>& toDrop,
                             std::vector<QZFMAlarmFieldProp*>& toUpdate) {
    if (toDrop.empty() && toUpdate.empty()) return SchemaStatus();
    kORTfmdb::ColumnTypes types;
    const SchemaStatus read = readColumnTypes(table, client, &types);
    if (!read.ok()) return read;
    const QZFMSchemaChangeSettings::LeftToOperatorListener listener =
        QZFMSchemaChangeSettings::leftToOperatorListener();
    // A dropped column loses every value it holds, whatever its type.
    for (const QZFMAlarmFieldProp* field : toDrop)
        traceLeftOut(table, "drop column " + field->dbName, listener);
    toDrop.clear();
    std::vector<QZFMAlarmFieldProp*> kept;
    for (QZFMAlarmFieldProp* field : toUpdate) {
        const SADBType::SADBdt_T code = qzfm::columnTypeOf(field->type, field->length, client);
        // A field without a column type fails in the change itself, as it always has.
        if (code != SADBType::SADBdt_Unknown) {
            const std::string statement =
                qzfm::columnChangeStatement(table, *field, qzfm::sqlTypeName(code), client);
            if (kORTfmdb::classifySchemaStatement(statement, types, client).kind ==
                kORTfmdb::SchemaChangeKind::Destructive) {
                traceLeftOut(table, statement, listener);
                continue;
            }
        }
        kept.push_back(field);
    }
    toUpdate.swap(kept);
    return SchemaStatus();
}

}  // namespace qzfm
