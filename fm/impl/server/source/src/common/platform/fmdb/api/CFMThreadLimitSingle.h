// kORTfmdb::CFMThreadLimitSingle: bounds how many threads work at one place of the source at
// once. The place is named by file and line; while an object for a place lives it counts
// against that place's bound, and a thread that would go over it waits until another object
// for the place is destroyed. Each place has its own count; the bound (default 8) is shared.
//
// Results: none; nothing fails. The constructor only waits, with no time-out, so an object must
// not outlive the work it bounds. std::bad_alloc (the first count of a place) passes.
#ifndef KORT_PLATFORM_FMDB_CFMTHREADLIMITSINGLE_H
#define KORT_PLATFORM_FMDB_CFMTHREADLIMITSINGLE_H

#include <string>

namespace kORTfmdb {

class CFMThreadLimitSingle {
  public:
    CFMThreadLimitSingle(const char* file, int line);
    ~CFMThreadLimitSingle();
    CFMThreadLimitSingle(const CFMThreadLimitSingle&) = delete;
    CFMThreadLimitSingle& operator=(const CFMThreadLimitSingle&) = delete;

    static constexpr int kDefaultLimit = 8;
    // Changes the bound for objects made from now on (at least 1); for tests and tuning.
    static void setLimit(int limit);
    static int limit();
    // Threads inside the place right now.
    static int active(const char* file, int line);

    struct Place;  // one place's count and waiters; defined in the source

  private:
    Place* m_place;  // owned by the process-wide registry, never freed
};

}  // namespace kORTfmdb

#endif
