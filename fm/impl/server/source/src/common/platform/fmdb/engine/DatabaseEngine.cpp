/*
 * Opens a connection by parsing the setting, looking its kind up in the engine registry and
 * calling that engine's connect function. It also keeps the per-thread numbers behind
 * CatalogueScope.
 */
#include "fmdb/engine/DatabaseEngine.h"

#include "fmdb/api/FmdbErrorCode.h"
#include "fmdb/api/SQLAPI.h"
#include "fmdb/engine/DatabaseLocation.h"
#include "fmdb/engine/EngineRegistry.h"

namespace kORTfmdb {

std::string databaseForMessages(const std::string& database) {
    return DatabaseLocation::parse(database).shown();
}

std::unique_ptr<EngineConnection> connectEngine(const std::string& database, int lockTimeOutMs,
                                                bool readOnly) {
    const DatabaseLocation location = DatabaseLocation::parse(database);
    if (const EngineDescriptor* engine = engineOfKind(location.kind())) {
        return engine->connect(location.target(), lockTimeOutMs, readOnly);
    }
    throw SAException("cannot open the fault database: " + location.why(), errorCode::kCantOpen);
}

namespace {
thread_local unsigned long t_openScope = 0;
thread_local unsigned long t_scopesOpened = 0;
}  // namespace

CatalogueScope::CatalogueScope() : m_outer(t_openScope) {
    // The first scope on a thread gets 1, a nested one keeps 1, and after both close the next gets
    // 2, so something remembered under 1 is not taken as current.
    if (t_openScope == 0) t_openScope = ++t_scopesOpened;
}

CatalogueScope::~CatalogueScope() { t_openScope = m_outer; }

unsigned long CatalogueScope::current() noexcept { return t_openScope; }

}  // namespace kORTfmdb
