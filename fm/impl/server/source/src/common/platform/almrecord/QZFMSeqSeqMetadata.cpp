/*
 * Publishes extension layouts as immutable shared snapshots. Each init builds a complete new
 * layout on the side, and publish then swaps it in under one mutex common to all metadata objects.
 * Readers copy the pointer under that mutex and use their copy after releasing it, so a replaced
 * layout lives until its last holder lets go.
 */
#include "almrecord/QZFMSeqSeqMetadata.h"

namespace kORTfm {

// Starting with an empty layout instead of null lets the queries answer 0 before any init.
QZFMSeqSeqMetadataBase::QZFMSeqSeqMetadataBase() : m_layout(std::make_shared<ExtLayout>()) {}

std::mutex& QZFMSeqSeqMetadataBase::pointerMutex() {
    static auto* mutex = new std::mutex();  // never destroyed: records may outlive statics
    return *mutex;
}

std::shared_ptr<const ExtLayout> QZFMSeqSeqMetadataBase::layout() const {
    std::lock_guard<std::mutex> lock(pointerMutex());
    return m_layout;
}

void QZFMSeqSeqMetadataBase::publish(std::shared_ptr<const ExtLayout> layout) {
    std::lock_guard<std::mutex> lock(pointerMutex());
    m_layout = std::move(layout);
}

void QZFMSeqSeqMetadataBase::publishPair(QZFMSeqSeqMetadataBase& ints,
                                         std::shared_ptr<const ExtLayout> intLayout,
                                         QZFMSeqSeqMetadataBase& strs,
                                         std::shared_ptr<const ExtLayout> strLayout) {
    // Both pointers change under a single lock; two publish calls would leave a gap in which
    // snapshotPair could read a mixed pair.
    std::lock_guard<std::mutex> lock(pointerMutex());
    ints.m_layout = std::move(intLayout);
    strs.m_layout = std::move(strLayout);
}

void QZFMSeqSeqMetadataBase::snapshotPair(const QZFMSeqSeqMetadataBase& ints,
                                          std::shared_ptr<const ExtLayout>& intLayout,
                                          const QZFMSeqSeqMetadataBase& strs,
                                          std::shared_ptr<const ExtLayout>& strLayout) {
    std::lock_guard<std::mutex> lock(pointerMutex());
    intLayout = ints.m_layout;
    strLayout = strs.m_layout;
}

unsigned QZFMSeqSeqMetadataBase::groupCount() const {
    return static_cast<unsigned>(layout()->paramCounts.size());
}

unsigned QZFMSeqSeqMetadataBase::paramCount(unsigned group) const {
    // One snapshot serves both the range test and the read, so a publication in between cannot
    // change the size just checked.
    std::shared_ptr<const ExtLayout> current = layout();
    return group < current->paramCounts.size() ? current->paramCounts[group] : 0;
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
    std::shared_ptr<const ExtLayout> current = layout();
    if (group >= current->maxLengths.size() || index >= current->maxLengths[group].size()) return 0;
    return current->maxLengths[group][index];
}

}  // namespace kORTfm
