// QZFM_TRACE(level, format, ...): the library's one way to trace.
//
// Every message of the library goes to the trace client with module number 16. The message is
// formatted, and its arguments are evaluated, only when the trace client will write it at that
// level; the format is a literal checked by the compiler against the arguments, so no outside
// text is ever used as a format.
#ifndef QZFM_ALARMDEF_QZFMTRACE_H
#define QZFM_ALARMDEF_QZFMTRACE_H

#include <ace/Message_Block.h>

#include <string>
#include <vector>

#include "trace/FuncTraceWrapper.h"
#include "trace/TraceClient.h"

#define QZFM_TRACE_MODULE 16

namespace qzfmTrace {

// While one lives, the texts of the error messages (level 5 and up) the library traces on
// this thread are also kept here, whether or not the trace client writes them, each with the
// definition file being read at the time (noteFile): a reload reports them as the reasons of
// a set it refuses. One per thread at a time; owned by the code that made it.
class ErrorCollector {
  public:
    struct Message {
        std::string file;
        std::string text;
    };

    ErrorCollector() : m_outer(t_current) { t_current = this; }
    ~ErrorCollector() { t_current = m_outer; }
    ErrorCollector(const ErrorCollector&) = delete;
    ErrorCollector& operator=(const ErrorCollector&) = delete;

    static ErrorCollector* current() { return t_current; }
    // The file that the messages from now on are about (a name in the definition directory).
    static void noteFile(const std::string& file) {
        if (t_current != nullptr) t_current->m_file = file;
    }
    // A message that cannot be kept for want of memory is dropped here: the trace itself and
    // the failure it reports go on as without a collector.
    void add(const ACE_Message_Block* body) noexcept {
        try {
            m_messages.push_back(Message{m_file, std::string(body->rd_ptr(), body->length())});
        } catch (...) {
        }
    }
    const std::vector<Message>& messages() const { return m_messages; }

  private:
    static inline thread_local ErrorCollector* t_current = nullptr;
    ErrorCollector* m_outer;
    std::string m_file;
    std::vector<Message> m_messages;
};

}  // namespace qzfmTrace

#define QZFM_TRACE(level, ...)                                                               \
    do {                                                                                     \
        ::kORTcommon::TraceClient* qzfmTraceClient_ = ::kORTcommon::TraceClient::instance(); \
        const bool qzfmWrite_ = qzfmTraceClient_->checkValid((level), QZFM_TRACE_MODULE);    \
        ::qzfmTrace::ErrorCollector* qzfmCollect_ =                                          \
            (level) >= QZFM_LEVEL_ERROR ? ::qzfmTrace::ErrorCollector::current() : nullptr;  \
        if (qzfmWrite_ || qzfmCollect_ != nullptr) {                                         \
            ACE_Message_Block* qzfmBody_ = qzfmTraceClient_->setBody(__VA_ARGS__);           \
            if (qzfmCollect_ != nullptr) qzfmCollect_->add(qzfmBody_);                       \
            if (qzfmWrite_)                                                                  \
                qzfmTraceClient_->trace((level), QZFM_TRACE_MODULE, qzfmBody_);              \
            else                                                                             \
                qzfmBody_->release();                                                        \
        }                                                                                    \
    } while (0)

// Brackets the enclosing scope with the function trace guard of the given name.
#define QZFM_FUNC_TRACE(name) ::kORTcommon::FuncTraceWrapper qzfmFuncTrace_(QZFM_TRACE_MODULE, name)

// Trace levels of the library's messages.
#define QZFM_LEVEL_ERROR 5
#define QZFM_LEVEL_LIFECYCLE 3
#define QZFM_LEVEL_DETAIL 2

#endif
