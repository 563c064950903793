// EngineRegistry: the engines the fault database runs on, one entry each, and the one place
// that names them all. An entry says how the engine recognises a database setting as its own,
// how it opens a connection, how it holds a table's schema lock across processes and how long
// a name it keeps may be; the pool (connectEngine, DatabaseEngine.h), the schema lock
// (makeSchemaLockMechanism, SchemaLockMechanism.h) and DatabaseLocation look the engine up
// here and name none of them. A third engine is a folder beside engine/sqlite/ and
// engine/postgres/, a kind in DatabaseLocation and one entry in EngineRegistry.cpp.
//
// Results: the table is fixed at build time; engineOfKind() answers null for Kind::Refused.
// The functions of an entry fail as their engine's documentation says (SAException).
#ifndef KORT_PLATFORM_FMDB_ENGINE_ENGINEREGISTRY_H
#define KORT_PLATFORM_FMDB_ENGINE_ENGINEREGISTRY_H

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fmdb/engine/DatabaseLocation.h"

namespace kORTfmdb {

class EngineConnection;
class SchemaLockMechanism;

struct EngineDescriptor {
    DatabaseLocation::Kind kind;
    // Its settings as the refusal of a URI that no engine takes lists them ("an SQLite file
    // path").
    const char* settingForm;
    // The setting read as this engine's: nullopt when it is not; a refused location when it
    // is, but cannot be read. Asked in the order of the table: the first to answer decides.
    std::optional<DatabaseLocation> (*recognise)(const std::string& setting);
    // The longest name the engine keeps as written, in bytes; 0: no limit of its own.
    size_t longestName;
    // target: DatabaseLocation::target() of a setting this engine recognised.
    std::unique_ptr<EngineConnection> (*connect)(const std::string& target, int lockTimeOutMs,
                                                 bool readOnly);
    std::unique_ptr<SchemaLockMechanism> (*makeSchemaLock)(const std::string& target,
                                                           const std::string& lockName);
};

// Every engine, in the order in which they are asked to recognise a setting.
const std::vector<EngineDescriptor>& registeredEngines();
const EngineDescriptor* engineOfKind(DatabaseLocation::Kind kind);

}  // namespace kORTfmdb

#endif
