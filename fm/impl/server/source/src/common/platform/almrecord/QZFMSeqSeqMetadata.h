// Extension-parameter layout of the alarm record class, as the alarm-definition library
// publishes it at start-up: the number of groups, the number of parameters in each group and,
// for text parameters, the maximum length of each.
//
// init() keeps its own copy of the arrays (the caller releases them at once) and replaces any
// earlier layout; records created afterwards use the new one. Readers get an immutable snapshot,
// so a record being built on one thread never sees a layout half replaced on another. No
// result codes; init() lets std::bad_alloc through with the earlier layout still in place.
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

  protected:
    QZFMSeqSeqMetadataBase();
    void publish(std::shared_ptr<const ExtLayout> layout);

  private:
    mutable std::mutex m_mutex;  // guards the pointer swap; the layout itself is immutable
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
