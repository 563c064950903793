// FMDB_TRACE(level, format, ...): how the fault-database library traces. Module 16, like the
// alarm library it serves; formatted only when the trace client will write it, and the format
// is always a literal checked by the compiler.
//
// Results: none; tracing never fails and never throws.
#ifndef KORT_PLATFORM_FMDB_FMDBTRACE_H
#define KORT_PLATFORM_FMDB_FMDBTRACE_H

#include "trace/TraceClient.h"

#define FMDB_TRACE_MODULE 16
#define FMDB_LEVEL_ERROR 5
#define FMDB_LEVEL_DETAIL 2

#define FMDB_TRACE(level, ...)                                                               \
    do {                                                                                     \
        ::kORTcommon::TraceClient* fmdbTraceClient_ = ::kORTcommon::TraceClient::instance(); \
        if (fmdbTraceClient_->checkValid((level), FMDB_TRACE_MODULE))                        \
            fmdbTraceClient_->trace((level), FMDB_TRACE_MODULE,                              \
                                    fmdbTraceClient_->setBody(__VA_ARGS__));                 \
    } while (0)

#endif
