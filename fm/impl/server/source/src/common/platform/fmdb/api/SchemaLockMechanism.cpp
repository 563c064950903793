/*
 * Picks the engine that matches the database setting and has it make the lock mechanism, and words
 * how this process describes itself as a holder.
 */
#include "fmdb/api/SchemaLockMechanism.h"

#include <unistd.h>

#include "fmdb/api/SQLAPI.h"
#include "fmdb/engine/DatabaseLocation.h"
#include "fmdb/engine/EngineRegistry.h"

namespace kORTfmdb {

namespace {

std::string hostName() {
    // Zero-filled, with the last byte withheld from gethostname(), so a name cut at 255 characters
    // still ends in a null.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "unknown host";
    return name;
}

}  // namespace

std::unique_ptr<SchemaLockMechanism> makeSchemaLockMechanism(const std::string& database,
                                                             const std::string& name) {
    const DatabaseLocation location = DatabaseLocation::parse(database);
    if (const EngineDescriptor* engine = engineOfKind(location.kind())) {
        return engine->makeSchemaLock(location.target(), name);
    }
    throw SAException("schema lock: " + location.why());
}

std::string thisProcessAsHolder() {
    return "pid " + std::to_string(::getpid()) + " on " + hostName() + " (" +
           program_invocation_short_name + ")";
}

}  // namespace kORTfmdb
