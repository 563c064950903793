// TraceClient: the process-wide trace client of the platform.
//
// A message passes when its level is at least the threshold (KORT_TRACE_LEVEL, default 3).
// Passing messages are written as one line each, with a single append, to KORT_TRACE_FILE or,
// when that is unset, to standard error:
//   <UTC ISO 8601 time with milliseconds> <level> <module> <body>
// A KORT_TRACE_FILE that cannot be opened is reported once on standard error, which then takes
// the lines. A service routes the messages into its own logger with setSink (the sink receives
// level, module and body of each passing message instead of the file), and sets the threshold
// and the file in code (setLevel, setFile); each of these may be called at any time, from any
// thread, while other threads trace. While a TraceCapture is installed, messages at or above
// the capture's level are recorded there instead (tests read them back).
// A ThreadTraceDiversion takes the messages of its own thread before anything else.
//
// Callers check first, then format, then trace, so that nothing is formatted for a message
// that will not be written:
//   if (c->checkValid(level, module)) c->trace(level, module, c->setBody("...%d", n));
// No result codes. setBody and trace let std::bad_alloc through (trace releases the body
// also then); nothing else throws.
#ifndef KORT_PLATFORM_TRACE_TRACECLIENT_H
#define KORT_PLATFORM_TRACE_TRACECLIENT_H

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

class ACE_Message_Block;

namespace kORTcommon {

class TraceCapture;
class ThreadTraceDiversion;

class TraceClient {
  public:
    static TraceClient* instance();

    TraceClient(const TraceClient&) = delete;
    TraceClient& operator=(const TraceClient&) = delete;

    // True when a message of this level would be written (or captured).
    bool checkValid(int level, int module) const;

    // Formats a message body; the caller hands it to trace(), which releases it.
    ACE_Message_Block* setBody(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Writes (or captures) the body and releases it. A null body is ignored.
    void trace(int level, int module, ACE_Message_Block* body);

    // Receives each message that passes the threshold: its level, module and body (no time,
    // no line end). Called on the tracing thread, by many threads at once, so it must be
    // thread-safe itself; a message traced from inside the sink goes to the file or standard
    // error rather than back into the sink, and so does a message whose sink throws. The sink
    // must not call setSink itself.
    typedef std::function<void(int level, int module, const std::string& body)> Sink;

    // In-code settings; they override the environment.
    void setLevel(int threshold);
    int level() const { return m_threshold.load(std::memory_order_relaxed); }
    // Empty path: standard error. Returns false (the earlier file kept) when the file cannot be
    // opened for append.
    bool setFile(const std::string& path);
    // Installs `sink` in place of the file or standard error; an empty sink puts them back.
    // Once it returns, the sink it replaced is no longer called, so its owner may destroy what
    // the sink writes to.
    void setSink(Sink sink);

  private:
    friend class TraceCapture;
    friend class ThreadTraceDiversion;
    TraceClient();
    ~TraceClient();

    void writeLine(int level, int module, const char* body, size_t bodyLength);
    void installCapture(TraceCapture* capture);
    void removeCapture(TraceCapture* capture);
    static ThreadTraceDiversion* threadDiversion();
    static void setThreadDiversion(ThreadTraceDiversion* diversion);

    // True when `sink` took the message.
    bool toSink(int level, int module, const char* body, size_t bodyLength);

    std::atomic<int> m_threshold;
    std::atomic<int> m_captureLevel;  // below zero: no capture installed
    std::mutex m_mutex;               // guards m_fd and m_capture
    int m_fd;                         // -1: standard error
    TraceCapture* m_capture;
    // Shared while a message is handed to the sink, exclusive while the sink is replaced.
    std::shared_mutex m_sinkMutex;
    Sink m_sink;
    std::atomic<bool> m_hasSink;  // lets the common case (no sink) skip the lock
};

}  // namespace kORTcommon

#endif
