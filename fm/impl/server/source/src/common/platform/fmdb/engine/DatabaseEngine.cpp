#include "fmdb/engine/DatabaseEngine.h"

#include <algorithm>
#include <cstring>

#include "fmdb/engine/postgres/PostgresEngine.h"
#include "fmdb/engine/sqlite/SqliteEngine.h"

namespace kORTfmdb {

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

bool isPostgresUri(const std::string& database) {
    return startsWith(database, "postgresql://") || startsWith(database, "postgres://");
}

std::string databaseForMessages(const std::string& database) {
    if (!isPostgresUri(database)) return database;
    std::string shown = database;
    // user:password@ in the authority
    const size_t start = shown.find("://") + 3;
    const size_t end = std::min(shown.find_first_of("/?", start), shown.size());
    const size_t at = shown.rfind('@', end);
    if (at != std::string::npos && at >= start) {
        const size_t colon = shown.find(':', start);
        if (colon != std::string::npos && colon < at)
            shown.replace(colon + 1, at - colon - 1, "***");
    }
    // password=... among the parameters
    const size_t query = shown.find('?');
    for (size_t p = query; p != std::string::npos && p < shown.size();) {
        const size_t name = p + 1;
        const size_t next = shown.find('&', name);
        const size_t stop = next == std::string::npos ? shown.size() : next;
        if (shown.compare(name, 9, "password=") == 0) {
            shown.replace(name + 9, stop - name - 9, "***");
            p = shown.find('&', name);
        } else {
            p = next;
        }
    }
    return shown;
}

std::unique_ptr<EngineConnection> connectEngine(const std::string& database, int lockTimeOutMs,
                                                bool readOnly) {
    if (isPostgresUri(database)) {
        return std::make_unique<PostgresConnection>(database, lockTimeOutMs, readOnly);
    }
    return std::make_unique<SqliteConnection>(database, lockTimeOutMs, readOnly);
}

}  // namespace kORTfmdb
