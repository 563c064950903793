#include "fmdb/engine/EngineWaits.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "fmdb/base/FmdbTrace.h"
#include "os/KortGetenv.h"

namespace kORTfmdb {
namespace engineWaits {

namespace {

std::atomic<int> g_failoverWaitMs{-1};  // -1: from the environment
std::atomic<int> g_schemaWaitMs{-1};    // -1: from the environment

// The schema lock's wait setting of the library (seconds) bounds the engine's lock waits too,
// so that one setting says how long a schema change may wait for another client.
int schemaWaitFromEnvironment() {
    const char* value = std::getenv("KORT_SCHEMA_LOCK_WAIT");
    if (value == nullptr || *value == '\0') return kDefaultSchemaWaitMs;
    char* end = nullptr;
    const long parsed = std::strtol(value, &end, 10);
    if (end == value || *end != '\0' || parsed < 0 || parsed > 24L * 3600) {
        return kDefaultSchemaWaitMs;
    }
    return static_cast<int>(parsed * 1000);
}

}  // namespace

int failoverWaitMs() {
    const int set = g_failoverWaitMs.load(std::memory_order_relaxed);
    if (set >= 0) return set;
    const std::string value = kORTCommonUtils::kORTgetenv("KORT_FMDB_FAILOVER_WAIT");
    char* end = nullptr;
    const double seconds = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || !(seconds >= 0) || seconds > 86400) {
        if (!value.empty()) {
            FMDB_TRACE(FMDB_LEVEL_ERROR,
                       "CDBMaintain, KORT_FMDB_FAILOVER_WAIT is no number of seconds: %s (30 used)",
                       value.c_str());
        }
        return kDefaultFailoverWaitMs;
    }
    return static_cast<int>(seconds * 1000);
}

void setFailoverWaitMs(int milliseconds) {
    g_failoverWaitMs.store(milliseconds, std::memory_order_relaxed);
}

int schemaWaitMs() {
    const int set = g_schemaWaitMs.load(std::memory_order_relaxed);
    return set >= 0 ? set : schemaWaitFromEnvironment();
}

void setSchemaWaitMs(int milliseconds) {
    g_schemaWaitMs.store(milliseconds < 0 ? 0 : milliseconds, std::memory_order_relaxed);
}

void clearSchemaWait() { g_schemaWaitMs.store(-1, std::memory_order_relaxed); }

}  // namespace engineWaits
}  // namespace kORTfmdb
