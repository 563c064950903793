// The striped read/write lock: readers on every stripe are excluded by a writer, so none of
// them ever sees a write half done; readers do not exclude each other; and a writer waiting
// for a long reader does not hold readers of the other stripes back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "QZFMStripedRWMutex.h"

class QZFMStripedRWMutexPeer {
  public:
    static size_t stripeOfThisThread() { return QZFMStripedRWMutex::stripeIndexOfThisThread(); }
    static size_t stripes() { return QZFMStripedRWMutex::kStripes; }
};

namespace {

// More readers than stripes, so that stripes are shared as well as distinct.
const int kReaders = 20;
const int kWrites = 200;

// Waits, up to about `seconds`, until `done` is true; returns it.
bool waitFor(const std::atomic<bool>& done, int seconds) {
    for (int wait = 0; wait < seconds * 1000 && !done.load(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done.load();
}

TEST(QZFMStripedRWMutexConcurrency, EveryReaderSeesWholeWritesOnly) {
    QZFMStripedRWMutex mutex;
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
                    QZFMStripedRWMutex::ReadGuard guard(mutex);
                    if (first != second) torn.fetch_add(1);
                    reads.fetch_add(1);
                }
                std::this_thread::yield();
            }
        });
    }
    // Start writing only once a reader is running, so that on a busy machine the writes do
    // not all happen before any reader has been scheduled (bounded: about 5 s at most).
    for (int wait = 0; wait < 5000 && reads.load() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < kWrites; ++i) {
        QZFMStripedRWMutex::WriteGuard guard(mutex);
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

TEST(QZFMStripedRWMutexConcurrency, ReadersHoldTheLockTogether) {
    // Every reader stays inside until all are inside at once. With readers that exclude each
    // other the first one gives up after its bounded wait and no two are ever inside together.
    const int kTogether = 4;
    QZFMStripedRWMutex mutex;
    std::atomic<int> inside(0);
    std::atomic<int> most(0);
    std::vector<std::thread> readers;
    for (int r = 0; r < kTogether; ++r) {
        readers.emplace_back([&] {
            QZFMStripedRWMutex::ReadGuard guard(mutex);
            const int now = inside.fetch_add(1) + 1;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            for (int spin = 0; spin < 2000 && most.load() < kTogether; ++spin)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            inside.fetch_sub(1);
        });
    }
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(kTogether, most.load());
}

TEST(QZFMStripedRWMutexConcurrency, WaitingWriterDoesNotHoldBackReadersOfOtherStripes) {
    // One thread per stripe, each having read once, so that every stripe has its thread; the
    // one on the last stripe stays inside a read while a writer waits for it, and the one on
    // the first stripe then reads. A writer that took the stripes one by one would hold the
    // first stripe all the while.
    QZFMStripedRWMutex mutex;
    const size_t stripes = QZFMStripedRWMutexPeer::stripes();
    std::atomic<bool> longReaderInside(false), releaseLongReader(false);
    std::atomic<bool> probeGo(false), probeDone(false), writerDone(false);
    std::atomic<size_t> ready(0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < stripes; ++t) {
        threads.emplace_back([&] {
            { QZFMStripedRWMutex::ReadGuard first(mutex); }
            const size_t stripe = QZFMStripedRWMutexPeer::stripeOfThisThread();
            ready.fetch_add(1);
            if (stripe == stripes - 1) {
                QZFMStripedRWMutex::ReadGuard guard(mutex);
                longReaderInside.store(true);
                waitFor(releaseLongReader, 10);
            } else if (stripe == 0) {
                waitFor(probeGo, 10);
                QZFMStripedRWMutex::ReadGuard guard(mutex);
                probeDone.store(true);
            }
        });
        // One at a time, so that the threads are dealt consecutive stripes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ready.load() != t + 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (ready.load() != t + 1) {
            ADD_FAILURE() << "thread " << t << " did not take its first read lock within 10 s";
            releaseLongReader.store(true);
            probeGo.store(true);
            for (std::thread& started : threads) started.join();
            return;
        }
    }
    ASSERT_TRUE(waitFor(longReaderInside, 5));
    std::thread writer([&] {
        QZFMStripedRWMutex::WriteGuard guard(mutex);
        writerDone.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the writer is waiting now
    probeGo.store(true);
    const bool probeGotIn = waitFor(probeDone, 3);
    EXPECT_FALSE(writerDone.load());  // the long reader still excludes the writer
    releaseLongReader.store(true);
    writer.join();
    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(probeGotIn) << "a reader of another stripe waited for the long reader";
    EXPECT_TRUE(writerDone.load());
}

}  // namespace
