/*
 * Keeps trace messages in memory, for the whole process or for one thread. A TraceCapture
 * registers with the client, which calls record() on tracing threads while readers take copies
 * under the same mutex. A ThreadTraceDiversion sits behind a thread-local pointer instead, and the
 * client appends to its records without a lock.
 */
#include "trace/TraceCapture.h"

#include <algorithm>

#include "trace/TraceClient.h"

namespace kORTcommon {

TraceCapture::TraceCapture(int minLevel) {
    TraceClient* client = TraceClient::instance();
    client->installCapture(this);
    // A negative level is stored as 0, because the client reads a value below zero as no capture
    // installed.
    client->m_captureLevel.store(minLevel < 0 ? 0 : minLevel, std::memory_order_release);
}

// The client ignores this call when another capture has since taken the place.
TraceCapture::~TraceCapture() { TraceClient::instance()->removeCapture(this); }

std::vector<TraceRecord> TraceCapture::records() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

std::vector<std::string> TraceCapture::bodies() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> out;
    out.reserve(m_records.size());
    for (const TraceRecord& r : m_records) out.push_back(r.body);
    return out;
}

size_t TraceCapture::count(const std::string& body) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<size_t>(std::count_if(m_records.begin(), m_records.end(),
                                             [&](const TraceRecord& r) { return r.body == body; }));
}

void TraceCapture::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_records.clear();
}

void TraceCapture::record(int level, int module, const char* body, size_t length) {
    // Called by the client with its own lock held; the capture's lock guards the records
    // against concurrent readers.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_records.push_back(TraceRecord{level, module, std::string(body, length)});
}

ThreadTraceDiversion::ThreadTraceDiversion(int minLevel)
    : m_outer(TraceClient::threadDiversion()), m_minLevel(minLevel) {
    // m_outer was read before this line replaces the pointer, so nested diversions must end in
    // reverse order.
    TraceClient::setThreadDiversion(this);
}

ThreadTraceDiversion::~ThreadTraceDiversion() { TraceClient::setThreadDiversion(m_outer); }

}  // namespace kORTcommon
