#include "QZFMModuleFields.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "QZFMPrefetch.h"

namespace qzfm {

namespace {

// a < b in byte order (as std::string_view's operator<), eight bytes at a time in place of a
// call of memcmp per comparison: sorting the module fields compares names by the hundred
// thousand, mostly alike in their first bytes.
bool bytesBefore(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    size_t at = 0;
    for (; at + 8 <= common; at += 8) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a.data() + at, 8);
        std::memcpy(&y, b.data() + at, 8);
        if (x == y) continue;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // The first byte that differs decides: the lowest of a little-endian word.
        x = __builtin_bswap64(x);
        y = __builtin_bswap64(y);
#endif
        return x < y;
    }
    for (; at < common; ++at)
        if (a[at] != b[at])
            return static_cast<unsigned char>(a[at]) < static_cast<unsigned char>(b[at]);
    return a.size() < b.size();
}

}  // namespace

void ModuleFields::grow() {
    // The table stays at most half full: 32 records fill 64 slots that far, so adding the 33rd
    // needs 66 and doubles it to 128.
    size_t capacity = m_slots.empty() ? 64 : 2 * m_slots.size();
    while (capacity < 2 * (m_records.size() + 1)) capacity *= 2;
    std::vector<uint32_t> slots(capacity, kFree);
    const size_t mask = capacity - 1;
    for (uint32_t at = 0; at < m_records.size(); ++at) {
        // Stored hashes spare rehashing the names, and since held names are distinct, the first
        // free slot will do without comparing any.
        size_t i = static_cast<size_t>(m_hashes[at]) & mask;
        while (slots[i] != kFree) i = (i + 1) & mask;
        slots[i] = at;
    }
    m_slots.swap(slots);
}

void ModuleFields::add(RecordPtr prop) {
    // Everything that can fail comes before the record is kept.
    if (2 * (m_records.size() + 1) > m_slots.size()) grow();
    const size_t room = std::max<size_t>(64, 2 * m_records.size());
    if (m_records.size() == m_records.capacity()) m_records.reserve(room);
    if (m_hashes.size() == m_hashes.capacity()) m_hashes.reserve(room);
    const uint64_t hash = nameHash(prop->getName());
    const size_t slot = slotOf(prop->getName(), hash);
    m_slots[slot] = static_cast<uint32_t>(m_records.size());
    m_hashes.push_back(hash);
    m_records.push_back(std::move(prop));
}

std::vector<uint32_t> ModuleFields::inNameOrder() const {
    // Sorted by views of the names, which lie closer together than the records.
    std::vector<std::pair<std::string_view, uint32_t>> named;
    named.reserve(m_records.size());
    // The records were read long before (the module files come first): their names are asked
    // for ahead, for this loop and for the sort's comparisons after it.
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (i + kRecordsAhead < m_records.size()) prefetchRecord(*m_records[i + kRecordsAhead]);
        if (i + kNamesAhead < m_records.size()) prefetchNames(*m_records[i + kNamesAhead]);
        named.emplace_back(m_records[i]->getName(), static_cast<uint32_t>(i));
    }
    std::sort(named.begin(), named.end(),
              [](const auto& a, const auto& b) { return bytesBefore(a.first, b.first); });
    std::vector<uint32_t> ordered;
    ordered.reserve(named.size());
    for (const auto& entry : named) ordered.push_back(entry.second);
    return ordered;
}

std::vector<RecordPtr> ModuleFields::takeInNameOrder() {
    const std::vector<uint32_t> ordered = inNameOrder();
    std::vector<RecordPtr> records;
    records.reserve(ordered.size());
    // Moved only once nothing can fail any more; `records` holds them from here.
    for (const uint32_t at : ordered) records.push_back(std::move(m_records[at]));
    clear();
    return records;
}

}  // namespace qzfm
