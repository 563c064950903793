#include "almrecord/QZFMSeqSeqMetadata.h"

#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace kORTfm {

namespace {

uint64_t contentHash(const ExtLayout& layout) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    auto step = [&hash](uint64_t value) { hash = (hash ^ value) * 0x100000001b3ULL; };
    step(layout.paramCounts.size());
    for (unsigned count : layout.paramCounts) step(count);
    for (const std::vector<unsigned>& lengths : layout.maxLengths) {
        step(lengths.size());
        for (unsigned length : lengths) step(length);
    }
    return hash;
}

bool sameContent(const ExtLayout& a, const ExtLayout& b) {
    return a.paramCounts == b.paramCounts && a.maxLengths == b.maxLengths;
}

// Every distinct layout published, for the life of the process, and the sequence count of the
// publications: even while none is storing, odd while one is; a publication adds two.
class Publications {
  public:
    static Publications& instance() {
        static auto* publications = new Publications();  // never destroyed: records outlive statics
        return *publications;
    }

    // The kept layout of `layout`'s content, kept now if it is new. Needs the lock held.
    QZFMSeqSeqMetadataBase::LayoutRef intern(std::shared_ptr<const ExtLayout> layout) {
        const uint64_t hash = contentHash(*layout);
        const auto range = m_byHash.equal_range(hash);
        for (auto it = range.first; it != range.second; ++it)
            if (sameContent(**it->second, *layout)) return it->second;
        m_kept.push_back(std::move(layout));
        const QZFMSeqSeqMetadataBase::LayoutRef kept = &m_kept.back();
        try {
            m_byHash.emplace(hash, kept);
        } catch (...) {
            m_kept.pop_back();
            throw;
        }
        return kept;
    }

    // Stores each layout in its place, and the tag, as one publication; the serial it gets.
    template <size_t N>
    uint64_t store(std::atomic<QZFMSeqSeqMetadataBase::LayoutRef>* (&places)[N],
                   QZFMSeqSeqMetadataBase::LayoutRef (&layouts)[N], const void* tag) {
        const uint64_t before = m_sequence.load(std::memory_order_relaxed);
        m_sequence.store(before + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        for (size_t i = 0; i < N; ++i) places[i]->store(layouts[i], std::memory_order_release);
        m_tag.store(tag, std::memory_order_release);
        m_sequence.store(before + 2, std::memory_order_release);
        return (before + 2) / 2;
    }

    std::mutex& mutex() { return m_mutex; }
    const std::atomic<uint64_t>& sequence() const { return m_sequence; }
    const std::atomic<const void*>& tag() const { return m_tag; }

  private:
    Publications() = default;

    std::mutex m_mutex;                                   // publications and the kept layouts
    std::deque<std::shared_ptr<const ExtLayout>> m_kept;  // addresses stay as it grows
    std::unordered_multimap<uint64_t, QZFMSeqSeqMetadataBase::LayoutRef> m_byHash;
    std::atomic<uint64_t> m_sequence{0};
    std::atomic<const void*> m_tag{nullptr};  // of the last publication
};

}  // namespace

QZFMSeqSeqMetadataBase::QZFMSeqSeqMetadataBase() {
    Publications& publications = Publications::instance();
    std::lock_guard<std::mutex> lock(publications.mutex());
    m_layout.store(publications.intern(std::make_shared<ExtLayout>()), std::memory_order_release);
}

std::shared_ptr<const ExtLayout> QZFMSeqSeqMetadataBase::layout() const { return *current(); }

void QZFMSeqSeqMetadataBase::publish(std::shared_ptr<const ExtLayout> layout) {
    Publications& publications = Publications::instance();
    std::lock_guard<std::mutex> lock(publications.mutex());
    std::atomic<LayoutRef>* places[] = {&m_layout};
    LayoutRef layouts[] = {publications.intern(std::move(layout))};
    publications.store(places, layouts, nullptr);
}

