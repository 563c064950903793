// QZFMStripedRWMutex: a read/write lock for data that many threads read at once and that is
// written rarely (the extension defaults: written at start-up, read for every new alarm).
//
// A single read/write lock keeps its reader count in one word, so every shared acquisition by
// every thread writes the same cache line, and readers on different cores slow each other down
// although none waits for another. Here each thread counts itself in and out of one of several
// reader counts (stripes), each on a cache line of its own, and always the same one.
//
// A writer takes the lock whole or not at all: it raises one flag that every reader looks at
// after counting itself in, and holds it only once every stripe has no reader. It never holds
// part of the lock while it waits for the rest, so a long reader on one stripe and a writer
// waiting for it do not stop readers on the other stripes: when the readers in the lock do not
// leave within a short window, the writer lowers the flag again, lets the waiting readers in,
// and tries again a little later. Readers wait only while the flag is up, for at most that
// window (or the write itself). A writer excludes every reader, and a reader sees either all
// of a write or none of it. Writers take turns among themselves.
//
// Internal to the library: neither exported nor installed.
#ifndef QZFM_ALARMDEF_QZFMSTRIPEDRWMUTEX_H
#define QZFM_ALARMDEF_QZFMSTRIPEDRWMUTEX_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

class QZFMStripedRWMutex {
  public:
    QZFMStripedRWMutex() = default;
    QZFMStripedRWMutex(const QZFMStripedRWMutex&) = delete;
    QZFMStripedRWMutex& operator=(const QZFMStripedRWMutex&) = delete;

    // Holds the lock shared for its lifetime (through the calling thread's stripe). The
    // constructor either takes the lock or throws, so the destructor only leaves what was taken.
    class ReadGuard {
      public:
        explicit ReadGuard(QZFMStripedRWMutex& mutex) : m_readers(mutex.enterAsReader()) {}
        ~ReadGuard() { m_readers.fetch_sub(1, std::memory_order_release); }
        ReadGuard(const ReadGuard&) = delete;
        ReadGuard& operator=(const ReadGuard&) = delete;

      private:
        std::atomic<long>& m_readers;  // the count of the stripe entered
    };

    // Holds the lock exclusively for its lifetime.
    class WriteGuard {
      public:
        explicit WriteGuard(QZFMStripedRWMutex& mutex) : m_mutex(mutex) { m_mutex.enterAsWriter(); }
        ~WriteGuard() { m_mutex.leaveAsWriter(); }
        WriteGuard(const WriteGuard&) = delete;
        WriteGuard& operator=(const WriteGuard&) = delete;

      private:
        QZFMStripedRWMutex& m_mutex;
    };

  private:
    friend class QZFMStripedRWMutexPeer;  // tests
    static const size_t kStripes = 16;

    struct alignas(64) Stripe {
        std::atomic<long> readers{0};
    };

    // The stripe the calling thread counts itself in, the same for the thread's lifetime.
    static size_t stripeIndexOfThisThread();
    // Counts the calling thread in once no writer holds the lock; its stripe's count.
    std::atomic<long>& enterAsReader();
    void enterAsWriter();
    void leaveAsWriter();
    // True once every stripe is empty; waits at most about `window` for the last readers.
    bool waitForNoReaders(std::chrono::microseconds window) const;
    void lowerWriterFlag();

    Stripe m_stripes[kStripes];
    alignas(64) std::atomic<bool> m_writerFlag{false};
    std::mutex m_writers;  // one writer at a time
    std::mutex m_gate;     // with m_flagLowered: readers that saw the flag wait here
    std::condition_variable m_flagLowered;
};

#endif
