// `alarmdef table create|drop|update|columns|plan TABLE`: alarm log table maintenance on the
// embedded fault database.
//
//   create   builds the table's field log from the definitions and creates the table with
//            its indexes
//   drop     drops the table
//   update   reconciles the existing table with the table's field log
//   columns  shows the table's columns (name, type, size, null) and its indexes
//   plan     shows what create or update would send, each statement classified
//            (TablePlanCommand.h)
//
// update refuses, changing nothing, when its plan holds a statement that would lose stored
// values (a drop, a narrowing), unless --allow-destructive is given.
// The library holds the table's schema lock (fmdb/api/SchemaLock.h) around create, drop and update;
// when it has to wait, the tool says who holds the lock, and --lock-wait bounds the wait.
// --dry-run journals the schema changes instead of making them and prints them in order. The
// other actions print the statements they sent and the library's result, as plain text or,
// with --json, as one JSON document. Exit 0 on success, 1 when the library reports failure,
// 2 on a usage error.
#include <chrono>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "DatabaseOptions.h"
#include "FieldLogSession.h"
#include "QZFMAlarmDefineUtil.h"
#include "QZFMAlarmFieldDBInterface.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMSchemaChangeSettings.h"
#include "TablePlanCommand.h"
#include "ToolCommand.h"
#include "fmdb/harness/ToolInterface.h"

