/*
 * Holds the process-wide settings of the alarm database and owns its one connection pool. Path,
 * pool size and read-only flag may change only while no pool is open: Init() builds the pool from
 * them, and from then until close() or reset() their setters answer false. These three and the
 * pool pointer share m_mutex, while client type and pool time-out are atomics that can change at
 * any moment. The failover and schema waits are not stored here but passed through to engineWaits.
 */
#include "fmdb/api/CDBMaintain.h"

#include <cstdlib>

#include "fmdb/api/EngineRegistry.h"
#include "fmdb/api/SQLAPI.h"
#include "fmdb/base/FmdbResult.h"
#include "fmdb/base/FmdbTrace.h"
#include "fmdb/base/SqlIdentifier.h"
#include "fmdb/base/StatementHooks.h"
#include "fmdb/engine/DatabaseEngine.h"
#include "fmdb/engine/DatabaseLocation.h"
#include "fmdb/engine/EngineWaits.h"
#include "fmdb/product/ProductFacts.h"
#include "os/KortGetenv.h"

namespace kORTfmdb {

namespace {

using result::kFailure;
using result::kSuccess;

// Unset or empty gives 0, and so does text with no leading number. Trailing text is ignored: "8x"
// gives 8, "x8" gives 0.
int clientTypeFromEnvironment() {
    const char* value = std::getenv("KORT_FMDB_CLIENT_TYPE");
    if (value == nullptr || *value == '\0') return 0;
    char* end = nullptr;
    long parsed = std::strtol(value, &end, 10);
    return end == value ? 0 : static_cast<int>(parsed);
}

// A process that ends without closing the pool would leave its last changes in the
// write-ahead log beside the file, and the file alone (what a backup copies) incomplete.
void closePoolAtExit() {
    // The flag keeps this to one exit handler even when the pool is opened, closed and opened
    // again. If the pool is already closed at exit, the handler's close() finds nothing to do.
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit([] { CDBMaintain::instance()->close(); }); });
}

}  // namespace

// The waits are the engines' settings (EngineWaits.h), which read them at each wait.
static_assert(CDBMaintain::kBusyTimeOutMs == engineWaits::kLockTimeOutMs);
static_assert(CDBMaintain::kDefaultFailoverWaitMs == engineWaits::kDefaultFailoverWaitMs);
static_assert(CDBMaintain::kDefaultSchemaWaitMs == engineWaits::kDefaultSchemaWaitMs);

int CDBMaintain::failoverWaitMs() const { return engineWaits::failoverWaitMs(); }
void CDBMaintain::setFailoverWaitMs(int milliseconds) {
    engineWaits::setFailoverWaitMs(milliseconds);
}
int CDBMaintain::schemaWaitMs() const { return engineWaits::schemaWaitMs(); }
void CDBMaintain::setSchemaWaitMs(int milliseconds) { engineWaits::setSchemaWaitMs(milliseconds); }
void CDBMaintain::clearSchemaWait() { engineWaits::clearSchemaWait(); }

const char* const CDBMaintain::kAlarmDBName = "fmdb";

// The static is initialised once even when threads race here. Because the object is never deleted,
// the exit handler can still call close() on it whatever the order of static destruction.
CDBMaintain* CDBMaintain::instance() {
    static CDBMaintain* maintain = new CDBMaintain();  // process lifetime, never destroyed
    return maintain;
}

CDBMaintain::CDBMaintain()
    : m_clientType(clientTypeFromEnvironment()), m_poolTimeOutMs(kDefaultPoolTimeOutMs) {}

void CDBMaintain::resetClientType() { setClientType(clientTypeFromEnvironment()); }

// Test and assignment share one lock, so Init() cannot open a pool on the old path between them.
bool CDBMaintain::setDatabasePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pool) return false;
    m_path = path;
    return true;
}

std::string CDBMaintain::databasePath() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return databasePathLocked();
}

// Init() calls this and not databasePath(), because m_mutex is not recursive and locking it twice
// in one thread would hang.
std::string CDBMaintain::databasePathLocked() const {
    if (!m_path.empty()) return m_path;
    std::string fromEnvironment = kORTCommonUtils::kORTgetenv("KORT_FMDB");
    return fromEnvironment.empty() ? std::string("fmdb.sqlite") : fromEnvironment;
}

