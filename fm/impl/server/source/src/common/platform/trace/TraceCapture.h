// TraceCapture: a sink for the trace client, for tests and for the tool's check (which holds the
// library's start-up traces back to report them as findings). While an object exists it
// receives every message at or above its level (instead of the file or standard error), so a
// test can assert the exact texts. One capture at a time; it removes itself when destroyed.
// ThreadTraceDiversion does the same for the messages of one thread only: a check that runs
// beside the library's start-up keeps its own messages apart from the start-up's.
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

// While an object exists, every message of the thread that made it at or above its level is
// recorded here instead of going to a capture, the file or standard error; messages below the
// level are dropped. Other threads are not affected. One per thread at a time; made and
// destroyed on the same thread.
class ThreadTraceDiversion {
  public:
    explicit ThreadTraceDiversion(int minLevel = 2);
    ~ThreadTraceDiversion();
    ThreadTraceDiversion(const ThreadTraceDiversion&) = delete;
    ThreadTraceDiversion& operator=(const ThreadTraceDiversion&) = delete;

    const std::vector<TraceRecord>& records() const { return m_records; }

  private:
    friend class TraceClient;
    ThreadTraceDiversion* m_outer;
    int m_minLevel;
    std::vector<TraceRecord> m_records;
};

}  // namespace kORTcommon

#endif
