#include "DatabaseOptions.h"

#include <sys/stat.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fmdb/harness/ToolInterface.h"

namespace alarmdef_tool {

bool parseClientType(const std::string& text, int& clientType) {
    if (text == "oracle") {
        clientType = 2;
    } else if (text == "sqlserver") {
        clientType = 3;
    } else if (text == "sybase") {
        clientType = 8;
    } else {
        char* end = nullptr;
        long value = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
        clientType = static_cast<int>(value);
    }
    return true;
}

void addDatabaseOptions(CLI::App& command, DatabaseOptions& opts) {
    command.add_option("--db", opts.dbFile, "Fault database file (default: $KORT_FMDB)");
    command.add_option("--client-type", opts.clientType,
                       "Database product: oracle, sqlserver, sybase or a client type number");
}

bool applyDatabaseOptions(const DatabaseOptions& opts, const char* commandName) {
    if (!opts.clientType.empty()) {
        int clientType = 0;
        if (!parseClientType(opts.clientType, clientType)) {
            std::fprintf(stderr, "%s: unknown client type %s\n", commandName,
                         opts.clientType.c_str());
            return false;
        }
        kORTfmdb::useClientType(clientType);
    }
    if (!opts.dbFile.empty() && !kORTfmdb::useDatabaseFile(opts.dbFile)) {
        std::fprintf(stderr, "%s: cannot use database file %s\n", commandName,
                     kORTfmdb::DatabaseLocation::parse(opts.dbFile).shown().c_str());
        return false;
    }
    return true;
}

bool useDatabaseReadOnly(const char* commandName) {
    kORTfmdb::useReadOnly(true);
    const kORTfmdb::DatabaseLocation location =
        kORTfmdb::DatabaseLocation::parse(kORTfmdb::databaseFile());
    // A server is only connected to: it never creates the database.
    if (location.isPostgres()) return true;
    if (!location.isSqliteFile()) {
        std::fprintf(stderr, "%s: %s\n", commandName, location.shown().c_str());
        return false;
    }
    struct stat info {};
    if (::stat(location.target().c_str(), &info) != 0) {
        std::fprintf(stderr, "%s: no database file %s\n", commandName, location.shown().c_str());
        return false;
    }
    return true;
}

}  // namespace alarmdef_tool
