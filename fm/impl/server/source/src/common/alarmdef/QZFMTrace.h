// QZFM_TRACE(level, format, ...): the library's one way to trace.
//
// Every message of the library goes to the trace client with module number 16. The message is
// formatted, and its arguments are evaluated, only when the trace client will write it at that
// level; the format is a literal checked by the compiler against the arguments, so no outside
// text is ever used as a format.
//
// Fixed texts. Services, log filters and operators match many of the library's messages (a
// start-up refused with "XML Verify Error, ...", a connection that failed), so those texts are
// part of the library's interface: they stay as they are, byte for byte, blanks and spelling
// included. Each is marked where it is written:
// - QZFM_TRACE_FIXED(level, format, ...) traces exactly like QZFM_TRACE, with a fixed format;
// - QZFM_FIXED_TEXT("...") marks a piece of a fixed text that is written elsewhere: a word that a
//   fixed format puts in with %s, a context handed to CFMDBTools::showDBErrMsg;
// - the name of every QZFM_FUNC_TRACE ("Class::operation") is fixed.
// The texts of QZFM_TRACE are the library's own wording (name checks, the schema lock, live
// reload, settings): clearer wording may replace them, with the tests that pin them.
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

// A message whose format is fixed text (above).
#define QZFM_TRACE_FIXED(level, ...) QZFM_TRACE(level, __VA_ARGS__)

// A string literal that is a piece of a fixed text (above); "" keeps it a literal.
#define QZFM_FIXED_TEXT(literal) ("" literal)

// Brackets the enclosing scope with the function trace guard of the given name (fixed text).
#define QZFM_FUNC_TRACE(name) ::kORTcommon::FuncTraceWrapper qzfmFuncTrace_(QZFM_TRACE_MODULE, name)

// Trace levels of the library's messages.
#define QZFM_LEVEL_ERROR 5
#define QZFM_LEVEL_LIFECYCLE 3
#define QZFM_LEVEL_DETAIL 2

#endif
