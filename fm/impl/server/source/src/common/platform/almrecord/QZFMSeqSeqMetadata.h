// Extension-parameter layout of the alarm record class, as the alarm-definition library
// publishes it at start-up: the number of groups, the number of parameters in each group and,
// for text parameters, the maximum length of each.
//
// init() keeps its own copy of the arrays (the caller releases them at once) and replaces any
// earlier layout; records created afterwards use the new one. Readers get an immutable snapshot,
// so a record being built on one thread never sees a layout half replaced on another, and
// publishPair() replaces the integer and the text layout in one step, so that a record never
// gets the integer layout of one publication with the text layout of another. No result codes;
// init() lets std::bad_alloc through with the earlier layout still in place.
#ifndef KORT_PLATFORM_ALMRECORD_QZFMSEQSEQMETADATA_H
#define KORT_PLATFORM_ALMRECORD_QZFMSEQSEQMETADATA_H

#include <memory>
#include <mutex>
#include <vector>

namespace kORTfm {

// One published layout: paramCounts[g] parameters in group g; maxLengths[g][i] (text only).
struct ExtLayout {
    std::vector<unsigned> paramCounts;
    std::vector<std::vector<unsigned>> maxLengths;
};

class QZFMSeqSeqMetadataBase {
  public:
    unsigned groupCount() const;
    unsigned paramCount(unsigned group) const;  // 0 outside the layout
    std::shared_ptr<const ExtLayout> layout() const;

    // Replaces both layouts at once (neither may be null).
    static void publishPair(QZFMSeqSeqMetadataBase& ints,
                            std::shared_ptr<const ExtLayout> intLayout,
                            QZFMSeqSeqMetadataBase& strs,
                            std::shared_ptr<const ExtLayout> strLayout);
    // Both current layouts, taken at once.
    static void snapshotPair(const QZFMSeqSeqMetadataBase& ints,
                             std::shared_ptr<const ExtLayout>& intLayout,
                             const QZFMSeqSeqMetadataBase& strs,
                             std::shared_ptr<const ExtLayout>& strLayout);

  protected:
    QZFMSeqSeqMetadataBase();
    void publish(std::shared_ptr<const ExtLayout> layout);

  private:
    // One lock for every metadata object guards the pointer swaps (the layouts themselves are
    // immutable), so that a pair is published and read as one.
    static std::mutex& pointerMutex();

    std::shared_ptr<const ExtLayout> m_layout;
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