std::shared_ptr<const ExtLayout> QZFMSeqSeqMetadataBase::keep(
    std::shared_ptr<const ExtLayout> layout) {
    Publications& publications = Publications::instance();
    std::lock_guard<std::mutex> lock(publications.mutex());
    return *publications.intern(std::move(layout));
}

uint64_t QZFMSeqSeqMetadataBase::publishPair(QZFMSeqSeqMetadataBase& ints,
                                             std::shared_ptr<const ExtLayout> intLayout,
                                             QZFMSeqSeqMetadataBase& strs,
                                             std::shared_ptr<const ExtLayout> strLayout,
                                             const void* tag) {
    Publications& publications = Publications::instance();
    std::lock_guard<std::mutex> lock(publications.mutex());
    std::atomic<LayoutRef>* places[] = {&ints.m_layout, &strs.m_layout};
    LayoutRef layouts[] = {publications.intern(std::move(intLayout)),
                           publications.intern(std::move(strLayout))};
    return publications.store(places, layouts, tag);
}

uint64_t QZFMSeqSeqMetadataBase::snapshotPair(const QZFMSeqSeqMetadataBase& ints,
                                              LayoutRef& intLayout,
                                              const QZFMSeqSeqMetadataBase& strs,
                                              LayoutRef& strLayout, const void*& tag) {
    const Publications& publications = Publications::instance();
    const std::atomic<uint64_t>& sequence = publications.sequence();
    for (;;) {
        const uint64_t before = sequence.load(std::memory_order_acquire);
        if ((before & 1) == 0) {
            intLayout = ints.m_layout.load(std::memory_order_acquire);
            strLayout = strs.m_layout.load(std::memory_order_acquire);
            tag = publications.tag().load(std::memory_order_acquire);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sequence.load(std::memory_order_relaxed) == before) return before / 2;
        }
        std::this_thread::yield();  // a publication is storing: a few instructions
    }
}

uint64_t QZFMSeqSeqMetadataBase::currentSerial() {
    return Publications::instance().sequence().load(std::memory_order_acquire) / 2;
}

unsigned QZFMSeqSeqMetadataBase::groupCount() const {
    return static_cast<unsigned>((*current())->paramCounts.size());
}

unsigned QZFMSeqSeqMetadataBase::paramCount(unsigned group) const {
    const ExtLayout& layout = **current();
    return group < layout.paramCounts.size() ? layout.paramCounts[group] : 0;
}

void QZFMIntSeqSeqMetadata::init(unsigned groupCount, unsigned* paramCounts) {
    auto next = std::make_shared<ExtLayout>();
    // A null array gives a layout without groups, whatever groupCount says.
    if (paramCounts != nullptr) next->paramCounts.assign(paramCounts, paramCounts + groupCount);
    // Integers have no lengths; the empty inner vectors only keep one entry per group.
    next->maxLengths.resize(next->paramCounts.size());
    publish(std::move(next));
}

void QZFMStrSeqSeqMetadata::init(unsigned groupCount, unsigned* paramCounts,
                                 unsigned** maxLengths) {
    auto next = std::make_shared<ExtLayout>();
    if (paramCounts != nullptr) next->paramCounts.assign(paramCounts, paramCounts + groupCount);
    next->maxLengths.resize(next->paramCounts.size());
    for (size_t g = 0; g < next->paramCounts.size(); ++g) {
        // A group without a length array gets maximum 0 for each parameter, so its texts are
        // stored empty: counts {2, 1} with a null second array give group 1 the lengths {0}.
        const unsigned* lengths = maxLengths != nullptr ? maxLengths[g] : nullptr;
        if (lengths != nullptr)
            next->maxLengths[g].assign(lengths, lengths + next->paramCounts[g]);
        else
            next->maxLengths[g].assign(next->paramCounts[g], 0);
    }
    publish(std::move(next));
}

unsigned QZFMStrSeqSeqMetadata::maxLength(unsigned group, unsigned index) const {
    const ExtLayout& layout = **current();
    if (group >= layout.maxLengths.size() || index >= layout.maxLengths[group].size()) return 0;
    return layout.maxLengths[group][index];
}

}  // namespace kORTfm
