/*
 * Picks the engine by the prefix of the database text: a PostgreSQL URI gives a
 * PostgresConnection, anything else goes to SqliteConnection unchanged.
 */
#include "fmdb/DatabaseEngine.h"

#include <cstring>

#include "fmdb/PostgresEngine.h"
#include "fmdb/SqliteEngine.h"

namespace kORTfmdb {

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    // compare() clips the length to the text's own, so a text shorter than the prefix is simply
    // unequal.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

bool isPostgresUri(const std::string& database) {
    return startsWith(database, "postgresql://") || startsWith(database, "postgres://");
}

std::unique_ptr<EngineConnection> connectEngine(const std::string& database, int lockTimeOutMs,
                                                bool readOnly) {
    if (isPostgresUri(database)) {
        return std::make_unique<PostgresConnection>(database, lockTimeOutMs, readOnly);
    }
    return std::make_unique<SqliteConnection>(database, lockTimeOutMs, readOnly);
}

}  // namespace kORTfmdb
