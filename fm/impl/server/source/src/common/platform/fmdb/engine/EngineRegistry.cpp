/*
 * Holds the fixed table of engines and finds an entry by its kind. Each entry pairs a kind with
 * plain function pointers for recognising a setting, connecting and making a schema lock, so
 * callers reach an engine without naming its classes.
 */
#include "fmdb/engine/EngineRegistry.h"

#include "fmdb/engine/postgres/FailoverConnection.h"
#include "fmdb/engine/postgres/PostgresSchemaLock.h"
#include "fmdb/engine/postgres/PostgresSetting.h"
#include "fmdb/engine/sqlite/SqliteEngine.h"
#include "fmdb/engine/sqlite/SqliteSchemaLock.h"

namespace kORTfmdb {

namespace {

// A constructor has no address to store, so this wraps it in a function that fits
// EngineDescriptor::connect.
template <typename Connection>
std::unique_ptr<EngineConnection> connectWith(const std::string& target, int lockTimeOutMs,
                                              bool readOnly) {
    return std::make_unique<Connection>(target, lockTimeOutMs, readOnly);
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

// The pointer stays valid until static objects are destroyed at exit, because it points into the
// table, which does not change once built.
const EngineDescriptor* engineOfKind(DatabaseLocation::Kind kind) {
    for (const EngineDescriptor& engine : registeredEngines()) {
        if (engine.kind == kind) return &engine;
    }
    return nullptr;
}

}  // namespace kORTfmdb
