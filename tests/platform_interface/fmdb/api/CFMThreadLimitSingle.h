// Bounds the threads working at one place of the source while it lives.
#ifndef ALARMDEF_PLATFORM_INTERFACE_FMDB_CFMTHREADLIMITSINGLE_H
#define ALARMDEF_PLATFORM_INTERFACE_FMDB_CFMTHREADLIMITSINGLE_H

namespace kORTfmdb {

class CFMThreadLimitSingle {
  public:
    CFMThreadLimitSingle(const char* file, int line);
    ~CFMThreadLimitSingle();
    CFMThreadLimitSingle(const CFMThreadLimitSingle&) = delete;
    CFMThreadLimitSingle& operator=(const CFMThreadLimitSingle&) = delete;
};

}  // namespace kORTfmdb

#endif
