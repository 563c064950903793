// QZFM_TRACE(level, format, ...): the library's one way to trace.
//
// Every message of the library goes to the trace client with module number 16. The message is
// formatted, and its arguments are evaluated, only when the trace client will write it at that
// level; the format is a literal checked by the compiler against the arguments, so no outside
// text is ever used as a format.
#ifndef QZFM_ALARMDEF_QZFMTRACE_H
#define QZFM_ALARMDEF_QZFMTRACE_H

#include "trace/FuncTraceWrapper.h"
#include "trace/TraceClient.h"

#define QZFM_TRACE_MODULE 16

#define QZFM_TRACE(level, ...)                                                               \
    do {                                                                                     \
        ::kORTcommon::TraceClient* qzfmTraceClient_ = ::kORTcommon::TraceClient::instance(); \
        if (qzfmTraceClient_->checkValid((level), QZFM_TRACE_MODULE))                        \
            qzfmTraceClient_->trace((level), QZFM_TRACE_MODULE,                              \
                                    qzfmTraceClient_->setBody(__VA_ARGS__));                 \
    } while (0)

// Brackets the enclosing scope with the function trace guard of the given name.
#define QZFM_FUNC_TRACE(name) ::kORTcommon::FuncTraceWrapper qzfmFuncTrace_(QZFM_TRACE_MODULE, name)

// Trace levels of the library's messages.
#define QZFM_LEVEL_ERROR 5
#define QZFM_LEVEL_LIFECYCLE 3
#define QZFM_LEVEL_DETAIL 2

#endif
