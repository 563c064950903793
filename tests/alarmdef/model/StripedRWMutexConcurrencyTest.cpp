// The striped read/write lock: readers on every stripe are excluded by a writer, so none of
// them ever sees a write half done, and readers do not exclude each other.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "StripedRWMutex.h"

namespace {

// More readers than stripes, so that stripes are shared as well as distinct.
const int kReaders = 20;
const int kWrites = 200;

TEST(StripedRWMutexConcurrency, EveryReaderSeesWholeWritesOnly) {
    StripedRWMutex mutex;
    long first = 0;
    long second = 0;  // always equal to `first` outside a write
    std::atomic<bool> done(false);
    std::atomic<int> torn(0);
    std::atomic<long> reads(0);

    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&] {
            while (!done.load()) {
                {
                    StripedRWMutex::ReadGuard guard(mutex);
                    if (first != second) torn.fetch_add(1);
                    reads.fetch_add(1);
                }
                std::this_thread::yield();  // readers that never pause would starve the writer
            }
        });
    }
    // Start writing only once a reader is running, so that on a busy machine the writes do
    // not all happen before any reader has been scheduled (bounded: about 5 s at most).
    for (int wait = 0; wait < 5000 && reads.load() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < kWrites; ++i) {
        StripedRWMutex::WriteGuard guard(mutex);
        ++first;
        std::this_thread::yield();  // give a reader that is not excluded the chance to look
        ++second;
    }
    done.store(true);
    for (std::thread& t : readers) t.join();

    EXPECT_EQ(0, torn.load());
    EXPECT_EQ(kWrites, first);
    EXPECT_GT(reads.load(), 0);
}

TEST(StripedRWMutexConcurrency, ReadersHoldTheLockTogether) {
    StripedRWMutex mutex;
    std::atomic<int> inside(0);
    std::atomic<int> most(0);
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            StripedRWMutex::ReadGuard guard(mutex);
            const int now = inside.fetch_add(1) + 1;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            // Stay inside until every reader has come in: with exclusive readers this would
            // never end, so the wait is bounded and the count below shows the failure.
            for (int spin = 0; spin < 2000 && inside.load() < 4; ++spin)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(4, most.load());
}

}  // namespace
