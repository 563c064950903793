// The extension slots a build's fields take: every IntExt and StrExt field takes the slot
// (group, index) of its kind, which must lie inside the kind's layout and be taken once.
// Counting the slots of each group afterwards shows groups declared larger or smaller than
// their fields. Internal (not installed); one object per build, no lock.
#ifndef QZFM_ALARMDEF_QZFMEXTSLOTS_H
#define QZFM_ALARMDEF_QZFMEXTSLOTS_H

#include <vector>

#include "QZFMExtLayout.h"

struct QZFMAlarmFieldProp;

namespace qzfmLayout {

class ExtSlots {
  public:
    // The layout is borrowed and must outlive the object.
    explicit ExtSlots(const ExtLayout& layout);

    // Takes the slot of an extension field (other types have none); false, with the finding
    // traced, when it is outside the layout or already taken.
    bool take(const QZFMAlarmFieldProp& prop);

    // Compares each group's declared count with the number of slots taken in it, IntExt first.
    // A group with fewer fields than declared is only reported; one with more fails.
    bool checkContinuity() const;

  private:
    // The slots of one kind.
    class Kind {
      public:
        Kind(bool isInt, const KindLayout& layout);
        bool take(const QZFMAlarmFieldProp& prop);
        bool checkContinuity() const;

      private:
        const bool m_isInt;
        const char* const m_kind;
        const KindLayout& m_layout;
        // Per group, one flag per slot (the layout's size is bounded before slots are
        // taken), and how many are set.
        std::vector<std::vector<bool>> m_taken;
        std::vector<long> m_used;
    };

    Kind m_ints;
    Kind m_strs;
};

}  // namespace qzfmLayout

#endif
