#include "QZFMSchemaTurn.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "QZFMSchemaChangeSettings.h"
#include "QZFMText.h"
#include "QZFMTrace.h"

namespace {

// The turns among the threads of this process: for each table (letter case ignored) the
// thread that holds it and how often it took it. One mutex and one condition for all: a
// process maintains few tables, and a turn is long against its bookkeeping.
class ProcessTurns {
  public:
    static ProcessTurns& instance() {
        static auto* turns = new ProcessTurns();  // never destroyed: turns may end at exit
        return *turns;
    }

    // Takes the turn of `key` for this thread (at once when it holds it already); false when
    // another thread still holds it after `wait`. `waiting` is called once, unlocked, when the
    // turn has to be waited for.
    bool take(const std::string& key, std::chrono::milliseconds wait,
              const std::function<void()>& waiting) {
        const std::thread::id self = std::this_thread::get_id();
        std::unique_lock<std::mutex> lock(m_mutex);
        Holder& holder = m_holders[key];
        const auto free = [&holder, self] { return holder.depth == 0 || holder.thread == self; };
        if (!free()) {
            lock.unlock();
            waiting();
            lock.lock();
            if (!m_released.wait_for(lock, wait, free)) return false;
        }
        holder.thread = self;
        ++holder.depth;
        return true;
    }

    void give(const std::string& key) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            Holder& holder = m_holders[key];
            if (--holder.depth == 0) holder.thread = std::thread::id();
        }
        m_released.notify_all();
    }

  private:
    struct Holder {
        std::thread::id thread;
        int depth = 0;
    };
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::map<std::string, Holder> m_holders;  // guarded by m_mutex
};

// A turn taken among the threads of this process, given back when it goes.
class ProcessTurn : public QZFMPlatformEnv::Scope {
  public:
    explicit ProcessTurn(std::string key) : m_key(std::move(key)) {}
    ~ProcessTurn() override { ProcessTurns::instance().give(m_key); }
    ProcessTurn(const ProcessTurn&) = delete;
    ProcessTurn& operator=(const ProcessTurn&) = delete;

  private:
    std::string m_key;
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
    std::string key(table);
    for (char& c : key) c = qzfm::asciiUpper(c);
    if (!ProcessTurns::instance().take(key, wait,
                                       [&] { traceWait("another thread of this process"); })) {
        QZFM_TRACE(QZFM_LEVEL_ERROR,
                   "QZFMAlarmFieldDBInterface::%s, schema lock of %s: still held by another "
                   "thread of this process after %lld ms",
                   operation, table.c_str(), static_cast<long long>(wait.count()));
        return;
    }
    m_lock = std::make_unique<ProcessTurn>(std::move(key));
}

QZFMSchemaTurn::~QZFMSchemaTurn() = default;
