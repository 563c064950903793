// StripedRWMutex: a read/write lock for data that many threads read at once and that is
// written rarely (the extension defaults: written at start-up, read for every new alarm).
//
// A single ACE_RW_Thread_Mutex keeps its reader count in one word, so every shared acquisition
// by every thread writes the same cache line, and readers on different cores slow each other
// down although none waits for another. Here the readers are spread over several such locks
// (stripes), each on a cache line of its own: a thread always takes the same stripe, shared;
// a writer takes every stripe, exclusively, always in the same order. So a writer still
// excludes every reader, and a reader sees either all of a write or none of it.
#ifndef QZFM_ALARMDEF_STRIPEDRWMUTEX_H
#define QZFM_ALARMDEF_STRIPEDRWMUTEX_H

#include <ace/RW_Thread_Mutex.h>

#include <cstddef>

#include "QZFMExport.h"

class QZFM_EXPORT StripedRWMutex {
  public:
    StripedRWMutex() = default;
    StripedRWMutex(const StripedRWMutex&) = delete;
    StripedRWMutex& operator=(const StripedRWMutex&) = delete;

    // Holds the calling thread's stripe shared for its lifetime.
    class ReadGuard {
      public:
        explicit ReadGuard(StripedRWMutex& mutex) : m_lock(mutex.stripeOfThisThread()) {
            m_lock.acquire_read();
        }
        ~ReadGuard() { m_lock.release(); }
        ReadGuard(const ReadGuard&) = delete;
        ReadGuard& operator=(const ReadGuard&) = delete;

      private:
        ACE_RW_Thread_Mutex& m_lock;
    };

    // Holds every stripe exclusively for its lifetime.
    class WriteGuard {
      public:
        explicit WriteGuard(StripedRWMutex& mutex) : m_mutex(mutex) { m_mutex.acquireAll(); }
        ~WriteGuard() { m_mutex.releaseAll(); }
        WriteGuard(const WriteGuard&) = delete;
        WriteGuard& operator=(const WriteGuard&) = delete;

      private:
        StripedRWMutex& m_mutex;
    };

  private:
    static const size_t kStripes = 16;

    struct alignas(64) Stripe {
        ACE_RW_Thread_Mutex lock;
    };

    ACE_RW_Thread_Mutex& stripeOfThisThread();
    void acquireAll();
    void releaseAll();

    Stripe m_stripes[kStripes];
};

#endif
