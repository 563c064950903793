// Extension-parameter layout of the alarm record class, as the alarm-definition library
// publishes it at start-up: the number of groups, the number of parameters in each group and,
// for text parameters, the maximum length of each.
//
// init() keeps its own copy of the arrays (the caller releases them at once) and replaces any
// earlier layout; records created afterwards use the new one. publishPair() replaces the
// integer and the text layout in one step, so that a record never gets the integer layout of
// one publication with the text layout of another. Every publication has a serial number (1, 2,
// ... in the process) and, from publishPair, a tag of the publisher's; a record keeps both, so
// that a record's layouts can be told from a later publication's even when their contents are
// the same.
//
// Layouts are immutable and kept for the life of the process, each distinct content once: a
// record refers to its layouts without counting, so that making records on many threads shares
// no written memory, and republishing a layout seen before costs nothing. Readers take the
// current pair without a lock (a sequence count that a publication makes odd while it stores);
// publications are serialised by a lock of their own. No result codes; init() and publishPair()
// let std::bad_alloc through with the earlier layout still in place.
#ifndef KORT_PLATFORM_ALMRECORD_QZFMSEQSEQMETADATA_H
#define KORT_PLATFORM_ALMRECORD_QZFMSEQSEQMETADATA_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace kORTfm {

// One published layout: paramCounts[g] parameters in group g; maxLengths[g][i] (text only).
struct ExtLayout {
    std::vector<unsigned> paramCounts;
    std::vector<std::vector<unsigned>> maxLengths;
};

class QZFMSeqSeqMetadataBase {
  public:
    // A published layout as records hold it: never null, valid for the life of the process.
    typedef const std::shared_ptr<const ExtLayout>* LayoutRef;

    unsigned groupCount() const;
    unsigned paramCount(unsigned group) const;  // 0 outside the layout
    std::shared_ptr<const ExtLayout> layout() const;

    // Replaces both layouts at once (neither may be null), with `tag` (any value of the
    // caller's; init() publishes null); the serial of the publication.
    static uint64_t publishPair(QZFMSeqSeqMetadataBase& ints,
                                std::shared_ptr<const ExtLayout> intLayout,
                                QZFMSeqSeqMetadataBase& strs,
                                std::shared_ptr<const ExtLayout> strLayout,
                                const void* tag = nullptr);
    // Both current layouts, taken at once, the tag they were published with, and the serial
    // of the publication that made them current.
    static uint64_t snapshotPair(const QZFMSeqSeqMetadataBase& ints, LayoutRef& intLayout,
                                 const QZFMSeqSeqMetadataBase& strs, LayoutRef& strLayout,
                                 const void*& tag);
    // The serial of the last publication (0: none since the process started).
    static uint64_t currentSerial();
    // The kept layout of `layout`'s content (kept now if it is new), for a publisher that holds
    // layouts it publishes later.
    static std::shared_ptr<const ExtLayout> keep(std::shared_ptr<const ExtLayout> layout);

  protected:
    QZFMSeqSeqMetadataBase();
    void publish(std::shared_ptr<const ExtLayout> layout);
    LayoutRef current() const { return m_layout.load(std::memory_order_acquire); }

  private:
    std::atomic<LayoutRef> m_layout;
};

class QZFMIntSeqSeqMetadata : public QZFMSeqSeqMetadataBase {
  public:
    void init(unsigned groupCount, unsigned* paramCounts);
};

class QZFMStrSeqSeqMetadata : public QZFMSeqSeqMetadataBase {
  public:
    void init(unsigned groupCount, unsigned* paramCounts, unsigned** maxLengths);
    unsigned maxLength(unsigned group, unsigned index) const;  // 0 outside the layout
};

}  // namespace kORTfm

#endif
