#include "QZFMStripedRWMutex.h"

#include <thread>

namespace {

// How long a writer keeps readers out while it waits for those inside to leave: fills take
// microseconds, so a reader still inside after this is a long one, and the writer steps back.
const std::chrono::microseconds kWriterWindow(1000);
// How long a stepped-back writer lets readers run before it raises its flag again at the
// latest, even if the stripes never empty meanwhile (so it cannot starve behind short readers).
const std::chrono::microseconds kWriterPause(5000);

}  // namespace

size_t QZFMStripedRWMutex::stripeIndexOfThisThread() {
    // Threads are dealt stripes in turn as they first read, so up to kStripes threads never
    // share one.
    static std::atomic<size_t> nextStripe(0);
    thread_local const size_t stripe =
        nextStripe.fetch_add(1, std::memory_order_relaxed) % kStripes;
    return stripe;
}

std::atomic<long>& QZFMStripedRWMutex::enterAsReader() {
    std::atomic<long>& readers = m_stripes[stripeIndexOfThisThread()].readers;
    while (true) {
        // Count in first, then look at the flag; the writer raises the flag, then looks at the
        // counts. Both in one total order (seq_cst): at least one of the two sees the other.
        readers.fetch_add(1, std::memory_order_seq_cst);
        if (!m_writerFlag.load(std::memory_order_seq_cst)) return readers;
        readers.fetch_sub(1, std::memory_order_release);
        std::unique_lock<std::mutex> gate(m_gate);
        m_flagLowered.wait(gate, [this] { return !m_writerFlag.load(std::memory_order_seq_cst); });
    }
}

bool QZFMStripedRWMutex::waitForNoReaders(std::chrono::microseconds window) const {
    const auto deadline = std::chrono::steady_clock::now() + window;
    for (unsigned spin = 0;; ++spin) {
        bool empty = true;
        for (const Stripe& stripe : m_stripes) {
            if (stripe.readers.load(std::memory_order_seq_cst) != 0) {
                empty = false;
                break;
            }
        }
        if (empty) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (spin < 64)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

void QZFMStripedRWMutex::enterAsWriter() {
    m_writers.lock();
    while (true) {
        m_writerFlag.store(true, std::memory_order_seq_cst);
        if (waitForNoReaders(kWriterWindow)) return;
        // A reader stays long: give the lock back whole and let the waiting readers in.
        lowerWriterFlag();
        waitForNoReaders(kWriterPause);
    }
}

void QZFMStripedRWMutex::leaveAsWriter() {
    lowerWriterFlag();
    m_writers.unlock();
}

void QZFMStripedRWMutex::lowerWriterFlag() {
    {
        // Under the gate, so that a reader between its look at the flag and its wait cannot
        // miss the wake-up.
        std::lock_guard<std::mutex> gate(m_gate);
        m_writerFlag.store(false, std::memory_order_seq_cst);
    }
    m_flagLowered.notify_all();
}
