// KORT_CONFIG_TRACE_ERROR(format, ...): how the configuration adapter reports why a file
// cannot be used. Level 5, module 16, like every failure of the alarm-definition stack. The
// message is formatted only when the trace client will take it, and the format is always a
// literal checked by the compiler, so file names and parser texts travel as arguments only.
#ifndef KORT_PLATFORM_CONFIG_CONFIGTRACE_H
#define KORT_PLATFORM_CONFIG_CONFIGTRACE_H

#include "trace/TraceClient.h"

#define KORT_CONFIG_TRACE_LEVEL 5
#define KORT_CONFIG_TRACE_MODULE 16

#define KORT_CONFIG_TRACE_ERROR(...)                                                         \
    do {                                                                                     \
        ::kORTcommon::TraceClient* kortConfigTrace_ = ::kORTcommon::TraceClient::instance(); \
        if (kortConfigTrace_->checkValid(KORT_CONFIG_TRACE_LEVEL, KORT_CONFIG_TRACE_MODULE)) \
            kortConfigTrace_->trace(KORT_CONFIG_TRACE_LEVEL, KORT_CONFIG_TRACE_MODULE,       \
                                    kortConfigTrace_->setBody(__VA_ARGS__));                 \
    } while (0)

#endif
