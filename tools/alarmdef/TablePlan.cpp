#include "TablePlan.h"

#include "QZFMAlarmDefineUtil.h"
#include "QZFMAlarmFieldDBInterface.h"
#include "QZFMSchemaChangeSettings.h"
#include "fmdb/harness/ToolInterface.h"

namespace alarmdef_tool {

namespace {

using kORTfmdb::ProductStatement;

// The schema statements a dry run journaled, as texts.
std::vector<std::string> statementTexts(const kORTfmdb::StatementRecording& recording) {
    std::vector<std::string> texts;
    for (kORTfmdb::JournalEntry& entry : recording.schemaChanges())
        texts.push_back(std::move(entry.statement));
    return texts;
}

// A connection of the plan's own, for the catalogue and the row counts.
class PlanConnection {
  public:
    // Runs `sql` and hands the executed command to `read`.
    template <typename ReadFunction>
    void query(const std::string& sql, ReadFunction read) {
        SAPooledConnection connection = m_transaction.connection();
        SACommand command(connection.ptr(), sql.c_str());
        command.Execute();
        read(command);
    }

  private:
    kORTfmdb::ToolTransaction m_transaction;
};

// The names written into the plan's own queries are those the library wrote into its
// statements, which the statement parser accepts as plain identifiers only.
std::string tableSql(const kORTfmdb::TableName& table) {
    return table.owner().empty() ? table.name() : table.owner() + "." + table.name();
}

// The table's columns as the library sees them: a query that selects no row describes them.
ColumnTypes readColumnTypes(const std::string& table, int clientType) {
    ColumnTypes columns;
    kORTfmdb::TableName name;
    if (!kORTfmdb::TableName::parse(table, &name) || !kORTfmdb::tableExists(table)) {
        return columns;
    }
    PlanConnection().query("select * from " + tableSql(name) + " where 1=0", [&](SACommand& c) {
        for (int position = 1; position <= c.FieldCount(); ++position) {
            const SAField& field = c.Field(position);
            columns[upperCase(field.Name().str())] = kORTfmdb::reportedColumnType(
                field.FieldNativeType(), field.FieldSize(), clientType);
        }
    });
    return columns;
}

long long countOne(const std::string& sql) {
    long long count = 0;
    PlanConnection().query(sql, [&](SACommand& command) {
        if (command.FetchNext()) count = std::stoll(command.Field(1).asString().str());
    });
    return count;
}

// Rows holding a value that `statement` would lose.
long long rowsAtStake(const std::string& table, const ClassifiedStatement& statement) {
    if (statement.dropsTable || !statement.parsed) {
        kORTfmdb::TableName name;
        if (!kORTfmdb::TableName::parse(table, &name)) return 0;
        return countOne("select count(*) from " + tableSql(name));
    }
    const ProductStatement& s = *statement.parsed;
    const std::string from = " from " + tableSql(s.table) + " where " + s.name + " is not null";
    if (s.kind == ProductStatement::Kind::DropColumn) return countOne("select count(*)" + from);
    // A change: the values the new type cannot hold, measured in the product's own unit and
    // counted by the database.
    return kORTfmdb::countValuesAChangeLoses(s);
}

TablePlan classifyPlan(const std::string& table, long result,
                       const std::vector<std::string>& statements, const ColumnTypes& current,
                       bool countRows) {
    TablePlan plan;
    plan.table = table;
    plan.clientType = kORTfmdb::clientType();
    plan.result = result;
    for (const std::string& sql : statements) {
        const ClassifiedStatement classified =
            classifySchemaStatement(sql, current, plan.clientType);
        PlannedStatement planned{sql, classified.kind, std::nullopt};
        if (countRows && classified.kind == SchemaChangeKind::Destructive) {
            planned.rowsWithValues = rowsAtStake(table, classified);
        }
        plan.statements.push_back(std::move(planned));
    }
    return plan;
}

}  // namespace

size_t TablePlan::count(SchemaChangeKind kind) const {
    size_t n = 0;
    for (const PlannedStatement& s : statements) n += s.kind == kind ? 1 : 0;
    return n;
}

TablePlan planTableCreate(QZFMAlarmFieldLog* log, bool generatedIndexNames) {
    std::vector<std::string> statements;
    long result = 0;
    {
        const kORTfmdb::StatementRecording dryRun(true);
        result = QZFMAlarmFieldDBInterface().createTable(log, generatedIndexNames);
        statements = statementTexts(dryRun);
    }
    return classifyPlan(log->m_tableName, result, statements, ColumnTypes(), false);
}

TablePlan planTableUpdate(QZFMAlarmFieldLog* log, bool countRows) {
    // A plan shows every step, also those a service would leave to the operator.
    QZFMSchemaChangeSettings::setLeaveDestructive(false);
    const ColumnTypes current = readColumnTypes(log->m_tableName, kORTfmdb::clientType());
    std::vector<std::string> statements;
    long result = 0;
    {
        const kORTfmdb::StatementRecording dryRun(true);
        result = QZFMAlarmFieldDBInterface().updateTable(log);
        statements = statementTexts(dryRun);
    }
    return classifyPlan(log->m_tableName, result, statements, current, countRows);
}

}  // namespace alarmdef_tool
