// EngineRegistry: the engines the fault database runs on, one entry each, and the one place
// that names them all. An entry says how the engine recognises a database setting as its own,
// how it opens a connection, how it holds a table's schema lock across processes and how long
// a name it keeps may be. It sits above the engines, so it alone names them: the pool
// (connectEngine), the schema lock (makeSchemaLockMechanism) and the reading of a setting
// (locateDatabase) look the engine up here. A third engine is a folder beside engine/sqlite/ and
// engine/postgres/, a kind in DatabaseLocation and one entry in EngineRegistry.cpp.
//
// Results: the table is fixed at build time; engineOfKind() answers null for Kind::Refused.
// The functions of an entry fail as their engine's documentation says (SAException).
#ifndef KORT_PLATFORM_FMDB_API_ENGINEREGISTRY_H
#define KORT_PLATFORM_FMDB_API_ENGINEREGISTRY_H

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

// What a database setting names (DatabaseLocation.h): the first engine of the table that
// recognises it decides; a URI that none takes is refused. Never fails.
DatabaseLocation locateDatabase(const std::string& setting);
// The longest name the engine of `location` keeps as written, in bytes; 0: no limit of the
// engine's own (also for a refused setting).
size_t engineLongestName(const DatabaseLocation& location);

// The database as a message or a trace may show it: never a password (DatabaseLocation.h).
std::string databaseForMessages(const std::string& database);

// Opens a connection to the database a setting names (DatabaseLocation.h: an SQLite file path
// or a PostgreSQL connection string). readOnly: an existing database is only read, and
// nothing is created. Throws SAException, also for a setting that is neither.
std::unique_ptr<EngineConnection> connectEngine(const std::string& database, int lockTimeOutMs,
                                                bool readOnly);

// The schema lock mechanism of `database`'s engine for the lock `name` (lower case,
// owner.name or name; SchemaLockMechanism.h). Throws SAException, also for a setting no engine
// takes.
std::unique_ptr<SchemaLockMechanism> makeSchemaLockMechanism(const std::string& database,
                                                             const std::string& name);

}  // namespace kORTfmdb

#endif
