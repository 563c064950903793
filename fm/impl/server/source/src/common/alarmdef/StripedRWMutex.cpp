#include "StripedRWMutex.h"

#include <atomic>

ACE_RW_Thread_Mutex& StripedRWMutex::stripeOfThisThread() {
    // Threads are dealt stripes in turn as they first read, so up to kStripes threads never
    // share one.
    static std::atomic<size_t> nextStripe(0);
    thread_local const size_t stripe = nextStripe.fetch_add(1, std::memory_order_relaxed);
    return m_stripes[stripe % kStripes].lock;
}

void StripedRWMutex::acquireAll() {
    for (Stripe& stripe : m_stripes) stripe.lock.acquire_write();
}

void StripedRWMutex::releaseAll() {
    for (size_t i = kStripes; i > 0; --i) m_stripes[i - 1].lock.release();
}
