#include "lint/BlockWriter.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace alarmdef_lint {

namespace {

// Blocks formatted ahead of the one being written: enough to keep the formatting threads busy
// while a block is written out.
const size_t kBlocksAhead = 16;
// Formatting threads beside the caller's, which formats too while it waits for a block.
const unsigned kMostHelpers = 4;

// The blocks of one report: which one is formatted next, which one is written next, and a ring
// of kBlocksAhead buffers, block b formatted into buffer b % kBlocksAhead. A buffer is its
// formatter's alone from the claim until it is ready, then the writer's until it is written.
class Blocks {
  public:
    Blocks(std::FILE* out, size_t count, const BlockFormatter& format)
        : m_out(out),
          m_count(count),
          m_blocks((count + kItemsPerBlock - 1) / kItemsPerBlock),
          m_format(format),
          m_slots(std::min(kBlocksAhead, m_blocks)) {}

    // Formats claimed blocks until none is left or the writer stops.
    void help() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stopping || claimable(); });
            if (m_stopping || m_next == m_blocks) return;
            if (!formatNext(lock)) return;
        }
    }

    // Writes every block in order, formatting the next unclaimed one whenever the block due is
    // not ready yet.
    void write() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (size_t block = 0; block < m_blocks; ++block) {
            Slot& slot = m_slots[block % m_slots.size()];
            while (!slot.ready) {
                if (m_failure) std::rethrow_exception(m_failure);
                if (claimable() && m_next < m_blocks) {
                    if (!formatNext(lock)) std::rethrow_exception(m_failure);
                } else {
                    m_changed.wait(lock);
                }
            }
            lock.unlock();
            std::fwrite(slot.text.data(), 1, slot.text.size(), m_out);
            lock.lock();
            slot.ready = false;
            ++m_written;
            m_changed.notify_all();
        }
    }

    // Lets the helpers go (also when writing fails part way).
    void stop() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
    }

  private:
    struct Slot {
        std::string text;
        bool ready = false;
    };

    // Whether a block can be claimed: one is left, or there is none (the helpers may go), and its
    // buffer has been written out.
    bool claimable() const { return m_next == m_blocks || m_next < m_written + m_slots.size(); }

    // Claims the next block and formats it unlocked; false when the formatter threw.
    bool formatNext(std::unique_lock<std::mutex>& lock) {
        const size_t block = m_next++;
        Slot& slot = m_slots[block % m_slots.size()];
        lock.unlock();
        std::exception_ptr failure;
        try {
            slot.text.clear();
            const size_t begin = block * kItemsPerBlock;
            m_format(begin, std::min(begin + kItemsPerBlock, m_count), slot.text);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure) {
            if (!m_failure) m_failure = failure;
            m_stopping = true;
        } else {
            slot.ready = true;
        }
        m_changed.notify_all();
        return !failure;
    }

    std::FILE* const m_out;
    const size_t m_count;
    const size_t m_blocks;
    const BlockFormatter& m_format;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;
    size_t m_next = 0;     // the first block not claimed
    size_t m_written = 0;  // blocks written out
    bool m_stopping = false;
    std::exception_ptr m_failure;  // the first a formatter threw
};

// The helper threads of a report, stopped and joined when it is written or writing fails.
class Helpers {
  public:
    Helpers(Blocks& blocks, unsigned count) : m_blocks(blocks) {
        try {
            for (unsigned i = 0; i < count; ++i)
                m_threads.emplace_back([&blocks] { blocks.help(); });
        } catch (...) {  // a thread the system refused: those started are let go
            stopAndJoin();
            throw;
        }
    }
    ~Helpers() { stopAndJoin(); }
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;

  private:
    void stopAndJoin() {
        m_blocks.stop();
        for (std::thread& thread : m_threads) thread.join();
    }

    Blocks& m_blocks;
    std::vector<std::thread> m_threads;
};

}  // namespace

void writeInBlocks(std::FILE* out, size_t count, const BlockFormatter& format) {
    if (count <= kItemsPerBlock) {  // a report of a few findings starts no thread
        std::string text;
        format(0, count, text);
        std::fwrite(text.data(), 1, text.size(), out);
        return;
    }
    Blocks blocks(out, count, format);
    const size_t blockCount = (count + kItemsPerBlock - 1) / kItemsPerBlock;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned helpers =
        static_cast<unsigned>(std::min<size_t>({kMostHelpers, cores - 1, blockCount - 1}));
    Helpers running(blocks, helpers);
    blocks.write();
}

}  // namespace alarmdef_lint
