/*
 * Owns the module field records in the order they were added, with an open-addressing table of
 * their positions for finding them by name. m_records and m_hashes run in parallel, and the table
 * refers to both by index, so they must change together. The records finally leave sorted by name
 * through takeInNameOrder, which empties the object.
 */
#include "QZFMModuleFields.h"

#include <algorithm>
#include <utility>

namespace qzfm {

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

// The name must be new, because its slot is written without testing whether it is free.
void ModuleFields::add(std::unique_ptr<QZFMAlarmFieldProp> prop) {
    // Everything that can fail comes before the record is kept.
    if (2 * (m_records.size() + 1) > m_slots.size()) grow();
    const size_t room = std::max<size_t>(64, 2 * m_records.size());
    if (m_records.size() == m_records.capacity()) m_records.reserve(room);
    if (m_hashes.size() == m_hashes.capacity()) m_hashes.reserve(room);
    const uint64_t hash = nameHash(prop->getName());
    // Looked up after any growth, which moves the slots.
    const size_t slot = slotOf(prop->getName(), hash);
    m_slots[slot] = static_cast<uint32_t>(m_records.size());
    m_hashes.push_back(hash);
    m_records.push_back(std::move(prop));
}

std::vector<QZFMAlarmFieldProp*> ModuleFields::inNameOrder() const {
    // Sorted by views of the names, which lie closer together than the records.
    std::vector<std::pair<std::string_view, QZFMAlarmFieldProp*>> named;
    named.reserve(m_records.size());
    for (const std::unique_ptr<QZFMAlarmFieldProp>& record : m_records)
        named.emplace_back(record->getName(), record.get());
    // The order is by bytes, so capitals come before small letters.
    std::sort(named.begin(), named.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QZFMAlarmFieldProp*> ordered;
    ordered.reserve(named.size());
    for (const auto& entry : named) ordered.push_back(entry.second);
    return ordered;
}

std::vector<std::unique_ptr<QZFMAlarmFieldProp>> ModuleFields::takeInNameOrder() {
    const std::vector<QZFMAlarmFieldProp*> ordered = inNameOrder();
    std::vector<std::unique_ptr<QZFMAlarmFieldProp>> records;
    // With this room made, the emplace_back calls below cannot fail and lose a released record.
    records.reserve(ordered.size());
    // Released only once nothing can fail any more; `records` owns them from here.
    for (std::unique_ptr<QZFMAlarmFieldProp>& record : m_records)
        static_cast<void>(record.release());
    for (QZFMAlarmFieldProp* record : ordered) records.emplace_back(record);
    // The old vector now holds only null pointers that the table still refers to, so both are
    // emptied.
    clear();
    return records;
}

}  // namespace qzfm
