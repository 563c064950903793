#include "QZFMSchemaTurn.h"

#include <map>
#include <mutex>

#include "QZFMSchemaChangeSettings.h"
#include "QZFMText.h"
#include "QZFMTrace.h"

namespace {

// A table's turn among the threads of this process: one re-entrant lock per table name
// (letter case ignored), kept for the life of the process (a process maintains few tables).
class ProcessTurn : public QZFMPlatformEnv::Scope {
  public:
    explicit ProcessTurn(std::recursive_timed_mutex& lock) : m_lock(lock, std::adopt_lock) {}

    static std::recursive_timed_mutex& lockOf(const std::string& table) {
        static std::mutex guard;
        static auto* locks = new std::map<std::string, std::recursive_timed_mutex>();  // kept
        std::string key(table);
        for (char& c : key) c = qzfm::asciiUpper(c);
        const std::lock_guard<std::mutex> lock(guard);
        return (*locks)[key];
    }

  private:
    std::unique_lock<std::recursive_timed_mutex> m_lock;
};

}  // namespace

QZFMSchemaTurn::QZFMSchemaTurn(const char* operation, const std::string& table) {
    const auto traceWait = [operation, &table](const std::string& holder) {
        QZFM_TRACE(QZFM_LEVEL_DETAIL,
                   "QZFMAlarmFieldDBInterface::%s, waiting for the schema lock of %s held by %s",
                   operation, table.c_str(), holder.c_str());
    };
    const std::chrono::milliseconds wait = QZFMSchemaChangeSettings::lockWait();
    QZFMPlatformEnv* env = QZFMPlatformEnv::installed();
    if (env != nullptr && env->offersSchemaLock()) {
        std::string error;
        m_lock = env->lockSchema(table, wait, traceWait, error);
        if (m_lock == nullptr)
            QZFM_TRACE(QZFM_LEVEL_ERROR, "QZFMAlarmFieldDBInterface::%s, schema lock of %s: %s",
                       operation, table.c_str(), error.c_str());
        return;
    }
    std::recursive_timed_mutex& lock = ProcessTurn::lockOf(table);
    if (!lock.try_lock()) {
        traceWait("another thread of this process");
        if (!lock.try_lock_for(wait)) {
            QZFM_TRACE(QZFM_LEVEL_ERROR,
                       "QZFMAlarmFieldDBInterface::%s, schema lock of %s: still held by another "
                       "thread of this process after %lld ms",
                       operation, table.c_str(), static_cast<long long>(wait.count()));
            return;
        }
    }
    m_lock = std::make_unique<ProcessTurn>(lock);
}

QZFMSchemaTurn::~QZFMSchemaTurn() = default;