namespace alarmdef_tool {
namespace {

using json = nlohmann::ordered_json;

struct TableOptions {
    std::string action;
    std::string table;
    DatabaseOptions database;
    bool generatedIndexNames = false;
    bool dryRun = false;
    bool anyTable = false;
    bool asJson = false;
    std::string fromRoot;           // plan --from
    long lockWaitSeconds = -1;      // -1: the library's setting
    bool allowDestructive = false;  // update
};

TableOptions& options() {
    static TableOptions opts;
    return opts;
}

std::string dumpJson(const json& document) {
    return document.dump(2, ' ', false, json::error_handler_t::replace);
}

// ---- create, drop, update ---------------------------------------------------------------------

void printChange(const TableOptions& opts, const std::vector<kORTfmdb::JournalEntry>& changes,
                 long result, bool ok) {
    if (opts.asJson) {
        json statements = json::array();
        for (const kORTfmdb::JournalEntry& entry : changes) {
            statements.push_back(json{{"statement", entry.statement},
                                      {"result", entry.result},
                                      {"executed", entry.executed}});
        }
        json document{{"action", opts.action},
                      {"table", opts.table},
                      {"dryRun", opts.dryRun},
                      {"result", result},
                      {"ok", ok},
                      {"statements", statements}};
        std::printf("%s\n", dumpJson(document).c_str());
        return;
    }
    std::printf("%s %s%s: result %ld (%s)\n", opts.action.c_str(), opts.table.c_str(),
                opts.dryRun ? " (dry run)" : "", result, ok ? "ok" : "failed");
    std::printf("%s: %zu\n", opts.dryRun ? "statements that would run" : "schema statements",
                changes.size());
    for (const kORTfmdb::JournalEntry& entry : changes) {
        if (opts.dryRun) {
            std::printf("  %s\n", entry.statement.c_str());
        } else {
            std::printf("  [%d] %s\n", entry.result, entry.statement.c_str());
        }
    }
}

int runChange(const TableOptions& opts) {
    // The library holds the table's schema lock around each change; a wait for another holder
    // is said here, since the traces that say it are not shown by default.
    kORTfmdb::SchemaLock::setWaitListener([](const std::string& table, const std::string& holder) {
        std::fprintf(stderr, "alarmdef table: waiting for the schema lock of %s held by %s\n",
                     table.c_str(), holder.c_str());
    });
    if (opts.lockWaitSeconds >= 0) {
        QZFMSchemaChangeSettings::setLockWait(std::chrono::seconds(opts.lockWaitSeconds));
    }
    const kORTfmdb::StatementRecording recording(opts.dryRun);

    long result = 0;
    bool ok = false;
    if (opts.action == "drop") {
        QZFMAlarmFieldLog log;
        log.m_tableName = opts.table;
        QZFMAlarmFieldDBInterface db;
        result = db.dropTable(&log);
        ok = result == QZFMAlarmDefineUtil::RESULT_SUCCESS;
    } else {
        FieldLogSession session(opts.table, opts.anyTable);
        QZFMAlarmFieldLog* log = session.log();
        if (log == nullptr) return EXIT_LIBRARY_FAILURE;
        if (opts.action == "update" && !opts.dryRun && !opts.allowDestructive &&
            !updateMayRun(log, opts.asJson)) {
            return EXIT_LIBRARY_FAILURE;
        }
        // The guard's plan was made before the library took the table's lock: should another
        // process change the table in between, the update still loses no value without the flag.
        // With it, everything runs as the library makes it.
        if (opts.action == "update" && !opts.dryRun) {
            QZFMSchemaChangeSettings::setLeaveDestructive(!opts.allowDestructive);
        }
        QZFMAlarmFieldDBInterface db;
        result = opts.action == "create" ? db.createTable(log, opts.generatedIndexNames)
                                         : db.updateTable(log);
        ok = result == 0;
    }
    printChange(opts, recording.schemaChanges(), result, ok);
    return ok ? EXIT_OK : EXIT_LIBRARY_FAILURE;
}

// ---- columns ----------------------------------------------------------------------------------

void printTable(const TableOptions& opts, const kORTfmdb::TableDescription& description) {
    const std::vector<kORTfmdb::TableDescription::Column>& columns = description.columns;
    const std::vector<kORTfmdb::TableDescription::Index>& indexes = description.indexes;
    if (opts.asJson) {
        json columnList = json::array();
        for (const kORTfmdb::TableDescription::Column& c : columns) {
            columnList.push_back(json{
                {"name", c.name}, {"type", c.type}, {"size", c.size}, {"null", c.nullAllowed}});
        }
        json indexList = json::array();
        for (const kORTfmdb::TableDescription::Index& i : indexes) {
            indexList.push_back(
                json{{"name", i.name}, {"unique", i.unique}, {"columns", i.columns}});
        }
        json document{{"table", opts.table}, {"columns", columnList}, {"indexes", indexList}};
        std::printf("%s\n", dumpJson(document).c_str());
        return;
    }
    std::printf("table %s: %zu columns\n", opts.table.c_str(), columns.size());
    for (const kORTfmdb::TableDescription::Column& c : columns) {
        std::printf("  %-20s %-16s %6ld  %s\n", c.name.c_str(), c.type.c_str(), c.size,
                    c.nullAllowed ? "null" : "not null");
    }
    std::printf("indexes: %zu\n", indexes.size());
    for (const kORTfmdb::TableDescription::Index& i : indexes) {
        std::string list;
        for (const std::string& column : i.columns) list += (list.empty() ? "" : ", ") + column;
        std::printf("  %-28s %-7s (%s)\n", i.name.c_str(), i.unique ? "unique" : "plain",
                    list.c_str());
    }
}

int runColumns(const TableOptions& opts) {
    kORTfmdb::TableName table;
    if (!kORTfmdb::TableName::parse(opts.table, &table)) {
        std::fprintf(stderr, "alarmdef table: not a plain table name: %s\n", opts.table.c_str());
        return EXIT_USAGE;
    }
    if (!useDatabaseReadOnly("alarmdef table")) return EXIT_LIBRARY_FAILURE;
    kORTfmdb::TableDescription description;
    try {
        if (!kORTfmdb::describeTable(table, &description)) {
            std::fprintf(stderr, "alarmdef table: no table %s\n", opts.table.c_str());
            return EXIT_LIBRARY_FAILURE;
        }
    } catch (const SAException& e) {
        std::fprintf(stderr, "alarmdef table: %s\n", e.ErrText().c_str());
        return EXIT_LIBRARY_FAILURE;
    }
    printTable(opts, description);
    return EXIT_OK;
}

int runTable() {
    const TableOptions& opts = options();
    if (opts.action == "plan") {
        return runTablePlan(PlanRequest{opts.table, opts.fromRoot, opts.database, opts.anyTable,
                                        opts.generatedIndexNames, opts.asJson});
    }
    if (!applyDatabaseOptions(opts.database, "alarmdef table")) return EXIT_USAGE;
    if (opts.action == "columns") return runColumns(opts);
    return runChange(opts);
}

RunFunction setupTable(CLI::App& command) {
    TableOptions& opts = options();
    command.add_option("ACTION", opts.action, "create, drop, update, columns or plan")
        ->required()
        ->check(CLI::IsMember({"create", "drop", "update", "columns", "plan"}));
    command.add_option("TABLE", opts.table, "Table name")->required();
    addDatabaseOptions(command, opts.database);
    command.add_flag("--generated-index-names", opts.generatedIndexNames,
                     "create: name indexes ALMI_<n>_<time> instead of I_<table>_<n>");
    command.add_flag("--dry-run", opts.dryRun,
                     "Print the schema statements that would run, changing nothing");
    command.add_flag("--any-table", opts.anyTable,
                     "Accept tables other than tbl_alm_log and tbl_event_log");
    command.add_flag("--json", opts.asJson, "Write one JSON document");
    command.add_option("--from", opts.fromRoot,
                       "plan: the update of a table made from the definitions of this root, on "
                       "a scratch database");
    command
        .add_option("--lock-wait", opts.lockWaitSeconds,
                    "create, drop, update: seconds to wait for the table's schema lock held by "
                    "another (default: KORT_SCHEMA_LOCK_WAIT, else 60)")
        ->check(CLI::Range(0L, 86400L));
    command.add_flag("--allow-destructive", opts.allowDestructive,
                     "update: run also statements that lose stored values (drops, narrowings)");
    return &runTable;
}

const ToolCommandRegistrar registrar("table", "Maintain an alarm log table in the fault database",
                                     &setupTable);

}  // namespace
}  // namespace alarmdef_tool
