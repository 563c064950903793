/*
 * Gathers statement texts in one process-wide list while a recording object lives. The constructor
 * empties the list and switches gathering on; the destructor switches it off and empties the list
 * again, so a test must fetch statements() before that.
 */
#include "fmdb/harness/ServerStatementLog.h"

#include <atomic>
#include <mutex>

namespace kORTfmdb {

namespace {

struct Log {
    std::atomic<bool> on{false};
    std::mutex mutex;
    std::vector<std::string> statements;
};

Log& log() {
    static Log* instance = new Log();  // process lifetime
    return *instance;
}

}  // namespace

ServerStatementRecording::ServerStatementRecording() {
    std::lock_guard<std::mutex> lock(log().mutex);
    log().statements.clear();
    log().on.store(true, std::memory_order_release);
}

ServerStatementRecording::~ServerStatementRecording() {
    std::lock_guard<std::mutex> lock(log().mutex);
    log().on.store(false, std::memory_order_release);
    log().statements.clear();
}

std::vector<std::string> ServerStatementRecording::statements() const {
    std::lock_guard<std::mutex> lock(log().mutex);
    return log().statements;
}

void noteServerStatement(const char* sql) {
    // Costs one atomic read and no lock while nothing records.
    if (!log().on.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(log().mutex);
    // Checked again under the mutex, since the recording may have ended after the first look.
    if (log().on.load(std::memory_order_relaxed)) log().statements.emplace_back(sql);
}

}  // namespace kORTfmdb
