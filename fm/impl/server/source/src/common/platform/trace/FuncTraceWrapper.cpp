/*
 * Writes an enter line when the guard is built and an exit line when it is destroyed, so early
 * returns and exceptions also leave the exit line.
 */
#include "trace/FuncTraceWrapper.h"

#include "trace/TraceClient.h"

namespace kORTcommon {

namespace {
const int kFunctionTraceLevel = 1;
}

FuncTraceWrapper::FuncTraceWrapper(int module, const char* text) : m_module(module), m_text(text) {
    TraceClient* client = TraceClient::instance();
    if (client->checkValid(kFunctionTraceLevel, m_module))
        client->trace(kFunctionTraceLevel, m_module, client->setBody("enter %s", m_text));
}

FuncTraceWrapper::~FuncTraceWrapper() {
    // The level is checked afresh here, independently of the entry.
    TraceClient* client = TraceClient::instance();
    if (client->checkValid(kFunctionTraceLevel, m_module))
        client->trace(kFunctionTraceLevel, m_module, client->setBody("exit %s", m_text));
}

}  // namespace kORTcommon
