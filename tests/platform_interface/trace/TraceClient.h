// The trace client, as the library uses it: asked whether a level is traced, a message body
// made printf-style, the body handed over.
#ifndef ALARMDEF_PLATFORM_INTERFACE_TRACE_TRACECLIENT_H
#define ALARMDEF_PLATFORM_INTERFACE_TRACE_TRACECLIENT_H

class ACE_Message_Block;

namespace kORTcommon {

class TraceClient {
  public:
    static TraceClient* instance();
    bool checkValid(int level, int module) const;
    ACE_Message_Block* setBody(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void trace(int level, int module, ACE_Message_Block* body);
};

}  // namespace kORTcommon

#endif
