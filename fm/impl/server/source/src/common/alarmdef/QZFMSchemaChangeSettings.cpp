#include "QZFMSchemaChangeSettings.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

#include "QZFMPlatformEnv.h"
#include "QZFMTrace.h"
#include "os/KortGetenv.h"

namespace {

// -1: not set in code.
std::atomic<long long> g_lockWaitMs{-1};
// -1: not set in code; 0: off; 1: on.
std::atomic<int> g_leaveDestructive{-1};

// The listener, copied out under the lock so that it runs without it. Made on first use and
// never destroyed, as every process-wide setting here.
struct ListenerSlot {
    std::mutex mutex;
    QZFMSchemaChangeSettings::LeftToOperatorListener listener;
};
ListenerSlot& listenerSlot() {
    static auto* slot = new ListenerSlot();
    return *slot;
}

// Longest wait the environment may ask for: a day; a bigger number is a mistake.
const long long kMostLockWaitSeconds = 24LL * 60 * 60;

}  // namespace

std::chrono::milliseconds QZFMSchemaChangeSettings::lockWait() {
    const long long inCode = g_lockWaitMs.load(std::memory_order_relaxed);
    if (inCode >= 0) return std::chrono::milliseconds(inCode);
    const std::string text = kORTCommonUtils::kORTgetenv("KORT_SCHEMA_LOCK_WAIT");
    if (text.empty()) return kDefaultLockWait;
    // strtoll reports overflow only through errno and does not clear it on success, so an old
    // error would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be a number: "30s" stops at the s and is rejected, as is "86401", while
    // "86400" passes.
    if (errno != 0 || *end != '\0' || value < 0 || value > kMostLockWaitSeconds) {
        QZFM_TRACE(QZFM_LEVEL_ERROR,
                   "KORT_SCHEMA_LOCK_WAIT is no number of seconds from 0 to %lld: %s; %lld used",
                   kMostLockWaitSeconds, text.c_str(),
                   static_cast<long long>(kDefaultLockWait.count()));
        return kDefaultLockWait;
    }
    // Converts to milliseconds on return: "30" gives 30000.
    return std::chrono::seconds(value);
}

void QZFMSchemaChangeSettings::setLockWait(std::chrono::milliseconds wait) {
    g_lockWaitMs.store(wait.count() < 0 ? 0 : wait.count(), std::memory_order_relaxed);
    // The fault database bounds a change's wait for the table's locks by the same setting,
    // where the platform lets it.
    QZFMPlatformEnv* env = QZFMPlatformEnv::installed();
    if (env != nullptr) env->schemaWaitChanged(wait.count() < 0 ? 0 : wait.count());
}

bool QZFMSchemaChangeSettings::leaveDestructive() {
    const int inCode = g_leaveDestructive.load(std::memory_order_relaxed);
    if (inCode >= 0) return inCode == 1;
    const std::string text = kORTCommonUtils::kORTgetenv("KORT_SCHEMA_LEAVE_DESTRUCTIVE");
    if (text.empty() || text == "0" || text == "false") return false;
    if (text == "1" || text == "true") return true;
    QZFM_TRACE(QZFM_LEVEL_ERROR,
               "KORT_SCHEMA_LEAVE_DESTRUCTIVE is neither 1, true, 0 nor false: %s; off",
               text.c_str());
    return false;
}

void QZFMSchemaChangeSettings::setLeaveDestructive(bool leave) {
    g_leaveDestructive.store(leave ? 1 : 0, std::memory_order_relaxed);
}

void QZFMSchemaChangeSettings::setLeftToOperatorListener(LeftToOperatorListener listener) {
    ListenerSlot& slot = listenerSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.listener.swap(listener);  // the one before is destroyed outside the lock
}

QZFMSchemaChangeSettings::LeftToOperatorListener
QZFMSchemaChangeSettings::leftToOperatorListener() {
    ListenerSlot& slot = listenerSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.listener;
}

void QZFMSchemaChangeSettings::reset() {
    setLeftToOperatorListener(nullptr);
    g_lockWaitMs.store(-1, std::memory_order_relaxed);
    QZFMPlatformEnv* env = QZFMPlatformEnv::installed();
    if (env != nullptr) env->schemaWaitChanged(-1);
    g_leaveDestructive.store(-1, std::memory_order_relaxed);
}
