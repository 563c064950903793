// TraceCapture: a sink for the trace client, for tests and for the tool's check (which holds the
// library's start-up traces back to report them as findings). While an object exists it
// receives every message at or above its level (instead of the file or standard error), so a
// test can assert the exact texts. One capture at a time; it removes itself when destroyed.
#ifndef KORT_PLATFORM_TRACE_TRACECAPTURE_H
#define KORT_PLATFORM_TRACE_TRACECAPTURE_H

#include <mutex>
#include <string>
#include <vector>

namespace kORTcommon {

struct TraceRecord {
    int level;
    int module;
    std::string body;
    bool operator==(const TraceRecord& o) const {
        return level == o.level && module == o.module && body == o.body;
    }
};

class TraceCapture {
  public:
    // Level 2 by default: the function guards' level 1 lines are left out unless asked for.
    explicit TraceCapture(int minLevel = 2);
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<TraceRecord> records() const;
    std::vector<std::string> bodies() const;  // bodies only, in order
    // Number of recorded messages whose body equals `body` exactly.
    size_t count(const std::string& body) const;
    bool contains(const std::string& body) const { return count(body) > 0; }
    void clear();

  private:
    friend class TraceClient;
    void record(int level, int module, const char* body, size_t length);

    mutable std::mutex m_mutex;
    std::vector<TraceRecord> m_records;
};

}  // namespace kORTcommon

#endif
