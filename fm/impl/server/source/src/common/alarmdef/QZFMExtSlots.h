// The extension slots a build's fields take: every IntExt and StrExt field takes the slot
// (group, index) of its kind, which must lie inside the kind's layout and be taken once.
// Counting the slots of each group afterwards shows groups declared larger or smaller than
// their fields. Internal (not installed); one object per build, no lock.
#ifndef QZFM_ALARMDEF_QZFMEXTSLOTS_H
#define QZFM_ALARMDEF_QZFMEXTSLOTS_H

#include <vector>

#include "QZFMExtLayout.h"

struct QZFMAlarmFieldProp;

namespace qzfm {

class ExtSlots {
  public:
    // What take() found: the slot taken, or why not.
    enum Outcome { kTaken, kGroupOutside, kIndexOutside, kTakenBefore };

    // The layout is borrowed and must outlive the object.
    explicit ExtSlots(const ExtLayout& layout);

    // Takes the slot of an extension field (other types have none); anything but kTaken, with
    // the finding traced, when it is outside the layout or already taken.
    Outcome take(const QZFMAlarmFieldProp& prop);

    // Compares each group's declared count with the number of slots taken in it, IntExt first.
    // A group with fewer fields than declared is only reported; one with more fails.
    bool checkContinuity() const;

    // How many slots of each group of a kind are taken.
    const std::vector<long>& used(bool ints) const { return ints ? m_ints.used() : m_strs.used(); }

  private:
    // The slots of one kind.
    class Kind {
      public:
        Kind(bool isInt, const KindLayout& layout);
        Outcome take(const QZFMAlarmFieldProp& prop);
        bool checkContinuity() const;
        const std::vector<long>& used() const { return m_used; }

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

}  // namespace qzfm

#endif
