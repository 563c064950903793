/*
 * Gives each alarm record its integer and string extension slots, sized by the two layouts its
 * constructor takes in a single snapshot. The accessors check group and index first: writes
 * outside the layout are dropped, and reads outside it give 0 or an empty string.
 */
#include "almrecord/AlmRecord.h"

#include <cstring>

namespace kORTfm {

QZFMIntSeqSeqMetadata AlmRecord_t::intExtMetadata;
QZFMStrSeqSeqMetadata AlmRecord_t::strExtMetadata;

namespace {

bool inLayout(const std::vector<unsigned>& counts, int group, int index) {
    // With counts {3, 0}, group 0 accepts indexes 0 to 2 and group 1 accepts none.
    return group >= 0 && index >= 0 && static_cast<size_t>(group) < counts.size() &&
           static_cast<unsigned>(index) < counts[group];
}

}  // namespace

// The snapshot fills the layout members and the tag while m_layoutSerial is being initialised, so
// the class must declare them before it.
AlmRecord_t::AlmRecord_t()
    : m_layoutSerial(QZFMSeqSeqMetadataBase::snapshotPair(
          intExtMetadata, m_intLayout, strExtMetadata, m_strLayout, m_layoutTag)) {
    const std::vector<unsigned>& intCounts = (*m_intLayout)->paramCounts;
    m_intExt.resize(intCounts.size());
    for (size_t g = 0; g < m_intExt.size(); ++g) m_intExt[g].assign(intCounts[g], 0);
    const std::vector<unsigned>& strCounts = (*m_strLayout)->paramCounts;
    m_strExt.resize(strCounts.size());
    for (size_t g = 0; g < m_strExt.size(); ++g) m_strExt[g].resize(strCounts[g]);
}

void AlmRecord_t::setIntExtParam(int group, int index, long value) {
    if (group < 0 || index < 0 || static_cast<size_t>(group) >= m_intExt.size() ||
        static_cast<size_t>(index) >= m_intExt[group].size())
        return;
    m_intExt[group][index] = value;
}

void AlmRecord_t::setStrExtParam(int group, int index, const char* value) {
    if (value == nullptr || !inLayout((*m_strLayout)->paramCounts, group, index)) return;
    // Only paramCounts was checked, so maxLengths must have the same shape.
    size_t maxLength = (*m_strLayout)->maxLengths[group][index];
    // Longer text is cut: with a limit of 4, "abcdef" is stored as "abcd".
    m_strExt[group][index].assign(value, strnlen(value, maxLength));
}

long AlmRecord_t::getIntExtParam(int group, int index) const {
    if (group < 0 || index < 0 || static_cast<size_t>(group) >= m_intExt.size() ||
        static_cast<size_t>(index) >= m_intExt[group].size())
        return 0;
    return m_intExt[group][index];
}

std::string AlmRecord_t::getStrExtParam(int group, int index) const {
    if (!inLayout((*m_strLayout)->paramCounts, group, index)) return std::string();
    return m_strExt[group][index];
}

}  // namespace kORTfm
