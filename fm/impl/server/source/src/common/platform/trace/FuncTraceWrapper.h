// FuncTraceWrapper: brackets a function with an entry and an exit line at level 1.
#ifndef KORT_PLATFORM_TRACE_FUNCTRACEWRAPPER_H
#define KORT_PLATFORM_TRACE_FUNCTRACEWRAPPER_H

namespace kORTcommon {

class FuncTraceWrapper {
  public:
    // `text` must outlive the guard (callers pass string literals).
    FuncTraceWrapper(int module, const char* text);
    ~FuncTraceWrapper();
    FuncTraceWrapper(const FuncTraceWrapper&) = delete;
    FuncTraceWrapper& operator=(const FuncTraceWrapper&) = delete;

  private:
    int m_module;
    const char* m_text;
};

}  // namespace kORTcommon

#endif
