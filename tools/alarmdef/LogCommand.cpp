// `alarmdef log TABLE`: starts the library and builds the field log of one alarm table, from
// the table definitions or (--from-db, built-in tables only) from the table's columns in the
// fault database. Writes {"result":0 or -1,"tableName":...,"fieldNames":[...]}.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "CExtParaHolder.h"
#include "DatabaseOptions.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmDefineUtil.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "ToolCommand.h"

namespace alarmdef_tool {
namespace {

using json = nlohmann::ordered_json;

// Builds one table's field log from the parsed options and prints the outcome as a single JSON
// line. setupLog binds the options to a shared static object, which runLog reads after parsing.
// The database settings are applied before the module is initialized, and the log is built only if
// that succeeds. Output and teardown then run on success and failure alike.
struct LogOptions {
    std::string table;
    bool anyTable = false;
    bool fromDB = false;
    DatabaseOptions database;
};

LogOptions& options() {
    // Static storage keeps the references that setupLog gives the parser valid until runLog reads
    // the values.
    static LogOptions opts;
    return opts;
}

int runLog() {
    const LogOptions& opts = options();
    if (!applyDatabaseOptions(opts.database, "alarmdef log")) return EXIT_USAGE;
    if (opts.fromDB && !useDatabaseReadOnly("alarmdef log")) return EXIT_LIBRARY_FAILURE;

    std::unique_ptr<QZFMAlarmFieldLog> log;
    if (QZFMAlarmDefineModule::initialize() == QZFMAlarmDefineUtil::RESULT_SUCCESS) {
        QZFMAlarmFieldPropManagerFactory factory;
        log.reset(factory.getConcreteAlarmFieldLog(opts.table, opts.anyTable, opts.fromDB));
    }
    // A failed initialization and a factory that returns null both end here as false, giving
    // result -1 and an empty fieldNames list.
    const bool built = log != nullptr;
    json document{{"result", built ? 0 : -1},
                  {"tableName", opts.table},
                  {"fieldNames", built ? json(log->m_fieldNames) : json::array()}};
    // The replace handler substitutes invalid UTF-8 in a name; the default handler would throw and
    // skip the teardown below.
    std::string text = document.dump(-1, ' ', false, json::error_handler_t::replace);
    std::printf("%s\n", text.c_str());

    // Frees the log before the module and its configuration are torn down; left to the
    // unique_ptr's destructor, it would outlive all three calls.
    log.reset();
    QZFMAlarmDefineModule::cleanup();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    kORTfm::CExtParaHolder::destroy();
    return built ? EXIT_OK : EXIT_LIBRARY_FAILURE;
}

RunFunction setupLog(CLI::App& command) {
    LogOptions& opts = options();
    command.add_option("TABLE", opts.table, "Table name (tbl_alm_log, tbl_event_log)")->required();
    command.add_flag("--any-table", opts.anyTable, "Accept any table name");
    command.add_flag("--from-db", opts.fromDB,
                     "Built-in tables: take the fields from the table's columns");
    addDatabaseOptions(command, opts.database);
    return &runLog;
}

const ToolCommandRegistrar registrar("log", "Build the field log of an alarm table", &setupLog);

}  // namespace
}  // namespace alarmdef_tool
