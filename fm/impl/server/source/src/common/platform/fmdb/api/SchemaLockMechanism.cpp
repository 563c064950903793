#include "fmdb/api/SchemaLockMechanism.h"

#include <unistd.h>

#include "fmdb/api/SQLAPI.h"
#include "fmdb/engine/DatabaseLocation.h"
#include "fmdb/engine/postgres/PostgresSchemaLock.h"
#include "fmdb/engine/sqlite/SqliteSchemaLock.h"

namespace kORTfmdb {

namespace {

std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "unknown host";
    return name;
}

}  // namespace

std::unique_ptr<SchemaLockMechanism> makeSchemaLockMechanism(const std::string& database,
                                                             const std::string& name) {
    const DatabaseLocation location = DatabaseLocation::parse(database);
    switch (location.kind()) {
        case DatabaseLocation::Kind::Postgres:
            return makePostgresSchemaLock(location.target(), name);
        case DatabaseLocation::Kind::SqliteFile:
            return makeSqliteSchemaLock(location.target(), name);
        case DatabaseLocation::Kind::Refused:
            break;
    }
    throw SAException("schema lock: " + location.why());
}

std::string thisProcessAsHolder() {
    return "pid " + std::to_string(::getpid()) + " on " + hostName() + " (" +
           program_invocation_short_name + ")";
}

}  // namespace kORTfmdb
