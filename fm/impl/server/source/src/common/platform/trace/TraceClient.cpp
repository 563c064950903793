#include "trace/TraceClient.h"

#include <ace/Message_Block.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "trace/TraceCapture.h"

namespace kORTcommon {

namespace {

const int kDefaultThreshold = 3;

int thresholdFromEnvironment() {
    const char* value = std::getenv("KORT_TRACE_LEVEL");
    if (value == nullptr || *value == '\0') return kDefaultThreshold;
    char* end = nullptr;
    long parsed = std::strtol(value, &end, 10);
    if (end == value) return kDefaultThreshold;
    return static_cast<int>(parsed);
}

int openForAppend(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

// The file named by KORT_TRACE_FILE, or -1 (standard error). A file that cannot be opened is
// said once, here, on standard error: otherwise the traces would go elsewhere unnoticed.
int fileFromEnvironment() {
    const char* file = std::getenv("KORT_TRACE_FILE");
    if (file == nullptr || *file == '\0') return -1;
    const int fd = openForAppend(file);
    if (fd < 0) {
        const int error = errno;
        std::fprintf(stderr,
                     "trace: cannot open KORT_TRACE_FILE %s: %s; tracing to standard error\n", file,
                     std::strerror(error));
    }
    return fd;
}

// Set while this thread is inside the sink, so that a message the sink itself traces does not
// come back into it (nor take the sink's lock a second time).
thread_local bool t_inSink = false;

// Writes the whole buffer; one write() call in the normal case, so that lines of concurrent
// writers (threads or processes appending to the same file) do not interleave.
void writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
}

void releaseBlock(ACE_Message_Block* block) { block->release(); }

typedef std::unique_ptr<ACE_Message_Block, void (*)(ACE_Message_Block*)> BlockPtr;

thread_local ThreadTraceDiversion* tDiversion = nullptr;

}  // namespace

TraceClient* TraceClient::instance() {
    // Function-local static: constructed once, thread-safely, on first use.
    static TraceClient* client = new TraceClient();  // never destroyed: usable until exit
    return client;
}

TraceClient::TraceClient()
    : m_threshold(thresholdFromEnvironment()),
      m_captureLevel(-1),
      m_fd(fileFromEnvironment()),
      m_capture(nullptr),
      m_hasSink(false) {}

TraceClient::~TraceClient() {
    if (m_fd >= 0) ::close(m_fd);
}

ThreadTraceDiversion* TraceClient::threadDiversion() { return tDiversion; }

void TraceClient::setThreadDiversion(ThreadTraceDiversion* diversion) { tDiversion = diversion; }

bool TraceClient::checkValid(int level, int /*module*/) const {
    if (tDiversion != nullptr) return level >= tDiversion->m_minLevel;
    int capture = m_captureLevel.load(std::memory_order_acquire);
    if (capture >= 0) return level >= capture;
    return level >= m_threshold.load(std::memory_order_relaxed);
}

ACE_Message_Block* TraceClient::setBody(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed < 0) needed = 0;
    BlockPtr block(new ACE_Message_Block(static_cast<size_t>(needed) + 1), releaseBlock);
    // ACE reports a failed data allocation by leaving the block without space, not by
    // throwing; pass it on as the allocation failure it is.
    if (block->data_block() == nullptr || block->base() == nullptr ||
        block->space() < static_cast<size_t>(needed) + 1) {
        va_end(args);
        throw std::bad_alloc();
    }
    std::vsnprintf(block->wr_ptr(), static_cast<size_t>(needed) + 1, format, args);
    va_end(args);
    block->wr_ptr(static_cast<size_t>(needed));
    return block.release();
}

void TraceClient::trace(int level, int module, ACE_Message_Block* body) {
    if (body == nullptr) return;
    BlockPtr owned(body, releaseBlock);  // released also when writing the line throws
    if (tDiversion != nullptr) {
        if (level >= tDiversion->m_minLevel)
            tDiversion->m_records.push_back(
                TraceRecord{level, module, std::string(owned->rd_ptr(), owned->length())});
        return;
    }
    writeLine(level, module, owned->rd_ptr(), owned->length());
}

void TraceClient::writeLine(int level, int module, const char* body, size_t bodyLength) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_capture != nullptr) {
            if (level >= m_captureLevel.load(std::memory_order_relaxed))
                m_capture->record(level, module, body, bodyLength);
            return;
        }
    }
    if (level < m_threshold.load(std::memory_order_relaxed)) return;
    if (toSink(level, module, body, bodyLength)) return;

    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm utc;
    gmtime_r(&now.tv_sec, &utc);
    char stamp[64];
    size_t stampLength = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(stamp + stampLength, sizeof stamp - stampLength, ".%03ldZ %d %d ",
                  now.tv_nsec / 1000000L, level, module);

    std::string line(stamp);
    line.append(body, bodyLength);
    line.push_back('\n');

    std::lock_guard<std::mutex> lock(m_mutex);
    writeAll(m_fd >= 0 ? m_fd : STDERR_FILENO, line.data(), line.size());
}

bool TraceClient::toSink(int level, int module, const char* body, size_t bodyLength) {
    if (t_inSink || !m_hasSink.load(std::memory_order_acquire)) return false;
    std::shared_lock<std::shared_mutex> lock(m_sinkMutex);
    if (!m_sink) return false;
    const std::string text(body, bodyLength);
    struct InSink {
        InSink() { t_inSink = true; }
        ~InSink() { t_inSink = false; }
    } inSink;
    // A sink that throws loses nothing: the line goes to the file instead.
    try {
        m_sink(level, module, text);
    } catch (...) {
        return false;
    }
    return true;
}

void TraceClient::setSink(Sink sink) {
    Sink replaced;
    {
        std::unique_lock<std::shared_mutex> lock(m_sinkMutex);
        replaced.swap(m_sink);
        m_sink.swap(sink);
        m_hasSink.store(static_cast<bool>(m_sink), std::memory_order_release);
    }
    // `replaced` (and what it holds) is destroyed here, outside the lock.
}

void TraceClient::setLevel(int threshold) {
    m_threshold.store(threshold, std::memory_order_relaxed);
}

bool TraceClient::setFile(const std::string& path) {
    int fd = -1;
    if (!path.empty()) {
        fd = openForAppend(path);
        if (fd < 0) return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
    return true;
}

void TraceClient::installCapture(TraceCapture* capture) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_capture = capture;
}

void TraceClient::removeCapture(TraceCapture* capture) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_capture == capture) {
        m_capture = nullptr;
        m_captureLevel.store(-1, std::memory_order_release);
    }
}

}  // namespace kORTcommon
