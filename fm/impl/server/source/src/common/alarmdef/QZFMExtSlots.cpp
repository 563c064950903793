/*
 * Gives each extension field its own slot, a pair of group and index, within the counts of a
 * layout. ExtSlots passes a field on by its type to the bookkeeping for IntExt or StrExt, so the
 * same pair may be used once in each kind. Fields are taken one at a time; the continuity check
 * compares the totals with the layout and so belongs after the last one.
 */
#include "QZFMExtSlots.h"

#include "QZFMAlarmFieldProp.h"
#include "QZFMTrace.h"

namespace qzfm {

ExtSlots::ExtSlots(const ExtLayout& layout)
    : m_ints(true, layout.ints), m_strs(false, layout.strs) {}

ExtSlots::Outcome ExtSlots::take(const QZFMAlarmFieldProp& prop) {
    if (prop.getType() == QZFMAlarmFieldProp::TYPE_INT_EXT) return m_ints.take(prop);
    if (prop.getType() == QZFMAlarmFieldProp::TYPE_STR_EXT) return m_strs.take(prop);
    // Fields of other types occupy no slot and count as accepted.
    return kTaken;
}

bool ExtSlots::checkContinuity() const {
    // A failure in the IntExt groups ends the check, and StrExt differences are then not traced.
    return m_ints.checkContinuity() && m_strs.checkContinuity();
}

ExtSlots::Kind::Kind(bool isInt, const KindLayout& layout)
    : m_isInt(isInt),
      m_kind(isInt ? QZFM_FIXED_TEXT("IntExt") : QZFM_FIXED_TEXT("StrExt")),
      m_layout(layout),
      m_taken(layout.counts.size()),
      m_used(layout.counts.size(), 0) {}

ExtSlots::Outcome ExtSlots::Kind::take(const QZFMAlarmFieldProp& prop) {
    const std::vector<long>& counts = m_layout.counts;
    const int group = static_cast<int>(prop.getGroup());
    const int index = static_cast<int>(prop.getIndex());
    if (group < 0 || group >= m_layout.groupCount || static_cast<size_t>(group) >= counts.size()) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "XML Verify Error, %s group=%d", m_kind, group);
        return kGroupOutside;
    }
    // A count of zero or less refuses every index, so the resize below gets a size of at least 1.
    if (index < 0 || index >= counts[group]) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "XML Verify Error, %s group=%d, index=%d", m_kind, group,
                         index);
        return kIndexOutside;
    }
    // A group's flags are made when its first slot is taken, at the group's declared size.
    std::vector<bool>& taken = m_taken[group];
    if (taken.empty()) taken.resize(static_cast<size_t>(counts[group]), false);
    if (taken[index]) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                         "XML Verify Error, %s group and index repeat, group=%d, index=%d", m_kind,
                         group, index);
        return kTakenBefore;
    }
    // Refused fields have returned by now, so m_used counts distinct indexes.
    taken[index] = true;
    ++m_used[group];
    return kTaken;
}

bool ExtSlots::Kind::checkContinuity() const {
    const std::vector<long>& counts = m_layout.counts;
    for (size_t j = 0; j < counts.size(); ++j) {
        const int declared = static_cast<int>(counts[j]);
        const int fact = static_cast<int>(m_used[j]);
        if (declared != fact) {
            if (m_isInt)
                QZFM_TRACE_FIXED(
                    QZFM_LEVEL_ERROR,
                    "XML Verify info, IntExt index is not continuing , pre=%d, fact=%d", declared,
                    fact);
            else
                QZFM_TRACE_FIXED(
                    QZFM_LEVEL_ERROR,
                    "XML Verify Error, StrExt index is not continuing, pre=%d, fact=%d", declared,
                    fact);
        }
        // Unused slots are traced but accepted: with a count of 3 and indexes 0 and 2 taken, pre=3
        // and fact=2 pass. As take() keeps fact within a positive count, only a negative count
        // fails here, such as -1 against 0.
        if (declared < fact) {
            QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                             "XML Verify Error, %s count dismatch, pre=%d, fact=%d", m_kind,
                             declared, fact);
            return false;
        }
    }
    return true;
}

}  // namespace qzfm