// A limit of 0 from the product or the engine sets no bound and is skipped. With limits of 128, 30
// and 63 the answer is 30. It locks m_mutex through databasePath(), so it must not be called with
// the mutex held.
size_t CDBMaintain::longestName() const {
    size_t longest = kLongestPlainIdentifier;
    const size_t ofProduct = productFacts(getDBType()).identifierMaxLength;
    if (ofProduct > 0 && ofProduct < longest) longest = ofProduct;
    const size_t ofEngine = engineLongestName(locateDatabase(databasePath()));
    if (ofEngine > 0 && ofEngine < longest) longest = ofEngine;
    return longest;
}

CFMDBConnectParams CDBMaintain::getAlarmDBParams() const {
    return CFMDBConnectParams(kAlarmDBName, databasePath());
}

// The mutex stays held while the pool opens, so a second caller waits and then finds the pool in
// place instead of opening another.
int CDBMaintain::Init(int poolSize) {
    PlannedFault fault = hooks::enter("Init");
    if (fault.action == PlannedFault::Action::Fail) return fault.code;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pool) return kSuccess;
    // Read under the mutex, so that the pool opens the database the settings name when it
    // is in place, not one a setter replaced meanwhile.
    const std::string path = databasePathLocked();
    // A size set in code holds whoever opens the pool first.
    if (m_poolSize != 0) poolSize = m_poolSize;
    // Tested after the set size has replaced the argument, so a negative value that setPoolSize()
    // accepted is refused here.
    if (poolSize < 1) {
        FMDB_TRACE(FMDB_LEVEL_ERROR, "CDBMaintain::Init, bad pool size %d", poolSize);
        return kFailure;
    }
    auto pool = std::make_unique<kORTDBConnPool>(path, poolSize, kBusyTimeOutMs, m_readOnly);
    try {
        pool->open();
    } catch (const SAException& e) {
        FMDB_TRACE(FMDB_LEVEL_ERROR, "CDBMaintain::Init, cannot open %s: %s",
                   databaseForMessages(path).c_str(), e.ErrText().c_str());
        return kFailure;
    }
    // The pool is stored only once open() has succeeded. Until then the local pointer owns it, so
    // a failed open frees it and leaves m_pool null for the next try.
    m_pool = std::move(pool);
    closePoolAtExit();
    return kSuccess;
}

kORTDBConnPool* CDBMaintain::GetDBPool() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pool.get();
}

// The mutex is held during closeIdle(), so close() cannot take the pool away meanwhile. The paths
// are compared as plain text.
void CDBMaintain::closeIdleConnections(const std::string& database) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pool && m_pool->path() == database) m_pool->closeIdle();
}

bool CDBMaintain::setPoolSize(int poolSize) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pool) return false;
    m_poolSize = poolSize;
    return true;
}

int CDBMaintain::poolSize() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_poolSize == 0 ? kDefaultPoolSize : m_poolSize;
}

bool CDBMaintain::setReadOnly(bool readOnly) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pool) return false;
    m_readOnly = readOnly;
    return true;
}

bool CDBMaintain::readOnly() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readOnly;
}

// The pool is swapped out under the lock but destroyed after it is released, since `pool` is
// declared outside the inner block. Other callers then see no pool at once and do not wait for the
// closing work.
void CDBMaintain::close() {
    std::unique_ptr<kORTDBConnPool> pool;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pool.swap(m_pool);
    }
}

void CDBMaintain::reset() {
    std::unique_ptr<kORTDBConnPool> pool;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pool.swap(m_pool);
        m_path.clear();
        m_poolSize = 0;
        m_readOnly = false;
    }
    // These settings are not guarded by m_mutex, so they are reset after it is released. The
    // failover wait goes back to the environment's value through -1, but the schema wait takes a
    // negative value as 0 and needs its own clear call.
    resetClientType();
    setConnPoolTimeOut(kDefaultPoolTimeOutMs);
    setFailoverWaitMs(-1);
    clearSchemaWait();
}

}  // namespace kORTfmdb
