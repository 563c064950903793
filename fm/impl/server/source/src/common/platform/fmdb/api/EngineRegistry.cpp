#include "fmdb/api/EngineRegistry.h"

#include "fmdb/base/FmdbErrorCode.h"
#include "fmdb/base/SAException.h"
#include "fmdb/engine/DatabaseEngine.h"
#include "fmdb/engine/SchemaLockMechanism.h"

#include "fmdb/engine/postgres/FailoverConnection.h"
#include "fmdb/engine/postgres/PostgresSchemaLock.h"
#include "fmdb/engine/postgres/PostgresSetting.h"
#include "fmdb/engine/sqlite/SqliteEngine.h"
#include "fmdb/engine/sqlite/SqliteSchemaLock.h"

namespace kORTfmdb {

namespace {

template <typename Connection>
std::unique_ptr<EngineConnection> connectWith(const std::string& target, int lockTimeOutMs,
                                              bool readOnly) {
    return std::make_unique<Connection>(target, lockTimeOutMs, readOnly);
}

// What the refusal of a URI no engine takes lists: each engine's settings, in its words.
std::string settingsOfEveryEngine() {
    std::string forms;
    for (const EngineDescriptor& engine : registeredEngines()) {
        if (!forms.empty()) forms += ", or ";
        forms += engine.settingForm;
    }
    return forms;
}

}  // namespace

const std::vector<EngineDescriptor>& registeredEngines() {
    // SQLite comes last: it takes every setting that is no URI as a file path.
    static const std::vector<EngineDescriptor> engines = {
        {DatabaseLocation::Kind::Postgres, "postgresql:// or postgres://", recognisePostgresSetting,
         DatabaseLocation::kPostgresLongestName, connectWith<FailoverConnection>,
         makePostgresSchemaLock},
        {DatabaseLocation::Kind::SqliteFile, "an SQLite file path", recogniseSqliteSetting, 0,
         connectWith<SqliteConnection>, makeSqliteSchemaLock},
    };
    return engines;
}

const EngineDescriptor* engineOfKind(DatabaseLocation::Kind kind) {
    for (const EngineDescriptor& engine : registeredEngines()) {
        if (engine.kind == kind) return &engine;
    }
    return nullptr;
}

size_t engineLongestName(const DatabaseLocation& location) {
    const EngineDescriptor* engine = engineOfKind(location.kind());
    return engine != nullptr ? engine->longestName : 0;
}

DatabaseLocation locateDatabase(const std::string& setting) {
    if (setting.empty()) return DatabaseLocation::refused("the setting is empty");
    for (const EngineDescriptor& engine : registeredEngines()) {
        if (std::optional<DatabaseLocation> location = engine.recognise(setting)) return *location;
    }
    // The last engine takes every setting that is no URI.
    const size_t scheme = DatabaseLocation::uriSchemeLength(setting);
    return DatabaseLocation::refused("a URI of scheme " + setting.substr(0, scheme) +
                                     ", which names no database the fault database opens (" +
                                     settingsOfEveryEngine() + ")");
}

std::string databaseForMessages(const std::string& database) {
    return locateDatabase(database).shown();
}

std::unique_ptr<EngineConnection> connectEngine(const std::string& database, int lockTimeOutMs,
                                                bool readOnly) {
    const DatabaseLocation location = locateDatabase(database);
    if (const EngineDescriptor* engine = engineOfKind(location.kind())) {
        return engine->connect(location.target(), lockTimeOutMs, readOnly);
    }
    throw SAException("cannot open the fault database: " + location.why(), errorCode::kCantOpen);
}

std::unique_ptr<SchemaLockMechanism> makeSchemaLockMechanism(const std::string& database,
                                                             const std::string& name) {
    const DatabaseLocation location = locateDatabase(database);
    if (const EngineDescriptor* engine = engineOfKind(location.kind())) {
        return engine->makeSchemaLock(location.target(), name);
    }
    throw SAException("schema lock: " + location.why());
}

}  // namespace kORTfmdb
