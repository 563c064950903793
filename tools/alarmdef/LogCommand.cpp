// `alarmdef log TABLE`: starts the library and builds the field log of one alarm table, from
// the table definitions or (--from-db, built-in tables only) from the table's columns in the
// fault database. Writes {"result":0 or -1,"tableName":...,"fieldNames":[...]}.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "ToolCommand.h"
#include "fmdb/CDBMaintain.h"

namespace alarmdef_tool {
namespace {

using json = nlohmann::ordered_json;

const long RESULT_OK = 33000;

struct LogOptions {
    std::string table;
    bool anyTable = false;
    bool fromDB = false;
    std::string dbFile;
    std::string clientType;
};

LogOptions& options() {
    static LogOptions opts;
    return opts;
}

// oracle, sqlserver, sybase or a client type number; false for anything else.
bool parseClientType(const std::string& text, int& clientType) {
    if (text == "oracle")
        clientType = 2;
    else if (text == "sqlserver")
        clientType = 3;
    else if (text == "sybase")
        clientType = 8;
    else {
        char* end = nullptr;
        long value = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
        clientType = static_cast<int>(value);
    }
    return true;
}

// The fault-database settings must be made before the library first asks for them.
bool applyDatabaseOptions(const LogOptions& opts) {
    kORTfmdb::CDBMaintain* db = kORTfmdb::CDBMaintain::instance();
    if (!opts.clientType.empty()) {
        int clientType = 0;
        if (!parseClientType(opts.clientType, clientType)) {
            std::fprintf(stderr, "alarmdef log: unknown client type %s\n", opts.clientType.c_str());
            return false;
        }
        db->setClientType(clientType);
    }
    if (!opts.dbFile.empty() && !db->setDatabasePath(opts.dbFile)) {
        std::fprintf(stderr, "alarmdef log: cannot use database file %s\n", opts.dbFile.c_str());
        return false;
    }
    return true;
}

int runLog() {
    const LogOptions& opts = options();
    if (!applyDatabaseOptions(opts)) return EXIT_USAGE;

    std::unique_ptr<QZFMAlarmFieldLog> log;
    if (QZFMAlarmDefineModule::initialize() == RESULT_OK) {
        QZFMAlarmFieldPropManagerFactory factory;
        log.reset(factory.getConcreteAlarmFieldLog(opts.table, opts.anyTable, opts.fromDB));
    }
    const bool built = log != nullptr;
    json document{{"result", built ? 0 : -1},
                  {"tableName", opts.table},
                  {"fieldNames", built ? json(log->m_fieldNames) : json::array()}};
    std::string text = document.dump(-1, ' ', false, json::error_handler_t::replace);
    std::printf("%s\n", text.c_str());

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
    command.add_option("--db", opts.dbFile, "Fault database file (default: $KORT_FMDB)");
    command.add_option("--client-type", opts.clientType,
                       "Database product: oracle, sqlserver, sybase or a client type number");
    return &runLog;
}

const ToolCommandRegistrar registrar("log", "Build the field log of an alarm table", &setupLog);

}  // namespace
}  // namespace alarmdef_tool
