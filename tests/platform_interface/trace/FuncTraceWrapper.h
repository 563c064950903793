// The function trace guard: traces the entry when made and the exit when it goes.
#ifndef ALARMDEF_PLATFORM_INTERFACE_TRACE_FUNCTRACEWRAPPER_H
#define ALARMDEF_PLATFORM_INTERFACE_TRACE_FUNCTRACEWRAPPER_H

namespace kORTcommon {

class FuncTraceWrapper {
  public:
    FuncTraceWrapper(int module, const char* text);
    ~FuncTraceWrapper();
    FuncTraceWrapper(const FuncTraceWrapper&) = delete;
    FuncTraceWrapper& operator=(const FuncTraceWrapper&) = delete;
};

}  // namespace kORTcommon

#endif
